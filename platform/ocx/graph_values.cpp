// What the graph draws and computes: the counts, the lines with their scales,
// the geometry of a drawing, and the values at the cursors.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/fw/dc.h"
#include "platform/ocx/detail/graph_line.h"
#include "platform/ocx/detail/graph_memory.h"
#include "platform/ocx/graph.h"

namespace ocx {

using namespace fw;
using namespace graph;

namespace {

// Derives what the graph shows from its properties and from the sample memory whose addresses they
// hold. Lines gathers reference slots and current channels, giving each line its data, count,
// scale and pen; Geometry lays out plot, label area and axis strip for a given rectangle; Computed
// answers the ids whose values are worked out on demand from these helpers. The methods are const
// and read the properties again on each call, so a result holds for that moment. Frequency picks
// the branch in many of them, since the frequency modes have no digital lines and no reference
// slots.
constexpr double kAxisDecades = 4;      // the frequency axis the windows step through
constexpr int kLabelColumnChars = 9;    // one column of Y labels
constexpr int kLabelAreaChars = 27;     // the label area, in average character widths, and 5 pixels
constexpr double kDigitalHeight = 0.8;  // divisions from a digital line's 0 to its 1

// Index of the sample at X position x (a little slack: a cursor written as index x distance).
long long IndexAtX(double x, double distance) { return static_cast<long long>(std::floor(x / distance + 1e-6)); }

}  // namespace

// Bode counts as a frequency mode here; code that must tell the two apart compares the mode
// itself, as FirstPoint and Geometry do.
bool GraphControl::Frequency() const {
  const std::int32_t mode = Int(kDisplayMode);
  return mode == kModeFrequency || mode == kModeBode;
}

// The mode decides which count is read. In real time the smaller of the count in memory and the
// running count wins: 500 in memory with a running count of 300 gives 300. A running count of 0 or
// less sets no limit, and without an address the running count stands alone.
std::uint32_t GraphControl::SampleCount() const {
  switch (Int(kDisplayMode)) {
    case kModeHistorical: return detail::ReadCount(Address(kHistoricalCount));
    case kModeRealTime: {
      const std::uintptr_t at = Address(kRealTimeCount);
      const std::int32_t seen = Int(kRunningCount);
      const std::uint32_t n = detail::ReadCount(at);
      if (seen <= 0) return n;
      return at ? std::min(n, static_cast<std::uint32_t>(seen)) : static_cast<std::uint32_t>(seen);
    }
    default: return detail::ReadCount(Address(kPointCount));
  }
}

// The points below the axis' start: as many as additions of the step to 0, in
// single precision, take to reach the start (the FFT view counts them so too).
std::uint32_t GraphControl::FirstPoint() const {
  if (Int(kDisplayMode) == kModeBode) return bode::kFirstEntry;
  const float step = static_cast<float>(Real(kFrequencyStep));
  const float start = static_cast<float>(axis_start_);
  // Written as negated comparisons so that NaN is turned away together with 0 and negative values.
  if (!(step > 0) || !(start > 0)) return 0;
  std::uint32_t k = 0;
  // With step 10 and start 25 the sums 0, 10 and 20 lie below the start, so k is 3. The cap ends
  // the loop when the sum has grown so large that adding a tiny step no longer changes it in
  // single precision.
  for (float sum = 0; sum < start && k < 100000000; sum += step) ++k;
  return k;
}

// The exponent of the logarithm's base by which the window starts above the axis start; one window
// step is a quarter of the decades shown. With 2 decades shown, window_ 1 gives 0.5 and window_ 4
// gives 2, which is also the limit, 4 - 2. Windows of less than one decade have no upper limit.
double GraphControl::WindowExponent() const {
  const double d = Real(kDecadesShown) > 0 ? Real(kDecadesShown) : kAxisDecades;
  double e = window_ * d / 4;
  if (d >= 1) e = std::min(e, std::max(0.0, kAxisDecades - d));
  return e;
}

double GraphControl::Factor(int channel) const {
  // "numerator/denominator:decimals"; "0" (or any other form) is no scale.
  const std::string t = Text(kScaleText[channel]);
  if (t.empty() || t[0] == '0') return 0;
  const std::size_t slash = t.find('/');
  if (slash == std::string::npos) return 0;
  const double num = std::strtod(t.substr(0, slash).c_str(), nullptr);
  // The decimals behind the colon are cut off first: "10/4:2" yields 10 and 4, so a factor of 2.5.
  // Without a colon the rest of the text is the denominator.
  const double den = std::strtod(t.substr(slash + 1, t.find(':', slash) - slash - 1).c_str(), nullptr);
  if (den == 0) return 0;
  return static_cast<float>(num / den);
}

// A Div that is 0 or negative falls back to 10 on the frequency axis and to 1 in the other modes.
int GraphControl::EffectiveDiv(int channel) const {
  const std::int32_t div = Int(kDiv[channel]);
  return div > 0 ? div : Frequency() ? 10 : 1;
}

// Rows count from 1 to 10, and 0 means that the line has no row. Callers must test for 0 before
// they index the row arrays with row - 1.
int GraphControl::RowOfDigitalLine(int line) const {
  const std::int32_t row = Int(kDigitalRow[line]);
  return row >= 1 && row <= 10 ? row : 0;
}

// Outside the frequency modes a digital line placed in a channel's row hides the channel: a line
// in row 3 hides channel 2. In the frequency modes no digital lines are drawn, so they hide
// nothing.
bool GraphControl::AnalogDrawable(int c) const {
  if (!Flag(kIsAnalog[c]) || Int(kDataSlot[c]) == 0 || !Address(kSamples[c]) || !Flag(kDrawn[c])) return false;
  for (int j = 0; j < 8; ++j)
    if (RowOfDigitalLine(j) == c + 1 && !Frequency()) return false;
  return true;
}

// Repeats the conditions of AnalogDrawable without the one on the sample address, so a channel
// that has no samples keeps its labels, except in the frequency modes.
bool GraphControl::AnalogLabelled(int c) const {
  if (AnalogDrawable(c)) return true;
  if (Frequency() || !Flag(kIsAnalog[c]) || Int(kDataSlot[c]) == 0 || !Flag(kDrawn[c])) return false;
  for (int j = 0; j < 8; ++j)
    if (RowOfDigitalLine(j) == c + 1) return false;
  return true;
}

RowScale GraphControl::ChannelScale(int c) const {
  RowScale s;
  s.position = Int(kPosition[c]);
  // At least 1, since it becomes a divisor below.
  const double amplitude = std::max(1, Int(kAmplitude[c]));
  // On the frequency axis Div is the dB per division the views offer; the
  // amplitude (the FFT's line code + 1) does not scale it.
  if (Frequency()) {
    s.per_division = EffectiveDiv(c);
    return s;
  }
  const double a = Real(kRangeA[c]), b = Real(kRangeB[c]);
  // Two equal range ends mean that no range is set; the limits then come from the sample type and
  // clamp stays false.
  s.clamp = a != b;
  if (s.clamp) {
    s.lo = std::min(a, b);
    s.hi = std::max(a, b);
  } else if (Int(kSampleType[c]) == kTypeUInt16) {
    s.lo = 0;
    s.hi = 65535;
  } else if (Int(kSampleType[c]) == kTypeDouble) {
    s.lo = -1;
    s.hi = 1;
  } else {
    s.lo = -32768;
    s.hi = 32767;
  }
  // Ten divisions span the whole range at Div 1 and amplitude 1: for -32768 to 32767 that is
  // 6553.5 per division. Amplitude 2 halves this, which doubles the drawn height.
  s.per_division = (s.hi - s.lo) * EffectiveDiv(c) / (10 * amplitude);
  return s;
}

RowScale GraphControl::DigitalScale(int line) const {
  RowScale s;
  const int row = RowOfDigitalLine(line);
  if (!row) return s;
  s.position = Int(kPosition[row - 1]);
  // Amplitude 1 gives 1 / 0.8 = 1.25 per division, so the step from 0 to 1 is 0.8 divisions high;
  // amplitude 10 makes it 8 divisions.
  s.per_division = 1 / (kDigitalHeight * std::clamp(Int(kAmplitude[row - 1]), 1, 10));
  return s;
}

// ---- The label area and the font

// The metrics of the text font (299, 300).
TEXTMETRIC GraphControl::FontMetrics() const {
  CDC dc;
  CFont font;
  font.CreatePointFont(Int(kFontSize), Text(kFontName).c_str());
  dc.SelectObject(&font);
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  return tm;
}

int GraphControl::FontHeight() const {
  const TEXTMETRIC tm = FontMetrics();
  return tm.tmHeight > 0 ? tm.tmHeight : 12;
}

// The average character width of the text font; half its height when it has
// none, 6 when it has neither (the FFT view measures so too).
int GraphControl::AverageCharWidth() const {
  const TEXTMETRIC tm = FontMetrics();
  if (tm.tmAveCharWidth > 0) return tm.tmAveCharWidth;
  if (tm.tmHeight > 0) return tm.tmHeight / 2;
  return 6;
}

// With characters 8 pixels wide this is 27 * 8 + 5 = 221 pixels.
int GraphControl::DefaultLabelWidth() const { return kLabelAreaChars * AverageCharWidth() + 5; }

int GraphControl::LabelWidth() const {
  // A negative label_width_ stands for no width set. The frequency modes use the default even when
  // one is set.
  int w = Frequency() || label_width_ < 0 ? DefaultLabelWidth() : label_width_;
  const int cx = ControlSize().cx;
  // Leaves 16 pixels beside the labels: a control 100 wide limits them to 84, and one narrower
  // than 16 leaves them no width. A control without a size sets no limit.
  if (cx > 0) w = std::min(w, std::max(0, cx - 16));
  return std::max(0, w);
}

// Each labelled analog channel takes a column of its own, while all digital lines share one, which
// is why the first one found ends the count.
int GraphControl::LabelColumns() const {
  int n = 0;
  for (int c = 0; c < 5; ++c) n += AnalogLabelled(c) ? 1 : 0;
  if (!Frequency())
    for (int j = 0; j < 8; ++j)
      if (const int row = RowOfDigitalLine(j); row && Address(kDigitalData[j]) && Flag(kDrawn[row - 1])) return n + 1;
  return n;
}

int GraphControl::LabelContentWidth() const { return LabelColumns() * kLabelColumnChars * AverageCharWidth(); }

// The stored position is limited when read, so it needs no correction when the content shrinks or
// the label area widens. It is 0 when everything fits.
int GraphControl::LabelScrollPos() const {
  return std::clamp(Int(kLabelScrollPos), 0, std::max(0, LabelContentWidth() - LabelWidth()));
}

// ---- Geometry

GraphGeometry GraphControl::Geometry(const CRect& bounds) const {
  GraphGeometry g;
  g.bounds = bounds;
  const CSize size = ControlSize();
  // Sizes measured for the control are scaled to the rectangle drawn into: one twice as wide as
  // the control gives 2, and text height, character width and label width double.
  g.scale = size.cx > 0 ? static_cast<double>(bounds.Width()) / size.cx : 1.0;
  g.text_height = std::max(1, static_cast<int>(std::lround(FontHeight() * g.scale)));
  g.char_width = std::max(1, static_cast<int>(std::lround(AverageCharWidth() * g.scale)));
  // The labels give up at least one pixel of width to the plot.
  const int label = std::min(static_cast<int>(std::lround(LabelWidth() * g.scale)), std::max(0, bounds.Width() - 1));
  // The plot keeps a height of at least 1 even when the text is taller than the rectangle.
  const int bottom = std::max(bounds.top + 1, bounds.bottom - g.text_height);
  g.plot = CRect(bounds.left + label, bounds.top, bounds.right, bottom);
  g.labels = CRect(bounds.left, bounds.top, g.plot.left, bottom);
  g.axis = CRect(bounds.left, bottom, bounds.right, bounds.bottom);
  g.frequency = Frequency();
  g.bode = Int(kDisplayMode) == kModeBode;
  g.distance = Real(kSampleDistance) > 0 ? Real(kSampleDistance) : 1.0;
  g.x_left = Real(kShownLeft);
  g.x_span = Real(kShownWidth) + g.distance;
  // Keeps the span above 0 whatever the shown width holds, NaN included.
  if (!(g.x_span > 0)) g.x_span = g.distance;
  g.step = Real(kFrequencyStep) > 0 ? Real(kFrequencyStep) : 1.0;
  g.log_base = Real(kLogBase) > 1 ? Real(kLogBase) : 10.0;
  g.axis_start = axis_start_ > 0 ? axis_start_ : 1.0;
  g.exp_span = Real(kDecadesShown) > 0 ? Real(kDecadesShown) : kAxisDecades;
  g.exp_left = WindowExponent();
  return g;
}

// ---- The lines

std::vector<GraphControl::Line> GraphControl::Lines() const {
  // Appended in a fixed order: reference slots, then current analog channels, then current digital
  // lines. Drawn in list order, the current trace covers the references.
  std::vector<Line> lines;
  const bool frequency = Frequency();
  const std::uint32_t n = SampleCount();
  const std::uintptr_t gaps = frequency ? 0 : Address(kBankFlags);
  auto row_pen = [this](int row) {
    GraphPen p;
    p.style = std::clamp(Int(kLineKind[row]), 0, 4);
    p.width = p.style == PS_SOLID ? std::clamp(Int(kLineThickness[row]), 1, 6) : 1;  // broken kinds are thin
    p.color = Color(kLineColor[row]);
    return p;
  };
  // Reference slots behind the current trace, in grey.
  const int shown = std::clamp(Int(kRefShownCount), 0, kRefSlots);
  for (int s = 0; s < shown && !frequency; ++s) {
    // Without a table of show flags every slot up to the shown count is taken; with a table, a
    // null entry or a flag of 0 leaves the slot out.
    if (const std::uintptr_t flag = detail::ReadSlotPointer(Address(kRefShowFlags), s); Address(kRefShowFlags)) {
      if (!flag || detail::ReadAt<std::int32_t>(flag, 0) == 0) continue;
    }
    const std::uintptr_t count_at = detail::ReadSlotPointer(Address(kRefCounts), s);
    const std::uint32_t count = count_at ? detail::ReadAt<std::uint16_t>(count_at, 0) : 0;
    // Keeps sample reads that come later from being moved ahead of the read of the count, so the
    // count is not older news than the samples it is applied to.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uintptr_t colors = detail::ReadSlotPointer(Address(kRefColors), s);
    auto ref_pen = [colors](int index) {
      GraphPen p;
      // Reads entries 0 to 7 only: a digital line in row 10 passes 9 and gets entry 7. The mask
      // drops the top byte and leaves the three colour bytes.
      p.color = colors ? detail::ReadAt<std::uint32_t>(colors, std::min(index, 7)) & 0xFFFFFF : RGB(128, 128, 128);
      return p;
    };
    for (int c = 0; c < 5; ++c) {
      const std::uintptr_t data = detail::ReadSlotPointer(Address(kRefSamples[c]), s);
      if (!data || !Flag(kIsAnalog[c]) || !Flag(kDrawn[c])) continue;
      Line l;
      l.key = 100 + s * 20 + c;
      l.data = data;
      l.type = Int(kSampleType[c]);
      l.gaps = Address(kRefBankFlags);
      l.count = count;
      l.offset = RefOffset(s);
      l.scale = ChannelScale(c);
      l.pen = ref_pen(c);
      lines.push_back(l);
    }
    for (int j = 0; j < 8; ++j) {
      const int row = RowOfDigitalLine(j);
      const std::uintptr_t data = detail::ReadSlotPointer(Address(kRefDigitalData[j]), s);
      if (!row || !data || !Flag(kDrawn[row - 1])) continue;
      Line l;
      l.key = 100 + s * 20 + 5 + j;
      l.data = data;
      l.type = kTypeByte;
      l.glitch = detail::ReadSlotPointer(Address(kRefDigitalGlitch[j]), s);
      l.gaps = Address(kRefBankFlags);
      l.count = count;
      l.offset = RefOffset(s);
      l.scale = DigitalScale(j);
      l.pen = ref_pen(row - 1);
      lines.push_back(l);
    }
  }
  // With the current trace switched off the references are still returned.
  if (!Flag(kCurrentDrawn)) return lines;
  for (int c = 0; c < 5; ++c) {
    if (!AnalogDrawable(c)) continue;
    Line l;
    l.key = c;
    l.data = Address(kSamples[c]);
    l.type = Int(kSampleType[c]);
    l.gaps = gaps;
    // On the frequency axis the points below the axis start are skipped; elsewhere the line starts
    // at sample 0.
    l.first = frequency ? FirstPoint() : 0;
    l.count = n;
    l.scale = ChannelScale(c);
    l.pen = row_pen(c);
    lines.push_back(l);
  }
  for (int j = 0; j < 8 && !frequency; ++j) {
    const int row = RowOfDigitalLine(j);
    if (!row || !Address(kDigitalData[j]) || !Flag(kDrawn[row - 1])) continue;
    Line l;
    l.key = 10 + j;
    l.data = Address(kDigitalData[j]);
    l.type = kTypeByte;
    l.glitch = Address(kDigitalGlitch[j]);
    l.gaps = gaps;
    l.count = n;
    l.scale = DigitalScale(j);
    l.pen = row_pen(row - 1);
    lines.push_back(l);
  }
  return lines;
}

// A slot without an offset entry counts as not shifted.
std::int32_t GraphControl::RefOffset(int slot) const {
  const std::uintptr_t at = detail::ReadSlotPointer(Address(kRefOffsets), slot);
  return at ? detail::ReadAt<std::int32_t>(at, 0) : 0;
}

// ---- Values at the cursors

int GraphControl::CursorIndex(DISPID x_id) const {
  const double x = Real(x_id);
  // A frequency cursor counts points from the axis start, so the points below it are added:
  // position 5 with 3 points skipped is index 8. A negative position counts as 0.
  if (Frequency()) return static_cast<int>(std::max(0.0, std::floor(x + 1e-6))) + static_cast<int>(FirstPoint());
  const double distance = Real(kSampleDistance) > 0 ? Real(kSampleDistance) : 1.0;
  // Limited before the narrowing to int. A negative position stays a negative index, which
  // RawAtCursor and Computed test for.
  return static_cast<int>(std::clamp<long long>(IndexAtX(x, distance), INT32_MIN, INT32_MAX));
}

// Rows count from 1. A digital line placed in the row answers first, with 0 or 1, and the analog
// channel of that row is asked only when no line claims it. An index outside the samples gives 0.
std::int32_t GraphControl::RawAtCursor(int row, DISPID x_id) const {
  const int i = CursorIndex(x_id);
  if (i < 0 || static_cast<std::uint32_t>(i) >= SampleCount()) return 0;
  for (int j = 0; j < 8 && !Frequency(); ++j) {
    if (RowOfDigitalLine(j) != row) continue;
    const std::uintptr_t data = Address(kDigitalData[j]);
    return data && detail::ReadAt<std::uint8_t>(data, static_cast<std::size_t>(i)) ? 1 : 0;
  }
  // Rows 6 to 10 have no analog channel, so they must leave before row - 1 indexes the channel
  // arrays.
  if (row > 5) return 0;
  const int c = row - 1;
  const std::uintptr_t data = Address(kSamples[c]);
  if (!Flag(kIsAnalog[c]) || !data) return 0;
  const double v = detail::ReadSample(data, Int(kSampleType[c]), static_cast<std::size_t>(i));
  // NaN and infinities become 0, and the value is limited to 32 bits before rounding so that the
  // cast cannot overflow.
  return std::isfinite(v) ? static_cast<std::int32_t>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0))) : 0;
}

// Maps the cursor's range onto the ten divisions, half of kHCursorMax being division 5, then goes
// through the channel's raw value to its scaled one. A channel without a valid scale text has
// factor 0 and so reads 0.
float GraphControl::ValueAtHCursor(int c, DISPID pos_id) const {
  const double division = std::clamp(Int(pos_id), 0, kHCursorMax) * 10.0 / kHCursorMax;
  return static_cast<float>(ChannelScale(c).RawAtDivision(division) * Factor(c));
}

// ---- The Bode plot's cursor

double GraphControl::BodeCursorFrequency() const {
  return bode::CursorFrequency(std::max(0.0, std::floor(Real(kVCursorXA) + 1e-6)), Real(kFrequencyStep));
}

// The value channel c's line shows at frequency f: between two points on the
// logarithmic axis as the line joins them, the first or last point's value
// beyond them.
double GraphControl::BodeValueAt(int c, double f) const {
  const std::uintptr_t data = Address(kSamples[c]);
  const std::uint32_t n = SampleCount();
  const double step = Real(kFrequencyStep);
  const std::uint32_t first = bode::kFirstEntry;
  if (!data || n <= first || !(step > 0)) return 0.0;
  auto value = [&](std::uint32_t j) { return detail::ReadSample(data, Int(kSampleType[c]), j); };
  auto freq = [&](std::uint32_t j) { return bode::PointFrequency(j, step); };
  // The negated test also sends a NaN frequency to the first point.
  if (!(f > freq(first))) return value(first);
  if (f >= freq(n - 1)) return value(n - 1);
  // The search stops at the second to last point at the latest, so j + 1 remains a valid index
  // below.
  std::uint32_t j = first;
  while (j + 2 < n && freq(j + 1) <= f) ++j;
  const double f0 = freq(j), f1 = freq(j + 1);
  // Interpolates in the logarithm: between 100 and 10000 a frequency of 1000 gives t = 0.5,
  // halfway between the two values.
  const double t = (std::log(f) - std::log(f0)) / (std::log(f1) - std::log(f0));
  return value(j) + (value(j + 1) - value(j)) * t;
}

Variant GraphControl::Computed(DISPID id) const {
  // The position of `v` among `ids`, -1 when it is not one of them.
  auto index_of = [](const auto& ids, DISPID v) {
    const auto it = std::find(ids.begin(), ids.end(), v);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
  };
  const double distance = Real(kSampleDistance) > 0 ? Real(kSampleDistance) : 1.0;
  // A 1 by 1 rectangle will do, because the fields read below (the mode, the step and the axis) do
  // not depend on the bounds.
  const GraphGeometry g = Geometry(CRect(0, 0, 1, 1));
  // An id's position in its table gives the row, counted from 1, or for the horizontal cursors the
  // channel, counted from 0.
  if (int k = index_of(kRawAtCursorA, id); k >= 0) return Variant(RawAtCursor(k + 1, kVCursorXA));
  if (int k = index_of(kRawAtCursorB, id); k >= 0) return Variant(RawAtCursor(k + 1, kVCursorXB));
  if (int k = index_of(kValueAtHCursorA, id); k >= 0) return Variant(ValueAtHCursor(k, kHCursorPosA));
  if (int k = index_of(kValueAtHCursorB, id); k >= 0) return Variant(ValueAtHCursor(k, kHCursorPosB));
  auto time = [&](DISPID x_id, int offset) {
    if (Frequency()) return Variant(std::int32_t{0});
    // Index 12 with a reference offset of 2 and a distance of 10 gives 100.
    return Variant(static_cast<std::int32_t>(std::lround((CursorIndex(x_id) - static_cast<double>(offset)) * distance)));
  };
  if (index_of(kCursorTimeA, id) >= 0) return time(kVCursorXA, 0);
  if (index_of(kCursorTimeB, id) >= 0) return time(kVCursorXB, 0);
  if (index_of(kRefCursorTimeA, id) >= 0) return time(kVCursorXA, RefOffset(0));
  if (index_of(kRefCursorTimeB, id) >= 0) return time(kVCursorXB, RefOffset(0));
  switch (id) {
    case kCursorFrequency:
      // A frequency held here takes precedence over the one worked out from the cursor's position.
      if (cursor_frequency_) return Variant(*cursor_frequency_);
      if (g.bode) return Variant(static_cast<float>(BodeCursorFrequency()));
      return Variant(static_cast<float>(CursorIndex(kVCursorXA) * g.step));
    // With start 10, base 10, exponent 1 and a span of 2 the window runs from 100 here to 10000 at
    // kWindowRight.
    case kAxisStart: return Variant(static_cast<float>(g.axis_start * std::pow(g.log_base, g.exp_left)));
    case kWindowRight: return Variant(static_cast<float>(g.axis_start * std::pow(g.log_base, g.exp_left + g.exp_span)));
    case kValueAtCursor1:
    case kValueAtCursor2: {
      const int c = id == kValueAtCursor1 ? 0 : 1;
      if (g.bode) return Variant(BodeValueAt(c, BodeCursorFrequency()));
      const int i = CursorIndex(kVCursorXA);
      const std::uintptr_t data = Address(kSamples[c]);
      if (!data || i < 0 || static_cast<std::uint32_t>(i) >= SampleCount()) return Variant(0.0);
      return Variant(detail::ReadSample(data, Int(kSampleType[c]), static_cast<std::size_t>(i)));
    }
    case kPlotLeft: return Variant(static_cast<std::int32_t>(LabelWidth()));
    case kLabelDragging: return Variant(label_drag_);
    case kLabelScrollPos: return Variant(static_cast<std::int32_t>(LabelScrollPos()));
    // Page and maximum fit LabelScrollPos, whose highest position is the content width less the
    // label width.
    case kLabelScrollPage: return Variant(static_cast<std::int32_t>(LabelWidth()));
    case kLabelScrollMax: return Variant(static_cast<std::int32_t>(LabelContentWidth()));
    case kLabelScrollMin: return Variant(std::int32_t{0});
    default: break;
  }
  return {};
}

}  // namespace ocx
