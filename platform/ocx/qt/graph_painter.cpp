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
#include <cmath>
#include <vector>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/qt/painters.h"
#include "platform/fw/qt/text.h"
#include "platform/ocx/graph.h"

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
void Strokes(QPainter& p, const std::vector<GraphStroke>& strokes, std::vector<QPoint>& points) {
  for (const GraphStroke& s : strokes) {
    if (s.points.size() < 2) continue;
    QPen pen(ToQColor(s.pen.color));
    pen.setStyle(Style(s.pen.style));
    pen.setWidth(s.pen.width > 1 ? s.pen.width : 0);
    p.setPen(pen);
    points.resize(s.points.size());
    for (std::size_t i = 0; i < s.points.size(); ++i) points[i] = QPoint(s.points[i].x, s.points[i].y);
    p.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
}

// A solid waveform one pixel wide, as two batches: each column's vertical
// stroke from top to bottom (a rectangle one pixel wide) and the joins between
// columns as lines, but for a join whose rows both neighbouring columns
// already fill. Drawing each pixel once is what makes a long trace fast. The
// polyline through every sample lights a pixel beyond the turn of a steep
// join as well (the raster engine's dropout control); the batch lights it too.
bool SolidThin(const GraphWave& w) { return w.pen.style == fw::PS_SOLID && w.pen.width <= 1; }
void SplitWave(const GraphWave& w, std::vector<QRect>& spans, std::vector<QLine>& lines) {
  constexpr int kSteep = 4;
  spans.clear();
  lines.clear();
  const GraphWaveColumn* prev = nullptr;
  for (const GraphWaveColumn& c : w.columns) {
    const bool joined = c.joined && prev;
    int bottom = c.bottom;
    if (joined && c.first == c.bottom && c.top < c.bottom && c.first - prev->last > kSteep) ++bottom;
    spans.emplace_back(c.x, c.top, 1, bottom - c.top + 1);
    if (joined) {
      const int a = std::min(prev->last, c.first), b = std::max(prev->last, c.first);
      const bool covered = c.x - prev->x <= 1 && a >= std::max(prev->top, c.top) && b <= std::min(prev->bottom, c.bottom);
      if (!covered) {
        lines.emplace_back(prev->x, prev->last, c.x, c.first);
        if (b - a > kSteep) lines.emplace_back(prev->x, c.first, prev->x, c.first + (c.first > prev->last ? 1 : -1));
      }
    }
    prev = &c;
  }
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
  std::vector<QLine> lines;
  std::vector<QRect> spans;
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

// The plot cut to itself, drawn in `q` on the plot's own image (`origin` its
// top left in the picture): the vertical strokes are written into the
// image's rows directly, a pixel a row, where the raster engine takes each
// row of a rectangle one pixel wide as a span of its own.
void PlotWaves(QPainter& q, QImage& image, const QPoint& origin, const GraphPicture& picture, Scratch& k) {
  auto* pixels = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  const int w = image.width(), h = image.height();
  for (const GraphWave& wave : picture.waves) {
    if (!SolidThin(wave)) {
      Wave(q, wave, k);
      continue;
    }
    SplitWave(wave, k.spans, k.lines);
    const QColor color = ToQColor(wave.pen.color);
    const QRgb rgb = color.rgb();
    for (const QRect& r : k.spans) {
      const int x = r.left() - origin.x();
      if (x < 0 || x >= w) continue;
      const int top = std::max(r.top() - origin.y(), 0), bottom = std::min(r.bottom() - origin.y(), h - 1);
      QRgb* at = pixels + static_cast<qsizetype>(top) * stride + x;
      for (int y = top; y <= bottom; ++y, at += stride) *at = rgb;
    }
    Joins(q, color, k.lines);
  }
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
void Plot(QPainter& p, const GraphPicture& picture, Scratch& k) {
  const QRect plot = ToQRect(picture.plot);
  if (plot.isEmpty()) return;
  if (!PixelsArePictures(p)) {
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
  if (k.plot.size() != plot.size() || k.plot.format() != QImage::Format_RGB32)
    k.plot = QImage(plot.size(), QImage::Format_RGB32);
  if (k.plot.isNull()) return;
  k.plot.fill(ToQColor(picture.background));
  {
    QPainter q(&k.plot);
    q.setRenderHint(QPainter::Antialiasing, false);
    q.translate(-plot.left(), -plot.top());
    Strokes(q, picture.grid, k.points);
    PlotWaves(q, k.plot, plot.topLeft(), picture, k);
    Strokes(q, picture.lines, k.points);
    Strokes(q, picture.marks, k.points);
  }
  p.drawImage(plot.topLeft(), k.plot);
}

void Texts(QPainter& p, const std::vector<GraphText>& texts) {
  const int h = p.fontMetrics().height();
  for (const GraphText& t : texts) {
    p.setPen(ToQColor(t.color));
    const QString s = fw::qt::ToQ(t.text);
    const int w = p.fontMetrics().horizontalAdvance(s);
    int x = t.at.x;
    if ((t.align & fw::TA_CENTER) == fw::TA_CENTER) x -= w / 2;
    else if (t.align & fw::TA_RIGHT) x -= w;
    p.drawText(QRect(x, t.at.y, w + 1, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
  }
}

}  // namespace

void PaintGraph(QPainter& p, const GraphPicture& picture) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(ToQRect(picture.bounds), Qt::IntersectClip);
  // Around the plot only: the plot fills itself.
  const QRegion outer = QRegion(ToQRect(picture.bounds)).subtracted(QRegion(ToQRect(picture.plot)));
  for (const QRect& r : outer) p.fillRect(r, ToQColor(picture.outer));
  static thread_local Scratch scratch;
  Plot(p, picture, scratch);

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
