// The widget of up-down controls: two arrow buttons that step the model
// while held, faster as the model's acceleration says.
#include <QDateTime>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

#include "platform/fw/ctrl_spin.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

// The up-down control: two arrow buttons that repeat while held.
class SpinWidget : public QWidget {
 public:
  SpinWidget(HWND h, QWidget* parent);
  // Which half a point is in: +1 up (or right), -1 down, 0 none.
  int PartAt(const QPoint& pt) const;
  // Steps once at once, then repeats until Release. A part of 0 does nothing.
  void Press(int part);
  void Release();
  int pressed() const { return pressed_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Step();
  HWND hwnd_;
  // The half being held, with the signs of PartAt; 0 when none is.
  int pressed_ = 0;
  // When the press began, in milliseconds; Step works out from it how long the button has been
  // held.
  qint64 pressed_at_ = 0;
  QTimer repeat_;
};

SpinWidget::SpinWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setFocusPolicy(Qt::NoFocus);
  repeat_.setInterval(100);
  // The timer is a member, so it can't fire after the widget is gone.
  QObject::connect(&repeat_, &QTimer::timeout, [this] { Step(); });
}

int SpinWidget::PartAt(const QPoint& pt) const {
  WindowView ws = WindowView::Of(hwnd_);
  if (!ws || !rect().contains(pt)) return 0;
  // Splits where paintEvent does: with a width of 21, x from 0 to 9 is down and 10 to 20 is up.
  if (ws.Style() & UDS_HORZ) return pt.x() >= width() / 2 ? 1 : -1;
  return pt.y() < height() / 2 ? 1 : -1;
}

void SpinWidget::Press(int part) {
  if (!part) return;
  // The part and the time must be set before Step, which reads both.
  pressed_ = part;
  pressed_at_ = QDateTime::currentMSecsSinceEpoch();
  update();
  Step();
  // The first repeat waits 400 ms and the later ones 100, so steps come at 0, 400, 500, 600. This
  // must follow Step, which sets the interval back to 100.
  repeat_.start(400);
}

void SpinWidget::Release() {
  pressed_ = 0;
  repeat_.stop();
  update();
}

void SpinWidget::Step() {
  if (!pressed_) return;
  QtBackend* be = Instance();
  CWnd* spin = CWnd::FromHandlePermanent(hwnd_);
  // With no backend or control left to step, the button lets go by itself.
  if (!be || !spin) {
    Release();
    return;
  }
  // The timer keeps running, so stepping goes on at a later tick if the button is still held.
  if (be->KeepingLive()) return;  // a request waits: no step of a repeat now
  // Ends the longer first wait; from the second repeat on nothing changes here.
  if (repeat_.interval() != 100) repeat_.setInterval(100);
  // Time since the press, not since the last step; the model picks its acceleration by it.
  const auto held = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch() - pressed_at_);
  QtBackend::InputScope scope(*be);
  input::SpinStep(spin, pressed_ > 0, held);
}

void SpinWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  if (!ws) return;
  QPainter p(this);
  const bool horz = (ws.Style() & UDS_HORZ) != 0;
  QRect a, b;  // "up" (or right) and "down" (or left) halves
  if (horz) {
    b = QRect(0, 0, width() / 2, height());
    a = QRect(width() / 2, 0, width() - width() / 2, height());
  } else {
    a = QRect(0, 0, width(), height() / 2);
    // The second half takes the odd pixel: a height of 21 gives 10 and 11, leaving no gap.
    b = QRect(0, height() / 2, width(), height() - height() / 2);
  }
  const bool enabled = !Disabled(ws);
  // Draws one half: the button, sunken while held, then its arrow a little inside it.
  auto half = [&](const QRect& r, bool up, bool down) {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) | (down ? QStyle::State_Sunken : QStyle::State_Raised);
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = r.adjusted(2, 1, -2, -1);
    if (!enabled) arrow.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(horz ? (up ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft)
                                : (up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown),
                           &arrow, &p, this);
  };
  half(a, true, pressed_ > 0);
  half(b, false, pressed_ < 0);
}

bool ShowsSpin(const WindowView& ws) { return ws.Kind() == WndKind::kSpin; }
QWidget* MakeSpin(View&, const WindowView& ws, QWidget* parent) { return new SpinWidget(ws.Hwnd(), parent); }
// No state is copied into the widget; paintEvent reads style and enabled state from the window
// each time, so a repaint is enough.
void SyncSpin(View&, const WindowView&, QWidget* w) { w->update(); }

bool SpinMouse(const ControlMouse& m) {
  auto* s = static_cast<SpinWidget*>(m.widget);
  // A double click counts as a press too: Qt sends it in place of the second press, and fast
  // clicking would otherwise lose every other step. A release stops the repeat wherever the mouse
  // is.
  if (m.type == QEvent::MouseButtonPress && m.left) s->Press(s->PartAt(m.wpt));
  else if (m.type == QEvent::MouseButtonDblClick && m.left) s->Press(s->PartAt(m.wpt));
  else if (m.type == QEvent::MouseButtonRelease && m.left) s->Release();
  return true;
}

}  // namespace

const WidgetKind kSpinWidget{.name = "spin", .shows = &ShowsSpin, .make = &MakeSpin, .sync = &SyncSpin,
                             .mouse = &SpinMouse};

}  // namespace fw::qt
