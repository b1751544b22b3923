// The widget of progress bars.
#include <QProgressBar>
#include <algorithm>

#include "platform/fw/ctrl_progress.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

bool ShowsProgress(const WindowView& ws) { return ws.Kind() == WndKind::kProgress; }

QWidget* MakeProgress(View&, const WindowView&, QWidget* parent) {
  auto* pb = new QProgressBar(parent);
  pb->setTextVisible(false);
  pb->setFocusPolicy(Qt::NoFocus);
  return pb;
}

// The ends of the range may come in either order. The upper end is kept at least one above the
// lower, because Qt shows a busy indicator for a range of 0 to 0: a range of 5 to 5 becomes 5 to
// 6.
void SyncProgress(View&, const WindowView& ws, QWidget* w) {
  auto* pb = static_cast<QProgressBar*>(w);
  const auto& c = *ws.Part<ProgressPart>();
  pb->setOrientation((ws.Style() & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
  const int lo = std::min(c.range_min, c.range_max), hi = std::max(c.range_min, c.range_max);
  if (pb->minimum() != lo || pb->maximum() != std::max(hi, lo + 1)) pb->setRange(lo, std::max(hi, lo + 1));
  // QProgressBar ignores a value outside its range, so the position is clamped first.
  const int v = std::clamp(c.pos, lo, std::max(hi, lo + 1));
  if (pb->value() != v) pb->setValue(v);
}

}  // namespace

const WidgetKind kProgressWidget{.name = "progress", .shows = &ShowsProgress, .make = &MakeProgress,
                                 .sync = &SyncProgress};

}  // namespace fw::qt
