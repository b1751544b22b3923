#pragma once
// The graph's plot written into an image's pixels directly, where the pixels
// a cosmetic pen lights are known: a line across or down lights both ends
// and all between; a line from one pixel column to the next (a wave's join
// between two columns) lights the pixels the raster engine's cosmetic
// stroker steps to, a row at a time in fixed point, as JoinRows reckons them
// (the screen tests hold both against the painter's own lines at every
// height). Anything else, and anything leaving the plot, is left to the
// painter. Points are the picture's.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <vector>

namespace ocx::qt {

// Rows top..bottom of one pixel column, both included (none: top > bottom).
struct ColumnRows {
  int x, top, bottom;
};

class PlotPixels {
 public:
  // `plot`: the plot's rectangle in `image`, whose pixel (0, 0) is the picture's `origin`.
  PlotPixels(QImage& image, const QRect& plot, QPoint origin);

  // The line from a to b as a cosmetic pen lights it (across or down: both
  // ends and all between); false when it is not one the pixels take
  // (across, down or a join) or leaves the plot.
  bool Line(QPoint a, QPoint b, QRgb rgb);

  // The rows a join from a (column `left`) to b (column `right`, the next
  // one) lights, added to the two columns' rows; false, and the columns as
  // they were, when the join is not one the pixels take or its rows do not
  // meet a column's own.
  bool JoinRows(QPoint a, QPoint b, ColumnRows& left, ColumnRows& right) const;
  // Rows top..bottom of column c.x added to c; false when they do not meet c's own or leave the plot.
  bool AddRows(ColumnRows& c, int top, int bottom) const;

  // Columns in order of x, cut to the plot.
  void Write(const std::vector<ColumnRows>& columns, QRgb rgb);

  // The heights of the joins JoinRows has been held against the stroker at.
  static constexpr int kSteepest = 4096;

 private:
  QRgb* Row(int y) { return pixels_ + static_cast<qsizetype>(y - origin_.y()) * stride_; }
  ColumnRows Cut(const ColumnRows& c) const;

  QRgb* pixels_;
  qsizetype stride_;
  QRect plot_;  // in the picture
  QPoint origin_;
  int band_;  // rows of a column the data cache keeps at once (Write)
};

}  // namespace ocx::qt
