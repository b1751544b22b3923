// The graph's picture drawn with QPainter, and its registration.
#include "platform/ocx/qt/graph_painter.h"

#include <QImage>
#include <QLine>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/qt/painters.h"
#include "platform/fw/qt/text.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/qt/device_pixels.h"
#include "platform/ocx/qt/plot_pixels.h"
#include "platform/ocx/qt/text_layouts.h"

namespace ocx::qt {

using fw::qt::ToQColor;
using fw::qt::ToQRect;

namespace {

Qt::PenStyle Style(int style) {
  switch (style) {
    case fw::PS_DASH: return Qt::DashLine;
    case fw::PS_DOT: return Qt::DotLine;
    case fw::PS_DASHDOT: return Qt::DashDotLine;
    case fw::PS_DASHDOTDOT: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

// One pen per stroke; a width of 1 is cosmetic, the raster engine's fast path.
void Stroke(QPainter& p, const GraphStroke& s, std::vector<QPoint>& points) {
  if (s.points.size() < 2) return;
  QPen pen(ToQColor(s.pen.color));
  pen.setStyle(Style(s.pen.style));
  pen.setWidth(s.pen.width > 1 ? s.pen.width : 0);
  p.setPen(pen);
  points.resize(s.points.size());
  for (std::size_t i = 0; i < s.points.size(); ++i) points[i] = QPoint(s.points[i].x, s.points[i].y);
  p.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void Strokes(QPainter& p, const std::vector<GraphStroke>& strokes, std::vector<QPoint>& points) {
  for (const GraphStroke& s : strokes) Stroke(p, s, points);
}

bool SolidThin(const GraphPen& pen) { return pen.style == fw::PS_SOLID && pen.width <= 1; }

// Strokes on the plot: solid cosmetic lines into its pixels, the others by the painter.
void PlotStrokes(QPainter& q, PlotPixels& pixels, const std::vector<GraphStroke>& strokes, std::vector<QPoint>& points) {
  for (const GraphStroke& s : strokes) {
    if (s.points.size() == 2 && SolidThin(s.pen) &&
        pixels.Line(QPoint(s.points[0].x, s.points[0].y), QPoint(s.points[1].x, s.points[1].y),
                    ToQColor(s.pen.color).rgb()))
      continue;
    Stroke(q, s, points);
  }
}

// A solid waveform one pixel wide, as two batches: each column's vertical
// stroke from top to bottom (a rectangle one pixel wide) and the joins between
// columns as lines, but for a join whose rows both neighbouring columns
// already fill. Drawing each pixel once is what makes a long trace fast. The
// polyline through every sample lights a pixel beyond the turn of a steep
// join as well (the raster engine's dropout control); the batch lights it too.
bool SolidThin(const GraphWave& w) { return SolidThin(w.pen); }
constexpr int kSteep = 4;
// The columns' strokes as span(x, top, bottom), then the column's lines as
// join(line) and dropout(line) (the pixel beyond a steep join's turn).
template <typename Span, typename Join, typename Dropout>
void ForEachPart(const GraphWave& w, Span&& span, Join&& join, Dropout&& dropout) {
  const GraphWaveColumn* prev = nullptr;
  for (const GraphWaveColumn& c : w.columns) {
    const bool joined = c.joined && prev;
    int bottom = c.bottom;
    if (joined && c.first == c.bottom && c.top < c.bottom && c.first - prev->last > kSteep) ++bottom;
    span(c.x, c.top, bottom);
    if (joined) {
      const int a = std::min(prev->last, c.first), b = std::max(prev->last, c.first);
      const bool covered = c.x - prev->x <= 1 && a >= std::max(prev->top, c.top) && b <= std::min(prev->bottom, c.bottom);
      if (!covered) {
        join(QLine(prev->x, prev->last, c.x, c.first));
        if (b - a > kSteep) dropout(QLine(prev->x, c.first, prev->x, c.first + (c.first > prev->last ? 1 : -1)));
      }
    }
    prev = &c;
  }
}
void SplitWave(const GraphWave& w, std::vector<QRect>& spans, std::vector<QLine>& lines) {
  spans.clear();
  lines.clear();
  auto line = [&](const QLine& l) { lines.push_back(l); };
  ForEachPart(w, [&](int x, int top, int bottom) { spans.emplace_back(x, top, 1, bottom - top + 1); }, line, line);
}

void Joins(QPainter& p, const QColor& color, const std::vector<QLine>& lines) {
  if (lines.empty()) return;
  QPen pen(color);
  pen.setWidth(0);
  p.setPen(pen);
  p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// Kept from one drawing to the next (user-interface thread).
struct Scratch {
  std::vector<QPoint> points;
  std::vector<QLine> lines, rest;
  std::vector<QRect> spans;
  std::vector<ColumnRows> columns;
  QImage plot;
};

// The waves on the painter's device.
void Wave(QPainter& p, const GraphWave& w, Scratch& k) {
  if (!SolidThin(w)) {
    Strokes(p, WaveStrokes(w), k.points);
    return;
  }
  SplitWave(w, k.spans, k.lines);
  const QColor color = ToQColor(w.pen.color);
  if (!k.spans.empty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRects(k.spans.data(), static_cast<int>(k.spans.size()));
    p.setBrush(Qt::NoBrush);
  }
  Joins(p, color, k.lines);
}

// The waves: each column's stroke with the rows its joins light written
// into the pixels at once (the raster engine takes each row of a rectangle
// one pixel wide as a span of its own), what the pixels do not take by the
// painter after them.
void PlotWaves(QPainter& q, PlotPixels& pixels, const GraphPicture& picture, Scratch& k) {
  for (const GraphWave& wave : picture.waves) {
    if (!SolidThin(wave)) {
      Wave(q, wave, k);
      continue;
    }
    k.columns.clear();
    k.rest.clear();
    const std::size_t none = SIZE_MAX;
    auto at = [&](int x) {  // the column of x among the last two
      const std::size_t n = k.columns.size();
      if (n >= 1 && k.columns[n - 1].x == x) return n - 1;
      if (n >= 2 && k.columns[n - 2].x == x) return n - 2;
      return none;
    };
    ForEachPart(
        wave, [&](int x, int top, int bottom) { k.columns.push_back(ColumnRows{x, top, bottom}); },
        [&](const QLine& l) {
          const std::size_t left = at(l.x1()), right = at(l.x2());
          if (left == none || right == none ||
              !pixels.JoinRows(l.p1(), l.p2(), k.columns[left], k.columns[right]))
            k.rest.push_back(l);
        },
        [&](const QLine& l) {
          const std::size_t c = at(l.x1());
          if (c == none || !pixels.AddRows(k.columns[c], std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2())))
            k.rest.push_back(l);
        });
    const QColor color = ToQColor(wave.pen.color);
    pixels.Write(k.columns, color.rgb());
    Joins(q, color, k.rest);
  }
}

// What lies in the plot, in order, with `q` cut to the plot.
void PlotContents(QPainter& q, PlotPixels& pixels, const GraphPicture& picture, Scratch& k) {
  PlotStrokes(q, pixels, picture.grid, k.points);
  PlotWaves(q, pixels, picture, k);
  PlotStrokes(q, pixels, picture.lines, k.points);
  PlotStrokes(q, pixels, picture.marks, k.points);
}

// Whether the device's pixels are the picture's: no scaling and a whole-pixel
// offset at most, so that the plot drawn into an image of its own and copied
// lights the pixels drawing it on the device would.
bool PixelsArePictures(QPainter& p) {
  const QPaintDevice* device = p.device();
  if (!device || device->devicePixelRatio() != 1.0) return false;
  const QTransform t = p.deviceTransform();
  return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

// The plot: its background, the grid, the waves, the glitch marks and the
// marks, cut to it.
void Plot(QPainter& p, const GraphPicture& picture, Scratch& k, bool by_painter) {
  const QRect plot = ToQRect(picture.plot);
  if (plot.isEmpty()) return;
  if (by_painter || !PixelsArePictures(p)) {
    p.save();
    p.setClipRect(plot, Qt::IntersectClip);
    p.fillRect(plot, ToQColor(picture.background));
    Strokes(p, picture.grid, k.points);
    for (const GraphWave& w : picture.waves) Wave(p, w, k);
    Strokes(p, picture.lines, k.points);
    Strokes(p, picture.marks, k.points);
    p.restore();
    return;
  }
  QPoint offset;
  if (QImage* device = WritableImage(p, plot, offset)) {
    // Straight into the device: no image of the plot to fill and copy.
    PlotPixels pixels(*device, plot.translated(offset), -offset);
    p.fillRect(plot, ToQColor(picture.background));
    p.save();
    p.setClipRect(plot, Qt::IntersectClip);
    PlotContents(p, pixels, picture, k);
    p.restore();
    return;
  }
  if (k.plot.size() != plot.size() || k.plot.format() != QImage::Format_RGB32)
    k.plot = QImage(plot.size(), QImage::Format_RGB32);
  if (k.plot.isNull()) return;
  k.plot.fill(ToQColor(picture.background));
  {
    QPainter q(&k.plot);
    q.setRenderHint(QPainter::Antialiasing, false);
    q.translate(-plot.left(), -plot.top());
    PlotPixels pixels(k.plot, k.plot.rect(), plot.topLeft());
    PlotContents(q, pixels, picture, k);
  }
  p.drawImage(plot.topLeft(), k.plot);
}

// The texts in the painter's font, as drawText lays them out in a box as
// wide as the text: laid out once, drawn again at the next replot.
void Texts(QPainter& p, const std::vector<GraphText>& texts) {
  const int h = p.fontMetrics().height();
  TextLayouts& layouts = ThreadTextLayouts();
  const int font = layouts.Font(p.font());
  for (const GraphText& t : texts) {
    p.setPen(ToQColor(t.color));
    const int w = layouts.Advance(t.text, font);
    int x = t.at.x;
    if ((t.align & fw::TA_CENTER) == fw::TA_CENTER) x -= w / 2;
    else if (t.align & fw::TA_RIGHT) x -= w;
    const QRect box(x, t.at.y, w + 1, h);
    layouts.Get(t.text, font, box.size(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, p.layoutDirection())
        .Draw(p, box);
  }
}

void Paint(QPainter& p, const GraphPicture& picture, bool by_painter) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(ToQRect(picture.bounds), Qt::IntersectClip);
  // Around the plot only: the plot fills itself.
  const QRegion outer = QRegion(ToQRect(picture.bounds)).subtracted(QRegion(ToQRect(picture.plot)));
  for (const QRect& r : outer) p.fillRect(r, ToQColor(picture.outer));
  static thread_local Scratch scratch;
  Plot(p, picture, scratch, by_painter);

  QPen frame(ToQColor(picture.frame));
  frame.setWidth(0);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(picture.plot.left, picture.plot.top, picture.plot.Width() - 1, picture.plot.Height() - 1);

  p.setFont(fw::qt::ToQFont(picture.font));
  p.save();
  p.setClipRect(ToQRect(picture.labels), Qt::IntersectClip);
  Strokes(p, picture.label_strokes, scratch.points);
  Texts(p, picture.label_texts);
  p.restore();

  p.save();
  p.setClipRect(ToQRect(picture.axis), Qt::IntersectClip);
  Texts(p, picture.axis_texts);
  p.restore();
  p.restore();
}

}  // namespace

void PaintGraph(QPainter& p, const GraphPicture& picture) { Paint(p, picture, false); }
void PaintGraphByPainter(QPainter& p, const GraphPicture& picture) { Paint(p, picture, true); }

void RegisterGraphPainter() {
  auto painter = [](QPainter& p, fw::OutsideControl& control, const QRect& bounds) {
    // The painter is registered for the graph's own class names only.
    auto& graph = static_cast<GraphControl&>(control);
    PaintGraph(p, graph.Picture(fw::CRect(bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                                          bounds.top() + bounds.height())));
  };
  fw::qt::RegisterOutsidePainter(graph::kClassName, painter);
  fw::qt::RegisterOutsidePainter(graph::kClassId, painter);
}

}  // namespace ocx::qt
