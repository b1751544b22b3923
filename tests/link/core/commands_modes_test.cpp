// The mode commands: the request of their row, the STR word back, and what
// the amplifier does with them.
#include "link/core/link_state.h"
#include "tests/link/core/commands_fixture.h"

namespace {

using StrFn = OncStatus (*)(int, std::uint16_t*);

// One row number paired with the function that must send it. The test takes the expected bytes
// from OncCmdTable, so a wrong pairing shows up as a mismatch in command, mode or address under
// that row's name.
struct StrCase {
  // Used directly as an index into OncCmdTable with no range check, so it must be a valid row.
  int row;
  StrFn fn;
};

// Every function of the STR-word shape with data 0: row bytes, data 00 00.
const StrCase kStrWordRows[] = {
    {19, Onc_Offline_Set},      {20, Onc_Online_Chg},       {21, Onc_Run_Off},          {22, Onc_Run_On},
    {23, Onc_Pulse1_Invalid},   {24, Onc_Pulse1_Valid},     {25, Onc_Pulse2_Invalid},   {26, Onc_Pulse2_Valid},
    {27, Onc_Pmotion_Off},      {28, Onc_Pmotion_On},       {29, Onc_VerirevuLimit_Off}, {30, Onc_VerirevuLimit_On},
    {31, Onc_OneStop_Off},      {32, Onc_OneStop_On},       {33, Onc_Place_Cancel},     {34, Onc_OverLaid_Off},
    {35, Onc_OverLaid_On},      {39, Onc_InterrPlace_Off},  {40, Onc_InterrPlace_On},   {41, Onc_StartPoint_Run},
    {42, Onc_ManuPluse_Snd},    {43, Onc_ManuMinus_Snd},    {45, Onc_SkipPluse_Snd},    {46, Onc_SkipMinus_Snd},
    {47, Onc_Alarm_Rst},        {48, Onc_Place_Prst},       {49, Onc_StdPara_Init},     {50, Onc_SysPara_Init},
    {51, Onc_TracePara_Init},   {52, Onc_PlaceDat_Init},    {53, Onc_AlarmHis_Init},    {64, Onc_Trace_Stop},
    {65, Onc_Trace_Start},      {66, Onc_HistTrace_On},     {67, Onc_RealTrace_On},     {75, Onc_AllForceIO_Cancel},
    {80, Onc_ProgWtMode_On},    {82, Onc_ProgWt_Finish},    {116, Onc_ManuPluse_Snd2},  {117, Onc_ManuMinus_Snd2},
    {118, Onc_Manu_Stop},
};

// Each row starts from a reset amplifier, because several of these commands change its state
// (offline, servo on, initialisation) and would otherwise influence the next row. STR2 has to be
// set again after each reset.
TEST_F(OncCmdTest, StrWordCommandsSendTheirRowWithData0AndHandBackTheStatusWord) {
  for (const StrCase& c : kStrWordRows) {
    SCOPED_TRACE(OncCmdTable[c.row].name);
    Amp().Reset();
    Change([](emu::AmpState& s) { s.str2 = 0x5A; });  // a status word with both bytes set
    // Starts with both bytes at 0xFF, so a function that leaves its output alone fails the STR2
    // comparison below.
    std::uint16_t out = 0xFFFF;
    ASSERT_EQ(c.fn(3, &out), kOncSuccess);
    const Bytes r = Last();
    const SOncCmd_Data& row = OncCmdTable[c.row];
    // 16 header bytes, then memory kind, three address bytes and two data bytes: 16 + 4 + 2 = 22.
    ASSERT_EQ(r.size(), 22u) << Hex(r);
    EXPECT_EQ(r[1], 0x7A);
    EXPECT_EQ(r[3], 3);  // the link's station, not the argument
    EXPECT_EQ(r[10], row.command);
    EXPECT_EQ(r[11], row.mode);
    // The length field counts the bytes from 16 on, here 4 + 2 = 6. It is sent low byte first in
    // bytes 14 and 15.
    EXPECT_EQ(L(r), 6);
    EXPECT_EQ(Tail(r), (Bytes{row.mem_kind, row.adr_low, row.adr_mid, row.adr_high, 0x00, 0x00}));
    // The answer's STR1 and STR2: the status word after the command.
    const emu::AmpState s = State();
    // STR1 is the low byte of the word and STR2 the high byte, so an STR1 of 0x04 with this STR2
    // would read 0x5A04.
    EXPECT_EQ(out >> 8, 0x5A);
    // The state is read after the command, so STR1 is compared as the command left it. The refusal
    // bit is masked out of the answer only, since the state does not keep it.
    EXPECT_EQ(out & 0xFF & ~emu::kStr1SettingError, s.str1);  // bit 6: refused in this state
  }
}

// These commands have no data of their own: the value replaces the table's middle address byte,
// and the two data bytes stay 0. For row 37 with 0x42, the third byte from 16 on is 0x42.
TEST_F(OncCmdTest, ValueCommandsPutTheValueInAddressMiddle) {
  struct Case {
    int row;
    OncStatus (*fn)(int, std::uint8_t, std::uint16_t*);
    std::uint8_t value;
  };
  const Case cases[] = {{36, Onc_ManuSpeed_Sel, 5}, {37, Onc_UpDownTime_Sel, 0x42}, {38, Onc_OverLaid_Sel, 7},
                        {44, Onc_PlaceMotion_Run, 0x12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(OncCmdTable[c.row].name);
    std::uint16_t out = 0;
    ASSERT_EQ(c.fn(1, c.value, &out), kOncSuccess);
    const SOncCmd_Data& row = OncCmdTable[c.row];
    EXPECT_EQ(Tail(Last()), (Bytes{row.mem_kind, row.adr_low, c.value, row.adr_high, 0x00, 0x00}));
  }
  // The loop has no reset, so the values written by its first two cases are still in the state
  // here.
  EXPECT_EQ(State().manual_speed, 5);
  EXPECT_EQ(State().up_down_time, 0x42);
}

// The edge case of the frame: row 53 on a direct link to station 3.
TEST_F(OncCmdTest, AlarmHistoryInitOnStation3IsTheDocumentedFrame) {
  std::uint16_t out = 0;
  // The argument 7 appears nowhere in the expected frame; byte 3 holds 3, the station of the link.
  // Bytes 14 and 15 (06 00) count the six bytes that follow them.
  ASSERT_EQ(Onc_AlarmHis_Init(7, &out), kOncSuccess);
  EXPECT_EQ(Last(), (Bytes{0xFF, 0x7A, 0x00, 0x03, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x51,
                           0x00, 0x00, 0x01, 0x06, 0x00, 0x08, 0x00, 0x01, 0x23, 0x00, 0x00}));
}

// What the amplifier does with the test-run commands, as the online command
// manager drives them.
TEST_F(OncCmdTest, OfflineServoOnJogAndBackOnline) {
  std::uint16_t w = 0;
  std::uint8_t seq[6] = {};
  // Servo on needs the amplifier offline: refused with STR1 bit 6 while online.
  ASSERT_EQ(Onc_Run_On(1, &w), kOncSuccess);
  // A successful return only says that the exchange worked. A refusal arrives inside the status
  // word, so both have to be checked. The cast passes the word's bytes in memory order, which puts
  // STR1 first on a little-endian host.
  EXPECT_EQ(OncSigned(srvPrd_Onc_STR_ERR_Chk(reinterpret_cast<std::uint8_t*>(&w))), -27);
  EXPECT_FALSE(State().ServoOn());

  ASSERT_EQ(Onc_Offline_Set(1, &w), kOncSuccess);
  EXPECT_TRUE(w & emu::kStr1Offline);
  // A separate status read shows that the offline bit lasts and was not just part of the answer to
  // the command that set it.
  ASSERT_EQ(Onc_Status_Rd(1, &w), kOncSuccess);
  EXPECT_TRUE(w & emu::kStr1Offline);
  ASSERT_EQ(Onc_Run_On(1, &w), kOncSuccess);
  EXPECT_EQ(srvPrd_Onc_STR_ERR_Chk(reinterpret_cast<std::uint8_t*>(&w)), kOncSuccess);
  ASSERT_EQ(Onc_Seqmod_Rd(1, 6, seq), kOncSuccess);
  // Bytes 0 and 1 of the record are STR1 and STR2, so the sequence-mode data starts at index 2.
  EXPECT_EQ(seq[3], emu::kSeqServoOn);

  // Manual mode and jog: the motor turns while the jog commands keep coming.
  ASSERT_EQ(srvPrd_Onc_General_Acs2(1, 0x51, 0, 0x08, 0, 1, 0x36, 0, nullptr, 0, nullptr, 2, seq), kOncSuccess);
  // Manual mode was requested through the generic access with address bytes 00 01 36; the check
  // reads the emulator's state because the returned bytes hold only the status word.
  EXPECT_EQ(State().operating, emu::OperatingMode::kManual);
  ASSERT_EQ(Onc_ManuSpeed_Sel(1, 4, &w), kOncSuccess);
  // Each jog command is followed by a step of the emulated clock, which gives the motor time to
  // move without any real waiting.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Onc_ManuPluse_Snd2(1, &w), kOncSuccess);
    Amp().AdvanceClock(100'000);
  }
  ASSERT_EQ(Onc_ManuPluse_Snd2(1, &w), kOncSuccess);
  EXPECT_GT(State().position, 0);
  EXPECT_EQ(State().jog, emu::Jog::kPlus);
  // Sent while the plus jog is still active, so the direction changes without a stop command in
  // between.
  ASSERT_EQ(Onc_ManuMinus_Snd2(1, &w), kOncSuccess);
  EXPECT_EQ(State().jog, emu::Jog::kMinus);
  ASSERT_EQ(Onc_Manu_Stop(1, &w), kOncSuccess);
  EXPECT_EQ(State().jog, emu::Jog::kStopped);

  ASSERT_EQ(Onc_Run_Off(1, &w), kOncSuccess);
  ASSERT_EQ(Onc_Online_Chg(1, &w), kOncSuccess);
  EXPECT_FALSE(w & emu::kStr1Offline);
  EXPECT_FALSE(State().Offline());
  // No command in this test leaves manual mode explicitly; going online is what returns the
  // amplifier to normal operation.
  EXPECT_EQ(State().operating, emu::OperatingMode::kNormal);
  // Online again, a jog is refused.
  ASSERT_EQ(Onc_ManuPluse_Snd2(1, &w), kOncSuccess);
  EXPECT_EQ(OncSigned(srvPrd_Onc_STR_ERR_Chk(reinterpret_cast<std::uint8_t*>(&w))), -27);
}

// Homing needs the amplifier offline with the servo on, so those two commands come first. Bit 7 of
// op[19] is the completion flag, read once while homing runs and once after the clock has moved
// on.
TEST_F(OncCmdTest, HomingRunsUntilItHasFoundItsReferenceThenReportsCompletion) {
  std::uint16_t w = 0;
  std::uint8_t seq[6] = {}, op[34] = {};
  ASSERT_EQ(Onc_Offline_Set(1, &w), kOncSuccess);
  ASSERT_EQ(Onc_Run_On(1, &w), kOncSuccess);
  ASSERT_EQ(Onc_StartPoint_Run(1, &w), kOncSuccess);
  EXPECT_EQ(srvPrd_Onc_STR_ERR_Chk(reinterpret_cast<std::uint8_t*>(&w)), kOncSuccess);
  // Reads 34 bytes from memory kind 0x02, address 00 00 13, with no request data. The count
  // includes STR1 and STR2, so op[2] is the first data byte.
  ASSERT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 0x02, 0, 0, 0x13, 0, nullptr, 34, op), kOncSuccess);
  EXPECT_FALSE(op[19] & 0x80);
  ASSERT_EQ(Onc_Seqmod_Rd(1, 6, seq), kOncSuccess);
  EXPECT_EQ(seq[3], emu::kSeqHoming);
  // Must be long enough for the emulated homing to end. If homing is made slower in the emulator,
  // this step has to grow with it.
  Amp().AdvanceClock(2'000'000);
  ASSERT_EQ(Onc_Seqmod_Rd(1, 6, seq), kOncSuccess);
  EXPECT_EQ(seq[2], 0);
  EXPECT_EQ(seq[3], emu::kSeqServoOn);
  ASSERT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 0x02, 0, 0, 0x13, 0, nullptr, 34, op), kOncSuccess);
  EXPECT_TRUE(op[19] & 0x80);
  EXPECT_TRUE(op[2] & 0x80);  // servo on
}

// The bit has inverted sense: it is set while no positioning runs and clear during a run. It is
// checked in the command's own status word and again in byte 0 of the record read afterwards.
TEST_F(OncCmdTest, PositioningRunClearsAndRestoresStr1Bit1) {
  std::uint16_t w = 0;
  std::uint8_t place[35] = {};
  ASSERT_EQ(Onc_Offline_Set(1, &w), kOncSuccess);
  ASSERT_EQ(Onc_Run_On(1, &w), kOncSuccess);
  EXPECT_TRUE(w & emu::kStr1NoPlaceRun);
  // The point number 0x12 travels in the middle address byte and comes back as place[2] while the
  // point executes.
  ASSERT_EQ(Onc_PlaceMotion_Run(1, 0x12, &w), kOncSuccess);
  EXPECT_FALSE(w & emu::kStr1NoPlaceRun);
  ASSERT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 0x01, 0, 0, 0x03, 0, nullptr, 35, place), kOncSuccess);
  EXPECT_EQ(place[2], 0x12);  // the executing point
  EXPECT_FALSE(place[0] & emu::kStr1NoPlaceRun);
  Amp().AdvanceClock(1'000'000);
  ASSERT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 0x01, 0, 0, 0x03, 0, nullptr, 35, place), kOncSuccess);
  EXPECT_TRUE(place[0] & emu::kStr1NoPlaceRun);
  // Once the run has ended the executing point reads 0 again, together with the restored bit.
  EXPECT_EQ(place[2], 0);
}

TEST_F(OncCmdTest, InitialisationReportsRunningUntilItsStatusReadsHavePassed) {
  std::uint16_t w = 0;
  ASSERT_EQ(Onc_StdPara_Init(1, &w), kOncSuccess);
  // -29 is the result the STR check gives for an STR1 of 0x08, so here it means work in progress
  // and not a failed command.
  EXPECT_EQ(OncSigned(srvPrd_Onc_STR_ERR_Chk(reinterpret_cast<std::uint8_t*>(&w))), -29);  // started
  // The amplifier counts status reads, not time. With init_reads at 2, two reads would still
  // report running and the third, after the loop, would find the bit clear.
  for (int i = 0; i < State().init_reads; ++i) {
    ASSERT_EQ(Onc_Status_Rd(1, &w), kOncSuccess);
    EXPECT_TRUE(w & emu::kStr1InitRunning) << i;
  }
  ASSERT_EQ(Onc_Status_Rd(1, &w), kOncSuccess);
  // 0x88 covers bits 7 and 3. Each error case in the OncStrCheck table has at least one of them
  // set, so with both clear the status word carries no error.
  EXPECT_FALSE(w & 0x88);
  EXPECT_EQ(State().std_para_inits, 1u);
  // With no reads to wait, the amplifier finishes at once.
  Change([](emu::AmpState& s) { s.init_reads = 0; });
  ASSERT_EQ(Onc_PlaceDat_Init(1, &w), kOncSuccess);
  EXPECT_EQ(srvPrd_Onc_STR_ERR_Chk(reinterpret_cast<std::uint8_t*>(&w)), kOncSuccess);
}

// The current alarm and the history are cleared by different commands. The reset removes the alarm
// and its STR1 bit but leaves both history entries, which only the history initialisation removes.
TEST_F(OncCmdTest, AlarmResetAndHistoryClear) {
  Change([](emu::AmpState& s) {
    emu::RaiseAlarm(s, 0x21, 3);
    emu::RaiseAlarm(s, 0x45);
  });
  std::uint16_t w = 0;
  ASSERT_EQ(Onc_Status_Rd(1, &w), kOncSuccess);
  EXPECT_TRUE(w & emu::kStr1Alarm);
  std::uint8_t status[10] = {};
  ASSERT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 0x02, 0, 0, 0x10, 0, nullptr, 10, status), kOncSuccess);
  // The alarm raised last, 0x45, is the current one; the earlier 0x21 is left only in the history.
  EXPECT_EQ(status[2], 0x45);
  ASSERT_EQ(Onc_Alarm_Rst(1, &w), kOncSuccess);
  EXPECT_FALSE(w & emu::kStr1Alarm);
  EXPECT_EQ(State().alarm, 0);
  EXPECT_EQ(State().history.size(), 2u);
  ASSERT_EQ(Onc_AlarmHis_Init(1, &w), kOncSuccess);
  EXPECT_TRUE(State().history.empty());
}

TEST_F(OncCmdTest, StdParaInitAllStopsAtTheFirstFailure) {
  std::uint16_t w = 0;
  const int stations[] = {1, 2, 3};
  ASSERT_EQ(Onc_StdPara_InitAll(3, stations, &w), kOncSuccess);
  // Requests carry the link's station and not the argument, so all three initialisations reach the
  // same emulated amplifier and its counter rises to 3.
  EXPECT_EQ(State().std_para_inits, 3u);
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  // Without retries one unanswered command is exactly one request. With retries, the count below
  // could not tell a repeated first station from a second station.
  Onc_Link().retry_count = 0;
  Fault("no-answer");
  Amp().ClearRequests();
  EXPECT_EQ(Onc_StdPara_InitAll(3, stations, &w), kOncNoAnswer);
  EXPECT_EQ(Amp().RequestCount(), 1u);  // the first one only
}

// Forced outputs: the signal mode takes an output pattern, the pulse mode pulse
// output; both end only with a power cycle.
TEST_F(OncCmdTest, ForcedOutputModesLastUntilThePowerIsCycled) {
  std::uint8_t ans[2] = {};
  // The codes of OUT 1 to 8: OUT 1 and 3 on, OUT 4 off, the others as they are.
  std::uint8_t pattern[32] = {0x01, 0x00, 0x01, 0x02};
  // A pattern outside the signal mode is refused.
  ASSERT_EQ(srvPrd_Onc_General_Acs2(1, 0x51, 0, 0x0D, 0, 1, 4, 0, nullptr, 32, pattern, 2, ans), kOncSuccess);
  // Address 00 01 04 carries the pattern and 00 01 03 switches the signal mode on. The same
  // pattern is sent before and after the switch, so the mode alone decides between -27 and
  // success.
  EXPECT_EQ(OncSigned(srvPrd_Onc_STR_ERR_Chk(ans)), -27);
  ASSERT_EQ(srvPrd_Onc_General_Acs2(1, 0x51, 0, 0x0D, 0, 1, 3, 0, nullptr, 0, nullptr, 2, ans), kOncSuccess);
  EXPECT_EQ(State().forced, emu::ForcedMode::kSignal);
  ASSERT_EQ(srvPrd_Onc_General_Acs2(1, 0x51, 0, 0x0D, 0, 1, 4, 0, nullptr, 32, pattern, 2, ans), kOncSuccess);
  EXPECT_EQ(srvPrd_Onc_STR_ERR_Chk(ans), kOncSuccess);
  std::uint8_t io[10] = {};
  ASSERT_EQ(Onc_DiDo_Rd2(1, 10, io), kOncSuccess);
  // Bytes 6 to 9 are the outputs. OUT 1 and OUT 3 are bits 0 and 2, so 0x01 + 0x04 = 0x05; OUT 4,
  // bit 3, is off.
  EXPECT_EQ(Bytes(io + 6, io + 10), (Bytes{0x05, 0x00, 0x00, 0x00}));
  Amp().PowerCycle();
  EXPECT_EQ(State().forced, emu::ForcedMode::kNone);
}

}  // namespace
