// The cursor readouts, the reference trace and the FFT page of the historical
// view, and the logic they share with the real-time window's pages.
#include <cstring>

#include "tests/link/packed.h"
#include "tests/traces/htm_view_fixture.h"
#include "traces/trace_readouts.h"

namespace {

namespace g = ocx::graph;

// ---- What both windows' pages share --------------------------------------------------------------

TEST(TraceReadouts, ScaleTextsGiveTheValueItsTextAndTheFormatWord) {
  // Each row gives a scale text, a raw 16-bit sample and how to read it, then the text and format
  // word expected. "10/3:2" means a factor of 10/3 shown with 2 decimals: 100 becomes 333.33. Read
  // as signed, 0xFFFF is -1 and gives -3.33. The format word carries the decimals in its low bits
  // and 0x8000 for a signed value.
  struct {
    const char* scale;
    std::uint16_t raw;
    bool is_signed;
    const char* text;
    std::uint16_t format;
  } cases[] = {
      {"10/3:2", 100, false, "333.33", 0x0002},
      {"10/3:2", 0xFFFF, true, "-3.33", 0x8002},
      {"1/1:0", 1234, false, "1234", 0x0000},
      {"1/1:0", 0xFFFE, true, "-2", 0x8000},
      {"1/10:2", 0xFFF6, true, "-1.00", 0x8002},
      {"0", 500, true, "0", 0x8000},
      // No scale without "/" or with a zero denominator.
      {"5", 500, false, "0", 0x0000},
      {"1/0:2", 500, false, "0", 0x0000},
      // The decimals are held to nine: the text has room for them.
      {"1/1:40", 0xFFFF, false, "65535.000000000", 0x0009},
      {"1/1:-3", 7, false, "7", 0x0000},
  };
  for (const auto& c : cases) {
    // The same parsed scale feeds the value text and the format word, so both must agree on the
    // number of decimals, also where the text asked for too many or for a negative number.
    const STraceScale s = TraceParseScale(c.scale);
    EXPECT_EQ(TraceValueText(TraceSampleValue(c.raw, c.is_signed, s.factor), s.decimals), c.text) << c.scale;
    EXPECT_EQ(static_cast<std::uint16_t>(TraceDisplayFormat(c.is_signed, s.decimals)), c.format) << c.scale;
  }
  EXPECT_FLOAT_EQ(TraceParseScale("10/3:2").factor, 10.0f / 3.0f);
  EXPECT_FLOAT_EQ(TraceParseScale("1/10:2").factor, 0.1f);
  // The largest value with every decimal still fits its text.
  EXPECT_EQ(TraceValueText(3.4e38, 9).size(), 49u);
}

// The return value tells three cases apart: the number of samples used, 0 when gaps leave none,
// and -1 when a cursor lies outside the samples. A caller therefore has to check for a positive
// count before it uses the mean and RMS.
TEST(TraceReadouts, MeanAndRmsRunBetweenTheCursorsEitherWayRoundAndLeaveGapsOut) {
  const std::int16_t samples[] = {10, -20, 30, -40, 50};
  double mean = 0, rms = 0;
  // Both cursors on sample 3: the value is -40 times the factor 0.5, so the mean is -20 and the
  // RMS 20.
  EXPECT_EQ(TraceMeanAndRms(samples, 5, 3, 3, true, 0.5f, nullptr, mean, rms), 1);
  EXPECT_DOUBLE_EQ(mean, -20.0);
  EXPECT_DOUBLE_EQ(rms, 20.0) << "one sample: its absolute value";
  double mean2 = 0, rms2 = 0;
  // Both ends belong to the range: samples 1 to 4 are -20, 30, -40 and 50, whose sum of 20 over 4
  // samples gives the mean of 5 in either direction.
  EXPECT_EQ(TraceMeanAndRms(samples, 5, 4, 1, true, 1.0f, nullptr, mean, rms), 4);
  EXPECT_EQ(TraceMeanAndRms(samples, 5, 1, 4, true, 1.0f, nullptr, mean2, rms2), 4);
  EXPECT_DOUBLE_EQ(mean, mean2);
  EXPECT_DOUBLE_EQ(rms, rms2);
  EXPECT_DOUBLE_EQ(mean, 5.0);
  const std::uint16_t gaps[] = {0, 1, 0, 1, 0};
  // Samples 1 and 3 are marked as gaps, which leaves 10, 30 and 50: they count neither in the sum
  // nor in the divisor.
  EXPECT_EQ(TraceMeanAndRms(samples, 5, 0, 4, true, 1.0f, gaps, mean, rms), 3);
  EXPECT_DOUBLE_EQ(mean, 30.0);
  const std::uint16_t all_gaps[] = {1, 1, 1, 1, 1};
  EXPECT_EQ(TraceMeanAndRms(samples, 5, 1, 3, true, 1.0f, all_gaps, mean, rms), 0);
  // With five samples the last valid index is 4, so a cursor at 5 is refused outright rather than
  // cut back to the end.
  EXPECT_EQ(TraceMeanAndRms(samples, 5, 2, 5, true, 1.0f, nullptr, mean, rms), -1) << "B at the count";
  EXPECT_EQ(TraceMeanAndRms(samples, 5, -1, 2, true, 1.0f, nullptr, mean, rms), -1);
}

// A screen shorter than 1000 ms shows two decimals and one from 1000 ms on shows none; the rows at
// 999 and 1000 sit on either side of that limit. The text is rounded, so 2.7 reads "3" on a long
// screen, while 0.0019 reads "0.00" on a short one.
TEST(TraceReadouts, CursorTimesAreCutToThreeDecimalsAndShortScreensShowTwo) {
  struct {
    float ms;
    double screen;
    const char* text;
  } cases[] = {{12.3459f, 500, "12.35"}, {0.0019f, 500, "0.00"}, {12.3459f, 999, "12.35"},
               {2.7f, 1000, "3"},       {1499.9f, 20000, "1500"}};
  for (const auto& c : cases) EXPECT_EQ(TraceTimeText(c.ms, c.screen), c.text) << c.ms << " " << c.screen;
  EXPECT_FLOAT_EQ(TraceCutTime(12.3459f), 12.345f);
  // Cutting drops the further digits whatever the sign; rounding down would have given -1.235
  // here.
  EXPECT_FLOAT_EQ(TraceCutTime(-1.2345f), -1.234f) << "toward zero";
}

// Cursors that move together keep their distance, so the bar holds the lower position and its
// range shrinks by that distance. Vertical A at 30 and B at 10 with 500 samples give 499 - 20 =
// 479 at position 10. Horizontal 100 and 450 give 500 - 350 = 150 at position 100. A single cursor
// has the full range: up to 499 vertically, the last sample, and 500 horizontally.
TEST(TraceReadouts, TheCursorBarMovesTheChosenCursorsOverTheirRange) {
  const STraceCursors at{30, 10, 100, 450};
  struct {
    int kind, moved;
    bool valid, vertical;
    int max, position;
    bool a, b;
  } cases[] = {
      {1, 0, true, true, 479, 10, true, true},   {1, 1, true, true, 499, 30, true, false},
      {1, 2, true, true, 499, 10, false, true},  {2, 1, true, true, 499, 30, true, false},
      {3, 2, true, true, 499, 10, false, true},  {3, 0, true, true, 499, 10, false, true},
      {4, 0, true, false, 150, 100, true, true}, {5, 1, true, false, 500, 100, true, false},
      {6, 2, true, false, 500, 450, false, true}, {0, 0, false, true, 0, 0, false, false},
      {7, 0, false, true, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    const STraceCursorBar bar = TraceCursorBar(c.kind, c.moved, at, 500);
    EXPECT_EQ(bar.valid, c.valid) << c.kind << "/" << c.moved;
    // For a kind with no cursors, or one past the last, only the valid flag is checked; the other
    // members carry no expectation.
    if (!c.valid) continue;
    EXPECT_EQ(bar.vertical, c.vertical) << c.kind;
    EXPECT_EQ(bar.max, c.max) << c.kind << "/" << c.moved;
    EXPECT_EQ(bar.position, c.position) << c.kind << "/" << c.moved;
    EXPECT_EQ(bar.showA, c.a) << c.kind << "/" << c.moved;
    EXPECT_EQ(bar.showB, c.b) << c.kind << "/" << c.moved;
  }
  // The moved cursor and the listed channels of each kind.
  const int moved[] = {-1, 0, 1, 2, 0, 1, 2};
  for (int k = 0; k < kCursorKindCount; ++k) EXPECT_EQ(TraceMovedOfKind(k), moved[k]) << k;
  // Horizontal kinds list the analogue channels only, here 3. Vertical kinds, and -1 for no
  // selection, list all 3 + 2.
  EXPECT_EQ(TraceListedChannels(1, 3, 2), 5);
  EXPECT_EQ(TraceListedChannels(-1, 3, 2), 5);
  EXPECT_EQ(TraceListedChannels(4, 3, 2), 3);
  EXPECT_EQ(TraceChannelItems(2, true), (std::vector<std::string>{"CH-1", "CH-2"}));
  EXPECT_EQ(TraceChannelItems(2, false), (std::vector<std::string>{"CH1", "CH2"}));
}

// The overlay has many slots, but one reference uses slot 0 only. Fill still sets the sample count
// and the grey colour in the others; the show flags and shownCount decide what is drawn.
TEST(TraceReadouts, TheOverlayShowsSlotZeroInGreyAndShiftsEverySlot) {
  std::int16_t channel[4] = {};
  std::uint8_t line[4] = {}, glitch[4] = {};
  STrgTrace_Data ref{};
  ref.count = 4;
  ref.data[0] = channel;
  STrgDigital_Data data{}, glitches{};
  data.bits[0] = line;
  glitches.bits[0] = glitch;
  STraceRefOverlay o;
  o.Fill(1, ref, data, glitches);
  EXPECT_EQ(o.shownCount, 1);
  EXPECT_EQ(o.show[0], 1);
  EXPECT_EQ(o.show[1], 0);
  EXPECT_EQ(o.count[15], 4);
  EXPECT_EQ(o.colours[3][7], 0x808080u);
  // The overlay points at the caller's buffers and does not copy them, so the samples must outlive
  // it and later changes to them show through.
  EXPECT_EQ(o.analog[0][0], channel);
  EXPECT_EQ(o.analog[0][1], nullptr);
  EXPECT_EQ(o.data[0][0], line);
  EXPECT_EQ(o.glitch[0][0], glitch);
  EXPECT_EQ(o.data[8][0], nullptr) << "lines 9 and 10 stay empty";
  // -70000 does not fit into 16 bits, so a narrower offset anywhere on the way would fail this
  // check.
  o.SetShift(nullptr, -70000);
  for (int s = 0; s < STraceRefOverlay::kSlots; ++s) EXPECT_EQ(*o.offsetAt[s], -70000) << "32-bit offsets";
  // Only a count of 1 shows the reference here; 0, 16 and -1 all leave it hidden. Filling the same
  // object again also proves that the earlier show flag is cleared.
  for (int shown : {0, 16, -1}) {
    o.Fill(shown, ref, data, glitches);
    EXPECT_EQ(o.shownCount, 0) << shown;
    EXPECT_EQ(o.show[0], 0) << shown;
  }
}

// Two set-ups that sample the same channels in the same way match, and the reference's display
// settings are then taken over. Any difference in what was recorded makes the check fail and must
// leave the current settings as they were.
TEST(TraceReadouts, MatchingConditionsTakeTheReferencesDisplaySettings) {
  TRACE_CHANNEL_CONFIG config{}, header{}, ref{}, ref_header{};
  for (TRACE_CHANNEL_CONFIG* c : {&config, &ref}) {
    c->analog_count = 3;
    c->digital_count = 2;
    c->sampling_code = 4;
    c->source[1] = 0x12;
  }
  // The reference's set-up and its header get different values on purpose: 7 must reach config and
  // 8 must reach header, so a mix-up between the two pairs would show.
  ref.position[2] = 7;
  ref_header.position[2] = 8;
  ref.y_division[1] = 50;
  ref_header.y_division[1] = 51;
  ref.time_axis_code = 9;
  ref_header.time_axis_code = 10;
  EXPECT_TRUE(TraceCheckConditions(config, header, ref, ref_header));
  EXPECT_EQ(ByValue(config.position[2]), 7);
  EXPECT_EQ(ByValue(header.position[2]), 8);
  EXPECT_EQ(ByValue(config.y_division[1]), 50);
  EXPECT_EQ(ByValue(header.y_division[1]), 51);
  EXPECT_EQ(ByValue(config.time_axis_code), 9);
  EXPECT_EQ(ByValue(header.time_axis_code), 10);
  struct Change {
    const char* what;
    void (*apply)(TRACE_CHANNEL_CONFIG&);
  } changes[] = {
      {"sampling", [](TRACE_CHANNEL_CONFIG& c) { c.sampling_code = 5; }},
      {"source", [](TRACE_CHANNEL_CONFIG& c) { c.source[1] = 0x13; }},
      {"analogue count", [](TRACE_CHANNEL_CONFIG& c) { c.analog_count = 2; }},
      {"flag group", [](TRACE_CHANNEL_CONFIG& c) { c.flag_group[4] = 3; }},
      {"kind", [](TRACE_CHANNEL_CONFIG& c) { c.kind[9] = 2; }},
  };
  for (const Change& change : changes) {
    // Each case starts from a fresh copy of the matching set-up, so exactly one recorded setting
    // differs and the failure can be put down to it.
    TRACE_CHANNEL_CONFIG other = ref;
    change.apply(other);
    TRACE_CHANNEL_CONFIG before = config;
    // A marker for copying: if the failed check still took over the positions, 99 would turn up in
    // config.
    other.position[0] = 99;
    EXPECT_FALSE(TraceCheckConditions(config, header, other, ref_header)) << change.what;
    EXPECT_EQ(ByValue(config.position[0]), ByValue(before.position[0])) << change.what << ": nothing copied";
  }
}

// ---- The historical view --------------------------------------------------------------------------

class HtmReadouts : public HtmViewTest {
 protected:
  // The default rows (3 analogue, 2 digital) with 500 samples, shown by a document update.
  CHtmView* OpenWithTrace() {
    CHtmView* v = Open();
    if (!v) return nullptr;
    // Taken before MakeTrace fills the trace anew. The default sources and flag groups are put
    // back afterwards, because the readouts look up names, units and scales through them.
    const TRACE_CHANNEL_CONFIG defaults = gHtmTrace.config;
    MakeTrace(gHtmTrace, false, 3, 2, 500);
    TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
    std::copy(defaults.source, defaults.source + 10, c.source);
    std::copy(defaults.flag_group, defaults.flag_group + 10, c.flag_group);
    // The header keeps its own copy of the set-up, which has to agree with the live one after the
    // sources were changed.
    gHtmTrace.header.config = c;
    // The remembered cursor kind, moved cursor and channel, in that order. They must be set before
    // OnUpdate, which is where the pages take them up.
    gHtmTrace.savedSelection[0] = kCursorKindVAB;
    gHtmTrace.savedSelection[1] = kMovedBoth;
    gHtmTrace.savedSelection[2] = 0;
    v->OnUpdate(nullptr, 0, nullptr);
    return v;
  }
  // The source of row 0 with the scale text, unsigned.
  void ScaleRowZero(CHtmView* v, const char* scale) {
    // Writes into the very entry the view looks up, so the new scale applies to each row that uses
    // this source. The text must fit the scale field, as strcpy does not check.
    auto* s = const_cast<TRACE_SIGNAL_SOURCE*>(v->LookupSignalSource(gHtmTrace.config.source[0]));
    ASSERT_NE(s, nullptr);
    std::strcpy(s->scale_text, scale);
    s->sign_word = 0;
  }
  void Choose(CTraceReadoutPage& page, fw::CComboBox& list, int item) {
    // Setting a combo box selection from code sends no CBN_SELCHANGE, so the page would not notice
    // it. The message below carries the list's ID in the low word and the notification code in the
    // high word, as a user's choice would.
    list.SetCurSel(item);
    page.SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(static_cast<fw::WORD>(list.GetDlgCtrlID()), fw::CBN_SELCHANGE),
                     static_cast<fw::LPARAM>(0));
  }
  std::string F(CTraceReadoutPage& page, int id) { return page.Field(id); }
};

// Follows one channel through both cursors, a swap of the two, a single cursor and a cursor beyond
// the samples. Positions are set first and RefreshCursorReadouts is called after them, since the
// fields are read as text from the page.
TEST_F(HtmReadouts, VerticalCursorsReadTheValuesMeanAndRmsAndTheTimes) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  CHtmCurrenttrace& p = *v->m_pCurrent;
  ScaleRowZero(v, "10/3:2");
  // Eleven samples lie between the cursors, ten of 100 and one of 130. The mean is 1130 / 11 ×
  // 10/3 = 342.42, and the RMS is the root of 116900 / 11 times 10/3 = 343.63.
  for (int s = 10; s <= 20; ++s) gHtmTrace.record.data[0][s] = 100;
  gHtmTrace.record.data[0][20] = 130;
  EXPECT_EQ(p.CursorKind(), kCursorKindVAB) << "the remembered kind";
  EXPECT_TRUE(v->GGet(g::kVCursorShownA).ToBool());
  EXPECT_TRUE(v->GGet(g::kVCursorShownB).ToBool());
  v->MoveVCursorA(10);
  v->MoveVCursorB(20);
  v->RefreshCursorReadouts();
  const STraceReadoutPageIds& f = p.Ids();
  EXPECT_EQ(F(p, f.name), "CH-1");
  EXPECT_EQ(F(p, f.valueA), "333.33");
  EXPECT_EQ(F(p, f.valueB), "433.33");
  EXPECT_EQ(F(p, f.valueBA), "100.00");
  EXPECT_EQ(F(p, f.mean), "342.42");
  EXPECT_EQ(F(p, f.rms), "343.63");
  EXPECT_EQ(F(p, f.timeA), "10.00") << "1 ms a sample, 62.5 ms a screen";
  EXPECT_EQ(F(p, f.timeB), "20.00");
  EXPECT_EQ(F(p, f.timeBA), "10.00");
  // The value wrote the channel's scale, offset and format into the header.
  EXPECT_EQ(ByValue(gHtmTrace.header.display_format[0]), 2);
  EXPECT_FLOAT_EQ(ByValue(gHtmTrace.header.scale[0]), 10.0f / 3.0f);
  EXPECT_EQ(v->m_nValueDecimals, 2);
  // A screen of a second shows whole milliseconds; the cursors swapped give the same mean.
  gHtmTrace.config.time_axis_code = 9;
  v->MoveVCursorA(20);
  v->MoveVCursorB(10);
  v->RefreshCursorReadouts();
  EXPECT_EQ(F(p, f.timeA), "20");
  EXPECT_EQ(F(p, f.mean), "342.42");
  // The difference is B minus A and keeps its sign: with the cursors swapped it is 333.33 -
  // 433.33. The mean does not depend on the order.
  EXPECT_EQ(F(p, f.valueBA), "-100.00");
  // Cursor A alone: its value and time only.
  Choose(p, p.m_cmbKind, kCursorKindVA);
  EXPECT_EQ(p.MovedCursor(), kMovedA);
  // With one cursor in the kind there is nothing to choose, so the page sets the moved cursor
  // itself and locks the list.
  EXPECT_FALSE(p.m_cmbMoved.IsWindowEnabled());
  EXPECT_FALSE(v->GGet(g::kVCursorShownB).ToBool());
  EXPECT_EQ(F(p, f.valueA), "433.33");
  EXPECT_EQ(F(p, f.valueB), "");
  EXPECT_EQ(F(p, f.mean), "");
  EXPECT_EQ(F(p, f.timeB), "");
  // A cursor beyond the samples leaves its field empty.
  Choose(p, p.m_cmbKind, kCursorKindVAB);
  // The position is set directly, past MoveVCursorB, to put the cursor beyond the 500 samples.
  // Every field that needs B goes empty, and no old value may remain.
  v->m_nVCursorB = 600;
  v->RefreshCursorReadouts();
  EXPECT_EQ(F(p, f.valueB), "");
  EXPECT_EQ(F(p, f.valueBA), "");
  EXPECT_EQ(F(p, f.mean), "") << "mean and RMS need both cursors inside";
}

// Takes a digital channel first and then switches to horizontal cursors, which such a channel
// cannot have: this is the case where the selected entry disappears from the list.
TEST_F(HtmReadouts, DigitalChannelsReadOnAndOffAndHorizontalKindsListTheAnalogueOnes) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  CHtmCurrenttrace& p = *v->m_pCurrent;
  const STraceReadoutPageIds& f = p.Ids();
  EXPECT_EQ(p.m_cmbChannel.GetCount(), 5);
  // Digital line 0 is bit 0 of the sample index.
  v->MoveVCursorA(5);
  v->MoveVCursorB(6);
  Choose(p, p.m_cmbChannel, 3);
  EXPECT_EQ(F(p, f.name), "CH-4");
  EXPECT_EQ(F(p, f.unit), "") << "no unit for a digital line";
  EXPECT_EQ(F(p, f.valueA), Text(mqd9::IDS_GRP_DIGITAL_ON));
  EXPECT_EQ(F(p, f.valueB), Text(mqd9::IDS_GRP_DIGITAL_OFF));
  EXPECT_EQ(F(p, f.valueBA), "");
  EXPECT_EQ(F(p, f.timeBA), "1.00");
  // Horizontal A and B: the digital entries go, CH-1 is shown, no times.
  Choose(p, p.m_cmbKind, kCursorKindHAB);
  EXPECT_EQ(p.m_cmbChannel.GetCount(), 3);
  // Item 3 no longer exists among the three analogue entries, so the selection falls back to the
  // first channel.
  EXPECT_EQ(p.Channel(), 0);
  EXPECT_EQ(F(p, f.name), "CH-1");
  EXPECT_TRUE(v->GGet(g::kHCursorShownA).ToBool());
  EXPECT_FALSE(v->GGet(g::kVCursorShownA).ToBool());
  EXPECT_TRUE(p.m_cmbMoved.IsWindowEnabled());
  EXPECT_EQ(F(p, f.timeA), "");
  EXPECT_NE(F(p, f.valueA), "");
  int lo = 0, hi = 0;
  v->m_wndHCursorBar.GetScrollRange(&lo, &hi);
  // Both horizontal cursors move together, so the bar's range is the full 500 less the distance
  // between them, which keeps the upper one on the screen.
  EXPECT_EQ(hi, 500 - std::abs(v->m_nHCursorA - v->m_nHCursorB));
}

// Without a trace the pages show no cursor kind (-1), and their lists are disabled. A kind applied
// from code must then be ignored too, as other pages can call ApplyCursorKind without going
// through the disabled list.
TEST_F(HtmReadouts, WithoutACurrentTraceThePagesAreBlankAndSelectionsDoNothing) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  v->ClearTrace();
  for (CTraceReadoutPage* page : {static_cast<CTraceReadoutPage*>(v->m_pCurrent), static_cast<CTraceReadoutPage*>(v->m_pReference)}) {
    EXPECT_FALSE(page->m_cmbKind.IsWindowEnabled());
    EXPECT_EQ(page->CursorKind(), -1);
    EXPECT_EQ(page->Field(page->Ids().valueA), "");
  }
  v->m_pCurrent->ApplyCursorKind(kCursorKindVAB, true);
  EXPECT_EQ(v->m_pCurrent->CursorKind(), -1);
  EXPECT_FALSE(v->m_pFft->m_cmbChannel1.IsWindowEnabled());
  ASSERT_NE(v->m_pFft->GetDlgItem(mqd9::IDC_HTM_FFT_RUN), nullptr);
  EXPECT_FALSE(v->m_pFft->GetDlgItem(mqd9::IDC_HTM_FFT_RUN)->IsWindowEnabled());
}

// The size follows from the distance between the cursors, in either order, raised to a power of
// two: 100 gives 128, and 16384 is kept. A distance of 32 gives 64, below 32 the user is asked
// first, and above 16384 the range is refused. Other kinds than vertical A and B are turned away
// with a message, a cursor at -1 without one.
TEST_F(HtmReadouts, TheFftSizeOfACursorRange) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  struct {
    int kind, a, b, answer, size;
    int message;
  } cases[] = {
      {1, 10, 42, 0, 64, 0},
      {1, 42, 10, 0, 64, 0},
      {1, 0, 31, fw::IDYES, 64, mqd9::IDS_FFT_FEW_SAMPLES_ASK},
      {1, 0, 31, fw::IDNO, 0, mqd9::IDS_FFT_FEW_SAMPLES_ASK},
      {1, 0, 100, 0, 128, 0},
      {1, 0, 16384, 0, 16384, 0},
      {1, 0, 16385, 0, 0, mqd9::IDS_FFT_TOO_MANY_SAMPLES},
      {2, 0, 100, 0, 0, mqd9::IDS_TRACE_FFT_SELECT_RANGE},
      {4, 0, 100, 0, 0, mqd9::IDS_TRACE_FFT_SELECT_RANGE},
      {0, 0, 100, 0, 0, mqd9::IDS_TRACE_FFT_SELECT_RANGE},
      {1, -1, 100, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The list of boxes adds up over the cases, so it is emptied before each one. An answer is
    // queued only where a question is expected.
    Backend().ClearBoxes();
    if (c.answer) Backend().AnswerNextBox(c.answer);
    EXPECT_EQ(GetFftSize(v->m_pFft, c.kind, c.a, c.b), c.size) << c.kind << " " << c.a << ".." << c.b;
    if (c.message) {
      ASSERT_EQ(Backend().Boxes().size(), 1u) << c.a << ".." << c.b;
      EXPECT_EQ(Backend().Boxes()[0].text, Text(c.message));
      EXPECT_EQ(Backend().Boxes()[0].caption, Text(mqd9::IDS_FFT_TITLE));
    } else {
      EXPECT_TRUE(Backend().Boxes().empty()) << c.a << ".." << c.b;
    }
  }
}

TEST_F(HtmReadouts, TheFftPageListsTheAnalogueChannelsAndFollowsTheCurrentPage) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  CHtmFft& fft = *v->m_pFft;
  // Three analogue channels and a last entry for none; the digital lines are not offered for a
  // transform.
  ASSERT_EQ(fft.m_cmbChannel1.GetCount(), 4);
  EXPECT_EQ(fft.m_cmbChannel1.GetLBText(0), "CH1");
  EXPECT_EQ(fft.m_cmbChannel1.GetLBText(3), Text(mqd9::IDS_TRACE_NONE));
  EXPECT_EQ(fft.m_cmbChannel1.GetCurSel(), 0);
  EXPECT_EQ(fft.m_cmbChannel2.GetCurSel(), 1);
  EXPECT_EQ(fft.CursorKind(), kCursorKindVAB);
  // A kind chosen on the current page reaches the FFT and reference pages.
  v->m_pCurrent->m_cmbKind.SetCurSel(kCursorKindVB);
  v->m_pCurrent->OnSelchangeCursorKind();
  EXPECT_EQ(fft.CursorKind(), kCursorKindVB);
  EXPECT_EQ(fft.m_cmbMoved.GetCurSel(), kMovedB);
  // The same channel in both lists: the other moves off it.
  fft.m_cmbChannel1.SetCurSel(1);
  fft.SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(mqd9::IDC_HTM_FFT_CHANNEL1, fw::CBN_SELCHANGE), 0);
  // The second list stood on item 1, which the first has just taken, and moves to item 0.
  EXPECT_EQ(fft.m_cmbChannel2.GetCurSel(), 0);
}

}  // namespace

namespace {

// Adds what a reference needs: a file written from the current trace and a prepared answer to the
// file dialog. Its Choose takes a path and hides the base class's Choose for lists, so Choose_Kind
// is there to change a page's cursor kind.
class HtmReference : public HtmReadouts {
 protected:
  // A trace file of the current trace.
  std::string SaveTrace(CHtmView* v, const char* name) {
    EXPECT_TRUE(v->GetHtmDoc()->OnSaveDocument(Path(name).c_str()));
    Backend().ClearBoxes();
    return Path(name);
  }
  void Choose_Kind(CTraceReadoutPage& page, int kind) {
    page.m_cmbKind.SetCurSel(kind);
    page.SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(static_cast<fw::WORD>(page.Ids().kind), fw::CBN_SELCHANGE), 0);
  }
  void Choose(const std::string& path) {
    // The path is captured by value, as the dialog opens long after this call. If the dialog does
    // not accept the file, the answer is Cancel and the load ends there.
    Backend().OnFileDialog([path](fw::CFileDialog& d) { return d.Accept(path) ? fw::IDOK : fw::IDCANCEL; });
  }
};

// Runs the whole life of a reference in order: refused load, load, cursor readouts, shift, a
// conflict of conditions and clearing. The steps build on each other, so their order matters.
TEST_F(HtmReference, ALoadedReferenceIsReadAtTheCursorsAndShiftedAlongTheTimeAxis) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  // Set before the save, so that the file carries a shown parameter entry. After the load it must
  // be gone from the display but still be in the header.
  gHtmTrace.header.params[4].number = 5;
  gHtmTrace.header.params[4].show = 1;
  const std::string file = SaveTrace(v, "ref.V9H");
  CHtmDisplayfit& fit = *v->m_pDisplayFit;
  CHtmReferencetrace& ref = *v->m_pReference;
  // A recorded trace asks first; Cancel loads nothing.
  gHtmTrace.completedRead = 1;
  // This one answer serves the second load below: the first ends at the question, before a file is
  // asked for.
  Choose(file);
  Backend().AnswerNextBox(fw::IDCANCEL);
  fit.OnLoadReference();
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_CLEAR_CURRENT_ASK)});
  EXPECT_FALSE(fit.IsReferenceShown());
  // Without a recorded trace: no question; the file is the current trace (hidden) and the reference.
  gHtmTrace.completedRead = 0;
  Backend().ClearBoxes();
  fit.OnLoadReference();
  EXPECT_TRUE(Backend().Boxes().empty());
  ASSERT_TRUE(fit.IsReferenceShown());
  EXPECT_FALSE(v->GGet(g::kCurrentDrawn).ToBool());
  EXPECT_EQ(v->GGet(g::kRefShownCount).ToLong(), 1);
  EXPECT_EQ(ByValue(gHtmTrace.refRecord.count), 500u);
  EXPECT_EQ(v->m_pCurrent->CursorKind(), -1) << "the current page is blank";
  EXPECT_EQ(ref.CursorKind(), kCursorKindVA);
  EXPECT_EQ(ref.Channel(), 0);
  EXPECT_EQ(ref.Field(ref.Ids().name), "CH-1");
  EXPECT_EQ(ref.m_cmbChannel.GetCount(), 5);
  // The parameter page shows nothing now; the header a save writes keeps the file's entries.
  ASSERT_NE(gHtmTrace.paramEntries, nullptr);
  // Two separate copies: the entries on display are cleared by the load, while the header keeps
  // those of the file for the next save.
  EXPECT_EQ(ByValue(gHtmTrace.paramEntries[4].number), 0);
  EXPECT_EQ(ByValue(gHtmTrace.header.params[4].number), 5);
  Choose_Kind(ref, kCursorKindHAB);
  EXPECT_EQ(ref.m_cmbChannel.GetCount(), 3) << "horizontal kinds list the analogue channels";
  Choose_Kind(ref, kCursorKindVAB);
  EXPECT_EQ(ref.m_cmbChannel.GetCount(), 5);
  EXPECT_TRUE(fit.m_wndSpin.IsWindowEnabled());
  // A shift of 5 samples at 2 ms a sample: the reference times read 10 ms less.
  gHtmTrace.config.sampling_code = gHtmTrace.refConfig.sampling_code = 4;
  v->MoveVCursorA(20);
  v->MoveVCursorB(30);
  fit.SetDlgItemText(mqd9::IDC_HTM_FIT_SHIFT, "5");
  fit.OnChangeXShift();
  EXPECT_EQ(fit.m_nXShift, 5);
  // The shift is taken off the cursor position before the time is worked out: (20 - 5) × 2 ms = 30
  // ms for A and (30 - 5) × 2 ms = 50 ms for B. The difference of 20 ms is not affected.
  EXPECT_EQ(ref.Field(ref.Ids().timeA), "30.00");
  EXPECT_EQ(ref.Field(ref.Ids().timeB), "50.00");
  EXPECT_EQ(ref.Field(ref.Ids().timeBA), "20.00");
  EXPECT_NE(ref.Field(ref.Ids().valueA), "");
  for (int s = 0; s < STraceRefOverlay::kSlots; ++s) EXPECT_EQ(CHtmDisplayfit::Overlay().offset[s], 5);
  // The shift is held between -(reference count) and the current count.
  fit.SetDlgItemText(mqd9::IDC_HTM_FIT_SHIFT, "-99999999999");
  fit.OnChangeXShift();
  EXPECT_EQ(fit.m_nXShift, -500);
  // Another sampling code in the current set-up blocks the next document update.
  gHtmTrace.config.sampling_code = 5;
  Backend().ClearBoxes();
  v->OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_CONDITIONS_DIFFER)});
  gHtmTrace.config.sampling_code = 4;
  // Clearing: cursors at 0, the reference page blank, the shift controls off.
  fit.OnClearReference();
  EXPECT_FALSE(fit.IsReferenceShown());
  EXPECT_EQ(v->GGet(g::kRefShownCount).ToLong(), 0);
  EXPECT_EQ(v->m_nVCursorA, 0);
  EXPECT_EQ(v->m_nVCursorB, 0);
  EXPECT_EQ(ref.CursorKind(), -1);
  EXPECT_FALSE(ref.m_cmbKind.IsWindowEnabled());
  EXPECT_FALSE(fit.m_wndSpin.IsWindowEnabled());
  EXPECT_FALSE(fit.GetDlgItem(mqd9::IDC_HTM_FIT_SHIFT)->IsWindowEnabled());
  EXPECT_EQ(ByValue(gHtmTrace.refRecord.count), 0u);
}

// After a reference load the document was named after the reference file,
// which Save then proposed (and wrote over): it keeps the current trace's name.
TEST_F(HtmReference, ALoadedReferenceLeavesTheDocumentTheCurrentTracesName) {
  // The view's document and the trace document inside it each have a path name, and the test
  // follows both. The reference file may appear in the list of recent files but must not become
  // the name of either.
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  CHtmDoc* doc = v->GetHtmDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->m_pTraceDoc, nullptr);
  const std::string reference = SaveTrace(v, "ref.V9H");
  const std::string current = Path("current.V9H");
  doc->m_pTraceDoc->SetPathName(current.c_str(), false);
  Choose(reference);
  v->m_pDisplayFit->OnLoadReference();
  ASSERT_TRUE(v->m_pDisplayFit->IsReferenceShown());
  EXPECT_EQ(doc->GetPathName(), current);
  EXPECT_EQ(doc->m_pTraceDoc->GetPathName(), current);
  // front() must not be called on an empty list, so an empty one is turned into an empty string
  // and fails as a plain mismatch.
  EXPECT_EQ(app_->RecentFiles().empty() ? std::string() : app_->RecentFiles().front(), reference);
  // Save as proposes the current trace's name.
  doc->SetDataPresent(true);
  save_names_.clear();
  doc->OnFileSaveAs();
  EXPECT_EQ(save_proposed_, current);
}

// A load that fails must leave no trace of itself: no reference drawn, no samples in the reference
// record, the reference page blank and the current trace unchanged.
TEST_F(HtmReference, AFileTheDocumentCannotReadStopsTheLoad) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  WriteAll("bad.V9H", "not a trace");
  // Stands for the current trace's contents: it would be lost if the load cleared the trace before
  // finding the file unreadable.
  gHtmTrace.comment = "kept";
  Choose(Path("bad.V9H"));
  v->m_pDisplayFit->OnLoadReference();
  EXPECT_FALSE(Backend().Boxes().empty()) << "the document's own message";
  EXPECT_FALSE(v->m_pDisplayFit->IsReferenceShown());
  EXPECT_EQ(v->GGet(g::kRefShownCount).ToLong(), 0);
  EXPECT_EQ(v->m_pReference->CursorKind(), -1);
  EXPECT_EQ(gHtmTrace.comment, "kept");
  EXPECT_EQ(ByValue(gHtmTrace.refRecord.count), 0u);
}

}  // namespace
