// The widget of animation controls: the frame of the clip the model names
// for the time it paints, ticking once a frame while the clip plays.
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "platform/fw/clock.h"
#include "platform/fw/ctrl_animation.h"
#include "platform/fw/qt/detail/widgets.h"
#include "platform/fw/qt/paint.h"

namespace fw::qt {

namespace {

class AnimationWidget : public QWidget {
 public:
  AnimationWidget(HWND h, QWidget* parent);
  // Ticks once a frame while the clip plays.
  void SetPlaying(bool playing, int frame_ms);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
  QTimer tick_;
};

AnimationWidget::AnimationWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setFocusPolicy(Qt::NoFocus);
  QObject::connect(&tick_, &QTimer::timeout, [this] { update(); });
}

void AnimationWidget::SetPlaying(bool playing, int frame_ms) {
  if (!playing) {
    tick_.stop();
    return;
  }
  const int interval = std::max(frame_ms, 15);
  if (tick_.interval() != interval) tick_.setInterval(interval);
  if (!tick_.isActive()) tick_.start();
}

void AnimationWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  const AnimationPart* anim = ws.Part<AnimationPart>();
  if (!anim || !anim->open || !anim->clip) return;
  // The model says which frame shows now; a counted play that has ended stops ticking.
  const std::uint64_t now = GetTickCount64();
  const int frame = anim->FrameAt(now);
  if (frame < 0) return;
  if (!anim->PlayingAt(now)) tick_.stop();
  QImage img = CachedImage(anim->clip->frames[static_cast<std::size_t>(frame)]);
  if (ws.Style() & ACS_TRANSPARENT) {
    // The colour of the top-left pixel is the clip's background.
    img = img.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (line[x] == key) line[x] = 0;
    }
  }
  QPainter p(this);
  QPoint at(0, 0);
  if (ws.Style() & ACS_CENTER) at = QPoint((width() - img.width()) / 2, (height() - img.height()) / 2);
  p.drawImage(at, img);
}

bool ShowsAnimation(const WindowView& ws) { return ws.Kind() == WndKind::kAnimation; }
QWidget* MakeAnimation(View&, const WindowView& ws, QWidget* parent) { return new AnimationWidget(ws.Hwnd(), parent); }
void SyncAnimation(View&, const WindowView& ws, QWidget* w) {
  if (const AnimationPart* anim = ws.Part<AnimationPart>())
    static_cast<AnimationWidget*>(w)->SetPlaying(anim->open && anim->clip && anim->PlayingAt(GetTickCount64()),
                                                 anim->clip ? static_cast<int>(anim->clip->frame_us / 1000) : 0);
  w->update();
}

}  // namespace

const WidgetKind kAnimationWidget{.name = "animation", .shows = &ShowsAnimation, .make = &MakeAnimation,
                                  .sync = &SyncAnimation, .mouse = &PlainControlMouse};

}  // namespace fw::qt
