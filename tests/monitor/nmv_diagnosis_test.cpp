// The no-move diagnosis' logic on its own: the type and series texts, the
// decoders of each answer, the suspect rule of every control and the advice,
// with the language module's texts.
#include <functional>
#include <memory>
#include <vector>

#include "link/core/bcd.h"
#include "tests/monitor/nmv_fixture.h"
#include "uikit/uie_montable.h"
#include "uikit/uie_settings.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using StateChange = std::function<void(SDgnNmvState_Data&)>;

// Checks CDgnNmvDiagnosis without opening a window or polling an amplifier. The first tests build
// answers by hand as byte vectors, pass them to the decoders and compare the fields of `m_State`
// and the display texts that result. The last two skip the decoders, write a state directly and
// compare what IsSuspect, AdviceIds and BuildAdvice make of it. Within a decoder test the shared
// `d` carries its state from one decode to the next, so the order of the steps matters there; the
// suspect and advice tables use a new diagnosis for each row.
class NmvLogic : public NmvTest {
 protected:
  void SetUp() override {
    // The base must run first: it loads the language module and makes it the resource source that
    // Text() reads from.
    NmvTest::SetUp();
    d.FillSeriesMap();
  }
  // An answer of `n` bytes with the big-endian word `value` at `at`.
  static Bytes WordAt(std::size_t n, std::size_t at, std::uint16_t value, Bytes a = {}) {
    // A non-empty `a` is kept and `n` is then ignored, so calls can be chained to put several
    // words into one answer. The writes are unchecked, so `at + 1` must lie inside the vector.
    if (a.empty()) a.assign(n, 0);
    // High byte first: WordAt(54, 50, 0x2004) stores 0x20 in byte 50 and 0x04 in byte 51.
    a[at] = static_cast<std::uint8_t>(value >> 8);
    a[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
    return a;
  }
  CDgnNmvDiagnosis d;
};

TEST_F(NmvLogic, TypeTextsByTypeAndInterfaceKind) {
  const std::string suffix = Text(mqd9::IDS_DGN_TYPE_SUFFIX), other = Text(mqd9::IDS_DGN_OTHER);
  // Type 0 has a text of its own for kinds 0, 1 and 2 and a bare letter for a kind beyond them,
  // and takes no suffix. Types 1 and 2 only tell kind 0 from the rest, so kinds 9 and 5 read like
  // kind 1. A type outside 0 to 2, negative included, gives the "other" text whatever the kind.
  const struct {
    int type, kind;
    std::string text;
  } cases[] = {
      {0, 0, "ＴＱ"}, {0, 1, "ＴＷ"}, {0, 2, "ＴＫ"}, {0, 7, "Ｔ"},
      {1, 0, "ＴＢ" + suffix}, {1, 1, "ＴＤ" + suffix}, {1, 2, "ＴＤ" + suffix}, {1, 9, "ＴＤ" + suffix},
      {2, 0, "ＴＧ" + suffix}, {2, 1, "ＴＸ" + suffix}, {2, 5, "ＴＸ" + suffix},
      {3, 0, other}, {-1, 1, other},
  };
  for (const auto& c : cases) EXPECT_EQ(d.MakeTypeText(c.type, c.kind), c.text) << c.type << "/" << c.kind;
  // The table above compares against whatever the module holds, so a wrong or empty string there
  // would go unnoticed; these two lines pin down the module's own texts.
  EXPECT_EQ(other, "その他");
  EXPECT_EQ(suffix, "タイプ");
}

TEST_F(NmvLogic, SeriesTextsOfTheThreeCodesAndNoneElse) {
  EXPECT_EQ(d.MakeSeriesText(0x30), "VELTA4");
  EXPECT_EQ(d.MakeSeriesText(0x40), "VELTA4 Nova");
  EXPECT_EQ(d.MakeSeriesText(0x70), "VELTA9");
  // 0x31 lies right beside a known code, which shows that the code must match exactly and that no
  // bits are masked off. An unknown code gives an empty text, not an error.
  for (int code : {0x00, 0x31, 0x50, 0xFF}) EXPECT_EQ(d.MakeSeriesText(code), "") << code;
}

TEST_F(NmvLogic, AlarmTextsFramedByNameOrPlainHexadecimal) {
  d.m_alarmName = [](int n) { return n == 5 ? std::string() : fw::LoadString(mqd9::IDS_ALARM_NAME_BASE + n); };
  EXPECT_EQ(d.MakeAlarmText(15), Framed(Text(mqd9::IDS_ALARM_NAME_BASE + 15)));
  // Code 0 gets dashes and does not show the name stored at the base id.
  EXPECT_EQ(d.MakeAlarmText(0), Framed("---"));
  // Code 47 is still looked up by name; the next one, 0x30 (48), is where the hexadecimal form
  // starts, unframed and in lower case.
  EXPECT_EQ(d.MakeAlarmText(47), Framed(Text(mqd9::IDS_ALARM_NAME_BASE + 47)));
  EXPECT_EQ(d.MakeAlarmText(5), Framed("??"));
  EXPECT_EQ(d.MakeAlarmText(0x30), "0x30");
  EXPECT_EQ(d.MakeAlarmText(0xAB), "0xab");
  // The alarm answer: byte 0 bit 0 present, byte 2 the code.
  d.DecodeAlarm(Bytes{0x03, 0x00, 0x0F, 0x00});
  // Byte 0 is 0x03, so a result of 1 shows that bit 0 is singled out and the bit beside it
  // ignored.
  EXPECT_EQ(d.m_State.alarm, 1);
  EXPECT_EQ(d.m_State.alarmCode, 15);
  EXPECT_EQ(d.m_strAlarm, Framed(Text(mqd9::IDS_ALARM_NAME_BASE + 15)));
  // Bit 0 is clear here while a code is present: the flag drops to 0, yet the text still follows
  // the code.
  d.DecodeAlarm(Bytes{0x02, 0x00, 0x30, 0x00});
  EXPECT_EQ(d.m_State.alarm, 0);
  EXPECT_EQ(d.m_strAlarm, "0x30");
}

TEST_F(NmvLogic, OnlineTextFromTheMonitorAnswersOfflineBit) {
  // Bit 2 is the offline bit and is stored as 1, not as 4. The second answer, 0x03, sets both bits
  // below it and must still read as online.
  d.DecodeOnline(Bytes{0x04, 0});
  EXPECT_EQ(d.m_State.offline, 1);
  EXPECT_EQ(d.m_strOnline, Framed("OFFLINE"));
  d.DecodeOnline(Bytes{0x03, 0});
  EXPECT_EQ(d.m_State.offline, 0);
  EXPECT_EQ(d.m_strOnline, Framed("ONLINE"));
}

// Values k at 5 + 4k, scaled by the monitor table's factors; an item the
// table lacks shows "0", whatever its value's sign.
TEST_F(NmvLogic, MonitorValuesScaledByTheTableAndAMissingItemShowsZero) {
  Bytes a(kDgnNmvMonitorSize, 0);
  a[2] = 0;  // position control
  a[3] = 4;
  // Finds the item's position k in kDgnNmvMonitorItems and writes the value there low byte first,
  // unlike the big-endian words of the other answers. The cast to unsigned keeps the shifts well
  // defined for negative values: -1234 is 0xFFFFFB2E and is stored as 2E FB FF FF. An item not in
  // the list leaves the answer unchanged.
  auto put = [&](std::uint8_t item, std::int32_t v) {
    for (int k = 0; k < kDgnNmvMonitorItemCount; ++k)
      if (kDgnNmvMonitorItems[k] == item)
        for (int i = 0; i < 4; ++i) a[5 + 4 * k + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
  };
  put(0x25, 312);    // DC link maximum, 1/1:0
  put(0x15, -1234);  // command pulse frequency, 1/100:2
  put(0x16, 987);    // motor current, 1/10:1
  put(0x01, -70000); // feedback position, 1/1:0

  auto table = std::make_unique<SUieMonTable_Data>();
  ASSERT_EQ(srvUieMonTableRead(*table), 1);
  // The scales are handed over without naming a diagnosis, so they are held outside `d` and stay
  // in force until the next call. They must be taken before DecodeMonitor, which gets the raw
  // answer alone.
  DgnNmvTakeScales(*table);
  d.DecodeMonitor(a);
  EXPECT_EQ(d.m_State.controlMode, 0);
  EXPECT_EQ(d.m_State.sequenceMode, 4);
  // The index is the item's place in kDgnNmvMonitorItems, not its code: item 0x25 is at 0, 0x15 at
  // 2, 0x16 at 6 and 0x01 at 7.
  EXPECT_EQ(d.m_strMonitor[0], Led("312"));
  // -1234 times 1/100 with two decimals gives -12.34; in the same way 987 times 1/10 with one
  // decimal gives 98.7 below.
  EXPECT_EQ(d.m_strMonitor[2], Led("-12.34"));
  EXPECT_EQ(d.m_strMonitor[6], Led("98.7"));
  EXPECT_EQ(d.m_strMonitor[7], Led("-70000"));
  // No value was put at this position, so its four bytes are still 0.
  EXPECT_EQ(d.m_strMonitor[1], Led("0"));
  char state[kTrgTextSize], mode[kTrgTextSize], third[kTrgTextSize];
  // The expected mode texts come from the same answer through getSqMonitor2. The check that the
  // control mode text is not empty keeps two empty results from passing as a match.
  getSqMonitor2(a.data(), state, mode, third);
  EXPECT_EQ(d.m_strControlMode, state);
  EXPECT_EQ(d.m_strSequenceMode, mode);
  EXPECT_NE(d.m_strControlMode, "");

  // A table with the motor current alone: every other item has factor 0.
  auto small = std::make_unique<SUieMonTable_Data>();
  ASSERT_EQ(srvUieMonTableParse("[TRACE]\n100\n50\n0\n[LAST]\n01\n[ANALOGUE]\n"
                                "16\t5000\t1/10:1\t1\tI\t-\t-\t0\t1\t-\t11\t5000\t-5000\t1\t0\n",
                                *small),
            1);
  // Replaces the earlier scales as a whole and does not merge with them: the unchanged answer `a`
  // now shows "0" for item 0x25, which read 312 before.
  DgnNmvTakeScales(*small);
  d.DecodeMonitor(a);
  EXPECT_EQ(d.m_strMonitor[0], Led("0"));
  EXPECT_EQ(d.m_strMonitor[2], Led("0"));  // a negative value times 0 shows no sign
  EXPECT_EQ(d.m_strMonitor[7], Led("0"));
  EXPECT_EQ(d.m_strMonitor[6], Led("98.7"));
  // Signed codes: 0xFF is -1.
  a[3] = 0xFF;
  d.DecodeMonitor(a);
  EXPECT_EQ(d.m_State.sequenceMode, -1);
}

// Rows 8 and 9 (pulse ratios) are no inputs of the bus form; row 10 (the
// position command run) is one of it alone.
TEST_F(NmvLogic, SignalsByTheirWordsAndTheBusFormRows) {
  // Word Wn of this answer sits at byte 2 + 2n, so W5 is at 12 and W10 at 22. As `a` already has
  // its full size, the 34 passed to WordAt has no effect.
  Bytes a(kDgnNmvSignalsSize, 0);
  a = WordAt(34, 2, 0x8000 | 0x0080 | 0x0008 | 0x1000, a);  // W0: S-ON, +OT, position run, START
  a = WordAt(34, 6, 0x8000 | 0x0040, a);                    // W2: EMG, pulse inhibit
  a = WordAt(34, 12, 0x0004 | 0x0008, a);                   // W5: both pulse ratios
  a = WordAt(34, 18, 0x4000, a);                            // W8: torque limit
  a = WordAt(34, 20, 0x0001, a);                            // W9: data error
  a = WordAt(34, 22, 0x4000, a);                            // W10: -OT detected
  d.DecodeSignals(a);
  // Decoded with the default form. The tenth entry stays 0 although its bit, 0x0008 in W0, is set
  // in the answer, and both pulse ratios from W5 count as inputs.
  const std::int32_t general_in[14] = {1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1};
  // In order: torque limit, +OT detected, -OT detected, address error, data error. The first,
  // third and fifth are set by W8, W10 and W9.
  const std::int32_t out[5] = {1, 0, 1, 0, 1};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(d.m_State.inputs[i], general_in[i]) << "input " << i + 1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.m_State.outputs[i], out[i]) << "output " << i + 1;
  // Holds the masked bit as it came, not 1, while outputs[0] holds the same signal as 1.
  EXPECT_EQ(d.m_State.torqueLimit, 0x4000);

  // The form must be set before decoding, because DecodeSignals chooses the valid rows by it. The
  // same bytes now clear the two pulse ratios, which were 1 from the first decode, and raise the
  // position run.
  d.m_State.ampType = 0;
  d.m_State.ifKind = 1;
  d.DecodeSignals(a);
  EXPECT_EQ(d.m_State.inputs[7], 0);
  EXPECT_EQ(d.m_State.inputs[8], 0);
  EXPECT_EQ(d.m_State.inputs[9], 1);
}

TEST_F(NmvLogic, BusStatusWordFromBytes50And51) {
  // The fields keep the masked bits: busOnline becomes 0x2000, not 1. The second word, 0x0401,
  // sets the other two fields and has to bring these back to 0.
  d.DecodeBusStatus(WordAt(54, 50, 0x2000 | 0x0004));
  EXPECT_EQ(d.m_State.busOnline, 0x2000);
  EXPECT_EQ(d.m_State.busError, 0);
  EXPECT_EQ(d.m_State.toggleError, 0);
  EXPECT_EQ(d.m_State.cmdTimeOver, 0x0004);
  d.DecodeBusStatus(WordAt(54, 50, 0x0400 | 0x0001));
  EXPECT_EQ(d.m_State.busOnline, 0);
  EXPECT_EQ(d.m_State.busError, 0x0400);
  EXPECT_EQ(d.m_State.toggleError, 0x0001);
}

TEST_F(NmvLogic, PositioningTextsAndAnAddressOfZeroChangesNothing) {
  // Byte 2 is the address, byte 3 the flags, bytes 4 to 9 the stop position and bytes 10 to 13 the
  // speed. In the first byte of each number the high digit gives the decimals and the low digit
  // the sign; packed decimal digits follow. So 0x11 with 00 15 00 is 1500 with one decimal and a
  // minus: -150.0.
  Bytes a(kDgnNmvPositioningSize, 0);
  a[2] = 0x12;
  a[3] = 0x01 | 0x04;                                         // INC, cycle end
  a[4] = 0x20, a[5] = 0x00, a[6] = 0x00, a[7] = 0x01, a[8] = 0x23, a[9] = 0x45;  // 2 decimals: 123.45
  a[10] = 0x11, a[11] = 0x00, a[12] = 0x15, a[13] = 0x00;    // -, 1 decimal: 150.0
  d.DecodePositioning(a);
  std::string address;
  const std::uint8_t bcd[2] = {0x00, 0x12};
  // The expected address is made with the library's own converter, so this test does not fix how
  // many digits it shows.
  srvPrd_Bcd_to_Str(bcd, 2, address);
  EXPECT_EQ(d.m_strAddress, address);
  EXPECT_EQ(d.m_strMethod, "INC");
  EXPECT_EQ(d.m_strStepMode, "ｻｲｸﾙｴﾝﾄﾞ");
  EXPECT_EQ(d.m_strStopPosition, "123.45");
  EXPECT_EQ(d.m_strSpeed, "-150.0");

  // No point in execution: all five texts stay.
  Bytes none(kDgnNmvPositioningSize, 0);
  none[3] = 0x00;
  // Has to follow the decode of `a`: the texts left from it are what shows that nothing was
  // written.
  d.DecodePositioning(none);
  EXPECT_EQ(d.m_strAddress, address);
  EXPECT_EQ(d.m_strMethod, "INC");
  EXPECT_EQ(d.m_strStepMode, "ｻｲｸﾙｴﾝﾄﾞ");
  EXPECT_EQ(d.m_strStopPosition, "123.45");
  EXPECT_EQ(d.m_strSpeed, "-150.0");

  // Bit 0 picks INC over ABS, independently of the step mode. Bit 1 means continue and bit 2 cycle
  // end; with both set (0x06) cycle end wins. Bit 3 alone, or with bit 0, gives an empty step
  // text.
  const struct {
    std::uint8_t flags;
    std::string method, step;
  } modes[] = {{0x00, "ABS", "無指定"}, {0x02, "ABS", "継続"}, {0x03, "INC", "継続"},
               {0x06, "ABS", "ｻｲｸﾙｴﾝﾄﾞ"}, {0x08, "ABS", ""}, {0x09, "INC", ""}};
  for (const auto& m : modes) {
    Bytes b(kDgnNmvPositioningSize, 0);
    // Any address but 0 makes the decoder take the rest. 0xFF is not valid packed decimal and
    // comes out as its hexadecimal digits.
    b[2] = 0xFF;
    b[3] = m.flags;
    d.DecodePositioning(b);
    EXPECT_EQ(d.m_strAddress, "ff");
    EXPECT_EQ(d.m_strMethod, m.method) << int(m.flags);
    EXPECT_EQ(d.m_strStepMode, m.step) << int(m.flags);
    // All-zero speed bytes give a bare "0", without sign or decimals, and replace the -150.0
    // decoded earlier.
    EXPECT_EQ(d.m_strSpeed, "0");
  }
  // Type 1 keeps its method and step mode.
  d.m_State.ampType = 1;
  Bytes t1(kDgnNmvPositioningSize, 0);
  t1[2] = 0x07;
  // For type 0 these flags would mean INC and cycle end. The empty step mode expected below is
  // what the last row of the loop, 0x09, left behind, which proves that the flags were not
  // applied.
  t1[3] = 0x05;
  d.DecodePositioning(t1);
  EXPECT_EQ(d.m_strMethod, "INC");
  EXPECT_EQ(d.m_strStepMode, "");
}

// A short answer reads as zeros past its end (the decoders never read beyond it).
TEST_F(NmvLogic, ShortAnswersReadAsZeros) {
  d.m_State.inputs[0] = 1;
  // Byte 2 is the high half of W0 and holds the S-ON bit, so the input is read even though the
  // word's low half is absent.
  d.DecodeSignals(Bytes{0x00, 0x00, 0x80});
  EXPECT_EQ(d.m_State.inputs[0], 1);
  // With no bytes at all the input goes to 0: missing data overwrites the old state and does not
  // keep it.
  d.DecodeSignals(Bytes{});
  EXPECT_EQ(d.m_State.inputs[0], 0);
  d.DecodeMonitor(Bytes{0x04});
  EXPECT_EQ(d.m_State.controlMode, 0);
  // 51 bytes end at index 50, so the word reads as 0xFF00 and its online bit, 0x2000, is set.
  d.DecodeBusStatus(Bytes(51, 0xFF));
  EXPECT_EQ(d.m_State.busOnline, 0x2000);  // byte 50 is there, byte 51 is not
  // The address 0x05 is there, so the point is decoded; the absent flags byte reads as 0, which
  // means ABS.
  d.DecodePositioning(Bytes{0, 0, 0x05});
  EXPECT_EQ(d.m_strMethod, "ABS");
}

// Every row of the suspect table, and where its condition just fails.
TEST_F(NmvLogic, SuspectRuleOfEveryControl) {
  // The bus form is type 0 together with interface kind 1. Setting the kind alone is not enough
  // for another type: type 2 on kind 1 gets no time-over suspect, and type 1 on kind 1 still has
  // START as an input.
  auto bus = [](SDgnNmvState_Data& s) { s.ampType = 0, s.ifKind = 1; };
  // Rows expecting 0 change just enough of a suspect case to leave it. With the pulse train
  // chosen, pulse ratio 1 is no suspect in sequence mode 4 under position control, while pulse
  // ratio 2 is one in that mode under speed control. An id without a rule gives 0 even with an
  // alarm and offline set.
  const struct {
    const char* name;
    StateChange change;
    int control;
    int suspect;
  } cases[] = {
      {"alarm", [](auto& s) { s.alarm = 1; }, mqd9::IDC_DGN_ALARM, 1},
      {"offline text", [](auto& s) { s.offline = 1; }, mqd9::IDC_DGN_ONLINE, 1},
      {"offline line", [](auto& s) { s.offline = 1; }, mqd9::IDC_DGN_WIRE_PC, 1},
      {"main power: DC max", [](auto& s) { s.sequenceMode = 7; }, mqd9::IDC_DGN_DC_MAX, 1},
      {"main power: DC min", [](auto& s) { s.sequenceMode = 7; }, mqd9::IDC_DGN_DC_MIN, 1},
      {"main power: wire", [](auto& s) { s.sequenceMode = 7; }, mqd9::IDC_DGN_WIRE_POWER, 1},
      {"pulse frequency", [](auto& s) { s.sequenceMode = 4; }, mqd9::IDC_DGN_PULSE_FREQUENCY, 1},
      {"pulse frequency, bus", [&](auto& s) { bus(s), s.sequenceMode = 4; }, mqd9::IDC_DGN_PULSE_FREQUENCY, 0},
      {"command speed, seq 4", [](auto& s) { s.controlMode = 2, s.sequenceMode = 4; }, mqd9::IDC_DGN_COMMAND_SPEED, 1},
      {"command speed, cm 0 seq 9", [](auto& s) { s.sequenceMode = 9; }, mqd9::IDC_DGN_COMMAND_SPEED, 1},
      {"command speed, cm 1 seq 3", [](auto& s) { s.controlMode = 1, s.sequenceMode = 3; }, mqd9::IDC_DGN_COMMAND_SPEED, 1},
      {"command speed, cm 1 seq 8", [](auto& s) { s.controlMode = 1, s.sequenceMode = 8; }, mqd9::IDC_DGN_COMMAND_SPEED, 0},
      {"VREF", [](auto& s) { s.ampType = 2, s.controlMode = 1, s.sequenceMode = 3; }, mqd9::IDC_DGN_VREF, 1},
      {"VREF, torque", [](auto& s) { s.controlMode = 2, s.sequenceMode = 3; }, mqd9::IDC_DGN_VREF, 0},
      {"VREF, bus", [](auto& s) { s.ifKind = 1, s.sequenceMode = 3; }, mqd9::IDC_DGN_VREF, 0},
      {"TREF", [](auto& s) { s.controlMode = 2, s.sequenceMode = 3; }, mqd9::IDC_DGN_TREF, 1},
      {"TREF, type 1", [](auto& s) { s.ampType = 1, s.controlMode = 2, s.sequenceMode = 3; }, mqd9::IDC_DGN_TREF, 0},
      {"motor current", [](auto& s) { s.outputs[0] = 1; }, mqd9::IDC_DGN_MOTOR_CURRENT, 1},
      {"torque limit detected", [](auto& s) { s.outputs[0] = 1; }, mqd9::IDC_DGN_OUTPUT1, 1},
      {"+OT detected", [](auto& s) { s.outputs[1] = 1; }, mqd9::IDC_DGN_OUTPUT1 + 1, 1},
      {"-OT detected", [](auto& s) { s.outputs[2] = 1; }, mqd9::IDC_DGN_OUTPUT1 + 2, 1},
      {"address error", [](auto& s) { s.outputs[3] = 1; }, mqd9::IDC_DGN_OUTPUT1 + 3, 1},
      {"data error", [](auto& s) { s.outputs[4] = 1; }, mqd9::IDC_DGN_OUTPUT1 + 4, 1},
      {"ONL", [](auto& s) { s.ifKind = 1; }, mqd9::IDC_DGN_BUS_ONLINE, 1},
      {"ONL, general I/O", [](auto&) {}, mqd9::IDC_DGN_BUS_ONLINE, 0},
      {"bus wire, error", [](auto& s) { s.ifKind = 1, s.busOnline = 0x2000, s.busError = 0x0400; }, mqd9::IDC_DGN_WIRE_BUS, 1},
      {"bus wire, online", [](auto& s) { s.ifKind = 1, s.busOnline = 0x2000; }, mqd9::IDC_DGN_WIRE_BUS, 0},
      {"ERR", [](auto& s) { s.ifKind = 1, s.busError = 0x0400; }, mqd9::IDC_DGN_BUS_ERROR, 1},
      {"toggle error", [](auto& s) { s.ampType = 2, s.ifKind = 1, s.toggleError = 1; }, mqd9::IDC_DGN_TOGGLE_ERROR, 1},
      {"time-over", [&](auto& s) { bus(s), s.cmdTimeOver = 4; }, mqd9::IDC_DGN_TIME_OVER, 1},
      {"time-over, type 2", [](auto& s) { s.ampType = 2, s.ifKind = 1, s.cmdTimeOver = 4; }, mqd9::IDC_DGN_TIME_OVER, 0},
      {"motor wire, torque limit", [](auto& s) { s.torqueLimit = 0x4000; }, mqd9::IDC_DGN_WIRE_MOTOR, 1},
      {"motor wire, alarm 15", [](auto& s) { s.alarmCode = 15; }, mqd9::IDC_DGN_WIRE_MOTOR, 1},
      {"S-ON off", [](auto&) {}, mqd9::IDC_DGN_INPUT1, 1},
      {"S-ON on", [](auto& s) { s.inputs[0] = 1; }, mqd9::IDC_DGN_INPUT1, 0},
      {"EMG", [](auto& s) { s.inputs[1] = 1; }, mqd9::IDC_DGN_INPUT1 + 1, 1},
      {"BX", [](auto& s) { s.inputs[2] = 1; }, mqd9::IDC_DGN_INPUT1 + 2, 1},
      {"+OT", [](auto& s) { s.inputs[3] = 1; }, mqd9::IDC_DGN_INPUT1 + 3, 1},
      {"-OT", [](auto& s) { s.inputs[4] = 1; }, mqd9::IDC_DGN_INPUT1 + 4, 1},
      {"regenerative resistor", [](auto& s) { s.inputs[5] = 1; }, mqd9::IDC_DGN_INPUT1 + 5, 1},
      {"pulse inhibit", [](auto& s) { s.inputs[6] = 1; }, mqd9::IDC_DGN_INPUT1 + 6, 1},
      {"pulse inhibit off", [](auto&) {}, mqd9::IDC_DGN_INPUT1 + 6, 0},
      {"pulse ratio 1", [](auto& s) { s.operation = 1; }, mqd9::IDC_DGN_INPUT1 + 7, 1},
      {"pulse ratio 2", [](auto& s) { s.operation = 1, s.controlMode = 1, s.sequenceMode = 4; }, mqd9::IDC_DGN_INPUT1 + 8, 1},
      {"pulse ratio, pulses at 0", [](auto& s) { s.operation = 1, s.sequenceMode = 4; }, mqd9::IDC_DGN_INPUT1 + 7, 0},
      {"pulse ratio, bus", [&](auto& s) { bus(s), s.operation = 1; }, mqd9::IDC_DGN_INPUT1 + 8, 0},
      {"position run", [&](auto& s) { bus(s), s.operation = 2; }, mqd9::IDC_DGN_INPUT1 + 9, 1},
      {"position run, general", [](auto& s) { s.operation = 2; }, mqd9::IDC_DGN_INPUT1 + 9, 0},
      {"FWD", [](auto& s) { s.operation = 3, s.sequenceMode = 1; }, mqd9::IDC_DGN_INPUT1 + 10, 1},
      {"REV", [](auto& s) { s.operation = 3; }, mqd9::IDC_DGN_INPUT1 + 11, 1},
      {"REV, command 0", [](auto& s) { s.operation = 3, s.sequenceMode = 3; }, mqd9::IDC_DGN_INPUT1 + 11, 0},
      {"ORG", [](auto& s) { s.operation = 4, s.sequenceMode = 1; }, mqd9::IDC_DGN_INPUT1 + 12, 1},
      {"ORG, homing", [](auto& s) { s.operation = 4, s.sequenceMode = 9; }, mqd9::IDC_DGN_INPUT1 + 12, 0},
      {"START", [](auto& s) { s.operation = 5, s.sequenceMode = 1; }, mqd9::IDC_DGN_INPUT1 + 13, 1},
      {"START, type 1", [](auto& s) { s.ampType = 1, s.ifKind = 1, s.operation = 5; }, mqd9::IDC_DGN_INPUT1 + 13, 1},
      {"START, positioning", [](auto& s) { s.operation = 5, s.sequenceMode = 8; }, mqd9::IDC_DGN_INPUT1 + 13, 0},
      {"START, bus", [&](auto& s) { bus(s), s.operation = 5; }, mqd9::IDC_DGN_INPUT1 + 13, 0},
      {"any other id", [](auto& s) { s.alarm = 1, s.offline = 1; }, mqd9::IDC_DGN_ADVICE, 0},
  };
  for (const auto& c : cases) {
    // A new diagnosis for each row, so a row states only what differs from the default state and
    // inherits nothing from the row before.
    CDgnNmvDiagnosis x;
    c.change(x.m_State);
    EXPECT_EQ(x.IsSuspect(c.control), c.suspect) << c.name;
  }
}

TEST_F(NmvLogic, AdviceOfTheFirstMatchingStepOrOfEveryMatchingCheck) {
  // Two stages show in the rows. A contradiction between the chosen operation and the form or
  // control mode ends the search with a single id: the first row has an alarm set and still gets
  // only the pulse advice. Without one, the matching checks add their ids in a fixed order, so
  // alarm 15 gives the alarm, the blinking signal and the wiring.
  const struct {
    const char* name;
    StateChange change;
    std::vector<int> ids;
  } cases[] = {
      {"bus form, pulse train", [](auto& s) { s.ifKind = 1, s.operation = 1, s.alarm = 1; }, {mqd9::IDS_DGN_ADVICE_TW_NO_PULSE}},
      {"bus form, automatic start", [](auto& s) { s.ifKind = 1, s.operation = 5; }, {mqd9::IDS_DGN_ADVICE_NO_AUTO_START}},
      {"position command off the bus form", [](auto& s) { s.operation = 2, s.sequenceMode = 7; }, {mqd9::IDS_DGN_ADVICE_TW_ONLY}},
      {"position command, type 2 on the bus", [](auto& s) { s.ampType = 2, s.ifKind = 1, s.operation = 2; },
       {mqd9::IDS_DGN_ADVICE_TW_ONLY}},
      {"speed control, pulse train", [](auto& s) { s.controlMode = 1, s.operation = 1; },
       {mqd9::IDS_DGN_ADVICE_PULSE_POSITION_CONTROL}},
      {"torque control, position command, bus", [](auto& s) { s.ifKind = 1, s.controlMode = 2, s.operation = 2; },
       {mqd9::IDS_DGN_ADVICE_COMMAND_POSITION_CONTROL}},
      {"speed control, homing", [](auto& s) { s.controlMode = 1, s.operation = 4; }, {mqd9::IDS_DGN_ADVICE_HOMING_POSITION_CONTROL}},
      {"speed control, automatic start", [](auto& s) { s.controlMode = 1, s.operation = 5; },
       {mqd9::IDS_DGN_ADVICE_AUTO_START_POSITION_CONTROL}},
      {"speed control, manual falls through", [](auto& s) { s.controlMode = 1, s.sequenceMode = 3, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_SPEED_COMMAND_SPEED_MODE}},
      {"ready, automatic start, type 0", [](auto& s) { s.sequenceMode = 1, s.operation = 5; },
       {mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL_SEQUENCE, mqd9::IDS_DGN_ADVICE_AUTO_START_ON_EDGE, mqd9::IDS_DGN_ADVICE_POSITIONING_MODE}},
      {"ready, automatic start, type 2", [](auto& s) { s.ampType = 2, s.sequenceMode = 1, s.operation = 5; },
       {mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL_SEQUENCE, mqd9::IDS_DGN_ADVICE_AUTO_START_ON_EDGE, mqd9::IDS_DGN_ADVICE_AUTO_START_ADDRESS}},
      {"alarm 15", [](auto& s) { s.alarm = 1, s.alarmCode = 15, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_ALARM, mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL, mqd9::IDS_DGN_ADVICE_WIRING}},
      {"main power, offline", [](auto& s) { s.sequenceMode = 7, s.offline = 1, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_MAIN_POWER_LOW, mqd9::IDS_DGN_ADVICE_TEST_MODE}},
      {"bus checks", [](auto& s) { s.ifKind = 1, s.toggleError = 1, s.cmdTimeOver = 4, s.sequenceMode = 4, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_BUS_NOT_ESTABLISHED, mqd9::IDS_DGN_ADVICE_BUS_APPLICATION, mqd9::IDS_DGN_ADVICE_COMMAND_DELAY,
        mqd9::IDS_DGN_ADVICE_COMMAND_CHANGE}},
      {"bus, ready, position command", [](auto& s) { s.ifKind = 1, s.busOnline = 0x2000, s.sequenceMode = 1, s.operation = 2; },
       {mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL_SEQUENCE, mqd9::IDS_DGN_ADVICE_COMMAND_ON_EDGE}},
      {"bus, overtravel, position command", [](auto& s) { s.ifKind = 1, s.busOnline = 0x2000, s.sequenceMode = 5, s.operation = 2; },
       {mqd9::IDS_DGN_ADVICE_OVERTRAVEL, mqd9::IDS_DGN_ADVICE_COMMAND_FROM_OVERTRAVEL}},
      {"ready, manual", [](auto& s) { s.sequenceMode = 1, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL_SEQUENCE, mqd9::IDS_DGN_ADVICE_MANUAL_ON_EDGE}},
      {"ready, homing", [](auto& s) { s.sequenceMode = 1, s.operation = 4; },
       {mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL_SEQUENCE, mqd9::IDS_DGN_ADVICE_HOMING_ON_EDGE}},
      {"no pulses", [](auto& s) { s.sequenceMode = 4, s.operation = 1; }, {mqd9::IDS_DGN_ADVICE_PULSE_FREQUENCY}},
      {"speed command 0, position control", [](auto& s) { s.sequenceMode = 3, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_SPEED_COMMAND_POSITION_MODE}},
      {"homing slow", [](auto& s) { s.sequenceMode = 9, s.operation = 4; }, {mqd9::IDS_DGN_ADVICE_HOMING_SPEED}},
      {"positioning slow", [](auto& s) { s.sequenceMode = 8, s.operation = 5; }, {mqd9::IDS_DGN_ADVICE_POSITIONING_SPEED}},
      {"torque command 0", [](auto& s) { s.controlMode = 2, s.sequenceMode = 3, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_TORQUE_COMMAND}},
      {"-OT, speed control", [](auto& s) { s.controlMode = 1, s.sequenceMode = 6, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_OVERTRAVEL}},
      {"torque limit", [](auto& s) { s.torqueLimit = 0x4000, s.sequenceMode = 2, s.operation = 3; },
       {mqd9::IDS_DGN_ADVICE_TORQUE_LIMIT}},
      {"nothing", [](auto& s) { s.sequenceMode = 2, s.operation = 3; }, {}},
  };
  for (const auto& c : cases) {
    CDgnNmvDiagnosis x;
    // Set before the row's change, so that an operation given by the row replaces it.
    x.m_State.operation = 1;
    c.change(x.m_State);
    // Compares whole vectors, so a wrong order, a duplicate or an extra id fails as well as a
    // missing one.
    EXPECT_EQ(x.AdviceIds(), c.ids) << c.name;
  }
  // The text: each entry followed by the separator; nothing matching leaves it empty.
  CDgnNmvDiagnosis x;
  // The same state as the row "ready, automatic start, type 2", which gives three ids.
  x.m_State.sequenceMode = 1;
  x.m_State.operation = 5;
  x.m_State.ampType = 2;
  // Leftover text, to show that BuildAdvice replaces the old advice and does not append to it.
  x.m_strAdvice = "old";
  x.BuildAdvice();
  const std::string sep = Text(mqd9::IDS_DGN_ADVICE_SEPARATOR);
  EXPECT_EQ(x.m_strAdvice, Text(mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL_SEQUENCE) + sep + Text(mqd9::IDS_DGN_ADVICE_AUTO_START_ON_EDGE) +
                               sep + Text(mqd9::IDS_DGN_ADVICE_AUTO_START_ADDRESS) + sep);
  // Pins the module's separator itself, since the comparison above would hold for any text, even
  // an empty one.
  EXPECT_EQ(sep, "\n" + std::string(74, '-') + "\n");
  // Mode 2 with operation 3 matches no check, as in the row "nothing"; the three entries built
  // before must be gone.
  x.m_State.sequenceMode = 2;
  x.m_State.operation = 3;
  x.BuildAdvice();
  EXPECT_EQ(x.m_strAdvice, "");
}

}  // namespace
