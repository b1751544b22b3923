// The names of the request bytes (platform/qli/qli_requests.h) and of the
// records' layouts (platform/qli/qli_records.h). The link and the emulator
// both go by them, so the emulator no longer catches a wrong byte: a name is
// held to the online-command table's row of the same request where there is
// one, and to the amplifier's bytes where there is none.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "link/core/command_table.h"
#include "link/core/generic_access.h"

namespace {

// Tests of one program build as one batch: the names stay inside each test.
TEST(RequestNames, EveryNameAgreesWithTheCommandTableRowOfItsRequest) {
  using namespace qli_req;
  // Four of a row's six command bytes. The low address byte is not compared, and the middle one is
  // checked only for the switches, in the next test.
  struct Named {
    OncRow row;
    std::uint8_t command, mode, kind, high;
  };
  // Onc_SysCondition_Rd shows the scheme: its row holds 50 00 02 00 00 04, so kCmdRead must be
  // 0x50, kKindStatus 0x02 and kStatusSysCondition 0x04. Command and kind are independent:
  // Onc_DiDo_Rd2 pairs the trace command with the status kind. Where a line has kOncFromArgument
  // the row holds a filler, 0xFF in Onc_PhysicalAdrs_Rd, instead of a fixed request byte. Off and
  // on rows such as Onc_Run_Off and Onc_Run_On look the same here. A new name is covered only once
  // a line here uses it.
  const Named cases[] = {
      {OncRow::Onc_Mondat_Rd2, kCmdRead, 0, kKindMonitor, kMonitorRecord},
      {OncRow::Onc_Seqmod_Rd, kCmdRead, 0, kKindStatus, kStatusSeqMode},
      {OncRow::Onc_SysCondition_Rd, kCmdRead, 0, kKindStatus, kStatusSysCondition},
      {OncRow::Onc_AlarmHis_Rd2, kCmdRead, 0, kKindStatus, kStatusAlarmHistory},
      {OncRow::Onc_DiDo_Rd2, kCmdTrace, 0, kKindStatus, kStatusIo},
      {OncRow::Onc_VerAndZNo_Rd, kCmdRead, 0, kKindStatus, kStatusVersion},
      {OncRow::Onc_OpNo_Rd, kCmdRead, 0, kKindStatus, kStatusOpNo},
      {OncRow::Onc_ExtDiDo_Rd, kCmdRead, 0, kKindStatus, kStatusExtIo},
      {OncRow::Onc_RomNo_Rd, kCmdRead, 0, kKindStatus, kStatusRomNo},
      {OncRow::Onc_StdPara_Rd, kCmdRead, 0, kKindStdParams, kParamRead},
      {OncRow::Onc_StdPara_Wt, kCmdWrite, 0, kKindStdParams, kParamWrite},
      {OncRow::Onc_Para_Rd2, kCmdRead, 0, kKindParamValues, kParamRead},
      {OncRow::Onc_Para_Wt2, kCmdWrite, 0, kKindParamValues, kParamWrite},
      {OncRow::Onc_ParaTbl_Rd2, kCmdRead, 0, kKindParamTable, kParamRead},
      {OncRow::Onc_PlaceDat_Rd, kCmdRead, 0, kKindPoints, 0x00},
      {OncRow::Onc_Offline_Set, kCmdWrite, 0, kKindMode, kModeOnline},
      {OncRow::Onc_Online_Chg, kCmdWrite, 0, kKindMode, kModeOnline},
      {OncRow::Onc_Run_Off, kCmdWrite, 0, kKindMode, kModeServo},
      {OncRow::Onc_Run_On, kCmdWrite, 0, kKindMode, kModeServo},
      {OncRow::Onc_TracePara_Init, kCmdWrite, 0, kKindMode, kModeTraceParamsInit},
      {OncRow::Onc_ForceIO_Regist, kCmdWrite, 0, kKindForced, 0x00},
      {OncRow::Onc_Program_Rd, kCmdProgram, 0, kKindProgram, kProgramRead},
      {OncRow::Onc_Program_Wt, kCmdProgram, 0, kKindProgram, kProgramWrite},
      {OncRow::Onc_Status_Rd, kCmdProgram, 0, kKindProgram, kProgramStatus},
      {OncRow::Onc_Status_Rd2, kCmdProgram, 0, kKindProgram, kProgramStatus2},
      {OncRow::Onc_RealTraceDat_Rd, kCmdTrace, 0, kKindTrace, kTraceRealTimeData},
      {OncRow::Onc_Trace_Stop, kCmdTrace, 0, kKindTrace, kTraceRun},
      {OncRow::Onc_Trace_Start, kCmdTrace, 0, kKindTrace, kTraceRun},
      {OncRow::Onc_TracePara_Rd, kCmdRead, 0, kKindTraceParams, 0x00},
      {OncRow::Onc_Wardlok_Read, kCmdRead, 0, kKindSafetyRelay, kParamRead},
      {OncRow::Onc_Wardlok_Write, kCmdWrite, 0, kKindSafetyRelay, kParamWrite},
      {OncRow::Onc_ObjDic_Rd, kCmdRead, 0, kKindObjectRead, 0x00},
      {OncRow::Onc_PhysicalAdrs_Rd, kCmdMemRead, 1, kOncFromArgument, kOncFromArgument},
      {OncRow::Onc_PhysicalAdrs_Wt, kCmdMemWrite, 1, kOncFromArgument, kOncFromArgument},
      {OncRow::Onc_IdCode_Rd, kCmdUnit, 0, kOncFromArgument, kOncFromArgument},
      {OncRow::Onc_CheckResourceStatus, kCmdUnit, 1, kOncFromArgument, kOncFromArgument},
      {OncRow::Onc_InterLock_Set, kCmdReask, 0, kOncFromArgument, kOncFromArgument},
      {OncRow::Onc_SamplingTrace2Para_Wt, kCmdSampling, 0x2A, kOncFromArgument, kOncFromArgument},
      {OncRow::Onc_ModuleStateRd, kCmdModule, 0, kOncFromArgument, kOncFromArgument},
  };
  for (const Named& c : cases) {
    // Looking up by OncRow gives a reference, so no null check is needed, and the trace can print
    // the table's own name for the row.
    const SOncCmd_Data& row = Onc_CmdRow(c.row);
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.command, c.command);
    EXPECT_EQ(row.mode, c.mode);
    EXPECT_EQ(row.mem_kind, c.kind);
    EXPECT_EQ(row.adr_high, c.high);
  }
}

// A switch's middle byte: the rows that turn one thing off and on.
TEST(RequestNames, TheSwitchesAgreeWithTheMiddleByteOfTheirRows) {
  using namespace qli_req;
  // The middle address byte is what separates the rows of an off/on pair, whose command, mode,
  // kind and high byte the test above expects to be equal. Onc_TracePara_Init has no off partner
  // and carries the on value.
  const std::pair<OncRow, std::uint8_t> cases[] = {
      {OncRow::Onc_Offline_Set, kSwitchOff}, {OncRow::Onc_Online_Chg, kSwitchOn},
      {OncRow::Onc_Run_Off, kSwitchOff},     {OncRow::Onc_Run_On, kSwitchOn},
      {OncRow::Onc_Trace_Stop, kSwitchOff},  {OncRow::Onc_Trace_Start, kSwitchOn},
      {OncRow::Onc_TracePara_Init, kSwitchOn},
  };
  for (const auto& [row, mid] : cases) {
    SCOPED_TRACE(Onc_CmdRow(row).name);
    EXPECT_EQ(Onc_CmdRow(row).adr_mid, mid);
  }
}

// The requests that have no row: what the windows and the manager send by
// their own bytes.
TEST(RequestNames, TheRequestsWithoutARowKeepTheAmplifiersBytes) {
  using namespace qli_req;
  // With no table row to compare against, wire has to stay a literal; written in terms of the
  // constants, the check would compare a name with itself. The text in what identifies the line
  // when it fails.
  struct Bytes {
    const char* what;
    std::uint8_t named, wire;
  };
  // A value may occur more than once, because its meaning depends on the byte it stands in: 0x10
  // is both the current alarm and the servo analysis start, 0x24 both a kind and a trace address.
  // Parameter numbers are written with their decimal digits as hex digits, so PA1_31 is 0x31 (49),
  // not 31. ParamTableKind computes its kind from the group number; group 3 stands in for the
  // others.
  const Bytes cases[] = {
      {"positioning monitor", kMonitorPositioning, 0x03},
      {"monitor values by number", kMonitorValues, 0x04},
      {"automatic damping's learning", kMonitorDamping, 0x05},
      {"positioning monitor A", kMonitorPositioningA, 0x06},
      {"easy mode's status", kMonitorEasy, 0x30},
      {"easy mode's second status", kMonitorEasy2, 0x40},
      {"current alarm", kStatusAlarm, 0x10},
      {"operation state", kStatusOpState, 0x13},
      {"IQ area", kStatusIqArea, 0x14},
      {"object write", kKindObjectWrite, 0x2A},
      {"basic parameters", kKindBasicParams, 0x21},
      {"life hours' parameters", kKindLifeParams, 0x24},
      {"a parameter group's definitions", ParamTableKind(3), 0x33},
      {"PA1_01", kPa1ControlMode, 0x01},
      {"PA1_31", kPa1DeviationUnit, 0x31},
      {"PA1_70", kPa1AutoNotch, 0x70},
      {"PA1_77", kPa1DampingSelect, 0x77},
      {"life hours' first number", kLifeHoursFirst, 0x31},
      {"life hours' count", kLifeHoursCount, 4},
      {"one parameter's count", kParamOne, 0x01},
      {"servo analysis's excitation start", kTraceSanaStart, 0x10},
      {"servo analysis's signal A blocks", kTraceSanaSignalA, 0x17},
      {"servo analysis's signal B blocks", kTraceSanaSignalB, 0x18},
      {"fine tuning's run start and stop", kTraceFineTuneRun, 0x21},
      {"fine tuning's run status", kTraceFineTuneStatus, 0x22},
      {"fine tuning's torque blocks", kTraceFineTuneTorque, 0x23},
      {"fine tuning's acceleration blocks", kTraceFineTuneAccel, 0x24},
  };
  for (const Bytes& c : cases) EXPECT_EQ(c.named, c.wire) << c.what;
}

// The records' layouts (platform/qli/qli_records.h), by which the tool reads
// the answers and the emulator keeps them: places from STR1, sizes, the trace
// parameter block's words and the masks of their fields.
TEST(RecordLayouts, KeepTheAmplifiersBytes) {
  using namespace qli_rec;
  // Plain int, since the masks below reach 0xFF00 and would not fit the byte type used for the
  // request names.
  struct Place {
    const char* what;
    int named, wire;
  };
  const Place cases[] = {
      {"the data after STR1 and STR2", kAnswerData, 2},
      {"system condition", kSysConditionSize, 17},
      {"model kind", kCondModelKind, 3},
      {"series code", kCondSeries, 4},
      {"amplifier's model selector", kCondAmpModel, 5},
      {"amplifier's option selector", kCondAmpOption, 6},
      {"amplifier's capacity selector", kCondAmpCapacity, 7},
      {"series flag", kCondSeriesFlag, 8},
      {"motor code", kCondMotor, 9},
      {"motor's option selector", kCondMotorOption, 10},
      {"motor's capacity selector", kCondMotorCapacity, 11},
      {"encoder code", kCondEncoder, 12},
      {"amplifier kind", kCondAmpKind, 13},
      {"option bits", kCondOptionBits, 14},
      {"I/O option bit", kOptionIo, 0x01},
      {"first-layout bit", kOptionFirstLayout, 0x04},
      {"operation state", kOpStateSize, 34},
      {"positioning monitor", kPositioningMonitorSize, 35},
      {"positioning monitor A", kPositioningMonitorASize, 51},
      {"a parameter value", kParamValueSize, 6},
      {"one parameter's answer", kParamOneAnswer, 8},
      {"its last digits", kParamOneLast, 7},
      {"trace block", kTraceBlockSize, 30},
      {"trace block as sent", kTraceBlockSent, 29},
      {"trace block read's data", kTraceReadData, 30},
      {"trace block in the read", kTraceBlockInAnswer, 3},
      {"trace words: para1", kTraceWordPara1, 0},
      {"level lines", kTraceWordLevel, 1},
      {"edge lines", kTraceWordEdge, 2},
      {"first channel", kTraceWordChannels, 3},
      {"first lines' byte pair", kTraceWordLines, 8},
      {"last lines' byte pair", TraceLineWord(7), 11},
      {"post-trigger count", kTraceWordPost, 12},
      {"analogue level", kTraceWordAnalogLevel, 13},
      {"trigger mode", kTraceWordMode, 14},
      {"sampling code", kTraceSampling.Mask(), 0x000F},
      {"channel 4's source", kTraceCh4Source.Mask(), 0x0020},
      {"sampling on", kTraceSamplingOn.Mask(), 0x0040},
      {"real-time trace", kTraceRealTime.Mask(), 0x0080},
      {"trigger source", kTraceTriggerSource.Mask(), 0x0300},
      {"analogue trigger", kTraceTriggerSource.With(0, kTraceTriggerAnalog), 0x0100},
      {"digital trigger", kTraceTriggerSource.With(0, kTraceTriggerDigital), 0x0200},
      {"analogue rising edge", kTraceAnalogRising.Mask(), 0x1000},
      {"analogue trigger channel", kTraceAnalogChannel.Mask(), 0xE000},
      {"line 3 taken", TraceLineTaken(3).Mask(), 0x0008},
      {"line 3 high or rising", TraceLineHigh(3).Mask(), 0x0800},
      {"channel function", kTraceChannelFunction.Mask(), 0x0003},
      {"channel filter", kTraceChannelFilter.Mask(), 0x00F0},
      {"channel item", kTraceChannelItem.Mask(), 0xFF00},
      {"an even line's byte", TraceLineByte(6).Mask(), 0x00FF},
      {"an odd line's byte", TraceLineByte(7).Mask(), 0xFF00},
      {"a line's signal word", kTraceLineSignal.Mask(), 0x00F0},
      {"a line's bit", kTraceLineBit.Mask(), 0x000F},
      {"unused channel or line", kTraceUnused, 0xFF},
  };
  for (const Place& c : cases) EXPECT_EQ(c.named, c.wire) << c.what;
}

// The second positioning layout: model kind 0, amplifier kind 0, without the
// first-layout bit; the I/O option does not matter.
TEST(RecordLayouts, OnlyAGeneralInterfaceAmplifierOfKindZeroRunsTheSecondLayout) {
  struct Case {
    std::uint8_t model_kind, amp_kind, option_bits;
    bool second;
  };
  // The first four cases keep both kinds at 0 and vary the option bits: 0x01 changes nothing, 0x04
  // rules the second layout out, alone or with 0x01. The others change one kind at a time with no
  // option set, so each kind is shown to rule it out by itself.
  const Case cases[] = {
      {0, 0, 0x00, true}, {0, 0, 0x01, true}, {0, 0, 0x04, false}, {0, 0, 0x05, false},
      {1, 0, 0x00, false}, {2, 0, 0x00, false}, {0, 1, 0x00, false}, {0, 2, 0x00, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qli_rec::SecondLayout(c.model_kind, c.amp_kind, c.option_bits), c.second)
        << int(c.model_kind) << "/" << int(c.amp_kind) << "/" << int(c.option_bits);
}

// The block's read answers words 11 and 12 high byte first, the others low
// byte first, from the byte after the status byte on.
TEST(RecordLayouts, TheTraceBlocksReadTurnsWordsElevenAndTwelve) {
  // Two bytes for STR1 and STR2, one status byte, then two bytes for each word, which puts word 0
  // at index 3.
  std::uint8_t answer[2 + 1 + 2 * qli_rec::kTraceWords] = {};
  for (int w = 0; w < qli_rec::kTraceWords; ++w) {
    // Each word's first byte is its own number, so reading a neighbouring word shows up, and 0xA0
    // as the second byte exceeds the word numbers, so a swapped byte order does too. Word 11 lies
    // at indexes 25 and 26 as 0x0B, 0xA0.
    answer[qli_rec::kTraceBlockInAnswer + 2 * w] = static_cast<std::uint8_t>(w);
    answer[qli_rec::kTraceBlockInAnswer + 2 * w + 1] = 0xA0;
  }
  for (int w = 0; w < qli_rec::kTraceWords; ++w) {
    // High byte first, word 11 reads 0x0BA0; low byte first, word 10 reads 0xA00A. The turned
    // words are the last line pair and the post-trigger count.
    const std::uint16_t expected = w == 11 || w == 12 ? static_cast<std::uint16_t>(w << 8 | 0xA0)
                                                      : static_cast<std::uint16_t>(0xA000 | w);
    // TraceReadWord is given the answer from STR1 on, not the block, and must add the offset of 3
    // itself.
    EXPECT_EQ(qli_rec::TraceReadWord(answer, w), expected) << w;
  }
}

}  // namespace
