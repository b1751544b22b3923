// The names of the request bytes (platform/qli/qli_requests.h). The link and
// the emulator both go by them, so the emulator no longer catches a wrong
// byte: a name is held to the online-command table's row of the same request
// where there is one, and to the amplifier's bytes where there is none.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "link/core/command_table.h"
#include "link/core/generic_access.h"

namespace {

// Tests of one program build as one batch: the names stay inside each test.
TEST(RequestNames, EveryNameAgreesWithTheCommandTableRowOfItsRequest) {
  using namespace qli_req;
  struct Named {
    OncRow row;
    std::uint8_t command, mode, kind, high;
  };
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
  struct Bytes {
    const char* what;
    std::uint8_t named, wire;
  };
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

}  // namespace
