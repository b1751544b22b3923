// The graph's picture replayed on a device context.
#include "platform/ocx/graph_paint.h"

#include <cstdlib>

namespace ocx {

using namespace fw;

namespace {

// Replays a prepared picture on a device context. DrawPicture fills the areas, then draws grid,
// waves, frame, labels and axis texts, with the contents of each area clipped to it; WaveStrokes
// first turns a wave's pixel columns into polylines, which Strokes draws like the rest. Later
// calls cover earlier ones, so their order matters.
void Strokes(CDC& dc, const std::vector<GraphStroke>& strokes) {
  for (const GraphStroke& s : strokes) {
    if (s.points.size() < 2) continue;
    CPen pen(s.pen.style, s.pen.width, s.pen.color);
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(s.points.data(), static_cast<int>(s.points.size()));
    dc.SelectObject(old);
  }
}

void Texts(CDC& dc, const std::vector<GraphText>& texts) {
  for (const GraphText& t : texts) {
    dc.SetTextColor(t.color);
    dc.SetTextAlign(t.align);
    dc.TextOut(t.at.x, t.at.y, t.text);
  }
}

}  // namespace

std::vector<GraphStroke> WaveStrokes(const GraphWave& wave) {
  std::vector<GraphStroke> out;
  GraphStroke stroke{wave.pen, {}};
  auto flush = [&] {
    if (stroke.points.size() == 1) stroke.points.push_back(stroke.points.front());  // a lone sample: one dot
    if (!stroke.points.empty()) out.push_back(std::move(stroke));
    // The stroke may have been moved from, so it is rebuilt with the pen and no points before the
    // next run.
    stroke = GraphStroke{wave.pen, {}};
  };
  auto add = [&](int x, int y) {
    const CPoint p(x, y);
    if (stroke.points.empty() || stroke.points.back() != p) stroke.points.push_back(p);
  };
  // A column with first 10, top 4, bottom 12 and last 9 gives y 10, 12, 4, 9, as the bottom is 2
  // away and the top 6.
  for (const GraphWaveColumn& c : wave.columns) {
    if (!c.joined) flush();
    add(c.x, c.first);
    // Both ends of the column's stroke, the nearer first.
    if (std::abs(c.first - c.top) <= std::abs(c.first - c.bottom)) {
      add(c.x, c.top);
      add(c.x, c.bottom);
    } else {
      add(c.x, c.bottom);
      add(c.x, c.top);
    }
    add(c.x, c.last);
  }
  flush();
  return out;
}

void DrawPicture(CDC& dc, const GraphPicture& p) {
  const int saved = dc.SaveDC();
  dc.FillSolidRect(&p.bounds, p.outer);
  dc.FillSolidRect(&p.plot, p.background);
  CFont font;
  font.CreateFontIndirect(&p.font);
  dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);

  int inner = dc.SaveDC();
  dc.IntersectClipRect(&p.plot);
  Strokes(dc, p.grid);
  for (const GraphWave& w : p.waves) Strokes(dc, WaveStrokes(w));
  Strokes(dc, p.lines);
  Strokes(dc, p.marks);
  dc.RestoreDC(inner);

  CPen frame(PS_SOLID, 1, p.frame);
  CPen* old = dc.SelectObject(&frame);
  // A rectangle's right and bottom lie just outside it, hence the - 1; the fifth point closes the
  // outline.
  const CPoint edge[] = {{p.plot.left, p.plot.top}, {p.plot.right - 1, p.plot.top}, {p.plot.right - 1, p.plot.bottom - 1},
                         {p.plot.left, p.plot.bottom - 1}, {p.plot.left, p.plot.top}};
  dc.Polyline(edge, 5);
  dc.SelectObject(old);

  inner = dc.SaveDC();
  dc.IntersectClipRect(&p.labels);
  Strokes(dc, p.label_strokes);
  Texts(dc, p.label_texts);
  dc.RestoreDC(inner);

  inner = dc.SaveDC();
  dc.IntersectClipRect(&p.axis);
  Texts(dc, p.axis_texts);
  dc.RestoreDC(inner);
  // Takes `font` out of the context before its destructor runs.
  dc.RestoreDC(saved);
}

}  // namespace ocx
