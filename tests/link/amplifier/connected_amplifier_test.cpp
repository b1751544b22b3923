// The amplifier's identity: model and motor texts from system-condition
// records, version texts, the series check, model kinds, motor limits, names
// and the target station.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "link/files/setup_files.h"
#include "tests/link/core/commands_fixture.h"

namespace {

// Checks how raw amplifier records become the texts, codes and limits shown to the user, and how
// the connection file names the station to talk to. The identity tests plant bytes in the emulated
// amplifier, or replace its answers, then call the srvPrd functions over the link and compare the
// results. Model kinds and motor limits are plain lookups and need no link. The station tests work
// from V9_SERVO.CON alone, except for the last, where a refresh of that file asks the emulated
// stations and writes the result back.
class AmpIdentityTest : public OncCmdTest {
 protected:
  void SetUp() override {
    OncCmdTest::SetUp();
    // The expected texts are Japanese, so language 0x0411 is installed before a test asks for any.
    InstallLanguages({0x0411}, 0x0411, "prd9", "prd9");
  }
  // The system condition from STR1 on (17 bytes): bytes 3 to 14 as given.
  static void Condition(const std::array<std::uint8_t, 12>& bytes3to14) {
    Change([&](emu::AmpState& s) {
      // Clearing first keeps bytes of an earlier case out of this one. Array index 0 lands on byte
      // 3, so index 1 is the series code in byte 4 and index 5 the series flag in byte 8.
      s.sys_condition.fill(0);
      for (std::size_t i = 0; i < bytes3to14.size(); ++i)
        s.ConditionByte(qli_rec::kCondModelKind + static_cast<int>(i)) = bytes3to14[i];
    });
  }
};

// One system-condition record with the texts it must produce. The numbers above the array are byte
// positions in the answer, not array indexes.
struct IdentityCase {
  const char* what;
  //                            3     4     5     6     7     8     9     10    11    12    13    14
  std::array<std::uint8_t, 12> bytes;
  // In the first row byte 3 = 0 gives TQ, byte 7 = 3 gives 04 and byte 6 = 0 gives the closing 0.
  const char* amp_model;
  // Comes from byte 7, like the digits in the model: 3 is 04 and 400W, 0 is A5 and 50W.
  const char* capacity;
  const char* amp_option;  // the input voltage
  // Byte 9 picks the motor letters, byte 11 the power digits and byte 12 (the encoder) the form of
  // the rest. Motor 10, power 9, encoder 8 and option 6 in byte 10 give "KMB 30B 6 - 8*6".
  const char* motor_model;
  const char* motor_rest;
  const char* motor_series;  // the rated speed
  // Holds the rated power from byte 11, read through a table that depends on the motor: on motor 6
  // the value 1 is 100W(400V).
  const char* motor_type;
  // The encoder text for byte 12: 2 is 17bit INC, 12 is 24bit ABS.
  const char* motor_option;
  // Byte 8 as two upper-case hex digits, so 0x1A becomes "1A".
  const char* series_flag;
};

// Texts as the Japanese data-services module words them (prd9 5000-8000, 16004).
const IdentityCase kIdentityCases[] = {
    {"the emulator's amplifier", {0, 0x70, 0, 0, 3, 0x01, 4, 0, 3, 2, 0, 0},
     "DRQ 04S9 - TQ 0", "400W", "三相AC200V", "KMC 04CC1 - 2", "低慣性", "3000r/min", "400W", "17bit INC", "01"},
    {"400 V capacity, bus interface, the low-inertia special motor type", {1, 0x30, 1, 5, 6, 0x1A, 1, 2, 4, 0, 1, 0},
     "DRQ 10H9 - TX 5", "1kW(400V)", "DC48V", "KMA 04AC1 - 0", "中容量", "3000r/min", "400W(低慣性)", "なし", "1A"},
    {"encoder 8 on motor 10: the 6 form", {2, 0x70, 3, 4, 9, 0, 10, 6, 9, 8, 2, 0},
     "DRQ 30S9 - TK 4", "3kW", "DC24V", "KMB 30B 6 - 8*6", "高慣性(大容量)", "1500r/min", "3kW(400V)", "17bit ABS", "00"},
    {"encoder 9: the C2 form", {0, 0x70, 0, 0, 3, 0, 3, 8, 5, 9, 0, 0},
     "DRQ 04S9 - TQ 0", "400W", "三相AC200V", "KMB 07BC2 - 98", "高慣性", "3000r/min", "750W", "18bit ABS", "00"},
    {"encoder 12: the 7 form", {0, 0x70, 0, 0, 3, 0, 5, 0, 2, 12, 0, 0},
     "DRQ 04S9 - TQ 0", "400W", "三相AC200V", "KMF 02F 7 - E*0", "フラット", "3000r/min", "200W", "24bit ABS", "00"},
    {"encoder 4 on motor 6: the 5 form and the 400 V motor table", {0, 0x70, 0, 0, 3, 0, 6, 6, 1, 4, 0, 0},
     "DRQ 04S9 - TQ 0", "400W", "三相AC200V", "KMG 01G 5 - 4*6", "高トルク", "2000r/min", "100W(400V)", "20bit INC", "00"},
    {"C1 form with an option word that begins with 6", {0, 0x70, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0},
     "DRQ A5S9 - TQ 0", "50W", "三相AC200V", "KMD A5DC1 - 06", "小容量", "3000r/min", "50W", "なし", "00"},
    {"no motor: its words are missing", {0, 0x70, 0, 0, 3, 0, 0xFF, 0, 0, 2, 0, 0},
     "DRQ 04S9 - TQ 0", "400W", "三相AC200V", " A5C1 - 2", "", "", "50W", "17bit INC", "00"},
};

TEST_F(AmpIdentityTest, IdentityTextsOfSystemConditionRecords) {
  for (const IdentityCase& c : kIdentityCases) {
    SCOPED_TRACE(c.what);
    Condition(c.bytes);
    SPrdAmpIdentity_Data id;
    // The fill makes an unwritten field visible. The reserved bytes must come back as zero, so a
    // successful read has to write them too.
    std::memset(&id, 0x55, sizeof id);
    ASSERT_EQ(srvPrd_SysCondition_Rd(1, id), kOncSuccess);
    EXPECT_STREQ(id.AmpModel, c.amp_model);
    EXPECT_STREQ(id.Capacity, c.capacity);
    EXPECT_STREQ(id.AmpOption, c.amp_option);
    EXPECT_STREQ(id.MotorModel, c.motor_model);
    EXPECT_STREQ(id.MotorRest, c.motor_rest);
    EXPECT_STREQ(id.MotorSeries, c.motor_series);
    EXPECT_STREQ(id.MotorType, c.motor_type);
    EXPECT_STREQ(id.MotorOption, c.motor_option);
    EXPECT_STREQ(id.SeriesFlag, c.series_flag);
    EXPECT_EQ(id.SeriesCode, c.bytes[1]);
    EXPECT_TRUE(std::all_of(id.Reserved, id.Reserved + sizeof id.Reserved, [](std::uint8_t b) { return b == 0; }));
  }
  // Checked after the whole table, so the row whose motor code 0xFF has no words must not add an
  // entry either.
  EXPECT_TRUE(country_errors_.empty());
}

TEST_F(AmpIdentityTest, FailedSystemConditionReadLeavesTheRecord) {
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  // With no retries and the short time-out, the unanswered read fails quickly.
  Onc_Link().retry_count = 0;
  Fault("no-answer");
  SPrdAmpIdentity_Data id;
  // A pattern that no field would hold by chance: comparing all bytes afterwards proves that the
  // failed read wrote nothing, not even zeros.
  std::memset(&id, 0x55, sizeof id);
  EXPECT_EQ(srvPrd_SysCondition_Rd(1, id), kOncNoAnswer);
  EXPECT_TRUE(std::all_of(reinterpret_cast<std::uint8_t*>(&id), reinterpret_cast<std::uint8_t*>(&id) + sizeof id,
                          [](std::uint8_t b) { return b == 0x55; }));
}

// ---- Versions -------------------------------------------------------------------

struct VersionCase {
  const char* what;
  std::function<void(emu::AmpState&)> state;
  const char* text1;
  const char* text2;
  const char* text3;
};

TEST_F(AmpIdentityTest, VersionTextsFromTheRomNumberOrTheOlderReads) {
  const VersionCase cases[] = {
      {"release build, no option", [](emu::AmpState&) {}, "V01.20-N0003 ", "2109 / 0042", "0000 / NONE"},
      {"debug build, safety option",
       [](emu::AmpState& s) {
         // In these rows the high digit of rom_no[5] goes with the option kind: 2 is SAFE, 4 is
         // DIO, 8 is another kind. The low digit 0 goes with DBG, and 1 leaves it out. Bytes 10
         // and 11 become the option's "1234".
         s.rom_no[5] = 0x20;
         s.rom_no[10] = 0x12;
         s.rom_no[11] = 0x34;
       },
       "V01.20-N0003 DBG", "2109 / 0042", "1234 / SAFE"},
      {"input/output option", [](emu::AmpState& s) { s.rom_no[5] = 0x41; }, "V01.20-N0003 ", "2109 / 0042",
       "0000 / DIO "},
      {"other option kind, no card", [](emu::AmpState& s) { s.rom_no[5] = 0x81; }, "V01.20-N0003 ", "2109 / 0042",
       "0000 / NONE"},
      {"other option kind, a card",
       [](emu::AmpState& s) {
         s.rom_no[5] = 0x81;
         // For this option kind the third text comes from op_no: the leading 1 says a card is
         // there, and the next two bytes are printed as lower-case hex. The row before leaves
         // op_no alone and gets NONE.
         s.op_no = {1, 0xAB, 0xCD};
       },
       "V01.20-N0003 ", "2109 / 0042", "abcd / ????"},
      {"older amplifier",
       [](emu::AmpState& s) {
         // With the ROM number refused, the version comes from ver_zno, where 0x02 and 0x15 read
         // as "V02.15". Nothing supplies the second text, so it becomes stars.
         s.rom_no_unsupported = true;
         s.ver_zno = {0x02, 0x15};
       },
       "V02.15", "****", "****"},
      {"older amplifier with a card",
       [](emu::AmpState& s) {
         s.rom_no_unsupported = true;
         s.op_no = {1, 0x12, 0x34};
       },
       "V01.20", "****", "1234 / ????"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset has to come before the change, or a row would inherit the ROM bytes or the
    // unsupported mark of the row before it.
    Amp().Reset();
    Change(c.state);
    char texts[3][40] = {};
    ASSERT_EQ(srvPrd_AmpVersion_Rd(1, texts), kOncSuccess);
    EXPECT_STREQ(texts[0], c.text1);
    EXPECT_STREQ(texts[1], c.text2);
    EXPECT_STREQ(texts[2], c.text3);
  }
}

TEST_F(AmpIdentityTest, VersionReadFailures) {
  Onc_Link().retry_count = 0;
  // The option card read refused: "ERR " with ff ff; the status is the ROM read's.
  Change([](emu::AmpState& s) { s.rom_no[5] = 0x81; });
  // The option kind 0x81 set above is what makes the card read at address 0x24 happen. Its refusal
  // shows only in the third text; the call still succeeds.
  Amp().SetHandler(0x50, 0x02, 0x24, [](emu::AmpState&, const emu::Request&, emu::AnswerBody& b) {
    b.end_code = 0x50;
  });
  char texts[3][40] = {};
  ASSERT_EQ(srvPrd_AmpVersion_Rd(1, texts), kOncSuccess);
  EXPECT_STREQ(texts[2], "ffff / ERR ");
  // An older amplifier whose version read fails: stars, and that read's status.
  Change([](emu::AmpState& s) { s.rom_no_unsupported = true; });
  // Address 0x21 is the older version read. Here the refusal does become the result, unlike that
  // of the card, and all three texts turn to stars.
  Amp().SetHandler(0x50, 0x02, 0x21, [](emu::AmpState&, const emu::Request&, emu::AnswerBody& b) {
    b.end_code = 0x50;
  });
  EXPECT_EQ(srvPrd_AmpVersion_Rd(1, texts), kOncCommError);
  EXPECT_STREQ(texts[0], "****");
  EXPECT_STREQ(texts[1], "****");
  EXPECT_STREQ(texts[2], "****");
  // The ROM read itself failing returns at once, texts as they were.
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  Fault("no-answer");
  // A marker: when the first read gets no answer, the text buffers are not even cleared, whereas
  // the failure before this one overwrote them.
  std::strcpy(texts[0], "keep");
  EXPECT_EQ(srvPrd_AmpVersion_Rd(1, texts), kOncNoAnswer);
  EXPECT_STREQ(texts[0], "keep");
}

// ---- Series check -----------------------------------------------------------------

TEST_F(AmpIdentityTest, SeriesCodeCheckAndTheIgnoreSwitch) {
  // The first argument is the series code, the second the series flag. Code 0x70 passes with any
  // flag tried here, 0x30 passes with flag 1 but not with 0, and 0x31 fails even with flag 1.
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x30, 0), 0);
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x30, 1), 1);
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x70, 0), 1);
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x70, 7), 1);
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x31, 1), 0);
  // The switch is read once: a change while the program runs counts only after a restart.
  Write("Motiq.INI", "[Motiq]\r\nIgnoreAmpCode=1\r\n");
  // The calls above already fixed the switch as off, so the new file has no effect until
  // PrdAmpCode_Forget drops the remembered value.
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x30, 0), 0);
  PrdAmpCode_Forget();
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x30, 0), 1);
  // With the switch on, even a code of 0 passes.
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x00, 0), 1);
  Write("Motiq.INI", "[Motiq]\r\nIgnoreAmpCode=0\r\n");
  // The file now says 0, but the remembered 1 still counts because nothing has been forgotten
  // since.
  EXPECT_EQ(srvPrd_AmpCode_Chk(0x30, 0), 1);
}

// The check as callers make it: system-condition bytes 4 and 8 of the amplifier.
TEST_F(AmpIdentityTest, TheEmulatedAmplifierPassesAndAForeignOneDoesNot) {
  std::uint8_t cond[17] = {};
  ASSERT_EQ(Onc_SysCondition_Rd(1, 17, cond), kOncSuccess);
  EXPECT_EQ(srvPrd_AmpCode_Chk(cond[4], cond[8]), 1);
  // Both bytes have to change: code 0x30 with a flag of 1 would still be accepted.
  Change([](emu::AmpState& s) { s.ConditionByte(qli_rec::kCondSeries) = 0x30, s.ConditionByte(qli_rec::kCondSeriesFlag) = 0; });
  ASSERT_EQ(Onc_SysCondition_Rd(1, 17, cond), kOncSuccess);
  EXPECT_EQ(srvPrd_AmpCode_Chk(cond[4], cond[8]), 0);
}

// ---- Model kinds, motors, names, station ---------------------------------------------

TEST(AmpKinds, ModelKindTextsAndBases) {
  // The three arrays run in step, and the index is the kind number. LIN_QX is kind 4, with base 2
  // (LIN) and flag 1.
  const char* const names[] = {"VEL", "ROR", "LIN", "ETC", "LIN_QX", "VEL_QX"};
  const int bases[] = {0, 1, 2, 3, 2, 0};
  const int flags[] = {0, 0, 0, 0, 1, 1};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(srvPrd_KisyuStr_to_No(names[k]), k);
    std::string text;
    EXPECT_EQ(srvPrd_KisyuNo_to_Str(k, text), 0);
    EXPECT_EQ(text, names[k]);
    int base = -1, flag = -1;
    EXPECT_EQ(srvPrd_KisyuBase_Rd(k, base, flag), 0);
    EXPECT_EQ(base, bases[k]);
    EXPECT_EQ(flag, flags[k]);
    // The number made from base and flag is the base itself, so this is no way back for the QX
    // kinds: 4 splits into 2 and 1 and returns as 2.
    EXPECT_EQ(srvPrd_KisyuNo_Mak(base, flag), base);
  }
  std::string text = "keep";
  // Names must match exactly, including case. An unknown name or number gives -1 and leaves the
  // caller's text alone.
  EXPECT_EQ(srvPrd_KisyuStr_to_No("vel"), -1);
  EXPECT_EQ(srvPrd_KisyuStr_to_No(""), -1);
  EXPECT_EQ(srvPrd_KisyuNo_to_Str(6, text), -1);
  EXPECT_EQ(srvPrd_KisyuNo_to_Str(-1, text), -1);
  EXPECT_EQ(text, "keep");
  int base = 0, flag = 0;
  EXPECT_EQ(srvPrd_KisyuBase_Rd(6, base, flag), -1);
}

TEST(AmpKinds, MotorLimitsByCode) {
  // Each row is a motor code, then its speed, torque and third limit. Codes such as -1 and 15 do
  // not fail: they get 6000, 300 and 300 with status 0.
  const int expect[][4] = {{0, 5000, 300, 100}, {1, 5000, 300, 100}, {2, 2500, 300, 30}, {3, 6000, 300, 300},
                           {5, 6000, 300, 300}, {7, 3000, 300, 30},  {8, 6000, 300, 300}, {9, 5000, 300, 300},
                           {10, 2500, 300, 30}, {11, 6000, 300, 300}, {15, 6000, 300, 300}, {-1, 6000, 300, 300}};
  for (const auto& e : expect) {
    SCOPED_TRACE(e[0]);
    int speed = 0, torque = 0, third = 0;
    EXPECT_EQ(srvPrd_MotorSpec_Rd(e[0], speed, torque, third), 0);
    EXPECT_EQ(speed, e[1]);
    EXPECT_EQ(torque, e[2]);
    EXPECT_EQ(third, e[3]);
  }
  // The table is laid out by code, so row n must carry n in its first column.
  for (int code = 0; code < kPrdMotorCodes; ++code) {
    EXPECT_EQ(kPrdMotorTable[code][0], code);
    EXPECT_EQ(kPrdMotorTable[code][4], 1);
  }
}

TEST(AmpPort, ThePortInterlockIsAlwaysGranted) {
  EXPECT_EQ(srvPrd_ComPortLock_motiq(0), 0);
  EXPECT_EQ(srvPrd_ComPortLock_motiq(1), 0);
}

class AmpStationTest : public PrdFolderTest {};

TEST_F(AmpStationTest, TargetStationIsTheCurrentRowsStation) {
  // The number after SERVO is the current row, counted from 1 below the header. Row 2 is
  // "005,1,second", hence station 5.
  Write("V9_SERVO.CON", "SERVO,2\n3\nheader\n001,0,first\n005,1,second\n999,0,\n");
  int station = -1;
  EXPECT_EQ(srvPrd_TargetAmpKyoku_Rd(station), kOncSuccess);
  EXPECT_EQ(station, 5);
  Write("V9_SERVO.CON", "SERVO,3\n3\nheader\n001,0,first\n005,1,second\n999,0,\n");
  EXPECT_EQ(srvPrd_TargetAmpKyoku_Rd(station), kOncSuccess);
  EXPECT_EQ(station, 999);  // an unused row: the caller tells
  // Failures of the file are its statuses; the station stays.
  station = -1;
  Write("V9_SERVO.CON", "SERVO,7\n3\nheader\n001,0,first\n");
  EXPECT_EQ(OncSigned(srvPrd_TargetAmpKyoku_Rd(station)), -5);
  Write("V9_SERVO.CON", "SERVO,x\n3\nheader\n001,0,first\n");
  EXPECT_EQ(OncSigned(srvPrd_TargetAmpKyoku_Rd(station)), -5);
  // Row 40 gives -1, not the -5 that row 7 gives when the file has no such row.
  Write("V9_SERVO.CON", "SERVO,40\n3\nheader\n001,0,first\n");
  EXPECT_EQ(OncSigned(srvPrd_TargetAmpKyoku_Rd(station)), -1);
  std::filesystem::remove(Path("V9_SERVO.CON"));
  EXPECT_EQ(OncSigned(srvPrd_TargetAmpKyoku_Rd(station)), -3);
  EXPECT_EQ(station, -1);
}

}  // namespace

namespace {

// The connection file's refresh asks each row's own station.
class AmpStationProbeTest : public PrdFolderTest {
 protected:
  void SetUp() override {
    PrdFolderTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    // The in-process amplifier is shared by the whole test program, so its stations and logged
    // requests are cleared before and after each test.
    emu::InProcessAmplifier().Reset();
    // Installs the function the refresh calls to learn whether a row's station answers.
    srvPrd_AmpData_SetProbe(&PrdAmp_StationAnswers);
    // A serial link (the built-in emulator, no USB check), one try, a short time-out.
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,0,100,8,2,0,0\n\n0,1,0\n1\n2\n1,254,0,0\n\n\n0\n0\n");
    // The stored flags are the opposite of what the test expects (0, 0, 1 against 1, 1, 0), so a
    // refresh that changed nothing would fail on every row.
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,one\n005,0,five\n009,1,nine\n");
  }
  void TearDown() override {
    // The link is taken down before the amplifier behind it is reset, and the base fixture comes
    // last.
    PrdLink_Reset();
    qliExit();
    emu::InProcessAmplifier().Reset();
    PrdFolderTest::TearDown();
  }
  // Refreshes one row, counted from 1, and returns its flag. The call gives status 0 even when the
  // station is silent; only the flag tells. It starts at -1, so an unset flag cannot pass for 0 or
  // 1.
  int Refresh(int row) {
    int count = 0, station = 0, flag = -1;
    std::string name;
    EXPECT_EQ(srvPrd_AmpData_Rd(row, 1, count, station, name, flag), 0);
    return flag;
  }
};

TEST_F(AmpStationProbeTest, RefreshMarksTheRowsWhoseAmplifierAnswers) {
  emu::InProcessAmplifier().SetStations({1, 5});
  EXPECT_EQ(Refresh(1), 1);
  EXPECT_EQ(Refresh(2), 1);
  EXPECT_EQ(Refresh(3), 0);  // nobody at 9
  // Each read went to its row's station, not to the link's.
  const auto requests = emu::InProcessAmplifier().Requests();
  ASSERT_GE(requests.size(), 3u);
  // Byte 3 of a frame names the station on this direct connection. The size check above must stop
  // the test first if there are fewer than three requests to index.
  EXPECT_EQ(requests[0][3], 1);
  EXPECT_EQ(requests[1][3], 5);
  EXPECT_EQ(requests[2][3], 9);
  // The refresh must close the connections it opened.
  EXPECT_EQ(Onc_Net_State().open_count, 0);
  // The new flag also has to reach the file: row 009 was written with 1 and now holds 0.
  EXPECT_NE(Read("V9_SERVO.CON").find("009,0,nine"), std::string::npos);
}

}  // namespace
