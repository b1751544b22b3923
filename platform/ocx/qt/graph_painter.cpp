// The graph's picture drawn with QPainter, and its registration.
#include "platform/ocx/qt/graph_painter.h"

#include <QLine>
#include <QPen>
#include <QPoint>
#include <algorithm>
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

// A solid waveform one pixel wide, as one batch of lines: each column's
// vertical stroke from top to bottom (a square cap draws both ends) and the
// joins between columns, but for a join whose rows both neighbouring columns
// already fill. Drawing each pixel once is what makes a long trace fast. The
// polyline through every sample lights a pixel beyond the turn of a steep
// join as well (the raster engine's dropout control); the batch lights it too.
void Wave(QPainter& p, const GraphWave& w, std::vector<QLine>& lines, std::vector<QPoint>& points) {
  if (w.pen.style != fw::PS_SOLID || w.pen.width > 1) {
    Strokes(p, WaveStrokes(w), points);
    return;
  }
  constexpr int kSteep = 4;
  lines.clear();
  const GraphWaveColumn* prev = nullptr;
  for (const GraphWaveColumn& c : w.columns) {
    const bool joined = c.joined && prev;
    int bottom = c.bottom;
    if (joined && c.first == c.bottom && c.top < c.bottom && c.first - prev->last > kSteep) ++bottom;
    lines.emplace_back(c.x, c.top, c.x, bottom);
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
  if (lines.empty()) return;
  QPen pen(ToQColor(w.pen.color));
  pen.setWidth(0);
  p.setPen(pen);
  p.drawLines(lines.data(), static_cast<int>(lines.size()));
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
  p.fillRect(ToQRect(picture.bounds), ToQColor(picture.outer));
  p.fillRect(ToQRect(picture.plot), ToQColor(picture.background));
  // Kept from one drawing to the next (user-interface thread).
  static thread_local std::vector<QPoint> points;
  static thread_local std::vector<QLine> lines;

  p.save();
  p.setClipRect(ToQRect(picture.plot), Qt::IntersectClip);
  Strokes(p, picture.grid, points);
  for (const GraphWave& w : picture.waves) Wave(p, w, lines, points);
  Strokes(p, picture.lines, points);
  Strokes(p, picture.marks, points);
  p.restore();

  QPen frame(ToQColor(picture.frame));
  frame.setWidth(0);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(picture.plot.left, picture.plot.top, picture.plot.Width() - 1, picture.plot.Height() - 1);

  p.setFont(fw::qt::ToQFont(picture.font));
  p.save();
  p.setClipRect(ToQRect(picture.labels), Qt::IntersectClip);
  Strokes(p, picture.label_strokes, points);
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
