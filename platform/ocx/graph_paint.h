#pragma once
// The graph's picture: what one drawing shows, as plain strokes and texts in
// the pixels drawn into, grouped by the area each is cut to. Draw (printing,
// the headless presentation) replays it on a device context, the Qt painter
// with QPainter; both draw strokes without antialiasing.
#include <string>
#include <vector>

#include "platform/fw/dc.h"
#include "platform/fw/types.h"

namespace ocx {

struct GraphPen {
  int style = fw::PS_SOLID;  // the pen styles 0..4
  int width = 1;
  fw::COLORREF color = 0;
  friend bool operator==(const GraphPen&, const GraphPen&) = default;
};

// A polyline.
struct GraphStroke {
  GraphPen pen;
  std::vector<fw::CPoint> points;
};

// One pixel column of a waveform: the y of its first and last sample and the
// column's extent (top <= bottom), which every y between them fills.
struct GraphWaveColumn {
  int x = 0;
  int first = 0, top = 0, bottom = 0, last = 0;
  bool joined = false;  // a stroke links the previous column's last y with this first one
  friend bool operator==(const GraphWaveColumn&, const GraphWaveColumn&) = default;
};

// A waveform as its reduced columns: drawn, it lights the pixels that drawing
// every segment from sample to sample lights.
struct GraphWave {
  GraphPen pen;
  std::vector<GraphWaveColumn> columns;
};

// The wave as polylines (a lone sample a dot): first, the column's nearer end,
// its farther end and last, the column after joined on.
std::vector<GraphStroke> WaveStrokes(const GraphWave& wave);

struct GraphText {
  std::string text;  // CP932
  fw::CPoint at;
  fw::UINT align = fw::TA_LEFT | fw::TA_TOP;  // TA_LEFT, TA_CENTER or TA_RIGHT with TA_TOP
  fw::COLORREF color = 0;
};

struct GraphPicture {
  fw::CRect bounds, plot, labels, axis;
  fw::COLORREF background = 0;  // the plot's
  fw::COLORREF outer = 0;       // around the plot
  fw::COLORREF frame = 0;       // the plot's edge
  fw::LOGFONT font;             // lfHeight in the pixels drawn
  // Cut to the plot, in this order.
  std::vector<GraphStroke> grid;
  std::vector<GraphWave> waves;    // references, then the current waveforms
  std::vector<GraphStroke> lines;  // over them: the glitch marks of digital lines
  std::vector<GraphStroke> marks;  // trigger mark and cursors
  // Cut to the label area.
  std::vector<GraphStroke> label_strokes;
  std::vector<GraphText> label_texts;
  // Cut to the X labels' strip.
  std::vector<GraphText> axis_texts;
};

// Replays a picture on a device context (device pixels).
void DrawPicture(fw::CDC& dc, const GraphPicture& picture);

}  // namespace ocx
