// The easy dialogs' run-parameter checks and conversions, and what they make
// of the status block: the input check's normal forms and refusals, the
// item texts of both memories and their round trips, the scaled values, the
// end flags' order and the gain indicator's clamp.
#include <gtest/gtest.h>

#include <string>

#include "monitor/onc_easy_fields.h"

namespace {

TEST(EasyFields, TheInputCheckGivesTheNormalFormOrRefuses) {
  struct Case {
    const char* text;
    int width, decimals;
    long long min, max;
    const char* normal;  // null: refused
  };
  const Case cases[] = {
      {"5", 5, 3, 0, 9999, "5.000"},         // P35
      {"12.3456", 5, 3, 0, 9999, nullptr},   // integer part too long, too many decimals
      {"1.2300", 5, 3, 0, 9999, "1.230"},    // trailing zeros beyond three dropped
      {"abc", 5, 3, 0, 9999, nullptr},
      {"", 5, 3, 0, 9999, "0.000"},          // empty counts as 0
      {"007", 5, 3, 0, 9999, "7.000"},
      {".5", 5, 3, 0, 9999, "0.500"},
      {"1.2.3", 5, 3, 0, 9999, nullptr},
      {"99999.9", 7, 1, 0, 999999, "99999.9"},  // PA1 37: width counts the point
      {"100000", 7, 1, 0, 999999, nullptr},
      {"0.005", 6, 2, 1, 20000, nullptr},    // PA1 20: three decimals
      {"0", 6, 2, 1, 20000, nullptr},        // below the minimum 0.01
      {"200", 6, 2, 1, 20000, "200.00"},
      {"201", 6, 2, 1, 20000, nullptr},      // above the maximum
      {"5.01", 4, 2, 1, 500, nullptr},       // P86: 5.00 at most
      {"-1", 5, 3, 0, 9999, nullptr},        // no sign
      {"5.7", 3, 0, 0, 99, "5"},             // no decimals: the fraction is not looked at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    const int result = CheckEasyInput(text, c.width, c.decimals, c.min, c.max);
    if (c.normal) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(text, c.normal);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(EasyFields, ItemTextsOfBothMemories) {
  struct Case {
    std::uint8_t item[6];
    bool extended;
    const char* text;
  };
  const Case cases[] = {
      {{0x30, 0x00, 0x00, 0x01, 0x00}, false, "0.100"},
      {{0x30, 0x00, 0x00, 0x00, 0x05}, false, "0.005"},
      {{0x10, 0x00, 0x00, 0x00, 0x20}, false, "2.0"},
      {{0x00, 0x00, 0x00, 0x00, 0x00}, false, "0"},
      {{0x00, 0x12, 0x34, 0x56, 0x78}, false, "12345678"},
      {{0x20, 0x99, 0x00, 0x00, 0x50, 0x00}, true, "50.00"},  // byte 1 is not shown
      {{0x31, 0x00, 0x00, 0x00, 0x00, 0x07}, true, "0.007"},  // nor the sign
  };
  for (const Case& c : cases) {
    std::string text;
    if (c.extended) {
      EasyParam2Text(c.item, text);
    } else {
      EasyParamText(c.item, text);
    }
    EXPECT_EQ(text, c.text);
  }
}

// A checked text, packed and read back with the field's decimals, is the same text.
TEST(EasyFields, NormalFormsGoRoundTheItemBytes) {
  const char* samples2[] = {"100.0", "0.0", "2.00", "500.00", "1.000"};
  const char* samples[] = {"0.100", "9.999", "200.0", "5000.0", "5.00"};
  struct Memory {
    const EasyFieldDef* fields;
    int count;
    const char* const* samples;
    bool extended;  // six-byte items with five BCD bytes
  };
  const Memory memories[] = {{kEasyFields2, kEasyFieldCount2 - 1, samples2, true},
                             {kEasyFields, kEasyFieldCount, samples, false}};
  for (const Memory& m : memories) {
    for (int i = 0; i < m.count; ++i) {
      const EasyFieldDef& d = m.fields[i];
      std::string text = m.samples[i];
      ASSERT_EQ(CheckEasyInput(text, d.width, d.decimals, d.min, d.max), 0) << m.samples[i];
      std::uint8_t item[6] = {static_cast<std::uint8_t>(d.decimals << 4)};
      std::string back;
      if (m.extended) {
        EasyTextToBcd5(text, item + 1);
        EasyParam2Text(item, back);
      } else {
        EasyTextToBcd4(text, item + 1);
        EasyParamText(item, back);
      }
      EXPECT_EQ(back, text);
    }
  }
  std::uint8_t bcd[5] = {};
  EasyTextToBcd5("1234.5", bcd);
  EXPECT_EQ(std::vector<std::uint8_t>(bcd, bcd + 5), (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x23, 0x45}));
}

TEST(EasyFields, ScaledValues) {
  struct Case {
    int decimals;
    long long value;
    const char* text;
  };
  const Case cases[] = {{2, 5, "0.05"},  {2, -5, "-0.05"}, {1, -123, "-12.3"}, {0, 42, "42"},
                        {3, 1234, "1.234"}, {2, 100, "1.00"}, {2, 0, "0.00"}};
  for (const Case& c : cases) {
    std::string text;
    FormatScaledValue(text, c.decimals, c.value);
    EXPECT_EQ(text, c.text);
  }
}

TEST(EasyFields, TheStatusBlocksScalings) {
  // The 20-byte block: runs counted in halves, ratio x 64, thermal 4096 = 100 %,
  // time in tenths, torque 8191 = 300 %.
  const std::uint8_t block2[20] = {0, 0x83, 25, 17, 0x01, 0x40, 0x10, 0x00, 0x01, 0x2C, 0xE0, 0x01};
  const EasyStatusView v2 = DecodeEasyStatus(block2, true);
  EXPECT_EQ(v2.runs, 12);
  EXPECT_EQ(v2.run_byte, 25);
  EXPECT_EQ(v2.op_flags, 0x83);
  EXPECT_EQ(v2.gain, 17);
  EXPECT_EQ(v2.inertia, "5.0");
  EXPECT_EQ(v2.thermal, "100");
  EXPECT_EQ(v2.accel, "30.0");
  EXPECT_EQ(v2.time3, "0.300");
  EXPECT_EQ(v2.torque, "-300.00");
  // The 10-byte block: whole runs, ratio x 256, thermal with 2 decimals, the time in ms.
  const std::uint8_t block[10] = {0x80, 3, 9, 0x05, 0x00, 0x08, 0x00, 0x00, 0x2C, 0x02};
  const EasyStatusView v = DecodeEasyStatus(block, false);
  EXPECT_EQ(v.end_flags, 0x80);
  EXPECT_EQ(v.runs, 3);
  EXPECT_EQ(v.gain, 9);
  EXPECT_EQ(v.inertia, "5.00");
  EXPECT_EQ(v.thermal, "50.00");
  EXPECT_EQ(v.accel, "0.044");
  EXPECT_EQ(v.op_flags, 0x02);
}

TEST(EasyFields, EndFlagsAreTestedBitZeroOneTwoInOrder) {
  struct Case {
    std::uint8_t flags;
    int text;
  };
  const Case cases[] = {{0x00, 0}, {0x01, 1}, {0x03, 1}, {0x02, 2}, {0x06, 2}, {0x04, 3}, {0x80, 9}, {0x08, 9}};
  for (const Case& c : cases) EXPECT_EQ(EasyEndText(c.flags, 1, 2, 3, 9), c.text) << int(c.flags);
  EXPECT_EQ(EasyEndText(0x04, 1, 2, 0, 9), 9);  // a bit 2 with no text of its own ends normally
}

TEST(EasyFields, TheGainIndicatorIsClampedToItsFrames) {
  EXPECT_EQ(EasyGainFrame(10, 10, 40), 40);
  EXPECT_EQ(EasyGainFrame(10, 50, 40), 0);  // a fall of 40
  EXPECT_EQ(EasyGainFrame(1, 60, 40), 0);
  EXPECT_EQ(EasyGainFrame(99, 10, 40), 80);
  EXPECT_EQ(EasyGainFrame(13, 10, 10), 13);
  EXPECT_EQ(EasyGainFrame(40, 10, 10), 20);
}

}  // namespace
