// The graph control as the trace, FFT and printing windows drive it: by
// dispatch id, with their own memory drawn by address. Kinds of every id a
// print copy carries, the values computed from known data, scrolling, the
// frequency windows, the fit, the mouse events and the label area's drag.
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/ocx/graph.h"
#include "tests/platform/fw/resources_fixture.h"
#include "tests/platform/ocx/id_list.h"

namespace {

using namespace fw;
using namespace ocx::graph;
namespace st = win::style;
using K = win::ControlKind;

Variant Int(std::int32_t v) { return Variant(v); }
Variant Addr(const void* p) { return Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))); }

struct Graph : ::testing::Test {
  TestSession s;
  ocx::GraphControl g;

  Variant Get(DISPID id) { return g.Invoke(id, DISPATCH_PROPERTYGET, {}); }
  void Put(DISPID id, const Variant& v) { g.Invoke(id, DISPATCH_PROPERTYPUT, {v}); }
  std::int32_t Call(DISPID id, std::vector<Variant> args = {}) { return g.Invoke(id, DISPATCH_METHOD, args).ToLong(); }
  std::int32_t Code(const std::function<void()>& f) {
    try {
      f();
    } catch (const DispatchException& e) {
      return e.code();
    }
    return 0;
  }

  // A historical trace of `n` samples on channel 1 (signed 16-bit) at 1 ms.
  std::vector<std::int16_t> samples;
  std::uint32_t count = 0;
  void Trace(std::vector<std::int16_t> data) {
    samples = std::move(data);
    count = static_cast<std::uint32_t>(samples.size());
    Put(kDisplayMode, Int(kModeHistorical));
    Put(kSampleDistance, Variant(1.0f));
    Put(kShownWidth, Variant(99.0f));
    Put(kIsAnalog[0], Variant(true));
    Put(kDataSlot[0], Int(1));
    Put(kSamples[0], Addr(samples.data()));
    Put(kSampleType[0], Int(kTypeInt16));
    Put(kHistoricalCount, Addr(&count));
  }
};

// The ids a print copy carries from the screen graph, by the kind it copies
// them as (addresses go as the integers they are).
const struct {
  Kind kind;
  const char* ids;
} kPrintIds[] = {
    {Kind::kInt,
     "6-9 11 13 15-22 24 29 31-33 35 43-62 64-65 71-81 85-93 104-118 126-133 158-164 166 202-208 230-232 234-235 244 "
     "250-287 289 291 294 297 300 303 308 310-318 324-332 334-340 346-347 356-358 394-421 428 438 440-444 471-475 "
     "478-481 484-485 492-493 495-500 502 504 515-518 520-525 528-529"},
    {Kind::kFloat, "27 67-68 83-84 142-157 249 323 348-355 490-491"},
    {Kind::kString, "1-5 23 25-26 94-101 167-181 198-201 209-229 288 293 296 299 302 305 476-477 494 519"},
    {Kind::kBool, "10 12 14 30 34 36-42 63 69-70 82 102-103 134-141 165 236-243 245-247 306-307 319-320 322 342-343 "
                  "427 470 486-487 526-527"},
    {Kind::kColor, "66 119-125 182-197 233 248 290 295 298 301 304 321 341 344-345 439 482-483"},
    // The frequency axis, carried for the Bode plot only.
    {Kind::kFloat, "429 431-435"},
    {Kind::kInt, "430"},
    {Kind::kDouble, "436-437"},
};

std::vector<DISPID> Ids(const char* text) { return ocx_test::IdList(text); }

// Every id a print copy reads from the screen graph it writes back to the
// copy with the same kind; what the control computes takes the write and
// computes again.
TEST_F(Graph, EveryCarriedIdKeepsItsKindThroughAPrintCopysRoundTrip) {
  ocx::GraphControl copy;
  int carried = 0;
  for (const auto& group : kPrintIds)
    for (DISPID id : Ids(group.ids)) {
      SCOPED_TRACE(id);
      const Kind kind = KindOf(id);
      EXPECT_TRUE(kind == group.kind || (group.kind == Kind::kInt && kind == Kind::kAddress)) << static_cast<int>(kind);
      const Variant v = Get(id);
      EXPECT_NO_THROW(copy.Invoke(id, DISPATCH_PROPERTYPUT, {v}));
      if (!IsComputed(id)) {
        EXPECT_EQ(copy.Invoke(id, DISPATCH_PROPERTYGET, {}), v);
      }
      ++carried;
    }
  EXPECT_EQ(carried, 446);
}

TEST_F(Graph, PropertiesConvertToTheirKindAndAddressesKeepPointerWidth) {
  const struct {
    DISPID id;
    Variant in, out;
  } cases[] = {
      {kSampleDistance, Int(2), Variant(2.0f)},
      {kShownLeft, Variant("12.5"), Variant(12.5f)},
      {kValueAtCursor1, Variant(1.5), Variant(0.0)},  // computed: taken and forgotten
      {kScaleText[0], Variant("1/10:1"), Variant("1/10:1")},
      {kIsAnalog[0], Int(1), Variant(true)},
      {kLineColor[1], Int(0x123456), Int(0x123456)},
      {kFontSize, Variant(std::int16_t{90}), Int(90)},
      {kSamples[0], Variant(static_cast<std::int64_t>(0x7F12'3456'7890)), Variant(static_cast<std::int64_t>(0x7F12'3456'7890))},
      // A 32-bit address is one below 4 GiB, not a negative number.
      {kSamples[1], Int(-16), Variant(static_cast<std::int64_t>(0xFFFF'FFF0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Put(c.id, c.in);
    EXPECT_EQ(Get(c.id), c.out);
  }
  EXPECT_EQ(Code([&] { Put(kSampleDistance, Variant(std::int64_t{1})); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Code([&] { Put(9999, Int(1)); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Code([&] { Get(446); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Code([&] { Put(kFontSize, Variant("ninety")); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Code([&] { Call(kSetUnitLabels, {Int(1)}); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Code([&] { Call(999); }), DISP_E_MEMBERNOTFOUND);
}

// Memory above 4 GiB is drawn and read at the cursors like any other.
TEST_F(Graph, SamplesAboveFourGibibytesAreReadAtTheCursor) {
  void* high = ::mmap(reinterpret_cast<void*>(0x7E00'0000'0000), 4096, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(high, MAP_FAILED);
  ASSERT_GT(reinterpret_cast<std::uintptr_t>(high), 0xFFFF'FFFFu);
  Trace(std::vector<std::int16_t>(10, 0));
  auto* data = static_cast<std::int16_t*>(high);
  data[3] = -1234;
  Put(kSamples[0], Addr(data));
  Put(kVCursorXA, Variant(3.0f));
  EXPECT_EQ(Get(kRawAtCursorA[0]).ToLong(), -1234);
  EXPECT_EQ(Get(kSamples[0]).ToInt64(), static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(high)));
  CDC dc;
  g.Draw(dc, CRect(0, 0, 400, 200));
  Put(kSamples[0], Int(0));
  ::munmap(high, 4096);
}

TEST_F(Graph, RawValuesAtTheVerticalCursorsFollowTheTypeAndTheCount) {
  std::vector<std::int16_t> v(1000);
  for (int i = 0; i < 1000; ++i) v[i] = static_cast<std::int16_t>(i - 500);
  v[7] = -1;
  Trace(v);
  std::vector<std::uint8_t> bits(1000, 0);
  bits[7] = 1;
  Put(kDigitalRow[0], Int(6));
  Put(kDigitalData[0], Addr(bits.data()));
  Put(kSampleDistance, Variant(0.5f));
  const struct {
    float xa, xb;
    int type;
    std::int32_t ch1_a, ch1_b, row6_a;
  } cases[] = {
      {3.5f, 499.5f, kTypeInt16, -1, 499, 1},    // samples 7 and 999
      {3.5f, 500.0f, kTypeUInt16, 65535, 0, 1},  // unsigned; sample 1000 lies beyond the count
      {0.0f, -1.0f, kTypeInt16, -500, 0, 0},     // before the first sample: 0
  };
  for (const auto& c : cases) {
    Put(kSampleType[0], Int(c.type));
    Put(kVCursorXA, Variant(c.xa));
    Put(kVCursorXB, Variant(c.xb));
    EXPECT_EQ(Get(kRawAtCursorA[0]).ToLong(), c.ch1_a);
    EXPECT_EQ(Get(kRawAtCursorB[0]).ToLong(), c.ch1_b);
    EXPECT_EQ(Get(kRawAtCursorA[5]).ToLong(), c.row6_a);
  }
  // The count is read at every call: fewer samples, and cursor A's sample is gone.
  count = 7;
  Put(kSampleType[0], Int(kTypeInt16));
  Put(kVCursorXA, Variant(3.5f));
  EXPECT_EQ(Get(kRawAtCursorA[0]).ToLong(), 0);
  // Cursor times: the cursor's sample times the distance, for the reference less its offset.
  count = 1000;
  Put(kSampleDistance, Variant(2.0f));
  Put(kVCursorXA, Variant(40.0f));
  std::int32_t offset = 5;
  const std::int32_t* offsets[16] = {&offset};
  Put(kRefOffsets, Addr(offsets));
  EXPECT_EQ(Get(kCursorTimeA[0]).ToLong(), 40);
  EXPECT_EQ(Get(kRefCursorTimeA[0]).ToLong(), 30);
  EXPECT_EQ(Get(kRefCursorTimeA[4]).ToLong(), 30);
}

// The horizontal cursors' values are physical: the range's ends (in either
// order) at the top and bottom of 10 divisions around the position, times
// the scale text.
TEST_F(Graph, ValuesAtTheHorizontalCursorsAreThePhysicalValuesOfTheirHeight) {
  Trace(std::vector<std::int16_t>(10, 0));
  Put(kScaleText[0], Variant("1/10:1"));
  Put(kPosition[0], Int(5));
  Put(kDiv[0], Int(1));
  Put(kAmplitude[0], Int(1));
  const struct {
    float a, b;
    std::int32_t pos_a, pos_b;
    float value_a, value_b;
  } cases[] = {
      {1000, -1000, 0, 500, 100, -100},
      {-1000, 1000, 250, 500, 0, -100},  // the ends in the other order
      {0, 2000, 0, 100, 100, 60},        // an asymmetric range spans 10 divisions just the same
  };
  for (const auto& c : cases) {
    Put(kRangeA[0], Variant(c.a));
    Put(kRangeB[0], Variant(c.b));
    Put(kHCursorPosA, Int(c.pos_a));
    Put(kHCursorPosB, Int(c.pos_b));
    EXPECT_FLOAT_EQ(Get(kValueAtHCursorA[0]).ToDouble(), c.value_a);
    EXPECT_FLOAT_EQ(Get(kValueAtHCursorB[0]).ToDouble(), c.value_b);
  }
  // Div 2 doubles what a division holds; no scale text gives 0.
  Put(kDiv[0], Int(2));
  EXPECT_FLOAT_EQ(Get(kValueAtHCursorA[0]).ToDouble(), 200);
  Put(kScaleText[0], Variant("0"));
  EXPECT_FLOAT_EQ(Get(kValueAtHCursorA[0]).ToDouble(), 0);
  // Placing a cursor: -1 keeps it, a position moves it, clamped to 0..500.
  Call(kPlaceHCursorA, {Int(-1), Int(0)});
  EXPECT_EQ(Get(kHCursorPosA).ToLong(), 0);
  Call(kPlaceHCursorB, {Int(900), Int(0)});
  EXPECT_EQ(Get(kHCursorPosB).ToLong(), 500);
}

TEST_F(Graph, ScrollingReportsEitherEndOfTheData) {
  Trace(std::vector<std::int16_t>(1000, 0));
  const struct {
    std::int32_t steps;
    std::int32_t result;
    float left;
  } steps[] = {{-1, kScrollEnd, 0}, {10, 0, 10}, {-10, kScrollEnd, 0}, {500, 0, 500}, {5000, kScrollEnd, 999}, {-1, 0, 998}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.steps);
    EXPECT_EQ(Call(kScrollBy, {Int(s.steps), Int(1)}), s.result);
    EXPECT_FLOAT_EQ(Get(kShownLeft).ToDouble(), s.left);
  }
  // A new trace starts at the left again.
  Call(kResetDisplay, {Int(0)});
  EXPECT_FLOAT_EQ(Get(kShownLeft).ToDouble(), 0);
}

// The redraw of a running real-time trace (451) keeps the newest sample on
// screen: the shown range moves on a whole screen at a time. The historical
// mode and the other redraws leave the start where it is.
TEST_F(Graph, TheRunningRealTimeRedrawFollowsTheNewestSampleAScreenAtATime) {
  Trace(std::vector<std::int16_t>(4000, 0));
  Put(kDisplayMode, Int(kModeRealTime));
  Put(kSampleDistance, Variant(2.0f));
  Put(kShownWidth, Variant(498.0f));  // 250 samples per screen at 2 ms
  Put(kRealTimeCount, Addr(&count));
  const struct {
    std::uint32_t count;
    float left;
  } steps[] = {{1, 0}, {250, 0}, {251, 500}, {500, 500}, {1832, 3500}, {4000, 7500}, {300, 500}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.count);
    count = s.count;
    Put(kRunningCount, Int(static_cast<std::int32_t>(s.count)));
    Call(kDrawNew);
    EXPECT_FLOAT_EQ(Get(kShownLeft).ToDouble(), s.left);
  }
  count = 1832;
  Put(kRunningCount, Int(1832));
  Call(kRefresh, {Int(0)});
  EXPECT_FLOAT_EQ(Get(kShownLeft).ToDouble(), 500) << "450 keeps the start";
  Put(kDisplayMode, Int(kModeHistorical));
  Call(kDrawNew);
  EXPECT_FLOAT_EQ(Get(kShownLeft).ToDouble(), 500) << "only the real-time mode follows";
}

// The FFT view's decade windows: per display range its decades per screen and
// the start exponent of each scroll position; 433 and 435 read the window's ends.
TEST_F(Graph, FrequencyWindowsFollowTheDisplayRangesTable) {
  Put(kDisplayMode, Int(kModeFrequency));
  Put(kLogBase, Variant(10.0f));
  Put(kAxisStart, Variant(1.0f));
  const struct {
    float decades;
    std::int32_t position;
    double start;
  } cases[] = {{4, 0, 0},   {3, 0, 0},     {3, 1, 0.75},   {3, 2, 1.0},   {2, 1, 0.5},   {2, 4, 2.0},
               {1, 5, 1.25}, {1, 12, 3.0}, {0.5f, 3, 0.375}, {0.5f, 32, 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.decades << " decades, position " << c.position);
    Put(kDecadesShown, Variant(c.decades));
    Call(kScrollFrequency, {Int(c.position), Int(1)});
    EXPECT_NEAR(Get(kAxisStart).ToDouble(), std::pow(10.0, c.start), 1e-3 * std::pow(10.0, c.start));
    EXPECT_NEAR(Get(kWindowRight).ToDouble(), std::pow(10.0, c.start + c.decades), 1e-3 * std::pow(10.0, c.start + c.decades));
  }
}

// In modes 2 and 3 the plot starts 27 average character widths of the font + 5
// pixels in (the FFT view maps the mouse so); 464 says where.
TEST_F(Graph, TheFrequencyPlotStartsWhereTheViewsMouseMappingExpectsIt) {
  Put(kWidth, Int(800));
  Put(kHeight, Int(300));
  Put(kFontName, Variant("ＭＳ 明朝"));
  for (std::int32_t size : {90, 120}) {
    Put(kFontSize, Int(size));
    CDC dc;
    CFont font;
    font.CreatePointFont(size, "ＭＳ 明朝");
    dc.SelectObject(&font);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    for (std::int32_t mode : {kModeFrequency, kModeBode}) {
      Put(kDisplayMode, Int(mode));
      EXPECT_EQ(Get(kPlotLeft).ToLong(), 27 * tm.tmAveCharWidth + 5);
      EXPECT_EQ(g.Geometry(CRect(0, 0, 800, 300)).plot.left, 27 * tm.tmAveCharWidth + 5);
    }
  }
}

// The cursor of modes 2 and 3: 434 in Hz, 436/437 the two channels' values at its point.
TEST_F(Graph, TheFrequencyCursorReadsBothChannelsAtItsPoint) {
  std::vector<double> ch1(100), ch2(100);
  for (int i = 0; i < 100; ++i) {
    ch1[i] = -i;
    ch2[i] = i * 0.5;
  }
  std::uint32_t points = 100;
  Put(kDisplayMode, Int(kModeFrequency));
  Put(kFrequencyStep, Variant(0.5f));
  Put(kAxisStart, Variant(1.0f));
  Put(kPointCount, Addr(&points));
  for (int c = 0; c < 2; ++c) {
    Put(kIsAnalog[c], Variant(true));
    Put(kDataSlot[c], Int(c + 1));
    Put(kSampleType[c], Int(kTypeDouble));
  }
  Put(kSamples[0], Addr(ch1.data()));
  Put(kSamples[1], Addr(ch2.data()));
  Put(kCursorFrequency, Variant(10.0f));  // point 20
  EXPECT_FLOAT_EQ(Get(kCursorFrequency).ToDouble(), 10.0f);
  EXPECT_DOUBLE_EQ(Get(kValueAtCursor1).ToDouble(), -20);
  EXPECT_DOUBLE_EQ(Get(kValueAtCursor2).ToDouble(), 10);
  Put(kCursorFrequency, Variant(500.0f));  // beyond the points
  EXPECT_DOUBLE_EQ(Get(kValueAtCursor1).ToDouble(), 0);
}

// The FFT view writes 249 = 0 and 434 = 0 after every update and then reads
// 434: a frequency below the first point (1 Hz) must read back as written,
// not as the first point's, until the cursor moves.
TEST_F(Graph, AWrittenCursorFrequencyReadsBackUntilTheCursorMoves) {
  std::vector<double> ch1(100, -3.0);
  std::uint32_t points = 100;
  Put(kDisplayMode, Int(kModeFrequency));
  Put(kFrequencyStep, Variant(0.5f));
  Put(kAxisStart, Variant(1.0f));  // the first point at or above 1 Hz is point 2
  Put(kPointCount, Addr(&points));
  Put(kIsAnalog[0], Variant(true));
  Put(kDataSlot[0], Int(1));
  Put(kSampleType[0], Int(kTypeDouble));
  Put(kSamples[0], Addr(ch1.data()));
  Put(kVCursorXA, Variant(0.0f));
  EXPECT_FLOAT_EQ(Get(kCursorFrequency).ToDouble(), 1.0f) << "the cursor's point";
  Put(kCursorFrequency, Variant(0.0f));
  EXPECT_FLOAT_EQ(Get(kCursorFrequency).ToDouble(), 0.0f);
  EXPECT_FLOAT_EQ(Get(kVCursorXA).ToDouble(), 0.0f);
  Put(kCursorFrequency, Variant(10.3f));  // between points 20 and 21
  EXPECT_FLOAT_EQ(Get(kCursorFrequency).ToDouble(), 10.3f);
  EXPECT_FLOAT_EQ(Get(kVCursorXA).ToDouble(), 19.0f) << "the cursor at point 21";
  Put(kVCursorXA, Variant(4.0f));  // the cursor moves: point 6
  EXPECT_FLOAT_EQ(Get(kCursorFrequency).ToDouble(), 3.0f);
}

// A spectrum's division holds Div dB whatever amplitude the FFT view writes
// (its line code + 1), and its Y labels are the dB values themselves, not
// scaled by the channel's scale text.
TEST_F(Graph, FrequencyDivisionsHoldDivDecibelsAndLabelThemUnscaled) {
  std::vector<double> db(200, -20.0);
  std::uint32_t points = 200;
  Put(kWidth, Int(600));
  Put(kHeight, Int(300));
  Put(kDisplayMode, Int(kModeFrequency));
  Put(kFrequencyStep, Variant(1.0f));
  Put(kIsAnalog[0], Variant(true));
  Put(kDataSlot[0], Int(1));
  Put(kSampleType[0], Int(kTypeDouble));
  Put(kSamples[0], Addr(db.data()));
  Put(kPointCount, Addr(&points));
  Put(kScaleText[0], Variant("1/10:1"));
  Put(kAmplitude[0], Int(3));
  Put(kDiv[0], Int(10));
  Put(kPosition[0], Int(1));
  EXPECT_DOUBLE_EQ(g.ChannelScale(0).per_division, 10);
  std::vector<std::string> labels;
  for (const ocx::GraphText& t : g.Picture(CRect(0, 0, 600, 300)).label_texts) labels.push_back(t.text);
  for (const char* want : {"-10.0", "-40.0", "-80.0"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), want), labels.end()) << want;
}

// The fault: the servo analysis writes 249 = 0 and 434 = 0 at its set-up and
// read 0.00 Hz back, on an axis that starts at 1 Hz. In the Bode mode a
// written frequency puts the cursor at its place, and reads back as that
// place's frequency.
TEST_F(Graph, TheBodeCursorReadsTheFrequencyOfItsPlaceNeverZero) {
  constexpr float kStep = 0.195312f;
  Put(kDisplayMode, Int(kModeBode));
  Put(kFrequencyStep, Variant(kStep));
  Put(kAxisStart, Variant(1.0f));
  Put(kVCursorXA, Variant(0.0f));
  Put(kCursorFrequency, Variant(0.0f));
  EXPECT_FLOAT_EQ(Get(kVCursorXA).ToDouble(), 0.0f);
  EXPECT_NEAR(Get(kCursorFrequency).ToDouble(), ocx::bode::CursorFrequency(0, kStep), 1e-4);
  EXPECT_GE(Get(kCursorFrequency).ToDouble(), 1.0);
  // A frequency on the axis: its place, and that place's frequency, within one place of it.
  Put(kCursorFrequency, Variant(100.0f));
  const int place = ocx::bode::CursorOfFrequency(100.0, kStep);
  EXPECT_FLOAT_EQ(Get(kVCursorXA).ToDouble(), static_cast<float>(place));
  EXPECT_NEAR(Get(kCursorFrequency).ToDouble(), ocx::bode::CursorFrequency(place, kStep), 1e-3);
  EXPECT_NEAR(Get(kCursorFrequency).ToDouble(), 100.0, 1.0);
}

// The X labels: whole, inside the picture, none over another; the fault: the
// last decade's label at the right end of a frequency axis ("10k" of the
// servo analysis) was left out, and a time axis began at "-0".
TEST_F(Graph, TheXLabelsRunFromTheFirstMarkToTheRightEnd) {
  const struct {
    std::int32_t mode;
    const char *first, *last;
  } kCases[] = {{kModeBode, "1", "10k"}, {kModeFrequency, "1", "10k"}, {kModeHistorical, "0", "90"}};
  for (const auto& c : kCases) {
    Put(kDisplayMode, Int(c.mode));
    Put(kFrequencyStep, Variant(0.195312f));
    Put(kAxisStart, Variant(1.0f));
    Put(kSampleDistance, Variant(1.0f));
    Put(kShownWidth, Variant(99.0f));
    Put(kGridStepX, Variant(10.0f));
    const CRect bounds(0, 0, 600, 300);
    const ocx::GraphPicture& p = g.Picture(bounds);
    ASSERT_FALSE(p.axis_texts.empty()) << c.mode;
    EXPECT_EQ(p.axis_texts.front().text, c.first) << c.mode;
    EXPECT_EQ(p.axis_texts.back().text, c.last) << c.mode;
    const ocx::GraphGeometry geo = g.Geometry(bounds);
    int right_before = bounds.left;
    for (const ocx::GraphText& t : p.axis_texts) {
      const int w = static_cast<int>(t.text.size()) * geo.char_width;
      const int left = (t.align & TA_CENTER) == TA_CENTER ? t.at.x - w / 2 : (t.align & TA_RIGHT) ? t.at.x - w : t.at.x;
      EXPECT_GE(left, right_before) << c.mode << " " << t.text;
      EXPECT_LE(left + w, bounds.right) << c.mode << " " << t.text;
      right_before = left + w;
    }
  }
}

// The fault: the historical trace's graph had no Y labels while it waited for
// its first trace: a drawn analogue row without samples has its column (the
// spectra's channels without a result do not).
TEST_F(Graph, AnAnalogueRowWaitingForItsSamplesHasItsScale) {
  Put(kWidth, Int(600));
  Put(kHeight, Int(300));
  for (std::int32_t mode : {kModeHistorical, kModeRealTime, kModeFrequency}) {
    Put(kDisplayMode, Int(mode));
    Put(kIsAnalog[0], Variant(true));
    Put(kDataSlot[0], Int(1));
    Put(kDiv[0], Int(1));
    Put(kPosition[0], Int(5));
    std::vector<std::string> labels;
    for (const ocx::GraphText& t : g.Picture(CRect(0, 0, 600, 300)).label_texts) labels.push_back(t.text);
    const bool labelled = std::find(labels.begin(), labels.end(), "CH1") != labels.end();
    EXPECT_EQ(labelled, mode != kModeFrequency) << mode;
  }
}

// The fault: a graph too low for the channel's name and unit above the first
// division's value left that value out (the real-time trace in a window not
// maximised lost its top label). Then the heading is one row and the value stays.
TEST_F(Graph, ALowGraphKeepsItsTopValueUnderAOneRowHeading) {
  std::vector<std::int16_t> data(100, 0);
  Trace(data);
  Put(kDiv[0], Int(1));
  Put(kPosition[0], Int(1));
  for (int height : {240, 500}) {  // divisions of 22 and 48 pixels
    Put(kWidth, Int(600));
    Put(kHeight, Int(height));
    const CRect bounds(0, 0, 600, height);
    const ocx::GraphGeometry geo = g.Geometry(bounds);
    const ocx::GraphPicture& p = g.Picture(bounds);
    const std::string top_value = "0";  // division 1 of a row positioned there
    int headings = 0;
    bool top = false;
    for (const ocx::GraphText& t : p.label_texts) {
      if (t.text == "CH1") ++headings;
      if (t.text == top_value && std::abs(t.at.y + geo.text_height / 2 - geo.YOfDivision(1)) <= 1) top = true;
      if (t.text == "CH1") {  // nothing of the heading over the values
        EXPECT_LT(t.at.y + geo.text_height, geo.YOfDivision(1) - geo.text_height / 2 + 2) << height;
      }
    }
    EXPECT_EQ(headings, 1) << height;
    EXPECT_TRUE(top) << height << ": division " << geo.DivisionHeight() << " px, text " << geo.text_height << " px";
  }
}

// A picture drawn into a printer page several times the control's size: a
// dashed channel kept a pen one printer pixel wide, which paper shows as a
// solid hairline. Every pen grows by the scale, a broken one keeping its
// style (its dashes follow the width); at the control's own size nothing
// changes.
TEST_F(Graph, PensGrowWithThePicturesScaleAndKeepTheirStyle) {
  std::vector<std::int16_t> v(200);
  for (int i = 0; i < 200; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 10);
  std::uint32_t count = 200;
  Put(kWidth, Int(600));
  Put(kHeight, Int(300));
  Put(kDisplayMode, Int(kModeHistorical));
  Put(kShownWidth, Variant(199.0f));
  for (int c = 0; c < 2; ++c) {
    Put(kIsAnalog[c], Variant(true));
    Put(kDataSlot[c], Int(c + 1));
    Put(kSampleType[c], Int(kTypeInt16));
    Put(kSamples[c], Addr(v.data()));
  }
  Put(kHistoricalCount, Addr(&count));
  Put(kLineKind[0], Int(PS_DASH));
  Put(kLineThickness[1], Int(2));
  Put(kVCursorShownA, Variant(true));
  Put(kVCursorKindA, Int(PS_DOT));
  struct Case {
    int times;
    int dashed, solid;  // the widths of the two waves
  } const cases[] = {{1, 1, 2}, {6, 6, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.times);
    const ocx::GraphPicture& p = g.Picture(CRect(0, 0, 600 * c.times, 300 * c.times));
    ASSERT_EQ(p.waves.size(), 2u);
    EXPECT_EQ(p.waves[0].pen.style, PS_DASH);
    EXPECT_EQ(p.waves[0].pen.width, c.dashed);
    EXPECT_EQ(p.waves[1].pen.style, PS_SOLID);
    EXPECT_EQ(p.waves[1].pen.width, c.solid);
    ASSERT_FALSE(p.grid.empty());
    EXPECT_EQ(p.grid.front().pen.width, c.times);
    bool cursor = false;
    for (const ocx::GraphStroke& m : p.marks) cursor |= m.pen.style == PS_DOT && m.pen.width == c.times;
    EXPECT_TRUE(cursor) << "the dotted cursor at the scale";
  }
}

// After a fit the windows read back Div and positions that show every sample
// inside the plot, centred.
TEST_F(Graph, FittingPutsEveryChannelInsideThePlot) {
  std::vector<std::int16_t> v(2000);
  for (int i = 0; i < 2000; ++i) v[i] = static_cast<std::int16_t>(4000 + 3000 * std::sin(i / 50.0));
  Trace(v);
  Put(kRangeA[0], Variant(-1000.0f));
  Put(kRangeB[0], Variant(30000.0f));
  Put(kAmplitude[0], Int(4));
  Put(kDiv[0], Int(1));
  Put(kPosition[0], Int(0));
  Call(kFitChannels);
  const std::int32_t div = Get(kDiv[0]).ToLong(), pos = Get(kPosition[0]).ToLong();
  EXPECT_GE(div, 1);
  const ocx::RowScale scale = g.ChannelScale(0);
  EXPECT_EQ(scale.position, pos);
  for (std::int16_t x : v) {
    EXPECT_GE(scale.Division(x), 0);
    EXPECT_LE(scale.Division(x), 10);
  }
  EXPECT_NEAR(scale.Division(4000), 5, 1);
  // The FFT's fit (462) does the same for the spectra.
  EXPECT_EQ(Call(kFitY), 0);
}

// ---- Hosted in a window: events and the label area

constexpr int kGraphDlg = 7110, kGraphId = 1447;

class GraphOwner : public CDialog {
 public:
  GraphOwner() : CDialog(kGraphDlg) {
    for (DISPID id : {kMouseDownEvent, kMouseMoveEvent, kMouseUpEvent})
      MapEvent(kGraphId, id, [this, id](DispArgs& args) {
        events.push_back({id, args[0].ToShort(), args[1].ToShort(), args[2].ToLong(), args[3].ToLong(),
                          GetDlgItem(kGraphId)->GetProperty(kLabelDragging).ToBool()});
      });
  }
  struct Event {
    DISPID id;
    short button, shift;
    std::int32_t x, y;
    bool dragging;
  };
  std::vector<Event> events;
};

struct HostedGraph : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  GraphOwner dlg;
  CWnd* graph = nullptr;
  HostedGraph() {
    ocx::RegisterGraphControl();
    res.Dialog(kGraphDlg, "", 0, 420, 220, {{kGraphId, K::kOutside, ocx::graph::kClassId, 0, 0, 0, 400, 200}});
    EXPECT_TRUE(dlg.Create(kGraphDlg));
    graph = dlg.GetDlgItem(kGraphId);
  }
  void Send(UINT msg, WPARAM flags, int x, int y) {
    graph->SendMessage(msg, flags, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
};

// Presses, moves and releases become the stock mouse events in client pixels;
// a press on the label area's edge drags it, and 465 is TRUE through the
// release that ends the drag, so that the views leave their cursors alone.
TEST_F(HostedGraph, MouseEventsAndTheLabelAreaDrag) {
  ASSERT_NE(graph, nullptr);
  const int edge = graph->GetProperty(kPlotLeft).ToLong();
  ASSERT_GT(edge, 0);
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 200, 50);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 210, 60);
  Send(WM_LBUTTONUP, 0, 210, 60);
  Send(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 5, 6);
  ASSERT_EQ(dlg.events.size(), 4u);
  EXPECT_EQ(dlg.events[0].id, kMouseDownEvent);
  EXPECT_EQ(dlg.events[0].button, kLeftButton);
  EXPECT_EQ(dlg.events[0].shift, kShiftMask);
  EXPECT_EQ(dlg.events[0].x, 200);
  EXPECT_EQ(dlg.events[0].y, 50);
  EXPECT_EQ(dlg.events[1].id, kMouseMoveEvent);
  EXPECT_EQ(dlg.events[1].button, kLeftButton);
  EXPECT_EQ(dlg.events[2].id, kMouseUpEvent);
  EXPECT_EQ(dlg.events[3].button, kRightButton);
  EXPECT_EQ(dlg.events[3].shift, kCtrlMask);
  for (const auto& e : dlg.events) EXPECT_FALSE(e.dragging);

  dlg.events.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, edge, 50);
  Send(WM_MOUSEMOVE, MK_LBUTTON, edge + 40, 50);
  Send(WM_LBUTTONUP, 0, edge + 40, 50);
  ASSERT_EQ(dlg.events.size(), 3u);
  for (const auto& e : dlg.events) EXPECT_TRUE(e.dragging);
  EXPECT_FALSE(graph->GetProperty(kLabelDragging).ToBool());
  EXPECT_EQ(graph->GetProperty(kPlotLeft).ToLong(), edge + 40);
}

// The label area scrolls over its columns: range 0 .. the columns' width,
// page its own width, a position beyond the range held at its end.
TEST_F(HostedGraph, TheLabelAreaScrollsOverItsColumns) {
  std::vector<std::int16_t> v(100, 0);
  for (int c = 0; c < 5; ++c) {
    graph->SetProperty(kIsAnalog[c], Variant(true));
    graph->SetProperty(kDataSlot[c], Variant(std::int32_t{c + 1}));
    graph->SetProperty(kSamples[c], Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(v.data()))));
  }
  const int page = graph->GetProperty(kLabelScrollPage).ToLong();
  const int max = graph->GetProperty(kLabelScrollMax).ToLong();
  EXPECT_EQ(graph->GetProperty(kLabelScrollMin).ToLong(), 0);
  EXPECT_EQ(page, graph->GetProperty(kPlotLeft).ToLong());
  ASSERT_GT(max, page);  // five columns do not fit
  graph->SetProperty(kLabelScrollPos, Variant(std::int32_t{10}));
  EXPECT_EQ(graph->GetProperty(kLabelScrollPos).ToLong(), 10);
  graph->SetProperty(kLabelScrollPos, Variant(std::int32_t{100000}));
  EXPECT_EQ(graph->GetProperty(kLabelScrollPos).ToLong(), max - page);
}

}  // namespace
