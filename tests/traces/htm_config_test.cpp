// The historical channel configuration: its file, the installed signal and
// flag tables with the lists they give, the parameter block both ways, the
// trigger settings of the engine and the change of the channel counts.
#include <cstring>
#include <string>

#include "tests/link/packed.h"
#include "tests/traces/traces_fixture.h"
#include "traces/htm_config.h"

namespace {

// Drives one CHtmChannelConfig bound to the global gHtmTrace, so a test prepares its input in that
// global or in files, calls the object and reads the result back from the global. The file helpers
// go round the code under test and move the raw bytes of the configuration structure, which allows
// contents its writer would not produce. Rows builds a configuration from short lists of channels.
// The free parsers are fed text directly, and their outputs start from values that show whether a
// failed parse wrote anything. Message boxes pile up until cleared, so a loop that checks them
// clears them on each pass.
class HtmConfigTest : public TraceDocTest {
 protected:
  // The size check does not stop the helper, since a fatal assertion cannot be used in a function
  // that returns a value. The copy is therefore bounded by the shorter of the two sizes, and a
  // short file leaves the rest of the structure zero.
  TRACE_CHANNEL_CONFIG FileConfig() {
    TRACE_CHANNEL_CONFIG c{};
    const std::string bytes = Read("V9_HIMWAVE.DAT");
    EXPECT_EQ(bytes.size(), sizeof c);
    std::memcpy(static_cast<void*>(&c), bytes.data(), std::min(bytes.size(), sizeof c));
    return c;
  }
  // Nothing is checked here, so counts out of range reach the file as they are.
  void WriteConfig(const TRACE_CHANNEL_CONFIG& c) {
    Write("V9_HIMWAVE.DAT", std::string(reinterpret_cast<const char*>(&c), sizeof c));
  }
  // A configuration of analogue rows (source, trigger edge) then digital rows (group, bit, edge).
  struct Analog {
    // An edge of 0 means that the row is no trigger; the level is in the units the user enters,
    // before any scaling.
    int source, edge = 0, level = 0;
  };
  struct Digital {
    int group, bit, edge = 0;
  };
  // Replaces the whole configuration, so fields such as sampling_code, post_trigger or
  // trigger_mode must be set after this call. Rows are packed without a gap, analogue first: two
  // analogue and one digital entry fill rows 0, 1 and 2. The row index is not bounded, so the
  // lists together must fit the arrays.
  static void Rows(TRACE_CHANNEL_CONFIG& c, std::initializer_list<Analog> analog, std::initializer_list<Digital> digital) {
    c = TRACE_CHANNEL_CONFIG{};
    int row = 0;
    for (const Analog& a : analog) {
      c.kind[row] = kTraceChannelAnalog;
      c.source[row] = static_cast<std::uint8_t>(a.source);
      c.edge[row] = static_cast<std::int16_t>(a.edge);
      c.trigger_flag[row] = a.edge != 0;
      c.trigger_level[row] = static_cast<std::int16_t>(a.level);
      ++row;
    }
    for (const Digital& d : digital) {
      c.kind[row] = kTraceChannelDigital;
      c.flag_group[row] = static_cast<std::uint8_t>(d.group);
      // A digital row keeps its bit number in the field that holds the signal code of an analogue
      // row; only kind tells the two apart.
      c.source[row] = static_cast<std::uint8_t>(d.bit);
      c.edge[row] = static_cast<std::int16_t>(d.edge);
      c.trigger_flag[row] = d.edge != 0;
      ++row;
    }
    c.analog_count = static_cast<std::int16_t>(analog.size());
    c.digital_count = static_cast<std::int16_t>(digital.size());
  }

  CHtmChannelConfig cfg_{gHtmTrace};
};

TEST_F(HtmConfigTest, AMissingFileIsCreatedWithTheDefaultsAndTheDefaultBlock) {
  cfg_.ReadConfigFile();
  EXPECT_TRUE(Backend().Boxes().empty());
  const TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  EXPECT_EQ(c.analog_count, 3);
  EXPECT_EQ(c.digital_count, 2);
  EXPECT_EQ(std::vector<int>(c.source, c.source + 5), (std::vector<int>{0x02, 0x10, 0x12, 9, 6}));
  EXPECT_EQ(c.flag_group[3], 9);
  EXPECT_EQ(c.flag_group[4], 10);
  EXPECT_EQ(c.trigger_flag[4], 1);
  EXPECT_EQ(c.edge[4], 2);
  EXPECT_EQ(c.post_trigger, 50);
  EXPECT_EQ(std::vector<int>(c.position, c.position + 5), (std::vector<int>{1, 2, 3, 8, 10}));
  EXPECT_EQ(ByValue(c.y_division[4]), 1);
  EXPECT_EQ(gHtmTrace.para.word[0], 0x0240);
  EXPECT_EQ(gHtmTrace.para.word[8], 0x7669);
  EXPECT_EQ(gHtmTrace.para.word[12], 50);
  // The defaults must arrive everywhere and not just in the live configuration: in the new file,
  // in the applied copy and in the header of the trace.
  EXPECT_EQ(FileConfig().digital_count, 2);
  EXPECT_EQ(gHtmTrace.appliedConfig.analog_count, 3);
  EXPECT_EQ(gHtmTrace.header.config.edge[4], 2);
}

TEST_F(HtmConfigTest, ADamagedFileIsReplacedByTheDefaultsAndAGoodOneIsTaken) {
  const struct {
    // 5 + 5 is accepted, so 3 + 6 fails on its digital count and not on its sum. 0 + 0 is a good
    // file too, although START refuses to run with it.
    int analog, digital;
    bool damaged;
  } cases[] = {{3, 6, true}, {-1, 2, true}, {5, 5, false}, {0, 0, false}, {6, 0, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.analog << "+" << k.digital);
    Backend().ClearBoxes();
    TRACE_CHANNEL_CONFIG c{};
    c.analog_count = static_cast<std::int16_t>(k.analog);
    c.digital_count = static_cast<std::int16_t>(k.digital);
    // A marker unlike the default of 50: finding 123 afterwards proves the file was taken, finding
    // 50 that the whole configuration was replaced and not just its counts.
    c.post_trigger = 123;
    WriteConfig(c);
    cfg_.ReadConfigFile();
    if (k.damaged) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_CHANNEL_FILE_DAMAGED)});
      EXPECT_EQ(FileConfig().analog_count, 3);
      EXPECT_EQ(FileConfig().digital_count, 2);
      EXPECT_EQ(gHtmTrace.config.post_trigger, 50);
    } else {
      EXPECT_TRUE(Backend().Boxes().empty());
      EXPECT_EQ(gHtmTrace.config.analog_count, k.analog);
      EXPECT_EQ(gHtmTrace.config.post_trigger, 123);
    }
  }
}

// Writing does not create the file; ReadConfigFile does. A read must therefore have come first, as
// the second half shows.
TEST_F(HtmConfigTest, TheConfigurationIsWrittenOnlyOverAnExistingFile) {
  cfg_.WriteConfigFile();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_CHANNEL_FILE_WRITE_FAILED)});
  EXPECT_FALSE(Exists("V9_HIMWAVE.DAT"));
  cfg_.ReadConfigFile();
  gHtmTrace.config.post_trigger = 321;
  cfg_.WriteConfigFile();
  EXPECT_EQ(FileConfig().post_trigger, 321);
}

TEST_F(HtmConfigTest, TheInstalledTablesGiveTheGridsLists) {
  cfg_.ReadSignalTable();
  cfg_.ReadFlagTable();
  EXPECT_TRUE(Backend().Boxes().empty());
  ASSERT_GT(gHtmTrace.signalCount, 10);
  const TRACE_SIGNAL_SOURCE* speed = cfg_.LookupSignalSource(0x10);
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(std::string(speed->name), "帰還速度");
  EXPECT_EQ(speed->scale_value, 7000);
  EXPECT_FLOAT_EQ(speed->negative_divisor, -7000.0f);
  EXPECT_EQ(speed->kind, 1);
  EXPECT_EQ(cfg_.LookupSignalSource(0x99), nullptr);
  const auto sources = cfg_.GetSourceList();
  EXPECT_EQ(sources.front(), "帰還速度");
  EXPECT_EQ(std::count(sources.begin(), sources.end(), "アンプ温度"), 0) << "kind 2 is not offered in list mode 0";
  // The list mode is looked up at each call, so the list changes without reading the table again.
  gHtmTrace.config.source_list_mode = 1;
  const auto all = cfg_.GetSourceList();
  EXPECT_EQ(std::count(all.begin(), all.end(), "アンプ温度"), 1);

  EXPECT_EQ(gHtmTrace.flagGroupCount, 11);
  EXPECT_EQ(cfg_.GetGroupList()[10], "状態3");
  // Group 9 names only bits 0, 1 and 9; its list starts at the lowest.
  EXPECT_EQ(cfg_.GetFlagList(9), (std::vector<std::string>{"データエラー", "アドレスエラー", "インポジション"}));
  // Index counts the listed bits from the lowest, so group 9 has 0, 1 and 9 at indexes 0, 1 and 2.
  // An unlisted bit takes the next listed one above it: 5 gives index 2, which goes back to 9.
  // Above the last, 15 gives index 3, one past the end, and that goes back to bit 0. An unknown
  // group gives 0 both ways. The round trip thus keeps listed bits only.
  const struct {
    int group, bit, index, back;
  } map[] = {{9, 9, 2, 9}, {9, 0, 0, 0}, {9, 5, 2, 9}, {9, 15, 3, 0}, {10, 6, 2, 6}, {42, 3, 0, 0}};
  for (const auto& m : map) {
    SCOPED_TRACE(testing::Message() << m.group << ":" << m.bit);
    EXPECT_EQ(cfg_.FlagBitToIndex(m.group, m.bit), m.index);
    EXPECT_EQ(cfg_.FlagIndexToBit(m.group, m.index), m.back);
  }
  std::string name;
  EXPECT_TRUE(cfg_.GetFlagName(10, 6, name));
  EXPECT_EQ(name, "指令パルス入力中");
  EXPECT_FALSE(cfg_.GetFlagName(10, 16, name));
  // With 11 groups the valid numbers are 0 to 10, so 11 is the first one outside, as 16 is for the
  // bits.
  EXPECT_FALSE(cfg_.GetFlagName(11, 0, name));
}

TEST_F(HtmConfigTest, TheSignalTableReaderBoundsItsFields) {
  // The third number under [TRACE] comes out as the list mode, and the one under [LAST] is the n
  // that limits the records.
  const std::string head = "[TRACE]\n100\n50\n1\n[LAST]\n3\n[ANALOGUE]\n";
  const std::string row1 = "10\t7000\t1/1:0\t1\t速度\t-\t-\t0\t1\t-\t1\t7000\t-7000\t1\t0\n";
  const std::string row2 = "12\t5000\t1/10:1\t1\tトルク\t-\t-\t0\t1\t-\t11\t5000\t-5000\t3\t0\n";
  // A row that does not scan ends the table instead of being skipped: the good row2 behind it is
  // not read, and the count stays 1.
  const std::string long_name = "13\t1\t1/1:0\t0\t" + std::string(42, 'N') + "\t-\t-\t0\t0\t-\t1\t1\t-1\t1\t0\n";
  const std::string long_divisor = "13\t1\t1/1:0\t0\tx1\t-\t-\t0\t0\t-\t1\t" + std::string(20, '9') + "\t-1\t1\t0\n";
  // With n = 3 the fourth record is still read and the fifth is not, yet n = 0 gives none at all.
  // A mode of 7 comes out as 0. Without [TRACE] or [LAST] the parse fails and leaves count and
  // mode as they were, hence -1 in those cases.
  const struct {
    std::string text;
    int message, count;
    std::int16_t mode;
  } cases[] = {
      {head + row1 + row2, 0, 2, 1},
      {head + row1 + long_name + row2, 0, 1, 1},     // a longer field is a line that does not scan
      {head + row1 + long_divisor + row2, 0, 1, 1},
      {head + row1 + row2 + row1 + row2 + row1, 0, 4, 1},  // n + 1 records
      {"[TRACE]\n1\n2\n7\n[LAST]\n0\n[ANALOGUE]\n" + row1, 0, 0, 0},
      {"[LAST]\n3\n[ANALOGUE]\n" + row1, mqd9::IDS_UIE_MONTABLE_READ_FAILED, -1, -1},
      {"[TRACE]\n1\n2\n0\n[ANALOGUE]\n" + row1, mqd9::IDS_UIE_MONTABLE_READ_FAILED, -1, -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    // Starts with a single entry, so the reader has to resize the table before it stores a second
    // record.
    std::vector<TRACE_SIGNAL_SOURCE> table(1);
    std::int32_t count = -1;
    std::int16_t mode = -1;
    EXPECT_EQ(HtmParseSignalTable(k.text, table, count, mode), k.message);
    EXPECT_EQ(count, k.count);
    EXPECT_EQ(mode, k.mode);
    if (k.count >= 1) {
      EXPECT_EQ(table[0].code, 0x10);
      EXPECT_STREQ(table[0].scale_text, "1/1:0");
    }
    if (k.count == 2) {
      EXPECT_EQ(table[1].kind, 3);
    }
  }
}

TEST_F(HtmConfigTest, TheFlagTableReaderFillsNoMoreThanItsGroups) {
  // Builds a complete group: its name line, then one line for each bit from 15 downwards. The
  // first `named` lines get real names, so 2 names F15 and F14 and leaves the others marked
  // unused.
  auto group = [](const std::string& name, int named) {
    std::string lines = name + ",,\n";
    for (int k = 0; k < kTraceFlagsPerGroup; ++k)
      lines += "," + std::to_string(15 - k) + "," + (k < named ? "F" + std::to_string(15 - k) : "未使用") + "\n";
    return lines;
  };
  // The second line of the text is G, the number of groups. Zero or a missing G is an error that
  // leaves the count untouched, hence -1.
  const struct {
    std::string text;
    int message, count;
  } cases[] = {
      {"1\n2\nA,B\n" + group("A", 16) + group("B", 2), 0, 2},
      {"1\n1\nA,B\n" + group("A", 16) + group("B", 2), 0, 1},      // never beyond G groups
      {"1\n2\nA,B\n" + group("A", 16) + group("C", 3) + group("B", 2), 0, 2},  // a line naming no group ends it
      {"1\n2\nA,B\nA,,\n,15,x\nB,,\n" + group("B", 16), 0, 1},     // an incomplete group does not count
      {"1\n0\nA\n" + group("A", 16), mqd9::IDS_HTM_FLAG_FILE_DAMAGED, -1},
      {"1\n", mqd9::IDS_HTM_FLAG_FILE_DAMAGED, -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text.substr(0, 12));
    std::vector<TRACE_DIGITAL_GROUP> groups;
    std::int32_t count = -1;
    EXPECT_EQ(HtmParseFlagTable(k.text, groups, count), k.message);
    EXPECT_EQ(count, k.count);
    // The count bounds later access to the groups, so it must not exceed what was stored.
    EXPECT_LE(count, static_cast<int>(groups.size()));
  }
  std::vector<TRACE_DIGITAL_GROUP> groups;
  std::int32_t count = 0;
  ASSERT_EQ(HtmParseFlagTable("1\n2\nA,B\n" + group("A", 16) + group("B", 2), groups, count), 0);
  EXPECT_STREQ(groups[1].group_name, "B");
  // Files list bits downwards and the array keeps that order: index 0 is bit 15, and index 2 is
  // bit 13, the first one group B leaves unnamed.
  EXPECT_STREQ(groups[1].flag_name[0], "F15") << "flag name k belongs to bit 15 - k";
  EXPECT_STREQ(groups[1].flag_name[2], "未使用");

  // The files: missing, then a table whose count is not positive.
  std::filesystem::remove(Path("RSC/V9_DIGIFLG0411.TBL"));
  // The boxes are not cleared between the two reads, so the expected list holds both messages in
  // the order of the calls.
  cfg_.ReadFlagTable();
  Write("RSC/V9_DIGIFLG0411.TBL", "1\n-2\n");
  cfg_.ReadFlagTable();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_HTM_FLAG_FILE_MISSING), Text(mqd9::IDS_HTM_FLAG_FILE_DAMAGED)}));
  EXPECT_EQ(gHtmTrace.flagGroupCount, 0);
  EXPECT_TRUE(cfg_.GetFlagList(9).empty());
}

TEST_F(HtmConfigTest, TheBlockIsBuiltFromTheConfiguration) {
  // In word 0 the low byte is the sampling code, 0x0100 marks an analogue trigger and 0x0200 a
  // digital one, 0x1000 a rising edge, and the slot starts at 0x2000: 0x3103 is slot 1, rising,
  // code 3. Each analogue slot has its source in the high byte, 0xFF00 when unused. Each digital
  // line is one byte, group then bit, with the lower line in the low byte: 9:9 and 9:0 give
  // 0x9099.
  const struct {
    const char* what;
    std::initializer_list<Analog> analog;
    std::initializer_list<Digital> digital;
    std::uint16_t w0, w1, w2, w3, w4, w8, w9, w13;
  } cases[] = {
      // Sources 0x02 (1/1:0), 0x10; the trigger on row 2 (slot 1) rising at 50 r/min.
      {"analogue rising", {{0x02}, {0x10, 1, 50}}, {}, 0x3103, 0, 0, 0x0200, 0x1000, 0xFFFF, 0xFFFF, 50},
      {"analogue falling", {{0x10, 2, -20}}, {}, 0x0103, 0, 0, 0x1000, 0xFF00, 0xFFFF, 0xFFFF, static_cast<std::uint16_t>(-20)},
      // 0x12 is 1/10:1: 12.5 % in tenths is 125, a level of 12 gives 120.
      {"scaled level", {{0x12, 1, 12}}, {}, 0x1103, 0, 0, 0x1200, 0xFF00, 0xFFFF, 0xFFFF, 120},
      {"no trigger", {{0x02}}, {{9, 9}}, 0x0003, 0, 0, 0x0200, 0xFF00, 0xFF99, 0xFFFF, 0},
      // Line 3 on a high level: bits 3 and 11 of word 1; falling: bit 3 of word 2 only.
      {"digital high", {}, {{9, 9}, {9, 0}, {9, 1}, {10, 6, 4}}, 0x0203, 0x0808, 0, 0xFF00, 0xFF00, 0x9099, 0xA691, 0},
      {"digital falling", {}, {{9, 9}, {9, 0}, {9, 1}, {10, 6, 2}}, 0x0203, 0, 0x0008, 0xFF00, 0xFF00, 0x9099, 0xA691, 0},
      // A bit the group does not list becomes the next listed one (or 0).
      {"unlisted bit", {}, {{9, 5}, {9, 12}}, 0x0003, 0, 0, 0xFF00, 0xFF00, 0x9099, 0xFFFF, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Rows(gHtmTrace.config, k.analog, k.digital);
    // These follow Rows because it clears the configuration.
    gHtmTrace.config.sampling_code = 3;
    gHtmTrace.config.post_trigger = 77;
    gHtmTrace.config.trigger_mode = 1;
    cfg_.BuildParaBlock();
    const STrsPara_Data& b = gHtmTrace.para;
    EXPECT_EQ(b.word[0], k.w0);
    EXPECT_EQ(b.word[1], k.w1);
    EXPECT_EQ(b.word[2], k.w2);
    EXPECT_EQ(b.word[3], k.w3);
    EXPECT_EQ(b.word[4], k.w4);
    EXPECT_EQ(b.word[7], 0xFF00);
    EXPECT_EQ(b.word[8], k.w8);
    EXPECT_EQ(b.word[9], k.w9);
    EXPECT_EQ(b.word[11], 0xFFFF);
    EXPECT_EQ(b.word[12], 77);
    EXPECT_EQ(b.word[13], k.w13);
    EXPECT_EQ(b.word[14], 0);
    EXPECT_EQ(gHtmTrace.repeatMode, 1);
  }
  EXPECT_TRUE(Backend().Boxes().empty());
}

// The level is multiplied by the second number of the scale text and divided by the first, and the
// fraction is dropped: 12 with 1/10 gives 120, 25 with 10/1 gives 2.5 and so 2. A zero scale
// value, a text without a ratio or a zero second number gives 0.
TEST_F(HtmConfigTest, ALevelWithoutAScaleIsZero) {
  TRACE_SIGNAL_SOURCE s{};
  const struct {
    int scale_value;
    const char* text;
    int level, amp;
  } cases[] = {{7000, "1/1:0", 50, 50}, {5000, "1/10:1", 12, 120}, {100, "10/1:0", 25, 2},
               {0, "1/1:0", 50, 0},     {100, "0", 50, 0},           {100, "1/0:0", 50, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    s.scale_value = k.scale_value;
    std::strcpy(s.scale_text, k.text);
    EXPECT_EQ(HtmLevelToAmp(k.level, s), k.amp);
  }
}

TEST_F(HtmConfigTest, TheBlockGivesTheConfigurationBack) {
  STrsPara_Data& b = gHtmTrace.para;
  b = STrsPara_Data{};
  // Sampling 5, the analogue trigger rising on slot 2 of the used slots 0 and 2
  // (the second row).
  b.word[0] = 0x5105;
  b.word[1] = 0x0002;  // line 1 on a low level
  b.word[2] = 0x0101;  // line 0 rising
  b.word[3] = 0x0211;
  // Slot 1 is unused, so slot 2 moves up to row 1 and the trigger has to move with it; the two
  // digital lines follow as rows 2 and 3.
  b.word[4] = 0xFF00;
  b.word[5] = 0x1202;
  b.word[6] = b.word[7] = 0xFF00;
  b.word[8] = 0xA699;
  b.word[9] = b.word[10] = b.word[11] = 0xFFFF;
  b.word[12] = 123;
  // The bytes are exchanged, 0x7800 for 0x0078, whereas BuildParaBlock leaves its level in plain
  // order. A block just built can therefore not be passed straight back when it has a level.
  b.word[13] = 0x7800;  // 120 as the amplifier holds it
  cfg_.ParaBlockToConfig();
  const TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  EXPECT_EQ(c.analog_count, 2);
  EXPECT_EQ(c.digital_count, 2);
  EXPECT_EQ(std::vector<int>(c.kind, c.kind + 5), (std::vector<int>{1, 1, 2, 2, 0}));
  EXPECT_EQ(c.source[0], 0x02);
  EXPECT_EQ(c.source[1], 0x12);
  EXPECT_EQ(c.function[0], 1);
  EXPECT_EQ(c.low_pass[0], 1);
  EXPECT_EQ(c.function[2], 2);
  EXPECT_EQ(ByValue(c.trigger_flag[1]), 1);
  EXPECT_EQ(c.edge[1], 1);
  EXPECT_EQ(c.trigger_level[1], 121 / 10) << "(120 + 1) x 0.1";
  // The raw word is kept here with its bytes still exchanged, unlike the level in the row.
  EXPECT_EQ(c.print_trigger_value, 0x7800);
  EXPECT_EQ(c.source[2], 9);
  EXPECT_EQ(c.flag_group[2], 9);
  // A digital trigger taken from a block is flagged 2 and an analogue one 1, so code reading the
  // flag should test for nonzero.
  EXPECT_EQ(ByValue(c.trigger_flag[2]), 2);
  EXPECT_EQ(c.edge[2], 1);
  EXPECT_EQ(c.flag_group[3], 10);
  EXPECT_EQ(c.edge[3], 3);
  EXPECT_EQ(c.post_trigger, 123);
  EXPECT_EQ(c.sampling_code, 5);
  EXPECT_EQ(c.trigger_mode, 0) << "a re-read runs in single mode";
  EXPECT_EQ(gHtmTrace.header.config.analog_count, 2);
}

TEST_F(HtmConfigTest, TheTriggerSettingsFollowTheConfiguration) {
  cfg_.ReadSignalTable();
  Rows(gHtmTrace.config, {{0x02}, {0x12, 2, 12}}, {{9, 9, 1}, {10, 6, 3}, {9, 0}});
  gHtmTrace.config.post_trigger = 40;
  TrgSourceSettings s = cfg_.TriggerSettings();
  // Counted from 1, so that 0 can mean no analogue trigger, as the last check expects.
  EXPECT_EQ(s.analog_channel, 2);
  EXPECT_EQ(s.spare, 5000);
  EXPECT_EQ(s.signed_flag, 1);
  EXPECT_EQ(s.level, 120);
  EXPECT_EQ(s.edge, 0);
  EXPECT_EQ(s.post_trigger, 40);
  EXPECT_EQ(s.digital_channel, 6);
  EXPECT_EQ((std::vector<int>(s.lines.begin(), s.lines.begin() + 5)), (std::vector<int>{1, 1, 0, 0, 0}));
  EXPECT_EQ((std::vector<int>(s.kinds.begin(), s.kinds.begin() + 5)), (std::vector<int>{0, 7, 10, 10, 10}));
  // Neither an analogue trigger nor a digital row: no post-trigger samples.
  Rows(gHtmTrace.config, {{0x02}}, {});
  EXPECT_EQ(cfg_.TriggerSettings().post_trigger, 0);
  EXPECT_EQ(cfg_.TriggerSettings().analog_channel, 0);
}

TEST_F(HtmConfigTest, ChangingTheCountsKeepsRowsByTheirNumbers) {
  TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  // 3 analogue + 2 digital -> 2 + 2: rows 0, 1 stay, the digital rows move up.
  Rows(c, {{0x02}, {0x10}, {0x12, 1, 5}}, {{9, 9}, {10, 6, 2}});
  // Travels with row 1, to show that a row that stays keeps its display settings too.
  c.y_division[1] = 50;
  cfg_.ChangeChannelCounts(2, 2);
  EXPECT_EQ(c.analog_count, 2);
  EXPECT_EQ(std::vector<int>(c.kind, c.kind + 5), (std::vector<int>{1, 1, 2, 2, 0}));
  EXPECT_EQ(c.source[1], 0x10);
  EXPECT_EQ(ByValue(c.y_division[1]), 50);
  EXPECT_EQ(c.flag_group[2], 9);
  EXPECT_EQ(c.source[2], 9);
  EXPECT_EQ(c.flag_group[3], 10);
  EXPECT_EQ(c.edge[3], 2);
  EXPECT_EQ(ByValue(c.trigger_flag[3]), 1);
  EXPECT_EQ(c.flag_group[4], 0);
  // The applied copy is taken before the rows move, so it still has the three analogue rows.
  EXPECT_EQ(gHtmTrace.appliedConfig.analog_count, 3) << "the old rows";

  // 2 + 1 -> 3 + 1: a new analogue row 2 with source 2, Div 1 and no trigger.
  Rows(c, {{0x10}, {0x12}}, {{10, 6, 2}});
  // Row 2 is digital at this point. The leftover level must not survive when the row becomes
  // analogue, or the new channel would start with a level nobody set.
  c.trigger_level[2] = 9;
  cfg_.ChangeChannelCounts(3, 1);
  EXPECT_EQ(c.kind[2], kTraceChannelAnalog);
  EXPECT_EQ(c.source[2], 2);
  EXPECT_EQ(ByValue(c.y_division[2]), 1);
  EXPECT_EQ(ByValue(c.trigger_flag[2]), 0);
  EXPECT_EQ(c.trigger_level[2], 0);
  EXPECT_EQ(c.flag_group[3], 10);
  EXPECT_EQ(c.edge[3], 2);

  // The same counts change nothing, not even the applied copy.
  gHtmTrace.appliedConfig.post_trigger = 99;
  cfg_.ChangeChannelCounts(3, 1);
  EXPECT_EQ(gHtmTrace.appliedConfig.post_trigger, 99);
}

TEST_F(HtmConfigTest, CodesGiveTheirTimes) {
  // Codes outside the tables fall back to 1 ms and 1000 ms. Code 13 has an axis of its own but a
  // sampling time equal to the fallback, so the two functions need not change at the same code.
  // For code 0, 10 ms at 0.1 ms a sample makes 100 samples across the axis.
  const struct {
    int code;
    double sampling, axis;
  } cases[] = {{0, 0.1, 10}, {3, 1, 62.5}, {10, 200, 2000}, {13, 1, 20000}, {14, 1, 1000}, {-1, 1, 1000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_DOUBLE_EQ(HtmSamplingMs(k.code), k.sampling);
    EXPECT_DOUBLE_EQ(HtmTimeAxisMs(k.code), k.axis);
  }
}

}  // namespace
