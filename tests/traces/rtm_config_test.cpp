// The real-time channel configuration: "V9_MNTWAVE.DAT" with its defaults and
// checks, the [TRACE] values and the [LAST] rule of the signal table, the flag
// look-ups, the time tables, the parameter block and the trigger settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/link/packed.h"
#include "tests/traces/traces_fixture.h"
#include "traces/rtm_config.h"

namespace {

class RtmConfigTest : public TraceDocTest {
 protected:
  TRACE_CHANNEL_CONFIG FileConfig() {
    TRACE_CHANNEL_CONFIG c{};
    const std::string bytes = Read("V9_MNTWAVE.DAT");
    EXPECT_EQ(bytes.size(), sizeof c);
    std::memcpy(static_cast<void*>(&c), bytes.data(), std::min(bytes.size(), sizeof c));
    return c;
  }
  void WriteConfig(const TRACE_CHANNEL_CONFIG& c) {
    Write("V9_MNTWAVE.DAT", std::string(reinterpret_cast<const char*>(&c), sizeof c));
  }
  static TRACE_CHANNEL_CONFIG Defaults() {
    TRACE_CHANNEL_CONFIG c{};
    RtmDefaultConfig(c);
    return c;
  }
  void WriteTable(const std::string& text) { Write("RSC/V9_LTRSPRM0411.MNT", text); }
  static std::string TableRow(const char* code, int full_scale, int upper, int lower) {
    return std::string(code) + "\t" + std::to_string(full_scale) + "\t1/1:0\t1\tname" + code + "\t-\t-\t0\t1\t-\t1\t" +
           std::to_string(upper) + "\t" + std::to_string(lower) + "\t1\t0\n";
  }

  CRtmChannelConfig cfg_{gRtmTrace};
};

TEST_F(RtmConfigTest, AFirstRunCreatesTheFileWithTheDefaultsAndTheDefaultBlock) {
  ASSERT_TRUE(cfg_.ReadChannelConfig());
  EXPECT_TRUE(Backend().Boxes().empty());
  const TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  EXPECT_EQ(c.analog_count, 3);
  EXPECT_EQ(c.digital_count, 2);
  EXPECT_EQ(std::vector<int>(c.kind, c.kind + 6), (std::vector<int>{1, 1, 1, 2, 2, 0}));
  EXPECT_EQ(std::vector<int>(c.source, c.source + 5), (std::vector<int>{0x02, 0x10, 0x12, 0x09, 0x06}));
  EXPECT_EQ(c.flag_group[3], 9);
  EXPECT_EQ(c.flag_group[4], 10);
  EXPECT_EQ(c.sampling_code, 0);
  EXPECT_EQ(c.post_trigger, 0);
  EXPECT_EQ(c.time_axis_code, 2);
  EXPECT_EQ(std::vector<int>(c.amplitude, c.amplitude + 5), (std::vector<int>{2, 2, 2, 0, 0}));
  EXPECT_EQ(std::vector<int>(c.position, c.position + 5), (std::vector<int>{1, 2, 3, 8, 10}));
  EXPECT_EQ(ByValue(c.y_division[2]), 1);
  EXPECT_EQ(gRtmTrace.para.word[0], 0x00C8);
  EXPECT_EQ(gRtmTrace.para.word[3], 0x0200);
  EXPECT_EQ(gRtmTrace.para.word[4], 0x1000);
  EXPECT_EQ(gRtmTrace.para.word[5], 0x1200);
  EXPECT_EQ(gRtmTrace.para.word[8], 0x7669);
  EXPECT_EQ(FileConfig().time_axis_code, 2);
  EXPECT_EQ(gRtmTrace.appliedConfig.digital_count, 2);
  EXPECT_EQ(gRtmTrace.header.config.source[1], 0x10);
  EXPECT_DOUBLE_EQ(cfg_.GetSamplingTime(), 1);
  EXPECT_DOUBLE_EQ(cfg_.GetTimeAxisWidth(), 500);
}

// Counts out of range, and the other fields a damaged file can hold, take the
// defaults (names kept) and the file is written back.
TEST_F(RtmConfigTest, ABadFieldResetsTheDefaultsKeepsTheNamesAndRewritesTheFile) {
  const struct {
    const char* what;
    void (*damage)(TRACE_CHANNEL_CONFIG&);
  } cases[] = {
      {"analogue count 6", [](TRACE_CHANNEL_CONFIG& c) { c.analog_count = 6; }},
      {"analogue count -1", [](TRACE_CHANNEL_CONFIG& c) { c.analog_count = -1; }},
      {"digital count 6", [](TRACE_CHANNEL_CONFIG& c) { c.digital_count = 6; }},
      {"kind against the counts", [](TRACE_CHANNEL_CONFIG& c) { c.kind[5] = 2; }},
      {"digital flag position 16", [](TRACE_CHANNEL_CONFIG& c) { c.source[3] = 16; }},
      {"sampling code 8", [](TRACE_CHANNEL_CONFIG& c) { c.sampling_code = 8; }},
      {"digital condition 5", [](TRACE_CHANNEL_CONFIG& c) { c.edge[4] = 5; }},
      {"analogue condition 3", [](TRACE_CHANNEL_CONFIG& c) { c.edge[0] = 3; }},
      {"digital position 21", [](TRACE_CHANNEL_CONFIG& c) { c.position[3] = 21; }},
      {"Div 0", [](TRACE_CHANNEL_CONFIG& c) { c.y_division[1] = 0; }},
      {"post-trigger -1", [](TRACE_CHANNEL_CONFIG& c) { c.post_trigger = -1; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Backend().ClearBoxes();
    TRACE_CHANNEL_CONFIG c = Defaults();
    c.sampling_code = 4;
    c.source[0] = 0x27;
    std::strcpy(c.wave_name[0], "kept");
    k.damage(c);
    WriteConfig(c);
    ASSERT_TRUE(cfg_.ReadChannelConfig());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], Text(mqd9::IDS_RTM_CHANNEL_FILE_DAMAGED));
    const TRACE_CHANNEL_CONFIG& got = gRtmTrace.config;
    EXPECT_EQ(got.analog_count, 3);
    EXPECT_EQ(got.sampling_code, 0);
    EXPECT_EQ(got.source[0], 0x02);
    EXPECT_STREQ(got.wave_name[0], "kept");
    EXPECT_EQ(FileConfig().analog_count, 3);
    EXPECT_STREQ(FileConfig().wave_name[0], "kept");
  }
  // A good file is taken as it is, without a message.
  Backend().ClearBoxes();
  TRACE_CHANNEL_CONFIG c = Defaults();
  c.sampling_code = 4;
  WriteConfig(c);
  ASSERT_TRUE(cfg_.ReadChannelConfig());
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(gRtmTrace.config.sampling_code, 4);
}

// A file refused for a field the defaults do not set (a row's condition)
// comes back usable with that condition and its trigger dropped; the file is
// written so, and the next opening takes it without the message.
TEST_F(RtmConfigTest, AFileTheProgramInitialisesComesBackUsableAndTheMessageComesOnce) {
  const struct {
    const char* what;
    int row, edge;
  } cases[] = {{"digital condition 5", 4, 5}, {"analogue condition 3", 0, 3}, {"digital condition -1", 3, -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Backend().ClearBoxes();
    TRACE_CHANNEL_CONFIG c = Defaults();
    c.edge[k.row] = static_cast<std::int16_t>(k.edge);
    c.trigger_flag[k.row] = 1;
    c.edge[1] = 2;  // a good condition stays
    c.trigger_flag[1] = 1;
    WriteConfig(c);
    ASSERT_TRUE(cfg_.ReadChannelConfig());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_RTM_CHANNEL_FILE_DAMAGED)});
    for (const TRACE_CHANNEL_CONFIG& got : {gRtmTrace.config, FileConfig()}) {
      EXPECT_TRUE(RtmConfigUsable(got));
      EXPECT_EQ(got.edge[k.row], 0);
      EXPECT_EQ(got.trigger_flag[k.row], 0);
      EXPECT_EQ(got.edge[1], 2);
      EXPECT_EQ(got.trigger_flag[1], 1);
    }
    ASSERT_TRUE(cfg_.ReadChannelConfig());
    EXPECT_EQ(BoxTexts().size(), 1u) << "the rewritten file is good";
  }
}

// The analogue source list looks at the table's first 63 rows only; the
// group list leaves out names of one byte.
TEST_F(RtmConfigTest, TheSourceListTakesTheFirst63RowsAndTheGroupListNamesOfTwoBytesOrMore) {
  std::string table = "[TRACE]\n100\n50\n0\n[LAST]\n50\n[ANALOGUE]\n";
  char code[8];
  for (int i = 0; i < 70; ++i) {
    std::snprintf(code, sizeof code, "%02X", 0x40 + i);
    table += TableRow(code, 1000, 1000, -1000);
  }
  WriteTable(table);
  cfg_.ReadSignalTable();
  ASSERT_EQ(gRtmTrace.signalCount, 70);
  const std::vector<std::string> sources = cfg_.BuildChoiceList(2);
  ASSERT_EQ(sources.size(), 63u);
  EXPECT_EQ(sources.front(), "name40");
  EXPECT_EQ(sources.back(), "name7E");
  std::string flags = "1\n3\nG1,H,G3\n";
  for (const char* group : {"G1", "H", "G3"}) {
    flags += std::string(group) + ",,\n";
    for (int s = 0; s < 16; ++s) flags += ",,bb\n";
  }
  Write("RSC/V9_DIGIFLG0411.TBL", flags);
  ASSERT_TRUE(cfg_.ReadDigitalFlagTable());
  ASSERT_EQ(gRtmTrace.flagGroupCount, 3);
  EXPECT_EQ(cfg_.BuildChoiceList(0), (std::vector<std::string>{"G1", "G3"}));
}

TEST_F(RtmConfigTest, WritingNeedsTheFileAndAnUnknownTimeAxisGivesOneHundredAtOnce) {
  EXPECT_FALSE(cfg_.WriteChannelConfig());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(mqd9::IDS_RTM_CHANNEL_FILE_WRITE_FAILED));
  ASSERT_TRUE(cfg_.ReadChannelConfig());
  gRtmTrace.config.time_axis_code = 9;
  EXPECT_DOUBLE_EQ(cfg_.GetTimeAxisWidth(), 100);
  EXPECT_EQ(gRtmTrace.config.time_axis_code, 0);
  EXPECT_EQ(gRtmTrace.header.config.time_axis_code, 0);
  EXPECT_DOUBLE_EQ(cfg_.GetTimeAxisWidth(), 100);
  ASSERT_TRUE(cfg_.WriteChannelConfig());
  EXPECT_EQ(FileConfig().time_axis_code, 0);
  const double sampling[] = {1, 2, 5, 10, 20, 50, 100, 200, 50};
  for (int code = 0; code < 9; ++code) EXPECT_DOUBLE_EQ(RtmSamplingMs(code), sampling[code]) << code;
}

TEST_F(RtmConfigTest, TheTraceSectionKeepsItsValuesInRangeAndLastZeroKeepsTheTable) {
  const struct {
    const char* block;
    const char* poll;
    int engine, period;
  } cases[] = {{"100", "0", 100, 50}, {"0", "6000", 100, 50}, {"5000", "20", 5000, 20}, {"7", "5000", 7, 5000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.poll);
    WriteTable(std::string("[TRACE]\n") + k.block + "\n" + k.poll + "\n1\n[LAST]\n2\n[ANALOGUE]\n" +
               TableRow("10", 7000, 7000, -7000) + TableRow("12", 5000, 5000, -5000));
    EXPECT_TRUE(cfg_.ReadSignalTable());
    EXPECT_EQ(gRtmTrace.engineBlock, k.engine);
    EXPECT_EQ(gRtmTrace.pollMs, k.period);
    EXPECT_EQ(gRtmTrace.config.source_list_mode, 1);
    EXPECT_EQ(gRtmTrace.signalCount, 2);
  }
  WriteTable("[TRACE]\n100\n50\n3\n[LAST]\n0\n[ANALOGUE]\n" + TableRow("27", 1200, 1200, -1200));
  EXPECT_FALSE(cfg_.ReadSignalTable());
  EXPECT_EQ(gRtmTrace.signalCount, 2);
  ASSERT_NE(cfg_.LookupSignalSource(0x12), nullptr);
  EXPECT_EQ(cfg_.LookupSignalSource(0x27), nullptr);
  EXPECT_EQ(gRtmTrace.config.source_list_mode, 0) << "a list mode other than 0 or 1 becomes 0";
  EXPECT_TRUE(Backend().Boxes().empty());
  // Missing sections: one message each; a missing [LAST] still reports success.
  WriteTable("[ANALOGUE]\n" + TableRow("27", 1200, 1200, -1200));
  EXPECT_TRUE(cfg_.ReadSignalTable());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_UIE_MONTABLE_READ_FAILED),
                                                  Text(mqd9::IDS_UIE_MONTABLE_READ_FAILED)}));
  // No table at all: nothing changes and no message.
  Backend().ClearBoxes();
  std::filesystem::remove(Path("RSC/V9_LTRSPRM0411.MNT"));
  EXPECT_TRUE(cfg_.ReadSignalTable());
  EXPECT_TRUE(Backend().Boxes().empty());
}

TEST_F(RtmConfigTest, AGroupOfUnusedFlagsOffersNoneAndItsFirstPositionIsSixteen) {
  // As the installed table lays it out: a group's row, then the rows of its sixteen slots.
  std::string text = "1\n2\nG1,G2\nG1,,\n";
  for (int s = 0; s < 16; ++s) text += ",," + std::string(s == 0 ? "aa" : s == 3 ? "bb" : "未使用") + "\n";
  text += "G2,,\n";
  for (int s = 0; s < 16; ++s) text += ",,未使用\n";
  Write("RSC/V9_DIGIFLG0411.TBL", text);
  ASSERT_TRUE(cfg_.ReadDigitalFlagTable());
  EXPECT_EQ(cfg_.BuildChoiceList(0), (std::vector<std::string>{"G1", "G2"}));
  EXPECT_TRUE(cfg_.BuildChoiceList(1, 1).empty());
  EXPECT_EQ(cfg_.FlagIndexToPosition(1, 0), 16);
  EXPECT_EQ(cfg_.FlagPositionToIndex(1, 4), 0);
  const std::vector<std::string> g1 = cfg_.BuildChoiceList(1, 0);
  ASSERT_EQ(g1.size(), 2u);
  // The listed flags by ascending position (slot 15 - s); a position whose name is not listed gives all of them.
  EXPECT_EQ(g1, (std::vector<std::string>{"bb", "aa"}));
  EXPECT_EQ(cfg_.FlagPositionToIndex(0, 12), 0);
  EXPECT_EQ(cfg_.FlagPositionToIndex(0, 15), 1);
  EXPECT_EQ(cfg_.FlagIndexToPosition(0, 1), 15);
  EXPECT_EQ(cfg_.FlagPositionToIndex(0, 0), 2);
}

// A set-up of two analogue rows (the second with a rising trigger) and two
// digital rows: the parameter block word by word, and the trigger search.
TEST_F(RtmConfigTest, TheParameterBlockAndTheTriggerSearchOfASetUp) {
  WriteTable("[TRACE]\n100\n50\n0\n[LAST]\n2\n[ANALOGUE]\n" + TableRow("10", 7000, 7000, -7000) +
             TableRow("12", 5000, 5000, -5000));
  cfg_.ReadSignalTable();
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  c = TRACE_CHANNEL_CONFIG{};
  c.analog_count = 2;
  c.digital_count = 2;
  const std::int16_t kinds[] = {1, 1, 2, 2};
  std::copy(std::begin(kinds), std::end(kinds), c.kind);
  c.source[0] = 0x10;
  c.source[1] = 0x12;
  c.function[0] = 1;
  c.low_pass[0] = 5;
  c.edge[1] = 1;
  c.trigger_flag[1] = 1;
  c.trigger_level[1] = -2500;
  c.flag_group[2] = 0;
  c.source[2] = 15;  // サーボオン(RUN)
  c.flag_group[3] = 1;
  c.source[3] = 13;
  c.edge[3] = 4;     // high level, no trigger flag: not in the block's trigger words
  c.sampling_code = 2;
  c.post_trigger = 300;
  cfg_.BuildTraceParameter();
  const STrsPara_Data& b = gRtmTrace.para;
  EXPECT_EQ(b.word[0], (2 + 3) | 0x80 | 0x0100 | 0x1000 | (1 << 13));
  EXPECT_EQ(b.word[1], 0);
  EXPECT_EQ(b.word[2], 0);
  EXPECT_EQ(b.word[3], 0x1000 | (5 << 4) | 1);
  EXPECT_EQ(b.word[4], 0x1200);
  EXPECT_EQ(b.word[5], 0);
  EXPECT_EQ(b.word[8], (0x1D << 8) | 0x0F);
  EXPECT_EQ(b.word[12], 300);
  EXPECT_EQ(b.word[13], 0);
  const TrgSourceSettings s = cfg_.PrepareTriggerSearch();
  EXPECT_EQ(s.analog_channel, 2);
  EXPECT_EQ(s.spare, 5000);
  EXPECT_EQ(s.signed_flag, 1);
  EXPECT_EQ(s.level, static_cast<std::int16_t>(2500 * 5000 / -5000));
  EXPECT_EQ(s.edge, 1);
  EXPECT_EQ(s.post_trigger, 300);
  EXPECT_EQ(s.digital_channel, 6);
  EXPECT_EQ(std::vector<int>(s.lines.begin(), s.lines.end()), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(s.kinds.begin(), s.kinds.end()), (std::vector<int>{10, 8, 10, 10, 10, 10, 10, 10}));
  EXPECT_FALSE(cfg_.BothTriggerKinds());
  c.trigger_flag[3] = 1;
  EXPECT_TRUE(cfg_.BothTriggerKinds());
  cfg_.BuildTraceParameter();
  EXPECT_EQ(b.word[0] & 0x0300, 0x0200) << "the last row with a trigger decides the source";
  EXPECT_EQ(b.word[1], 0x0202);
  // A limit of 0 gives level 0.
  TRACE_SIGNAL_SOURCE zero{};
  zero.scale_value = 5000;
  EXPECT_EQ(RtmLevelToEngine(100, zero), 0);
  // No analogue trigger and no digital row: no post-trigger count and edge -1.
  c.trigger_flag[1] = 0;
  c.digital_count = 0;
  c.kind[2] = c.kind[3] = 0;
  const TrgSourceSettings none = cfg_.PrepareTriggerSearch();
  EXPECT_EQ(none.analog_channel, 0);
  EXPECT_EQ(none.edge, -1);
  EXPECT_EQ(none.post_trigger, 0);
}

}  // namespace
