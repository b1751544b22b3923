// The widget of sliders: Qt's slider, moved by a person as the model says.
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "platform/fw/ctrl_slider.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

bool ShowsSlider(const WindowView& ws) { return ws.Kind() == WndKind::kSlider; }

QWidget* MakeSlider(View&, const WindowView& ws, QWidget* parent) {
  const HWND h = ws.Hwnd();
  auto* s = new QSlider(parent);
  s->setFocusPolicy(Qt::ClickFocus);
  // Qt emits this signal once the slider position has changed but before the value follows, so
  // sliderPosition() is where the person wants the thumb.
  QObject::connect(s, &QAbstractSlider::actionTriggered, s, [h, s](int action) {
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!be || !wnd || action == QAbstractSlider::SliderNoAction) return;
    QtBackend::InputScope scope(*be);
    input::SliderMove(wnd, s->sliderPosition());
    // The model has the last word: if the thumb went to 37 and the model settled on 40, it is put
    // at 40. The part is looked up afresh, since handling the move may have changed or removed it.
    if (const SliderPart* now = WindowView::Of(h).Part<SliderPart>()) {
      const QSignalBlocker quiet(s);
      s->setSliderPosition(now->pos);
    }
  });
  return s;
}

void SyncSlider(View&, const WindowView& ws, QWidget* w) {
  auto* s = static_cast<QSlider*>(w);
  // Setting the thumb is an action of the widget: the program's position is no move of the user's.
  const QSignalBlocker quiet(s);
  const auto& c = *ws.Part<SliderPart>();
  s->setOrientation((ws.Style() & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
  // A range given as 100 to 0 becomes 0 to 100. It is set before the position, which Qt bounds to
  // the current range.
  const int lo = std::min(c.range_min, c.range_max), hi = std::max(c.range_min, c.range_max);
  if (s->minimum() != lo || s->maximum() != hi) s->setRange(lo, hi);
  s->setPageStep(std::max(c.page_size, 1));
  s->setSingleStep(std::max(c.line_size, 1));
  s->setTickPosition((ws.Style() & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
  s->setTickInterval(std::max(c.tic_freq, 1));
  // While the thumb is held it follows the mouse, not the model.
  if (!s->isSliderDown() && s->sliderPosition() != c.pos) s->setSliderPosition(c.pos);
}

}  // namespace

const WidgetKind kSliderWidget{.name = "slider", .shows = &ShowsSlider, .make = &MakeSlider, .sync = &SyncSlider,
                               .flags = kOwnWheel};

}  // namespace fw::qt
