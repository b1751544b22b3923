#pragma once
// Where the graph puts things in a drawing of a rectangle: the plot, the
// label area and the X labels, the X mapping of samples (time axis) or points
// (frequency axis) to pixel columns, and the Y scale of a row. The drawing,
// the computed values and the views' mouse mapping all go through these.
#include <cmath>
#include <cstdint>

#include "platform/fw/types.h"

namespace ocx {

// Mode 3, the Bode plot of the servo analysis: its point array holds three
// bands of points, each with ten times the step of the band before, and its
// cursor is a place on the axis rather than a point. With `step` the finest
// band's step (429):
//   - entry j is a point from kFirstEntry on, at j x step up to entry 128,
//     (j - 116) x 10 step up to entry 244, and (j - 232) x 100 step after it;
//   - the axis index of frequency F is (F - 1) / step below kIndexBand2, F /
//     (10 step) + 122 - 2 / step up to kIndexBand3, and F / (100 step) + 238
//     - 2 / step above it (the servo analysis view maps the mouse so), and
//     cursor position c stands at the frequency whose index is c + 0.5, the
//     lowest such frequency where two bands give one (the middle of the
//     pixels the mouse puts at c).
namespace bode {
constexpr int kFirstEntry = 7;
constexpr int kBand2Entry = 129, kBand3Entry = 245;
constexpr double kIndexBand2 = 25.39, kIndexBand3 = 254.0;

inline double PointFrequency(double j, double step) {
  if (j < kBand2Entry) return j * step;
  if (j < kBand3Entry) return (j - 116) * 10 * step;
  return (j - 232) * 100 * step;
}

// The axis index of frequency f (not cut to a whole number).
inline double AxisIndex(double f, double step) {
  if (!(step > 0)) return 0;
  if (f < kIndexBand2) return f / step - 1 / step;
  if (f > kIndexBand3) return f / (100 * step) + 238.0 - 2 / step;
  return f / (10 * step) + 122.0 - 2 / step;
}

inline double CursorFrequency(double c, double step) {
  if (!(step > 0)) return 0;
  const double x = c + 0.5;
  const double f1 = (x + 1 / step) * step;
  if (f1 < kIndexBand2) return f1;
  const double f2 = (x - 122.0 + 2 / step) * 10 * step;
  if (f2 >= kIndexBand2 && f2 <= kIndexBand3) return f2;
  return (x - 238.0 + 2 / step) * 100 * step;
}

// The cursor position of frequency f: its axis index, cut toward zero, never below 0.
inline int CursorOfFrequency(double f, double step) {
  const double i = AxisIndex(f, step);
  return i > 0 && i < 2147483647.0 ? static_cast<int>(i) : 0;
}
}  // namespace bode

struct GraphGeometry {
  fw::CRect bounds;  // what is drawn into
  fw::CRect plot;    // right and bottom exclusive
  fw::CRect labels;  // the label area, left of the plot
  fw::CRect axis;    // the X labels, under the plot
  double scale = 1;  // pixels drawn per pixel of the control
  int text_height = 12, char_width = 6;  // of the text font, in pixels drawn

  bool frequency = false;
  bool bode = false;  // mode 3: the points lie where bode::PointFrequency puts them
  // Time axis: sample i lies at X = i x distance; the plot's width shows `x_span` X units from `x_left`.
  double distance = 1, x_left = 0, x_span = 1;
  // Frequency axis: point j lies at j x step Hz; the plot's width shows `exp_span` exponents of
  // `log_base` from `exp_left`, exponent 0 being `axis_start` Hz.
  double step = 1, log_base = 10, axis_start = 1, exp_left = 0, exp_span = 4;

  // Columns from the plot's left edge (not cut to whole pixels) of sample or point `index`.
  double Column(double index) const {
    const double w = plot.Width();
    if (!frequency) return (index * distance - x_left) * w / x_span;
    const double f = bode ? bode::PointFrequency(index, step) : index * step;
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
