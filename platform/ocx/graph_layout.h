#pragma once
// Where the graph puts things in a drawing of a rectangle: the plot, the
// label area and the X labels, the X mapping of samples (time axis) or points
// (frequency axis) to pixel columns, and the Y scale of a row. The drawing,
// the computed values and the views' mouse mapping all go through these.
#include <cmath>
#include <cstdint>

#include "platform/fw/types.h"

namespace ocx {

struct GraphGeometry {
  fw::CRect bounds;  // what is drawn into
  fw::CRect plot;    // right and bottom exclusive
  fw::CRect labels;  // the label area, left of the plot
  fw::CRect axis;    // the X labels, under the plot
  double scale = 1;  // pixels drawn per pixel of the control
  int text_height = 12, char_width = 6;  // of the text font, in pixels drawn

  bool frequency = false;
  // Time axis: sample i lies at X = i x distance; the plot's width shows `x_span` X units from `x_left`.
  double distance = 1, x_left = 0, x_span = 1;
  // Frequency axis: point j lies at j x step Hz; the plot's width shows `exp_span` exponents of
  // `log_base` from `exp_left`, exponent 0 being `axis_start` Hz.
  double step = 1, log_base = 10, axis_start = 1, exp_left = 0, exp_span = 4;

  // Columns from the plot's left edge (not cut to whole pixels) of sample or point `index`.
  double Column(double index) const {
    const double w = plot.Width();
    if (!frequency) return (index * distance - x_left) * w / x_span;
    const double f = index * step;
    if (f <= 0) return -1e9;
    return (std::log(f / axis_start) / std::log(log_base) - exp_left) / exp_span * w;
  }
  // The pixel column of `index`, as the drawing uses it.
  int PixelColumn(double index) const { return static_cast<int>(std::floor(Column(index) + 1e-7)); }
  // Columns from the left edge of X position `x` (time axis, X units).
  double ColumnOfX(double x) const { return (x - x_left) * plot.Width() / x_span; }
  // Columns of frequency `f` (frequency axis).
  double ColumnOfFrequency(double f) const {
    if (f <= 0) return -1e9;
    return (std::log(f / axis_start) / std::log(log_base) - exp_left) / exp_span * plot.Width();
  }
  double DivisionHeight() const { return plot.Height() / 10.0; }
  double YOfDivision(double division) const { return plot.top + division * DivisionHeight(); }
};

// The Y scale of one row: raw value v lies (position - v / per_division) divisions below the top.
struct RowScale {
  double per_division = 1;   // raw units per division
  double position = 0;       // divisions from the top of raw value 0
  bool clamp = false;        // raw values are drawn inside [lo, hi]
  double lo = 0, hi = 0;
  double Division(double raw) const {
    if (clamp) raw = raw < lo ? lo : raw > hi ? hi : raw;
    return position - raw / per_division;
  }
  double RawAtDivision(double division) const { return (position - division) * per_division; }
};

}  // namespace ocx
