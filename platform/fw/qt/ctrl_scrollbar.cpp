// Scroll bars: the widget of scroll bar controls, and what the scroll bars
// of plain windows share with it (setting them from the model, a person's
// scrolling to the model).
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/fw/ctrl_scrollbar.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

bool ShowsScrollBar(const WindowView& ws) { return ws.Kind() == WndKind::kScrollBar; }

QWidget* MakeScrollBar(View&, const WindowView& ws, QWidget* parent) {
  auto* sb = new QScrollBar(parent);
  sb->setFocusPolicy(Qt::NoFocus);
  ConnectScrollBar(sb, ws.Hwnd(), SB_CTL);
  return sb;
}

void SyncScrollBarKind(View&, const WindowView& ws, QWidget* w) {
  const ScrollBarPart& c = *ws.Part<ScrollBarPart>();
  SyncScrollBar(static_cast<QScrollBar*>(w), c.info, c.enabled && !Disabled(ws), (ws.Style() & SBS_VERT) != 0);
}

}  // namespace

void SyncScrollBar(QScrollBar* sb, const SCROLLINFO& info, bool enabled, bool vertical) {
  // Setting the thumb is an action of the widget (a slider move): a bar the
  // program positions must not report a scroll of the user's to its owner.
  const QSignalBlocker quiet(sb);
  sb->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  const int page = static_cast<int>(info.nPage);
  const int max = std::max(info.nMin, info.nMax - std::max(page - 1, 0));
  if (sb->minimum() != info.nMin || sb->maximum() != max) sb->setRange(info.nMin, max);
  sb->setPageStep(std::max(page, 1));
  if (!sb->isSliderDown() && sb->sliderPosition() != info.nPos) sb->setSliderPosition(info.nPos);
  sb->setEnabled(enabled && info.nMax > info.nMin);
}

void ConnectScrollBar(QScrollBar* bar, HWND h, int which) {
  bar->setProperty("fw_bar", which);
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, h, which](int action) {
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!be || !wnd) return;
    UINT code;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    const int pos = bar->sliderPosition();
    {
      QtBackend::InputScope scope(*be);
      input::Scroll(wnd, code, pos, which);
    }
    // The owner decides where the bar stands (during a drag the thumb follows the mouse).
    if (code != SB_THUMBTRACK) {
      if (WindowView ws = WindowView::Of(h)) {
        const ScrollBarPart* c = ws.Part<ScrollBarPart>();
        const SCROLLINFO* info = which == SB_CTL ? (c ? &c->info : nullptr) : which == SB_HORZ ? &ws.ScrollInfo(SB_HORZ) : &ws.ScrollInfo(SB_VERT);
        if (info) {
          const QSignalBlocker quiet(bar);
          bar->setSliderPosition(info->nPos);
        }
      }
    }
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, h, which] {
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!be || !wnd) return;
    QtBackend::InputScope scope(*be);
    input::Scroll(wnd, SB_THUMBPOSITION, bar->sliderPosition(), which);
  });
}

const WidgetKind kScrollBarWidget{.name = "scroll bar", .shows = &ShowsScrollBar, .make = &MakeScrollBar,
                                  .sync = &SyncScrollBarKind, .flags = kOwnWheel};

}  // namespace fw::qt
