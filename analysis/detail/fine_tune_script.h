#pragma once
// The fine-tuning requests to the amplifier: the excitation's script of 12
// entries by name, the first four and the last two of them the ones every
// analysis sends (analysis/analysis_script.h). The adjustment sends entries of
// it too: the first four prepare its pattern runs, the excitation start starts
// each run, and servo off and online end it. Internal to
// analysis/fine_tune_*.cpp.
#include <array>
#include <cstdint>

#include "analysis/analysis_script.h"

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

// The data of a run's start or stop (RunData).
inline constexpr int kRunDataBytes = 40;
// A block's data: the count, the 0-based first sample, 0 (16 bits each); its
// answer (asked for as (count + 4) x 2 bytes): STR1, STR2, the count, the
// first sample, then the samples.
inline constexpr int kBlockDataBytes = 6;
inline constexpr int kBlockHead = 6;
inline constexpr int kBlocks = 154;  // of each signal
inline constexpr int kBlockSamples = 40;

inline constexpr analysis_script::Request kScript[kScriptEntries] = {
    analysis_script::kSysCondition,
    analysis_script::kOffline,
    analysis_script::kServoOn,
    analysis_script::kSequenceMode,
    // The start answers T100 and Jm; the status polls its run; a block's
    // answer follows from its count.
    {qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, analysis_script::kExciteCommand, qli_req::kTraceFineTuneRun,
     kRunDataBytes, 40},
    {qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, analysis_script::kExciteRead, qli_req::kTraceFineTuneStatus, 0,
     42},
    {qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, analysis_script::kExciteRead, qli_req::kTraceFineTuneTorque,
     kBlockDataBytes, 0},
    {qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, analysis_script::kExciteRead, qli_req::kTraceFineTuneAccel,
     kBlockDataBytes, 0},
    {qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, analysis_script::kExciteCommand, qli_req::kTraceFineTuneRun,
     kRunDataBytes, analysis_script::kStrAnswer},
    {qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, analysis_script::kExciteRead, qli_req::kTraceFineTuneStatus, 0,
     42},
    analysis_script::kServoOff,
    analysis_script::kOnline,
};

// Data byte 0 of a start or stop entry: what it starts or stops.
inline constexpr std::uint8_t kRunExcitation = 0, kRunPattern = 1, kRunStop = 3;

// The data of a run's start or stop: what it starts or stops, the mode byte
// (a stop's 0), the stroke limit, the torque, 0, the disturbance, zeros.
using RunData = std::array<std::uint8_t, kRunDataBytes>;
inline RunData MakeRunData(std::uint8_t run, std::uint8_t mode, std::uint8_t stroke, std::uint8_t torque,
                           std::uint8_t disturbance) {
  RunData d{};
  d[0] = run;
  d[1] = mode;
  d[2] = stroke;
  d[3] = torque;
  d[5] = disturbance;
  return d;
}

}  // namespace fine_tune
