// The channel helper over records handed to it: raw values to physical ones
// with their units, list places of the signal sources, and the digital source
// and trigger bits of the trace parameter block.
#include <cstring>
#include <string>

#include "tests/traces/traces_fixture.h"
#include "traces/trace_channels.h"

namespace {

class TraceChannelsTest : public TraceDocTest {
 protected:
  void SetUp() override {
    TraceDocTest::SetUp();
    helper_ = std::make_unique<CTraceChannelHelper>();
  }
  void TearDown() override {
    helper_.reset();
    TraceDocTest::TearDown();
  }
  static TRACE_SIGNAL_SOURCE Source(int code, int kind, const char* name, const char* scale_text = "1/1:0",
                                    int scale_value = 1, float pos = 1, float neg = -1, int signed_flag = 0,
                                    int unit = 0) {
    TRACE_SIGNAL_SOURCE s{};
    s.code = static_cast<std::uint8_t>(code);
    s.kind = static_cast<std::int16_t>(kind);
    std::strcpy(s.name, name);
    std::strcpy(s.scale_text, scale_text);
    s.scale_value = scale_value;
    s.positive_divisor = pos;
    s.negative_divisor = neg;
    s.signed_flag = static_cast<std::int16_t>(signed_flag);
    s.unit_index = static_cast<std::int16_t>(unit);
    return s;
  }
  std::unique_ptr<CTraceChannelHelper> helper_;
  TRACE_CHANNEL_CONFIG config_{}, applied_{};
  STrsPara_Data block_{};
};

TEST_F(TraceChannelsTest, RawValuesBecomePhysicalWithTheirUnits) {
  const TRACE_SIGNAL_SOURCE table[] = {
      Source(10, 1, "速度", "1/10:1", 1000, 500, -500, 0, 1),
      Source(11, 1, "トルク", "1/1:0", 40000, 1, -1, 1, 3),
      Source(12, 1, "位置", "10/1:0", 1, 1, -1, 0, 5),  // place 2: a position source
      Source(13, 1, "無効", "0/1:0", 100, 1, -1),
      Source(14, 1, "広い", "1/1:0", 70000, 1, -1),  // taken as 16 bits: 4464
  };
  helper_->SetSignalTable(table, 5);
  std::string unit;
  EXPECT_DOUBLE_EQ(helper_->RawToPhysical(250, 10, &unit), 50.0);
  EXPECT_EQ(unit, Text(mqd9::IDS_UNIT_BASE));
  EXPECT_DOUBLE_EQ(helper_->RawToPhysical(-250, 10, &unit, true), -50.0);  // the sign from the divisor
  EXPECT_EQ(unit, "[" + Text(mqd9::IDS_UNIT_BASE) + "]");
  EXPECT_DOUBLE_EQ(helper_->RawToPhysical(1, 11), -25536.0);  // 40000 cut to 16 bits
  EXPECT_DOUBLE_EQ(helper_->RawToPhysical(7, 13), 0.0);
  EXPECT_DOUBLE_EQ(helper_->RawToPhysical(1, 14), 4464.0);
  // A position source takes the unit read from the amplifier, once there is one.
  EXPECT_DOUBLE_EQ(helper_->RawToPhysical(3, 12, &unit), 30.0);
  EXPECT_EQ(unit, Text(mqd9::IDS_UNIT_BASE + 4));
  CTraceChannelHelper::SetPositionUnit(12);
  helper_->RawToPhysical(3, 12, &unit, true);
  EXPECT_EQ(unit, helper_->UnitLabel(11));
  // Not in the table: 0 and no unit.
  EXPECT_DOUBLE_EQ(helper_->RawToPhysical(3, 99, &unit), 0.0);
  EXPECT_EQ(unit, "");
  helper_->RawToPhysical(3, 13, &unit);
  EXPECT_EQ(unit, "");  // unit index 0
  EXPECT_EQ(helper_->RatioLabel(), "[倍]");
}

TEST_F(TraceChannelsTest, ListPlacesCountOnlyTheSelectableSources) {
  const TRACE_SIGNAL_SOURCE table[] = {
      Source(10, 1, "速度"), Source(20, 2, "内部"), Source(30, 3, "トルク"), Source(40, 1, "位置"),
      Source(50, 2, "なし"), Source(60, 2, "x"),
  };
  EXPECT_EQ(helper_->SourcePosition(30), 0);  // no table yet
  EXPECT_EQ(helper_->SourceCode(0), 0);
  helper_->SetSignalTable(table, 6);
  helper_->SetConfig(&config_, &applied_);
  // List mode 0: kinds 1 and 3.
  EXPECT_EQ(helper_->SourcePosition(10), 0);
  EXPECT_EQ(helper_->SourcePosition(30), 1);
  EXPECT_EQ(helper_->SourcePosition(40), 2);
  EXPECT_EQ(helper_->SourcePosition(20), 0);
  std::string name;
  EXPECT_EQ(helper_->SourceCode(1, &name), 30);
  EXPECT_EQ(name, "トルク");
  EXPECT_EQ(helper_->SourceCode(3), 0);
  // Any other mode: every source with a name of more than one character but "なし".
  config_.source_list_mode = 1;
  EXPECT_EQ(helper_->SourcePosition(20), 1);
  EXPECT_EQ(helper_->SourcePosition(40), 3);
  EXPECT_EQ(helper_->SourceCode(4), 0);
  EXPECT_EQ(CTraceChannelHelper::ClampToByte(-5), 0);
  EXPECT_EQ(CTraceChannelHelper::ClampToByte(300), 44);
  EXPECT_EQ(CTraceChannelHelper::ToByte(-1), 255);
}

TEST_F(TraceChannelsTest, DigitalLinesWriteTheirSourceBytesAndTriggerBits) {
  TRACE_DIGITAL_GROUP groups[3]{};
  std::strcpy(groups[2].flag_name[15 - 5], "サーボオン");
  std::strcpy(groups[1].flag_name[15 - 3], "無指定");
  helper_->SetFlagTable(groups, 3);
  helper_->SetConfig(&config_, &applied_);
  helper_->SetParamBlock(&block_);
  // Three analogue channels, then digital channels at rows 3 and 4: lines 0 and 1.
  config_.analog_count = applied_.analog_count = 3;
  config_.digital_count = applied_.digital_count = 2;
  config_.kind[3] = config_.kind[4] = kTraceChannelDigital;
  config_.flag_group[3] = 2;
  config_.source[3] = 5;
  config_.trigger_flag[3] = 1;
  config_.flag_group[4] = 1;
  config_.source[4] = 3;  // its flag is "無指定": bit number 0
  block_.word[1] = block_.word[2] = 0x0202;  // line 1's old bits
  helper_->SetDigitalLines();
  EXPECT_EQ(block_.word[8], 0x1025);
  EXPECT_EQ(block_.word[1] & 0x0202, 0);  // line 1 without a trigger: cleared
  EXPECT_EQ(block_.word[2] & 0x0202, 0);

  // The edge code of line 0: level mask and pattern, edge mask and pattern.
  const struct {
    int edge;
    std::uint16_t level, edge_word;
  } cases[] = {{1, 0x0000, 0x0101}, {2, 0x0000, 0x0001}, {3, 0x0001, 0x0000}, {4, 0x0101, 0x0000}};
  for (const auto& c : cases) {
    config_.edge[3] = static_cast<std::int16_t>(c.edge);
    block_.word[1] = 0x0100;
    block_.word[2] = 0x0100;
    helper_->SetDigitalLines();
    EXPECT_EQ(block_.word[1], c.level) << c.edge;
    EXPECT_EQ(block_.word[2], c.edge_word) << c.edge;
  }
  config_.edge[3] = 7;  // unknown: nothing changes
  block_.word[1] = 0x1234;
  block_.word[2] = 0x0000;
  helper_->SetDigitalLines();
  EXPECT_EQ(block_.word[1], 0x1234 & ~0x0202);
  EXPECT_EQ(block_.word[2], 0x0000);
}

TEST_F(TraceChannelsTest, UnusedDigitalLinesAreCleared) {
  helper_->SetConfig(&config_, &applied_);
  helper_->SetParamBlock(&block_);
  const struct {
    int digital;
    std::uint16_t triggers, sources[4];
  } cases[] = {
      {2, 0x0303, {0xFFFF, 0, 0, 0}},
      {0, 0x0000, {0, 0, 0, 0}},
      {5, 0x1F1F, {0xFFFF, 0xFFFF, 0x00FF, 0}},
      {8, 0xFFFF, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const auto& c : cases) {
    for (int w : {1, 2, 8, 9, 10, 11}) block_.word[w] = 0xFFFF;
    applied_.digital_count = static_cast<std::int16_t>(c.digital);
    helper_->ClearUnusedDigitalLines();
    EXPECT_EQ(block_.word[1], c.triggers) << c.digital;
    EXPECT_EQ(block_.word[2], c.triggers) << c.digital;
    for (int w = 0; w < 4; ++w) EXPECT_EQ(block_.word[8 + w], c.sources[w]) << c.digital << " word " << 8 + w;
  }
  // Nothing is written without digital channels.
  block_.word[8] = 0xABCD;
  applied_.digital_count = 0;
  helper_->SetDigitalLines();
  EXPECT_EQ(block_.word[8], 0xABCD);
}

}  // namespace
