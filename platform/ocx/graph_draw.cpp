// The graph's picture: the lines reduced to pixel columns (extended, not
// reduced again, while they only grow), the grids, the cursors and the
// trigger mark, the label area and the X labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/ocx/detail/graph_line.h"
#include "platform/ocx/detail/graph_marks.h"
#include "platform/ocx/detail/graph_memory.h"
#include "platform/ocx/graph.h"

namespace ocx {

using namespace fw;
using namespace graph;

namespace {

constexpr int kEdgeRoom = 8;  // a line's points lie at most this many plot heights beyond the plot

bool SameMapping(const GraphGeometry& a, const GraphGeometry& b) {
  return a.plot.left == b.plot.left && a.plot.right == b.plot.right && a.frequency == b.frequency &&
         a.distance == b.distance && a.x_left == b.x_left && a.x_span == b.x_span && a.step == b.step &&
         a.log_base == b.log_base && a.axis_start == b.axis_start && a.exp_left == b.exp_left &&
         a.exp_span == b.exp_span;
}

GraphPen Pen(int kind, int thickness, COLORREF color) {
  GraphPen p;
  p.style = std::clamp(kind, 0, 4);
  p.width = p.style == PS_SOLID ? std::clamp(thickness, 1, 6) : 1;
  p.color = color;
  return p;
}

GraphStroke Segment(const GraphPen& pen, CPoint a, CPoint b) { return GraphStroke{pen, {a, b}}; }

// A pen at the picture's scale. A picture for a printer page is drawn in the
// printer's pixels, several to one pixel of the control: its widths grow by
// that scale, and with them a broken pen's dash lengths, which follow the
// width, so that paper shows the lines as the screen does (a 1-pixel dashed
// pen stayed one printer pixel wide with dashes of a few, a solid hairline).
void ScalePen(GraphPen& pen, double scale) {
  if (scale > 1.0) pen.width = std::max(1, static_cast<int>(std::lround(pen.width * scale)));
}

std::string Format(const char* format, double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A Y label: few digits, whatever the size.
std::string LabelText(double v) {
  const double a = std::fabs(v);
  if (a < 1e-9) return "0";
  if (a >= 100000 || a < 0.01) return Format("%.3g", v);
  if (a >= 100) return Format("%.0f", v);
  if (a >= 10) return Format("%.1f", v);
  return Format("%.2f", v);
}

std::string FrequencyText(double f) {
  if (f >= 1000) return Format("%gk", f / 1000);
  return Format("%g", f);
}

}  // namespace

void GraphControl::Draw(CDC& dc, const CRect& bounds) { DrawPicture(dc, Picture(bounds)); }

const GraphPicture& GraphControl::Picture(const CRect& bounds) {
  const bool shut = Int(kDisplayMode) == kModeRealTime && gate_ && gate_();
  if (shut && picture_ && picture_->bounds == bounds) return *picture_;
  // Built again in place: its buffers serve the next drawing too.
  if (!picture_) picture_.emplace();
  BuildPicture(Geometry(bounds), !shut, *picture_);
  return *picture_;
}

void GraphControl::BuildPicture(const GraphGeometry& g, bool read_memory, GraphPicture& out) {
  out.bounds = g.bounds;
  out.plot = g.plot;
  out.labels = g.labels;
  out.axis = g.axis;
  out.background = Color(graph::kBackColor);
  out.outer = Color(kOuterColor);
  out.frame = Color(kFrameColor);
  out.font.lfFaceName = Text(kFontName);
  out.font.lfHeight = -g.text_height;
  for (auto* strokes : {&out.grid, &out.lines, &out.marks, &out.label_strokes}) strokes->clear();
  out.label_texts.clear();
  out.axis_texts.clear();
  std::size_t waves = 0;
  AddGrid(g, out);
  if (read_memory) {
    std::vector<Line> lines = Lines();
    ReduceLines(g, lines);
    const double top = g.plot.top - kEdgeRoom * static_cast<double>(g.plot.Height());
    const double bottom = g.plot.bottom + kEdgeRoom * static_cast<double>(g.plot.Height());
    for (const Line& l : lines) {
      auto y = [&](double v) {
        return static_cast<int>(std::lround(std::clamp(g.YOfDivision(l.scale.Division(v)), top, bottom)));
      };
      const auto& columns = reduced_[l.key].Columns();
      if (out.waves.size() <= waves) out.waves.emplace_back();
      GraphWave& wave = out.waves[waves++];
      wave.pen = l.pen;
      wave.columns.resize(columns.size());
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const ReducedColumn& c = columns[i];
        GraphWaveColumn& w = wave.columns[i];
        w.x = g.plot.left + c.x;
        w.first = y(c.first);
        w.last = y(c.last);
        const int ylo = y(c.lo), yhi = y(c.hi);
        w.top = std::min(ylo, yhi);
        w.bottom = std::max(ylo, yhi);
        w.joined = c.joined;
        if (c.glitch) out.lines.push_back(Segment(l.pen, CPoint(w.x, y(0)), CPoint(w.x, y(1))));
      }
    }
  }
  out.waves.resize(waves);
  AddMarks(g, out);
  AddLabels(g, out);
  AddAxisTexts(g, out);
  for (auto* strokes : {&out.grid, &out.lines, &out.marks, &out.label_strokes})
    for (GraphStroke& stroke : *strokes) ScalePen(stroke.pen, g.scale);
  for (GraphWave& wave : out.waves) ScalePen(wave.pen, g.scale);
}

void GraphControl::ReduceLines(const GraphGeometry& g, std::vector<Line>& lines) {
  if (reduced_generation_ != generation_ || !SameMapping(reduced_geometry_, g)) {
    for (auto& [key, line] : reduced_) line.Clear();  // their buffers stay for the new reduction
    reduced_generation_ = generation_;
    reduced_geometry_ = g;
  }
  for (const Line& l : lines) {
    // The samples of the shown range and one beyond each edge.
    long long begin = 0, end = 0;
    if (!g.frequency) {
      begin = static_cast<long long>(std::floor(g.x_left / g.distance)) - l.offset - 1;
      end = static_cast<long long>(std::ceil((g.x_left + g.x_span) / g.distance)) - l.offset + 2;
    } else if (g.bode) {
      begin = l.first;
      end = l.count;
    } else {
      begin = static_cast<long long>(std::floor(g.axis_start * std::pow(g.log_base, g.exp_left) / g.step)) - 1;
      end = static_cast<long long>(std::ceil(g.axis_start * std::pow(g.log_base, g.exp_left + g.exp_span) / g.step)) + 2;
    }
    begin = std::clamp<long long>(begin, l.first, l.count);
    end = std::clamp<long long>(end, begin, l.count);
    auto [it, fresh] = reduced_.try_emplace(l.key);
    ReducedLine& r = it->second;
    if (fresh || r.next() < begin || r.next() > end) {
      // New, or the line shrank: reduce it whole.
      r.Clear();
      r.set_next(static_cast<std::uint32_t>(begin));
    }
    const std::uint32_t stop = static_cast<std::uint32_t>(end);
    auto column = [&](std::uint32_t i) { return g.PixelColumn(static_cast<double>(i) + l.offset); };
    for (std::uint32_t i = r.next(); i < stop;) {
      // The samples [i, j) fall into the column of sample i; on the time axis
      // the column's right edge gives j at once (the frequency axis steps).
      const int x = column(i);
      std::uint32_t j = i + 1;
      if (!g.frequency) {
        const double right = ((x + 1 - 1e-7) * g.x_span / g.plot.Width() + g.x_left) / g.distance - l.offset;
        j = static_cast<std::uint32_t>(std::clamp<double>(std::ceil(right), i + 1.0, stop));
        while (j > i + 1 && column(j - 1) > x) --j;
        while (j < stop && column(j) == x) ++j;
      }
      if (!l.gaps && !l.glitch && l.type == kTypeInt16) {
        // The common case: signed 16-bit samples, nothing to leave out.
        int lo = 0, hi = 0;
        detail::MinMax16(reinterpret_cast<const unsigned char*>(l.data) + 2 * static_cast<std::size_t>(i), j - i, lo, hi);
        r.AddRun(x, detail::ReadAt<std::int16_t>(l.data, i), lo, hi, detail::ReadAt<std::int16_t>(l.data, j - 1));
      } else if (!l.gaps && !l.glitch && l.type == kTypeByte) {
        // A digital line without glitch marks: 0 or 1 per byte.
        const auto* p = reinterpret_cast<const unsigned char*>(l.data);
        const bool any_low = std::memchr(p + i, 0, j - i) != nullptr;
        bool any_high = false;
        for (std::uint32_t k = i; k < j && !any_high; ++k) any_high = p[k] != 0;
        r.AddRun(x, p[i] ? 1.0 : 0.0, any_low ? 0.0 : 1.0, any_high ? 1.0 : 0.0, p[j - 1] ? 1.0 : 0.0);
      } else {
        for (std::uint32_t k = i; k < j; ++k) {
          const bool gap = l.gaps && detail::ReadAt<std::uint16_t>(l.gaps, k) != 0;
          const double v = l.type == kTypeByte ? (detail::ReadAt<std::uint8_t>(l.data, k) ? 1.0 : 0.0)
                                               : detail::ReadSample(l.data, l.type, k);
          const bool glitch = l.glitch && detail::ReadAt<std::uint8_t>(l.glitch, k) != 0;
          r.Add(x, v, gap || !std::isfinite(v), glitch);
        }
      }
      i = j;
    }
    r.set_next(stop);
  }
}

void GraphControl::AddGrid(const GraphGeometry& g, GraphPicture& out) const {
  const GraphPen ypen = Pen(Int(kGridKindY), Int(kGridThicknessY), Color(kGridColorY));
  for (int d = 1; d < 10; ++d) {
    const int y = static_cast<int>(std::lround(g.YOfDivision(d)));
    out.grid.push_back(Segment(ypen, CPoint(g.plot.left, y), CPoint(g.plot.right - 1, y)));
  }
  if (Int(kGridSwitchX) == 0) return;
  const GraphPen xpen = Pen(Int(kGridKindX), Int(kGridThicknessX), Color(kGridColorX));
  auto vertical = [&](double column) {
    const int x = g.plot.left + static_cast<int>(std::floor(column + 1e-7));
    if (x > g.plot.left && x < g.plot.right - 1)
      out.grid.push_back(Segment(xpen, CPoint(x, g.plot.top), CPoint(x, g.plot.bottom - 1)));
  };
  detail::ForEachXMark(g, Real(kGridStepX), true, [&](double column, double) { vertical(column); });
}

void GraphControl::AddMarks(const GraphGeometry& g, GraphPicture& out) const {
  const int top = g.plot.top, bottom = g.plot.bottom - 1;
  // The trigger mark: a small triangle on the top edge over the trigger sample.
  if (const std::int32_t t = Int(kTriggerPosition); t >= 0 && !g.frequency) {
    const int x = g.plot.left + g.PixelColumn(t);
    const std::int32_t row = Int(kTriggerChannel);
    GraphPen pen;
    pen.color = row >= 1 && row <= 10 ? Color(kLineColor[row - 1]) : RGB(255, 0, 0);
    const int h = std::max(3, g.text_height / 2);
    out.marks.push_back(GraphStroke{pen, {CPoint(x - h, top), CPoint(x + h, top), CPoint(x, top + h), CPoint(x - h, top)}});
  }
  auto vertical = [&](DISPID shown, DISPID x_id, DISPID kind, DISPID thickness, DISPID color) {
    if (!Flag(shown)) return;
    const double column = g.bode        ? g.ColumnOfFrequency(bode::CursorFrequency(
                                                  std::max(0.0, std::floor(Real(x_id) + 1e-6)), g.step))
                          : g.frequency ? g.Column(CursorIndex(x_id))
                                        : g.ColumnOfX(Real(x_id));
    if (!std::isfinite(column) || column < -1 || column > g.plot.Width() + 1) return;
    const int x = g.plot.left + static_cast<int>(std::floor(column + 1e-7));
    out.marks.push_back(Segment(Pen(Int(kind), Int(thickness), Color(color)), CPoint(x, top), CPoint(x, bottom)));
  };
  vertical(kVCursorShownA, kVCursorXA, kVCursorKindA, kVCursorThicknessA, kVCursorColorA);
  vertical(kVCursorShownB, kVCursorXB, kVCursorKindB, kVCursorThicknessB, kVCursorColorB);
  auto horizontal = [&](DISPID shown, DISPID pos, DISPID kind, DISPID thickness, DISPID color) {
    if (!Flag(shown)) return;
    const int y = top + static_cast<int>(std::lround(std::clamp(Int(pos), 0, kHCursorMax) *
                                                     static_cast<double>(g.plot.Height()) / kHCursorMax));
    out.marks.push_back(Segment(Pen(Int(kind), Int(thickness), Color(color)), CPoint(g.plot.left, y),
                                CPoint(g.plot.right - 1, y)));
  };
  horizontal(kHCursorShownA, kHCursorPosA, kVCursorKindA, kVCursorThicknessA, kHCursorColorA);
  horizontal(kHCursorShownB, kHCursorPosB, kVCursorKindB, kVCursorThicknessB, kHCursorColorB);
}

// One column per analogue channel (drawn, or on the time axis waiting for its
// samples): a line sample and the channel's name, its unit, and its physical
// value at every inner division line; a last column names the digital lines
// beside their 0 level. Where the first division is too low for two heading
// rows above its value, the heading is one row, the unit (else the name)
// underlined in the line's colour, so that the value stays.
void GraphControl::AddLabels(const GraphGeometry& g, GraphPicture& out) const {
  const COLORREF text = Color(kTextColor);
  const int cw = g.char_width, th = g.text_height;
  const int column = 9 * cw;
  int x0 = g.labels.left - static_cast<int>(std::lround(LabelScrollPos() * g.scale));
  auto sample = [&](const GraphPen& pen, int x, int y, int length) {
    GraphPen p = pen;
    p.width = 1;
    out.label_strokes.push_back(Segment(p, CPoint(x, y), CPoint(x + length, y)));
  };
  const int first_value = static_cast<int>(std::lround(g.YOfDivision(1))) - th / 2;
  const bool one_row = first_value < g.plot.top + 2 * th;
  for (int c = 0; c < 5; ++c) {
    if (!AnalogLabelled(c)) continue;
    const GraphPen pen = Pen(Int(kLineKind[c]), 1, Color(kLineColor[c]));
    const std::int32_t unit = Int(kUnitIndex[c]);
    const bool has_unit = unit >= 1 && unit <= static_cast<std::int32_t>(unit_labels_.size());
    const std::string name = "CH" + std::to_string(c + 1);
    if (one_row) {
      const std::string& heading = has_unit ? unit_labels_[unit - 1] : name;
      out.label_texts.push_back(GraphText{heading, CPoint(x0 + cw / 2, g.plot.top), TA_LEFT | TA_TOP, text});
      sample(pen, x0 + cw / 2, g.plot.top + th, 2 * cw);
    } else {
      sample(pen, x0 + cw / 2, g.plot.top + th / 2 + 1, 2 * cw);
      out.label_texts.push_back(GraphText{name, CPoint(x0 + 3 * cw, g.plot.top + 1), TA_LEFT | TA_TOP, text});
      if (has_unit)
        out.label_texts.push_back(GraphText{unit_labels_[unit - 1], CPoint(x0 + cw / 2, g.plot.top + th + 1),
                                            TA_LEFT | TA_TOP, text});
    }
    const int heading_bottom = g.plot.top + (one_row ? th + 2 : 2 * th);
    const RowScale s = ChannelScale(c);
    // Spectra are drawn in dB as they are; the scale text converts raw samples only.
    const double f = !g.frequency && Factor(c) != 0 ? Factor(c) : 1.0;
    for (int d = 1; d < 10; ++d) {
      const int y = static_cast<int>(std::lround(g.YOfDivision(d))) - th / 2;
      if (y < heading_bottom) continue;  // under the heading
      out.label_texts.push_back(GraphText{LabelText(s.RawAtDivision(d) * f), CPoint(x0 + column - cw, y),
                                          TA_RIGHT | TA_TOP, text});
    }
    x0 += column;
  }
  if (g.frequency) return;
  for (int j = 0; j < 8; ++j) {
    const int row = RowOfDigitalLine(j);
    if (!row || !Address(kDigitalData[j]) || !Flag(kDrawn[row - 1])) continue;
    const int y = static_cast<int>(std::lround(g.YOfDivision(DigitalScale(j).Division(0.5))));
    sample(Pen(Int(kLineKind[row - 1]), 1, Color(kLineColor[row - 1])), x0 + cw / 2, y, 2 * cw);
    out.label_texts.push_back(GraphText{"CH" + std::to_string(row), CPoint(x0 + 3 * cw, y - th / 2), TA_LEFT | TA_TOP, text});
  }
}

void GraphControl::AddAxisTexts(const GraphGeometry& g, GraphPicture& out) const {
  const COLORREF text = Color(kTextColor);
  int last_right = g.axis.left;
  auto put = [&](double column, std::string s) {
    const int x = g.plot.left + static_cast<int>(std::floor(column + 1e-7));
    const int width = static_cast<int>(s.size()) * g.char_width, half = width / 2;
    if (x < g.plot.left || x > g.plot.right) return;
    // Whole labels only, none over the one before; a mark too near the right
    // end for its label centred (the axis's last decade) has it ending there.
    const bool at_end = x + half > g.axis.right;
    const int left = at_end ? g.axis.right - width : x - half;
    if (left < last_right) return;
    last_right = left + width + g.char_width;
    out.axis_texts.push_back(at_end ? GraphText{std::move(s), CPoint(g.axis.right, g.axis.top), TA_RIGHT | TA_TOP, text}
                                    : GraphText{std::move(s), CPoint(x, g.axis.top), TA_CENTER | TA_TOP, text});
  };
  detail::ForEachXMark(g, Real(kGridStepX), false, [&](double column, double value) {
    // The first mark of a range from 0 may come as -0: it reads "0".
    put(column, g.frequency ? FrequencyText(value) : Format("%g", value == 0 ? 0.0 : value));
  });
}

}  // namespace ocx
