// The graph's plot written into an image's pixels.
#include "platform/ocx/qt/plot_pixels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "platform/ocx/qt/device_pixels.h"

namespace ocx::qt {

namespace {

// Whether rows `more` overlap or touch c's (either without rows: they do).
bool Meets(const ColumnRows& c, const ColumnRows& more) {
  return more.top > more.bottom || c.top > c.bottom || (more.top <= c.bottom + 1 && more.bottom + 1 >= c.top);
}

void Merge(ColumnRows& c, const ColumnRows& more) {
  if (more.top > more.bottom) return;
  c.top = std::min(c.top, more.top);
  c.bottom = std::max(c.bottom, more.bottom);
}

// The rows of one column that a data cache of 64 sets of 8 lines of 64
// bytes keeps at once (half of them), for image rows of `bytes`: rows a
// multiple of 1 KB long put all of a column on a few sets.
int Band(qsizetype bytes) {
  if (bytes % 64 != 0) return 256;
  const int sets = 64 / std::gcd(static_cast<int>((bytes / 64) % 64), 64);
  return std::max(8, sets * 8 / 2);
}

}  // namespace

PlotPixels::PlotPixels(QImage& image, const QRect& plot, QPoint origin)
    : pixels_(PixelsOf(image)),
      stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
      plot_(plot.translated(origin)),
      origin_(origin),
      band_(Band(image.bytesPerLine())) {}

bool PlotPixels::Line(QPoint a, QPoint b, QRgb rgb) {
  if (a == b || !plot_.contains(a) || !plot_.contains(b)) return false;
  if (a.y() == b.y()) {
    FillRow(Row(a.y()) + (std::min(a.x(), b.x()) - origin_.x()), std::abs(b.x() - a.x()) + 1, rgb);
    return true;
  }
  if (a.x() == b.x()) {
    Write({ColumnRows{a.x(), std::min(a.y(), b.y()), std::max(a.y(), b.y())}}, rgb);
    return true;
  }
  // A join alone lights what the stroker steps to, not always both ends.
  ColumnRows left{a.x(), INT_MAX, INT_MIN}, right{b.x(), INT_MAX, INT_MIN};
  if (!JoinRows(a, b, left, right)) return false;
  Write({left, right}, rgb);
  return true;
}

bool PlotPixels::JoinRows(QPoint a, QPoint b, ColumnRows& left, ColumnRows& right) const {
  if (b.x() != a.x() + 1 || left.x != a.x() || right.x != b.x() || !plot_.contains(a) || !plot_.contains(b) ||
      std::abs(b.y() - a.y()) > kSteepest)
    return false;
  ColumnRows l{left.x, INT_MAX, INT_MIN}, r{right.x, INT_MAX, INT_MIN};
  auto lit = [&](int x, int y) {
    ColumnRows& c = x == a.x() ? l : r;
    c.top = std::min(c.top, y);
    c.bottom = std::max(c.bottom, y);
  };
  if (std::abs(b.y() - a.y()) <= 1) {
    // No steeper than 45 degrees: the two ends.
    lit(a.x(), a.y());
    lit(b.x(), b.y());
  } else {
    // Steeper: stepped from the upper end down, coordinates in 26.6 and the
    // column in 16.16 fixed point, both ends widened by half a pixel (the
    // square cap), the column's step truncated toward zero, and each row's
    // column taken at the row's centre.
    int fx1 = a.x() * 64, fy1 = a.y() * 64, fx2 = b.x() * 64, fy2 = b.y() * 64;
    if (fy1 > fy2) {
      std::swap(fx1, fx2);
      std::swap(fy1, fy2);
    }
    const int xinc = (fx2 - fx1) * (1 << 16) / (fy2 - fy1);
    int fx = fx1 * (1 << 10) - (xinc >> 1);
    fy1 -= 32;
    fy2 += 32;
    int y = (fy1 + 32) >> 6;
    const int end = (fy2 + 32) >> 6;
    fx += (((y << 6) + (xinc > 0 ? 32 : 0) - fy1) * xinc) >> 6;
    for (; y < end; ++y, fx += xinc) lit(fx >> 16, y);
  }
  if (!Meets(left, l) || !Meets(right, r)) return false;
  Merge(left, l);
  Merge(right, r);
  return true;
}

bool PlotPixels::AddRows(ColumnRows& c, int top, int bottom) const {
  const ColumnRows more{c.x, top, bottom};
  if (!plot_.contains(QPoint(c.x, top)) || !plot_.contains(QPoint(c.x, bottom)) || !Meets(c, more)) return false;
  Merge(c, more);
  return true;
}

ColumnRows PlotPixels::Cut(const ColumnRows& c) const {
  if (c.x < plot_.left() || c.x > plot_.right()) return {c.x, 1, 0};
  return {c.x, std::max(c.top, plot_.top()), std::min(c.bottom, plot_.bottom())};
}

// Down one column after another, a tall stroke takes each row's cache line
// in again for every column that shares it, and more so when the image's
// rows are so long that a column's rows all fall on a few of the cache's
// sets: the columns of one cache line are written in bands of rows the
// cache keeps.
void PlotPixels::Write(const std::vector<ColumnRows>& columns, QRgb rgb) {
  constexpr int kRun = 16;  // pixels of a 64-byte line
  const std::size_t n = columns.size();
  ColumnRows run[kRun];
  for (std::size_t i = 0; i < n;) {
    const int line = (columns[i].x - origin_.x()) / kRun;
    int m = 0, top = INT_MAX, bottom = INT_MIN;
    for (; i < n && m < kRun && (columns[i].x - origin_.x()) / kRun == line; ++i) {
      const ColumnRows c = Cut(columns[i]);
      if (c.top > c.bottom) continue;
      run[m++] = {c.x - origin_.x(), c.top, c.bottom};
      top = std::min(top, c.top);
      bottom = std::max(bottom, c.bottom);
    }
    for (int band = top; band <= bottom; band += band_) {
      const int last = std::min(bottom, band + band_ - 1);
      for (int k = 0; k < m; ++k) {
        const int from = std::max(run[k].top, band), to = std::min(run[k].bottom, last);
        if (from > to) continue;
        QRgb* at = Row(from) + run[k].x;
        for (int y = from; y <= to; ++y, at += stride_) *at = rgb;
      }
    }
  }
}

}  // namespace ocx::qt
