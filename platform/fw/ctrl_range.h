#pragma once
// What the range controls (up-down, slider, progress bar) share: a position in a range.
#include <algorithm>

#include "platform/fw/wnd.h"

namespace fw {

// The range may be inverted (minimum above maximum); the position stays inside it.
struct RangePart : ControlPart {
  int range_min = 0, range_max = 100;
  int pos = 0;
  int Lo() const { return std::min(range_min, range_max); }
  int Hi() const { return std::max(range_min, range_max); }
  int Clamp(int v) const { return std::max(Lo(), std::min(Hi(), v)); }
};

}  // namespace fw
