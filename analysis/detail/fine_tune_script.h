#pragma once
// The fine-tuning requests to the amplifier: the excitation's script of 12
// entries by name. The adjustment sends entries of it too: the first four
// prepare its pattern runs, the excitation start starts each run, and servo
// off and online end it. Internal to analysis/fine_tune_*.cpp.
#include <cstdint>

namespace fine_tune {

enum ScriptEntry : int {
  kSysCondition,  // system condition: amplifier and encoder
  kOffline,
  kServoOn,
  kSequenceMode,
  kExciteStart,   // a run's start: the excitation's, a pattern run's (kRunKind)
  kExciteStatus,  // polled until done
  kTorqueBlock,
  kAccelBlock,
  kExciteStop,
  kStopStatus,    // polled until done
  kServoOff,
  kOnline,
  kScriptEntries,
};

// Command, mode, memory kind, address low, middle, high, data length, answer length.
inline constexpr std::uint8_t kScript[kScriptEntries][8] = {
    {0x50, 0, 0x02, 0, 0x00, 0x04, 0, 17},   // system condition
    {0x51, 0, 0x08, 0, 0x00, 0x00, 0, 2},    // offline
    {0x51, 0, 0x08, 0, 0x01, 0x01, 0, 2},    // servo on
    {0x50, 0, 0x02, 0, 0x00, 0x01, 0, 5},    // sequence mode
    {0x52, 0, 0x0E, 0, 0x01, 0x21, 40, 40},  // excitation start
    {0x52, 0, 0x0E, 0, 0x00, 0x22, 0, 42},   // excitation status
    {0x52, 0, 0x0E, 0, 0x00, 0x23, 6, 0},    // torque block
    {0x52, 0, 0x0E, 0, 0x00, 0x24, 6, 0},    // acceleration block
    {0x52, 0, 0x0E, 0, 0x01, 0x21, 40, 2},   // excitation stop
    {0x52, 0, 0x0E, 0, 0x00, 0x22, 0, 42},   // excitation status
    {0x51, 0, 0x08, 0, 0x00, 0x01, 0, 2},    // servo off
    {0x51, 0, 0x08, 0, 0x01, 0x00, 0, 2},    // online
};

// Data byte 0 of a start or stop entry: what it starts or stops.
inline constexpr std::uint8_t kRunExcitation = 0, kRunPattern = 1, kRunStop = 3;

}  // namespace fine_tune
