// The trigger searches and the digital separation over records filled here.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "tests/link/packed.h"
#include "tests/trace/engine/trace_fixture.h"

namespace {

class TraceSearch : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    ASSERT_EQ(GetHstTraceDataArea(1, &rec_), 1);
    rec_.capacity = 500;
  }
  void TearDown() override {
    TrgEngine().FreeArrays(&rec_);
    TraceTest::TearDown();
  }
  // The record holds these samples on channel `channel` from index 0.
  void Fill(const std::vector<int>& values, int channel = 1) {
    for (std::size_t i = 0; i < values.size(); ++i) TrgArray(&rec_, channel - 1)[i] = static_cast<std::int16_t>(values[i]);
    rec_.start = 0;
    rec_.count = static_cast<std::uint32_t>(values.size());
    rec_.write = values.empty() ? 0 : static_cast<std::uint32_t>(values.size() - 1);
  }
  struct Hit {
    int found = 0;
    std::uint16_t index = 0;
  };
  Hit Analogue(int level, int edge, int signed_flag = 1) {
    Hit h;
    std::uint16_t last = 0;
    EXPECT_EQ(TrgAnalogueEdgeDetection(&rec_, 0, 0, 1, 1, 0, static_cast<std::int16_t>(level), edge, &h.found,
                                       &h.index, &last, signed_flag),
              1);
    return h;
  }
  struct DigitalHit {
    std::uint8_t found = 0;
    std::uint32_t index = 0;
    std::uint16_t line = 0;
  };
  DigitalHit Digital(const int (&kinds)[5], int from_start = 1) {
    DigitalHit h;
    EXPECT_EQ(TrgDigitalDetection(&rec_, 0, 0, 6, kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], from_start,
                                  &h.found, &h.index, &h.line),
              1);
    return h;
  }

  STrgTrace_Data rec_ = Record("S1");
};

TEST_F(TraceSearch, AnAnalogueTriggerNeedsASampleOnTheFarSideFirst) {
  const struct {
    std::vector<int> samples;
    int level, edge, signed_flag;
    int found, index;
  } cases[] = {
      {{150, 120, 90, 110}, 100, 0, 1, 1, 3},
      {{150, 200}, 100, 0, 1, 0, 0},
      {{50, 80, 120, 100}, 100, 1, 1, 1, 3},
      {{50, 80, 120, 100}, 100, 2, 1, 0, 0},  // no such edge: never
      {{-20, -10}, -15, 0, 1, 1, 1},
      {{0, 0xFFF6 - 65536}, 100, 0, 0, 1, 1},    // unsigned: 65526 is above 100
      {{0, 0xFFF6 - 65536}, 100, 0, 1, 0, 0},    // signed: -10 is not
  };
  for (const auto& c : cases) {
    Fill(c.samples);
    const Hit h = Analogue(c.level, c.edge, c.signed_flag);
    EXPECT_EQ(h.found, c.found) << c.samples[0] << " level " << c.level;
    if (c.found) {
      EXPECT_EQ(h.index, c.index) << c.samples[0];
    }
  }
}

TEST_F(TraceSearch, GapSamplesNeitherArmNorTrigger) {
  ASSERT_EQ(GetBnkStsArea(), 1);
  Fill({150, 90, 150, 150});
  getBankBuff()[1] = 1;  // the 90 is a gap sample
  EXPECT_EQ(Analogue(100, 0).found, 0);
  Fill({150, 90, 90, 120});
  getBankBuff()[3] = 1;
  EXPECT_EQ(Analogue(100, 0).found, 0);
  getBankBuff()[3] = 0;
  EXPECT_EQ(Analogue(100, 0).index, 3);
}

TEST_F(TraceSearch, ASearchRefusesARecordThatIsNoTrace) {
  int found = 7;
  std::uint16_t index = 0, last = 0;
  EXPECT_EQ(TrgAnalogueEdgeDetection(&rec_, 1, 0, 1, 1, 0, 0, 0, &found, &index, &last, 1), 0) << "refusal flag";
  for (const char* name : {"X1", "S501", "r1"}) {
    STrgTrace_Data other = rec_;
    std::strncpy(other.name, name, sizeof other.name - 1);
    EXPECT_EQ(TrgAnalogueEdgeDetection(&other, 0, 0, 1, 1, 0, 0, 0, &found, &index, &last, 1), 0) << name;
    std::uint8_t f = 0;
    std::uint32_t at = 0;
    EXPECT_EQ(TrgDigitalDetection(&other, 0, 0, 6, 0, 10, 10, 10, 10, 1, &f, &at, nullptr), 0) << name;
  }
  Fill({0, 200});
  EXPECT_EQ(TrgAnalogueEdgeDetection(&rec_, 0, 0, 7, 1, 0, 100, 0, &found, &index, &last, 1), 1);
  EXPECT_EQ(found, 0) << "no seventh array: nothing is found";
}

// Digital words of line 1 (bit 0, glitch bit 8) and line 2 (bit 1, glitch bit 9).
constexpr int L1 = 0x01, G1 = 0x100, L2 = 0x02, G2 = 0x200;

TEST_F(TraceSearch, TheFiveConditionSearchFindsEdgesLevelsAndBoth) {
  const int none[5] = {10, 10, 10, 10, 10};
  const int rise1[5] = {0, 10, 10, 10, 10};
  const int low1_rise2[5] = {7, 0, 10, 10, 10};
  const int high2[5] = {10, 8, 10, 10, 10};
  std::vector<int> words(20, 0);
  for (int i = 10; i < 20; ++i) words[i] = L1;  // line 1 rises between 9 and 10
  Fill(words, 6);
  DigitalHit h = Digital(rise1);
  EXPECT_EQ(h.found, 1);
  EXPECT_EQ(h.index, 10u);
  EXPECT_EQ(h.line, 1);
  EXPECT_EQ(Digital(none).found, 0);
  EXPECT_EQ(Digital(low1_rise2).found, 0) << "line 2 never rises";

  // Line 1 low without glitch on both samples and line 2 rising there: the positions tie, line 1 is reported.
  words.assign(20, 0);
  for (int i = 12; i < 20; ++i) words[i] = L2;
  words[5] = G1;  // a glitch of line 1 earlier does not count at 12
  Fill(words, 6);
  h = Digital(low1_rise2);
  EXPECT_EQ(h.found, 1);
  EXPECT_EQ(h.index, 12u);
  EXPECT_EQ(h.line, 1);
  words[11] = G1;  // now line 1 glitches on the first sample of the pair
  Fill(words, 6);
  EXPECT_EQ(Digital(low1_rise2).found, 0) << "line 1 glitched on the pair's first sample";

  // A glitch while low counts as a rising edge of kind 0, at the sample of the glitch.
  words.assign(20, 0);
  words[7] = G2;
  Fill(words, 6);
  const int rise2[5] = {10, 0, 10, 10, 10};
  h = Digital(rise2);
  EXPECT_EQ(h.found, 1);
  EXPECT_EQ(h.index, 7u);
  EXPECT_EQ(h.line, 2);

  // A level alone reports the newest sample.
  words.assign(20, 0);
  for (int i = 4; i < 20; ++i) words[i] = L2;
  Fill(words, 6);
  h = Digital(high2);
  EXPECT_EQ(h.found, 1);
  EXPECT_EQ(h.index, 5u) << "kind 8 holds at the first pair of high samples";
  const int level5[5] = {10, 5, 10, 10, 10};
  h = Digital(level5);
  EXPECT_EQ(h.index, 19u) << "kinds 4 and 5 report the write index";
}

TEST_F(TraceSearch, WithoutTheFromStartFlagTheSearchContinuesWhereItStopped) {
  std::vector<int> words(10, 0);
  Fill(words, 6);
  const int rise1[5] = {0, 10, 10, 10, 10};
  EXPECT_EQ(TrgInit(), 1);
  EXPECT_EQ(Digital(rise1, 0).found, 0);
  words.resize(20, L1);  // the next block brings the edge at 10
  Fill(words, 6);
  const DigitalHit h = Digital(rise1, 0);
  EXPECT_EQ(h.found, 1);
  EXPECT_EQ(h.index, 10u);
}

TEST_F(TraceSearch, TheOneLineSearchCarriesItsArmingAlongTheScan) {
  const struct {
    std::vector<int> words;
    int line, kind, found, index;
  } cases[] = {
      {{L1, L1, 0, 0, L1}, 1, 2, 1, 4},       // rising: armed by the low samples
      {{L1, L1, L1}, 1, 2, 0, 0},             // never low: not armed
      {{0, G1, 0}, 1, 0, 1, 1},               // kind 0: a glitch while low
      {{0, G1, 0}, 1, 2, 0, 0},               // kind 2: no edge
      {{L2, L2, 0}, 2, 3, 1, 2},              // falling
      {{0, G2, 0, 0}, 2, 7, 1, 3},            // low without glitch twice
      {{L1, L1, L1}, 1, 5, 1, 2},             // high all along: the write index
      {{L1, 0, L1}, 1, 5, 0, 0},              // not high all along
      {{0, 0, G1 | L1}, 1, 6, 1, 2},          // a glitch
      {{0, L1}, 9, 2, 0, 0},                  // no line 9
  };
  for (const auto& c : cases) {
    Fill(c.words, 6);
    int found = 0;
    std::uint16_t index = 0;
    std::uint8_t last = 0;
    EXPECT_EQ(TrgDigitalEdgeDetection(&rec_, 0, 0, 6, c.line, 1, c.kind, &found, &index, &last), 1);
    EXPECT_EQ(found, c.found) << "kind " << c.kind << " line " << c.line;
    if (c.found) {
      EXPECT_EQ(index, c.index) << "kind " << c.kind;
    }
  }
}

TEST_F(TraceSearch, SeparationSplitsEachLineAndItsGlitchIntoByteArrays) {
  STrgDigital_Data data{}, glitch{};
  Fill({}, 6);
  ASSERT_EQ(TrgDigitalMemSeparation(&rec_, 6, &data, &glitch), 1) << "an empty record";
  EXPECT_EQ(ByValue(data.capacity), 500u);
  EXPECT_EQ(ByValue(data.count), 0u);
  ASSERT_NE(ByValue(data.bits[0]), nullptr);
  ASSERT_NE(ByValue(glitch.bits[9]), nullptr);

  Fill({0x8081, 0x0000, 0x0102}, 6);
  ASSERT_EQ(TrgDigitalMemSeparation(&rec_, 6, &data, &glitch), 1);
  EXPECT_EQ(ByValue(data.count), 3u);
  EXPECT_EQ(ByValue(glitch.write), 2u);
  const int data_ones[] = {0, 7, 8, 9};
  const int glitch_ones[] = {7, 8, 9};
  for (int j = 0; j < 10; ++j) {
    const bool d = std::find(std::begin(data_ones), std::end(data_ones), j) != std::end(data_ones);
    const bool g = std::find(std::begin(glitch_ones), std::end(glitch_ones), j) != std::end(glitch_ones);
    EXPECT_EQ(data.bits[j][0], d ? 1 : 0) << j;
    EXPECT_EQ(glitch.bits[j][0], g ? 1 : 0) << j;
    EXPECT_EQ(data.bits[j][1] | glitch.bits[j][1], 0) << j;
  }
  EXPECT_EQ(data.bits[1][2], 1);
  EXPECT_EQ(glitch.bits[0][2], 1);

  // The reference set is a set of its own; a record whose arrays are missing is refused.
  STrgDigital_Data ref_data{}, ref_glitch{};
  ASSERT_EQ(TrgDigitalRefMemSeparation(&rec_, 6, &ref_data, &ref_glitch), 1);
  EXPECT_NE(ByValue(ref_data.bits[0]), ByValue(data.bits[0]));
  STrgDigital_Data sized{}, sized_glitch{};
  sized.capacity = 500;
  STrgTrace_Data other = rec_;
  std::strncpy(other.name, "S2", sizeof other.name - 1);
  EXPECT_EQ(TrgDigitalMemSeparation(&other, 6, &sized, &sized_glitch), 0);
}

// The separation against a sample-by-sample split, over runs whose lengths
// fall on and beside the groups it works in, from index 0, from odd indices
// and wrapping at the capacity; the arrays are kept from one case to the
// next, so what a case does not write must come back zeroed.
TEST_F(TraceSearch, SeparationMatchesASampleBySampleSplitOverAwkwardRuns) {
  STrgTrace_Data rt = Record("R1");
  ASSERT_EQ(GetTraceDataArea(1, &rt), 1);
  constexpr std::uint32_t cap = kTrgRealTimeCapacity;
  rt.capacity = cap;
  std::int16_t* words = TrgArray(&rt, 5);
  std::uint32_t seed = 12345;
  for (std::uint32_t i = 0; i < cap; ++i) {
    seed = seed * 1103515245u + 12345u;
    words[i] = static_cast<std::int16_t>(seed >> 8);
  }
  const struct {
    std::uint32_t start, write, first_run, second_run;
  } cases[] = {
      {0, 0, 0, 0},         {0, 6, 7, 0},           {0, 7, 8, 0},          {0, 8, 9, 0},
      {3, 63, 61, 0},       {0, cap - 1, cap, 0},   {0, 61436, 61437, 0},  {cap - 7, 0, 7, 1},
      {cap - 1, 8, 1, 9},   {100, 99, cap - 100, 100},
  };
  for (const auto& c : cases) {
    rt.start = c.start;
    rt.write = c.write;
    rt.count = c.first_run + c.second_run;
    STrgDigital_Data data{}, glitch{};
    ASSERT_EQ(TrgDigitalMemSeparation(&rt, 6, &data, &glitch), 1) << c.start << ".." << c.write;
    EXPECT_EQ(ByValue(data.count), rt.count);
    EXPECT_EQ(ByValue(glitch.start), c.start);
    EXPECT_EQ(ByValue(glitch.write), c.write);
    // The word each index should show: the record's where it is separated, else 0.
    std::vector<std::uint16_t> shown(cap, 0);
    for (std::uint32_t k = 0; k < c.first_run; ++k) shown[c.start + k] = static_cast<std::uint16_t>(words[c.start + k]);
    for (std::uint32_t k = 0; k < c.second_run; ++k) shown[k] = static_cast<std::uint16_t>(words[k]);
    const std::uint16_t* want = shown.data();
    for (int a = 0; a < 2 * kTrgDigitalArrays; ++a) {
      const bool is_glitch = a >= kTrgDigitalArrays;
      const int bit = std::min(a % kTrgDigitalArrays, 7) + (is_glitch ? 8 : 0);
      const std::uint8_t* got = ByValue((is_glitch ? glitch : data).bits[a % kTrgDigitalArrays]);
      std::uint32_t wrong = 0, first_wrong = 0;
      for (std::uint32_t i = 0; i < cap; ++i)
        if (got[i] != ((want[i] >> bit) & 1) && wrong++ == 0) first_wrong = i;
      EXPECT_EQ(wrong, 0u) << "array " << a << " of run " << c.start << ".." << c.write << ", first at " << first_wrong;
    }
  }
  TrgEngine().FreeArrays(&rt);
}

}  // namespace
