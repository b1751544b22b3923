// What the monitor-2 pages make of the amplifier's answers: signal counts,
// status layouts, the positioning monitor, the alarm history, the damping
// state and the IQ words.
#include <gtest/gtest.h>

#include <cstring>

#include "monitor/mnt2_decode.h"
#include "tests/monitor/mnt2_fixture.h"

namespace {

struct IoCountCase {
  int model_kind, interface_type;
  bool option;
  int inputs, outputs;
};

// The present signals of an amplifier kind, counted.
int PresentCount(bool input, const IoCountCase& c) {
  // The counts alone do not decide: Mnt2SignalPresent gets the interface type and the option too,
  // so the signals are tried one by one, numbered from 1.
  const Mnt2IoCounts counts = Mnt2SignalCounts(c.model_kind, c.interface_type, c.option);
  int n = 0;
  for (int s = 1; s <= 32; ++s) n += Mnt2SignalPresent(input, s, counts, c.interface_type, c.option) ? 1 : 0;
  return n;
}

TEST(Mnt2Io, SignalsPresentByKindInterfaceAndOption) {
  // The option matters as much as the kind: kind 0 with type 0 goes from 8 inputs and 5 outputs to
  // 26 and 22 once it is fitted. Type 9 with kind 2 gives the full 32 of both.
  const IoCountCase cases[] = {
      {0, 0, false, 8, 5},   {0, 0, true, 26, 22},  // with the option, CA, CB and FZ as well
      {0, 1, false, 5, 2},   {0, 2, true, 8, 12},   {1, 0, false, 21, 10}, {1, 3, true, 32, 32},
      {2, 0, false, 21, 5},  {2, 1, true, 19, 16},  {0, 4, false, 32, 32}, {2, 9, false, 32, 32},
  };
  for (const IoCountCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.model_kind << " type " << c.interface_type << " option "
                                    << c.option);
    EXPECT_EQ(PresentCount(true, c), c.inputs);
    EXPECT_EQ(PresentCount(false, c), c.outputs);
  }
}

// The tables hold model kinds 0 to 2; a later kind read past their 30 entries.
TEST(Mnt2Io, ModelKindsAboveTheTablesTakeTheirDefaultOf32) {
  for (int kind : {3, 7, 255})
    for (int type : {0, 3, 9}) {
      // The option is on for kind 3 only, so the default is met both with and without it.
      const Mnt2IoCounts c = Mnt2SignalCounts(kind, type, kind == 3);
      EXPECT_EQ(c.inputs, 32) << kind << "/" << type;
      EXPECT_EQ(c.outputs, 32) << kind << "/" << type;
    }
}

TEST(Mnt2Io, SignalBitsAndFunctionChoices) {
  // Inputs start at byte 2 and outputs at byte 6, eight signals to a byte with the lowest bit
  // first. Input 31 is bit 6 of byte 5, hence 0x40; output 32 is bit 7 of byte 9, hence 0x80.
  std::uint8_t answer[10] = {0, 0, 0x01, 0x80, 0x00, 0x40, 0x02, 0, 0, 0x80};
  EXPECT_TRUE(Mnt2SignalOn(answer, true, 1));
  EXPECT_FALSE(Mnt2SignalOn(answer, true, 2));
  EXPECT_TRUE(Mnt2SignalOn(answer, true, 16));
  EXPECT_TRUE(Mnt2SignalOn(answer, true, 31));
  EXPECT_TRUE(Mnt2SignalOn(answer, false, 2));
  EXPECT_TRUE(Mnt2SignalOn(answer, false, 32));
  // Signals outside 1 to 32 are off. Output 33 would fall in byte 10, just past this ten-byte
  // answer.
  EXPECT_FALSE(Mnt2SignalOn(answer, false, 0));
  EXPECT_FALSE(Mnt2SignalOn(answer, false, 33));
  int item = 0, choice = 0;
  Mnt2FunctionChoice(true, 0, item, choice);
  EXPECT_EQ(item, 199);
  EXPECT_EQ(choice, 1);
  Mnt2FunctionChoice(false, 57, item, choice);
  // The item is 199 plus the function number, 199 + 57 = 256. The choice differs by direction: 1
  // for the input above, 6 for this output.
  EXPECT_EQ(item, 256);
  EXPECT_EQ(choice, 6);
}

TEST(Mnt2Status, LayoutsByInterfaceType) {
  struct Case {
    // For each type the places shown and the hidden ones add up to 32, so a row accounts for every
    // place: 24 shown and 8 hidden for type 1.
    int type, shown;
    std::vector<int> hidden;
  };
  const Case cases[] = {
      {0, 26, {27, 28, 29, 30, 31, 32}},
      {1, 24, {17, 18, 27, 28, 29, 30, 31, 32}},
      {3, 24, {17, 18, 27, 28, 29, 30, 31, 32}},
      {2, 22, {17, 18, 25, 26, 27, 28, 29, 30, 31, 32}},
      {7, 26, {27, 28, 29, 30, 31, 32}},
  };
  for (const Case& c : cases) {
    const Mnt2StatusLayout layout = Mnt2StatusLayoutOf(c.type);
    // Places run from 1 to 32, so index 0 stays unused; position 0 means that the slot is not
    // shown in this layout.
    bool used[33] = {};
    int shown = 0;
    for (int k = 0; k < kMnt2StatusSlots; ++k) {
      const int p = Mnt2StatusPosition(layout, k);
      if (p == 0) continue;
      // Two slots on one place would overwrite each other's text, so a layout must give every
      // shown slot a place of its own.
      EXPECT_FALSE(used[p]) << "type " << c.type << " place " << p << " twice";
      used[p] = true;
      ++shown;
    }
    EXPECT_EQ(shown, c.shown) << "type " << c.type;
    for (int p : c.hidden) EXPECT_FALSE(used[p]) << "type " << c.type << " place " << p;
  }
  // Monitor 4 stands at place 5 and monitor 5 at place 4; in layout B monitor 21 at 19.
  EXPECT_EQ(Mnt2StatusPosition(kMnt2LayoutC, 3), 5);
  EXPECT_EQ(Mnt2StatusPosition(kMnt2LayoutC, 4), 4);
  // The slot index counts from 0, so 20 is monitor 21. Monitors 21 and 23 both stand two places
  // earlier in this layout.
  EXPECT_EQ(Mnt2StatusPosition(kMnt2LayoutB, 20), 19);
  EXPECT_EQ(Mnt2StatusPosition(kMnt2LayoutB, 22), 21);
}

TEST(Mnt2Status, PositioningVariantFromTheSystemCondition) {
  struct Case {
    std::uint8_t kind, type, options;
    Mnt2PositioningVariant variant;
  };
  // Option bit 0x04 turns variant A into B for kind 0 with type 0, but gives kind 1 nothing. Kind
  // 2 with type 3 has B without that bit.
  const Case cases[] = {{0, 0, 0x00, kMnt2PositioningA}, {0, 0, 0x04, kMnt2PositioningB},
                        {0, 1, 0x00, kMnt2PositioningNone}, {2, 3, 0x00, kMnt2PositioningB},
                        {1, 0, 0x04, kMnt2PositioningNone}};
  for (const Case& c : cases) {
    // The variant is decided by bytes 3, 13 and 14 of the system condition; the rest stay zero.
    std::uint8_t cond[17] = {};
    cond[3] = c.kind;
    cond[13] = c.type;
    cond[14] = c.options;
    EXPECT_EQ(Mnt2PositioningVariantOf(cond), c.variant) << int(c.kind) << "/" << int(c.type);
  }
}

TEST(Mnt2Damping, FrequencyOnlyBetween1And99point9Hz) {
  // The value is in tenths of a hertz and both limits are inside: 10 gives 1.0 and 999 gives 99.9,
  // while 9 and 1000 give the dashes.
  const std::pair<std::int32_t, const char*> cases[] = {
      {9, "---"}, {10, "1.0"}, {999, "99.9"}, {1000, "---"}, {0, "---"}, {-10, "---"}, {456, "45.6"}};
  for (const auto& [tenths, text] : cases) EXPECT_EQ(Mnt2DampingFrequencyText(tenths), text) << tenths;
}

TEST(Mnt2Iq, WordsHighByteFirstInTheirDirection) {
  std::uint8_t answer[kMnt2IqAnswerSize] = {};
  // Word i of the first direction is at byte 2 + 2i, and the second direction starts at byte 26,
  // twelve words later. Bytes 4 and 5 are therefore word 1, 0x0012.
  answer[2] = 0xFF, answer[3] = 0xFF, answer[4] = 0x00, answer[5] = 0x12;
  answer[26] = 0x80, answer[27] = 0x01;
  EXPECT_EQ(Mnt2IqWord(answer, true, 0), 0xFFFF);
  EXPECT_EQ(Mnt2IqWord(answer, true, 1), 0x0012);
  EXPECT_EQ(Mnt2IqWord(answer, false, 0), 0x8001);
  // Words past the answer are none.
  EXPECT_EQ(Mnt2IqWord(answer, false, 12), 0);
  // A negative index gives 0 too, instead of reading in front of the answer.
  EXPECT_EQ(Mnt2IqWord(answer, true, -1), 0);
  int a = 0, b = 0;
  Mnt2IqWordCounts(0, a, b);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 6);
  Mnt2IqWordCounts(2, a, b);
  EXPECT_EQ(a + b, 16);
  // The counts still hold the 16 words of the call before, so a sum of 0 shows that an unknown
  // type writes zeros and does not leave the outputs alone.
  Mnt2IqWordCounts(3, a, b);
  EXPECT_EQ(a + b, 0);
}

// ---- With the language module's texts -----------------------------------------------------

class Mnt2Texts : public Mnt2Test {};

// One history entry as the amplifier records it.
void PutEntry(std::uint8_t* e, std::uint8_t code, std::uint16_t motor, std::uint16_t sub) {
  // Fills the bytes the tests look at in a 32-byte entry; the others keep what the caller's buffer
  // held. Words are low byte first.
  e[0] = code;
  e[1] = 1;
  e[2] = 0x34, e[3] = 0x12;  // main-circuit hours 0x1234
  e[4] = 10, e[5] = 0;
  e[6] = static_cast<std::uint8_t>(motor), e[7] = static_cast<std::uint8_t>(motor >> 8);
  // 0xFC18 is 64536 unsigned, and 64536 - 65536 = -1000, so this word has to be read as signed.
  e[8] = 0x18, e[9] = 0xFC;  // feedback speed -1000
  e[22] = 0xFF, e[23] = 0xFF;  // EC error count 65535, unsigned
  // Only the order of the two words is turned round: within each the low byte still leads, so 01
  // 00 is 0x0001 and 02 00 is 0x0002.
  e[24] = 0x01, e[25] = 0x00, e[26] = 0x02, e[27] = 0x00;  // command position 0x00010002, high word first
  e[28] = 1, e[29] = 2;
  e[30] = static_cast<std::uint8_t>(sub), e[31] = static_cast<std::uint8_t>(sub >> 8);
}

TEST_F(Mnt2Texts, AlarmNamesTimesAndSubCodes) {
  // A code without a name is shown as its hexadecimal number in small letters; sub-codes use
  // capitals and no padding.
  EXPECT_EQ(Mnt2AlarmName(48), "0x30");
  EXPECT_EQ(Mnt2AlarmName(255), "0xff");
  EXPECT_EQ(Mnt2AlarmName(5), Text(mqd9::IDS_ALARM_NAME_BASE + 5));
  EXPECT_EQ(Mnt2AlarmName(15), "過負荷１");
  EXPECT_EQ(Mnt2SubCodeText(0xABC), "0xABC");
  EXPECT_EQ(Mnt2SubCodeText(0xFFFF), "0xFFFF");
  struct Case {
    // With the top bit set the other 15 bits are hours: 0x8005 is 5 and 0xFFFF is 32767. Without
    // it the value is seconds: 125 is 2 minutes and 5 seconds.
    std::uint16_t value;
    const char* text;
    std::uint32_t h, m, s;
  };
  const Case cases[] = {{0x8005, "5時間", 5, 0, 0},
                        {125, "2分05秒", 0, 2, 5},
                        {45, "45秒", 0, 0, 45},
                        {0, "0秒", 0, 0, 0},
                        {0xFFFF, "32767時間", 32767, 0, 0}};
  for (const Case& c : cases) {
    // Starting from 9 shows that all four outputs are written, also where the result is 0.
    std::uint32_t h = 9, m = 9, s = 9, rest = 9;
    EXPECT_EQ(Mnt2FormatMotorTime(c.value, h, m, s, rest), c.text) << c.value;
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(rest, 0u);
  }
}

TEST_F(Mnt2Texts, AHistoryBlockEndsAtItsFirstEmptyEntry) {
  Mnt2HistoryBlocks blocks = {};
  // A block holds two leading status bytes and then two entries of 32 bytes, at offsets 2 and 34.
  PutEntry(blocks[0] + 2, 15, 0x8005, 0x0102);
  PutEntry(blocks[0] + 34, 48, 125, 0x0001);
  // Block 1's first entry is empty: its second does not count.
  PutEntry(blocks[1] + 34, 3, 45, 0);
  PutEntry(blocks[2] + 2, 15, 45, 0x0203);
  SMnt2Channel_Data channels[kMnt2AlarmChannels];
  for (SMnt2Channel_Data& c : channels) c.fScale = 1;
  SMnt2AlarmHisTable_Data table;
  // A count left over from an earlier decode must not survive or be added to.
  table.nCount = 7;
  Mnt2CurrentAlarm current;
  current.code = 15;
  Mnt2DecodeHistory(blocks, channels, table, current);
  // Two rows from block 0, none from block 1 and one from block 2: an empty first entry ends its
  // own block, not the whole history.
  ASSERT_EQ(table.nCount, 3);
  EXPECT_EQ(table.rows[0].wCode, 15);
  EXPECT_STREQ(table.rows[0].szName, "過負荷１");
  EXPECT_STREQ(table.rows[0].szMotorTime, "5時間");
  EXPECT_EQ(table.rows[0].dwMainHours, 0x1234u);
  EXPECT_STREQ(table.rows[1].szName, "0x30");
  EXPECT_STREQ(table.rows[1].szMotorTime, "2分05秒");
  EXPECT_EQ(table.rows[1].dwMotorMinutes, 2u);
  // The row from block 2 follows directly, with no gap for the skipped block.
  EXPECT_EQ(table.rows[2].wCode, 15);
  EXPECT_EQ(table.rows[0].values[0].nRaw, -1000);
  EXPECT_EQ(table.rows[0].values[7].nRaw, 65535);
  EXPECT_EQ(table.rows[0].values[8].nRaw, 0x00010002);
  EXPECT_EQ(table.rows[0].byControlMode, 1);
  EXPECT_EQ(table.rows[0].byMode, 2);
  // The current alarm's sub-code is its first row's; the code is then used up.
  EXPECT_EQ(current.code, 0);
  // Rows 0 and 2 both have code 15; the sub-code comes from row 0, the first match, and not from
  // row 2 with its 0x203.
  EXPECT_EQ(current.sub_code, "0x102");
  EXPECT_STREQ(table.rows[2].szSubCode, "0x203");
  // The rows past the count are cleared.
  EXPECT_EQ(table.rows[3].wCode, 0);
  EXPECT_STREQ(table.rows[3].szName, "");
}

TEST_F(Mnt2Texts, PositioningMonitorVariants) {
  std::uint8_t a[kMnt2PositioningASize] = {};
  a[2] = 0x12;                  // point 12
  // Bit 0x01 selects INC, and without it the method is ABS, as variant B shows further down.
  a[3] = 0x01 | 0x02 | 0x10 | 0x20;  // INC, continue, M code, MA
  // The high digit of the first byte is the number of decimals; the digits 123456 behind it then
  // read 1234.56.
  a[4] = 0x20, a[5] = 0x00, a[6] = 0x00, a[7] = 0x12, a[8] = 0x34, a[9] = 0x56;  // 2 decimals: 1234.56
  a[18] = 0x2A;
  // The position takes bytes 28 to 33 with the lowest digits last, so the 7 goes into byte 33.
  a[28] = 0x00, a[33] = 0x07;   // feedback position 7
  a[42] = 0x5C;
  Mnt2PositioningTexts t = Mnt2DecodePositioning(a, kMnt2PositioningA);
  EXPECT_EQ(t.address, " 12");  // the digits as the BCD text gives them, after its sign column
  EXPECT_EQ(t.method, "INC");
  EXPECT_EQ(t.step, Text(mqd9::IDS_MNT2_STEP_CONTINUE));
  EXPECT_EQ(t.stop_position, "1234.56");
  EXPECT_EQ(t.m_code, "2a");
  EXPECT_EQ(t.timing, "MA");
  EXPECT_EQ(t.feedback, "7");
  EXPECT_EQ(t.execution, "5c");
  // Address 0: the step texts go, the fed-back position and the execution monitor stay.
  a[2] = 0;
  // The same buffer is decoded again with only the address changed, so the stale step bytes must
  // be ignored because of the 0 alone.
  t = Mnt2DecodePositioning(a, kMnt2PositioningA);
  EXPECT_EQ(t.address, "");
  EXPECT_EQ(t.method, "");
  EXPECT_EQ(t.m_code, "");
  EXPECT_EQ(t.accel, "");
  EXPECT_EQ(t.feedback, "7");
  EXPECT_EQ(t.execution, "5c");
  // Variant B: 35 bytes, the position at 20 and the monitor at 34, no acceleration.
  std::uint8_t b[kMnt2PositioningBSize] = {};
  // FF is no BCD number, and it comes out as plain hexadecimal text.
  b[2] = 0xFF;
  b[3] = 0x04;
  // The last of the six position bytes from 20 on, so it gives the units.
  b[25] = 0x09;
  b[34] = 0x01;
  t = Mnt2DecodePositioning(b, kMnt2PositioningB);
  EXPECT_EQ(t.address, "ff");
  EXPECT_EQ(t.method, "ABS");
  EXPECT_EQ(t.step, Text(mqd9::IDS_MNT2_STEP_CYCLE_END));
  EXPECT_EQ(t.accel, "");
  EXPECT_EQ(t.feedback, "9");
  EXPECT_EQ(t.execution, "01");
}

TEST_F(Mnt2Texts, LearningStatesAbove7ShowTheLastText) {
  // The texts end at offset 8, so higher states are held there and do not run into the strings
  // that follow.
  for (int state : {8, 9, 255}) EXPECT_EQ(Mnt2DampingStateText(state), Text(mqd9::IDS_MNT2_DAMPING_STATE_BASE + 8));
  EXPECT_EQ(Mnt2DampingStateText(5), Text(mqd9::IDS_MNT2_DAMPING_STATE_BASE + 5));
}

}  // namespace
