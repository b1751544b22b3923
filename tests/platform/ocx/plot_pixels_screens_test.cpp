// The graph's plot written into pixels directly: every line it takes lights
// the pixels the raster engine's cosmetic pen lights for it (a join between
// neighbouring columns at every height up to the steepest it takes, lines
// across and down), the lines it does not take leave the pixels alone, and
// columns written in bands of rows are the columns filled one by one.
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ocx/qt/plot_pixels.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using ocx::qt::ColumnRows;
using ocx::qt::PlotPixels;

constexpr QRgb kBack = 0xff000000, kInk = 0xff20c040;

// The painter's own line, as the graph's painter draws a join (a batch of
// lines) or a stroke of two points (a polyline).
void PainterLine(QImage& img, QPoint origin, QPoint a, QPoint b, bool polyline) {
  QPainter p(&img);
  p.translate(-origin);
  QPen pen{QColor::fromRgb(kInk)};
  pen.setWidth(0);
  p.setPen(pen);
  const QLine l(a, b);
  const QPoint points[2] = {a, b};
  if (polyline)
    p.drawPolyline(points, 2);
  else
    p.drawLines(&l, 1);
}

// Rows first..last of both images alike; then back to the background.
bool SameRows(QImage& mine, QImage& theirs, int first, int last) {
  bool same = true;
  for (int y = std::max(first, 0); y <= std::min(last, mine.height() - 1); ++y) {
    auto* m = reinterpret_cast<QRgb*>(mine.scanLine(y));
    auto* t = reinterpret_cast<QRgb*>(theirs.scanLine(y));
    same = same && std::memcmp(m, t, static_cast<std::size_t>(mine.bytesPerLine())) == 0;
    std::fill(m, m + mine.width(), kBack);
    std::fill(t, t + theirs.width(), kBack);
  }
  return same;
}

class PlotPixelsScreens : public QtFixture {};

TEST_F(PlotPixelsScreens, AJoinLightsThePixelsOfThePaintersLineAtEveryHeight) {
  constexpr int kMargin = 8;
  const int h = PlotPixels::kSteepest + 2 * kMargin + 1;
  QImage mine(8, h, QImage::Format_RGB32), theirs(8, h, QImage::Format_RGB32);
  mine.fill(kBack);
  theirs.fill(kBack);
  // The picture's (100, 50) is the images' (0, 0); the plot leaves a margin.
  const QPoint origin(100, 50);
  const QRect plot(QPoint(2, kMargin), QPoint(5, h - 1 - kMargin));
  PlotPixels pixels(mine, plot, origin);
  int joins = 0;
  for (int d = -PlotPixels::kSteepest; d <= PlotPixels::kSteepest; ++d) {
    const int top = kMargin + (d < 0 ? -d : 0);
    const QPoint a = origin + QPoint(3, top), b = origin + QPoint(4, top + d);
    for (const bool polyline : {false, true}) {
      ASSERT_TRUE(pixels.Line(a, b, kInk)) << d;
      PainterLine(theirs, origin, a, b, polyline);
      ASSERT_TRUE(SameRows(mine, theirs, std::min(a.y(), b.y()) - origin.y() - 2,
                           std::max(a.y(), b.y()) - origin.y() + 2))
          << "a join of height " << d << (polyline ? " as a polyline" : "");
    }
    ++joins;
  }
  EXPECT_EQ(joins, 2 * PlotPixels::kSteepest + 1);
  // Steeper ones are left to the painter.
  EXPECT_FALSE(pixels.Line(origin + QPoint(3, 0), origin + QPoint(4, PlotPixels::kSteepest + 1), kInk));
}

TEST_F(PlotPixelsScreens, LinesAcrossAndDownLightBothEndsAndAllBetween) {
  QImage mine(64, 64, QImage::Format_RGB32), theirs(64, 64, QImage::Format_RGB32);
  mine.fill(kBack);
  theirs.fill(kBack);
  PlotPixels pixels(mine, QRect(0, 0, 64, 64), QPoint(0, 0));
  for (int n : {1, 2, 3, 15, 16, 17, 40, 63})
    for (const bool across : {true, false})
      for (const bool back : {false, true}) {
        const QPoint a = across ? QPoint(back ? n : 0, 7) : QPoint(9, back ? n : 0);
        const QPoint b = across ? QPoint(back ? 0 : n, 7) : QPoint(9, back ? 0 : n);
        for (const bool polyline : {false, true}) {
          ASSERT_TRUE(pixels.Line(a, b, kInk));
          PainterLine(theirs, QPoint(0, 0), a, b, polyline);
          ASSERT_EQ(mine, theirs) << n << (across ? " across" : " down") << (back ? " backwards" : "")
                                  << (polyline ? " as a polyline" : "");
          mine.fill(kBack);
          theirs.fill(kBack);
        }
      }
}

TEST_F(PlotPixelsScreens, LinesItDoesNotTakeLeaveThePixelsAlone) {
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(kBack);
  const QImage before = img.copy();
  PlotPixels pixels(img, QRect(8, 8, 40, 40), QPoint(0, 0));
  EXPECT_FALSE(pixels.Line(QPoint(10, 10), QPoint(10, 10), kInk));  // no length
  EXPECT_FALSE(pixels.Line(QPoint(10, 10), QPoint(12, 15), kInk));  // over more than two columns
  EXPECT_FALSE(pixels.Line(QPoint(4, 10), QPoint(20, 10), kInk));   // leaving the plot
  EXPECT_FALSE(pixels.Line(QPoint(20, 20), QPoint(20, 60), kInk));
  EXPECT_FALSE(pixels.Line(QPoint(20, 20), QPoint(21, 50), kInk));
  EXPECT_EQ(img, before);

  // A join that does not meet a column's own rows leaves both columns as they were.
  ColumnRows left{20, 10, 12}, right{21, 30, 30};
  EXPECT_FALSE(pixels.JoinRows(QPoint(20, 20), QPoint(21, 30), left, right));
  EXPECT_EQ(left.top, 10);
  EXPECT_EQ(left.bottom, 12);
  EXPECT_EQ(right.top, 30);
  EXPECT_EQ(right.bottom, 30);
  // One that meets them adds its rows.
  ColumnRows l2{20, 18, 20}, r2{21, 30, 33};
  EXPECT_TRUE(pixels.JoinRows(QPoint(20, 20), QPoint(21, 30), l2, r2));
  EXPECT_EQ(l2.top, 18);
  EXPECT_GE(l2.bottom, 20);
  EXPECT_LE(r2.top, 30);
  EXPECT_EQ(r2.bottom, 33);
  // Rows apart from a column's are refused; touching ones join it.
  ColumnRows c{30, 20, 22};
  EXPECT_FALSE(pixels.AddRows(c, 25, 27));
  EXPECT_TRUE(pixels.AddRows(c, 23, 27));
  EXPECT_EQ(c.bottom, 27);
  EXPECT_FALSE(pixels.AddRows(c, 2, 19));  // leaves the plot
  EXPECT_EQ(c.top, 20);
}

// Columns written in bands equal columns filled one at a time, also on
// images whose rows are a multiple of 1 KB (the bands shortest) and with
// columns cut by the plot.
TEST_F(PlotPixelsScreens, ColumnsWrittenInBandsAreTheColumnsFilled) {
  for (const int width : {1000, 1024, 1040}) {
    QImage mine(width, 1500, QImage::Format_RGB32), theirs(width, 1500, QImage::Format_RGB32);
    mine.fill(kBack);
    theirs.fill(kBack);
    const QPoint origin(-30, 40);
    const QRect plot(QPoint(5, 3), QPoint(width - 5, 1490));
    PlotPixels pixels(mine, plot, origin);
    std::vector<ColumnRows> columns;
    unsigned seed = 12345;
    auto next = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    for (int x = origin.x(); x < origin.x() + width; ++x) {
      const int top = origin.y() - 20 + next(1540), length = next(4) == 0 ? next(1500) : next(12);
      columns.push_back({x, top, top + length});
    }
    pixels.Write(columns, kInk);
    {
      QPainter p(&theirs);
      p.translate(-origin);
      p.setClipRect(plot.translated(origin));
      for (const ColumnRows& c : columns) p.fillRect(QRect(c.x, c.top, 1, c.bottom - c.top + 1), QColor::fromRgb(kInk));
    }
    EXPECT_EQ(mine, theirs) << "rows of " << width << " pixels";
  }
}

}  // namespace
}  // namespace fwqt_test
