#pragma once
// The bytes of the amplifier's requests that the library carries (qli.h: the
// frame from its 0xFF byte on holds the command, the mode, the memory kind and
// the three address bytes, low, middle and high), named once for the link and
// for its peers, the emulator among them. Header only, as qli_wire.h. The
// online-command table (link/core/command_table.cpp) keeps its rows' bytes as
// they are listed; these names are for the requests whose bytes the caller
// chooses, and for the emulator's answers to them.
#include <cstdint>

namespace qli_req {

// ---- Commands -------------------------------------------------------------------------

constexpr std::uint8_t kCmdMemRead = 0x00;   // physical address read (mode 1)
constexpr std::uint8_t kCmdMemWrite = 0x01;  // physical address write (mode 1)
constexpr std::uint8_t kCmdUnit = 0x03;      // bus unit: mode 0 id code, 1 resource status
constexpr std::uint8_t kCmdReask = 0x05;     // modes 0/1 interlock, 2/3 busy re-ask
constexpr std::uint8_t kCmdSampling = 0x06;
constexpr std::uint8_t kCmdRoute = 0x08;
constexpr std::uint8_t kCmdModule = 0x40;
constexpr std::uint8_t kCmdRead = 0x50;
constexpr std::uint8_t kCmdWrite = 0x51;
constexpr std::uint8_t kCmdTrace = 0x52;
constexpr std::uint8_t kCmdProgram = 0x53;  // program memory and the amplifier's status

// ---- Memory kinds (commands 0x50 to 0x53) -----------------------------------------------

constexpr std::uint8_t kKindMonitor = 0x01;    // monitor values and the positioning monitor
constexpr std::uint8_t kKindStatus = 0x02;     // what the amplifier tells about itself
constexpr std::uint8_t kKindStdParams = 0x03;  // the standard parameters (the older run parameters)
constexpr std::uint8_t kKindPoints = 0x07;     // the positioning points
constexpr std::uint8_t kKindMode = 0x08;       // mode commands
constexpr std::uint8_t kKindProgram = 0x0B;    // program blocks and the status word
constexpr std::uint8_t kKindForced = 0x0D;     // forced outputs
constexpr std::uint8_t kKindTrace = 0x0E;      // trace data, excitations and their blocks
constexpr std::uint8_t kKindTraceParams = 0x0F;
constexpr std::uint8_t kKindSafetyRelay = 0x28;
constexpr std::uint8_t kKindObjectRead = 0x29;  // the object dictionary
constexpr std::uint8_t kKindObjectWrite = 0x2A;
// The parameters by number, and their definitions: the kind plus the group on
// the wire.
constexpr std::uint8_t kKindParamValues = 0x20;
constexpr std::uint8_t kKindParamTable = 0x30;
constexpr std::uint8_t ParamValuesKind(int group) { return static_cast<std::uint8_t>(kKindParamValues + group); }
constexpr std::uint8_t ParamTableKind(int group) { return static_cast<std::uint8_t>(kKindParamTable + group); }
constexpr std::uint8_t kKindBasicParams = ParamValuesKind(1);  // PA1
constexpr std::uint8_t kKindLifeParams = ParamValuesKind(4);   // the group of the life hours

// ---- Addresses ------------------------------------------------------------------------
// The records of kinds 1 and 2 are picked by the high byte (low and middle 0).

// Memory kind 1.
constexpr std::uint8_t kMonitorRecord = 0x02;
constexpr std::uint8_t kMonitorPositioning = 0x03;   // 35 bytes; monitor 2's layout B
constexpr std::uint8_t kMonitorValues = 0x04;        // the values of the monitor numbers the data give
constexpr std::uint8_t kMonitorDamping = 0x05;       // the automatic damping's learning
constexpr std::uint8_t kMonitorPositioningA = 0x06;  // 51 bytes; monitor 2's layout A
constexpr std::uint8_t kMonitorEasy = 0x30;          // the easy mode's status blocks
constexpr std::uint8_t kMonitorEasy2 = 0x40;

// Memory kind 2.
constexpr std::uint8_t kStatusSeqMode = 0x01;
constexpr std::uint8_t kStatusSysCondition = 0x04;
constexpr std::uint8_t kStatusAlarm = 0x10;  // the current alarm
constexpr std::uint8_t kStatusAlarmHistory = 0x11;
constexpr std::uint8_t kStatusIo = 0x12;  // inputs and outputs (a command 0x52 request)
constexpr std::uint8_t kStatusOpState = 0x13;
constexpr std::uint8_t kStatusIqArea = 0x14;
constexpr std::uint8_t kStatusVersion = 0x21;  // versions and the Z number
constexpr std::uint8_t kStatusOpNo = 0x24;
constexpr std::uint8_t kStatusExtIo = 0x25;
constexpr std::uint8_t kStatusRomNo = 0x26;

// Memory kind 8, command 0x51: the mode commands by their code; the address
// middle byte carries the switch.
constexpr std::uint8_t kModeOnline = 0x00;           // off: offline, on: online
constexpr std::uint8_t kModeServo = 0x01;            // servo off, servo on
constexpr std::uint8_t kModeTraceParamsInit = 0x21;  // on: the trace parameters initialised

// The address middle byte of a switch: the mode commands above, the trace's run.
constexpr std::uint8_t kSwitchOff = 0x00;
constexpr std::uint8_t kSwitchOn = 0x01;

// Memory kind 0x0B, command 0x53.
constexpr std::uint8_t kProgramRead = 0x00;
constexpr std::uint8_t kProgramWrite = 0x01;
constexpr std::uint8_t kProgramStatus = 0x03;  // the status word
constexpr std::uint8_t kProgramStatus2 = 0x05;

// Memory kind 0x0E, command 0x52.
constexpr std::uint8_t kTraceRealTimeData = 0x00;
constexpr std::uint8_t kTraceRun = 0x03;  // the trace stopped (switch off) or started (on)
// The servo analysis's excitation start and its blocks of the two signals.
constexpr std::uint8_t kTraceSanaStart = 0x10;
constexpr std::uint8_t kTraceSanaSignalA = 0x17;
constexpr std::uint8_t kTraceSanaSignalB = 0x18;
// The fine tuning's start and stop of a run (the data say which run), its
// status, and its blocks of torque and acceleration.
constexpr std::uint8_t kTraceFineTuneRun = 0x21;
constexpr std::uint8_t kTraceFineTuneStatus = 0x22;
constexpr std::uint8_t kTraceFineTuneTorque = 0x23;
constexpr std::uint8_t kTraceFineTuneAccel = 0x24;

// Requests by number (the parameters of every kind, the safety relay): low the
// count, middle the first number in BCD, high whether they read or write.
constexpr std::uint8_t kParamRead = 0x00;
constexpr std::uint8_t kParamWrite = 0x01;
// The count of one parameter. The group rides in the memory kind
// (ParamValuesKind), not here.
constexpr std::uint8_t kParamOne = 0x01;

// Parameters the tool addresses by its own bytes: their number in BCD.
constexpr std::uint8_t kPa1ControlMode = 0x01;    // PA1_01
constexpr std::uint8_t kPa1DeviationUnit = 0x31;  // PA1_31: the unit of positions
constexpr std::uint8_t kPa1AutoNotch = 0x70;      // PA1_70
constexpr std::uint8_t kPa1DampingSelect = 0x77;  // PA1_77
constexpr std::uint8_t kLifeHoursFirst = 0x31;    // of kKindLifeParams: PA6_31 to 34, the life hours
constexpr std::uint8_t kLifeHoursCount = 4;

}  // namespace qli_req
