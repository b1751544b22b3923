#pragma once
// The X positions the graph's vertical grid lines and its X labels share.
#include <cmath>

#include "platform/ocx/graph_layout.h"

namespace ocx::detail {

// Calls mark(column, value) for each: on the time axis every multiple of
// `step` X units in the shown range (none when there would be more than a
// thousand), on the frequency axis each decade from the shown range's first
// to its last, with its multiples 2..9 too when `multiples` (base 10 only).
// The column counts from the plot's left edge.
template <typename Mark>
void ForEachXMark(const GraphGeometry& g, double step, bool multiples, Mark&& mark) {
  if (!g.frequency) {
    if (!(step > 0) || g.x_span / step > 1000) return;
    for (double m = std::ceil(g.x_left / step - 1e-9);; ++m) {
      const double x = m * step;
      if (x >= g.x_left + g.x_span) break;
      mark(g.ColumnOfX(x), x);
    }
    return;
  }
  const int per_decade = multiples && g.log_base == 10 ? 9 : 1;
  for (int e = static_cast<int>(std::floor(g.exp_left)); e <= static_cast<int>(std::ceil(g.exp_left + g.exp_span)); ++e)
    for (int m = 1; m <= per_decade; ++m) {
      const double f = g.axis_start * std::pow(g.log_base, e) * m;
      mark(g.ColumnOfFrequency(f), f);
    }
}

}  // namespace ocx::detail
