#pragma once
// The servo analysis's requests to the amplifier by name. Its script of 17:
// the system condition, offline, servo on and the sequence mode
// (analysis/analysis_script.h); three runs of an excitation start and the
// blocks of signals A and B; servo off, online, the trace parameters
// initialised and the trace started again. Internal to analysis/sana_*.cpp.
#include "analysis/analysis_script.h"

namespace sana_script {

using analysis_script::Request;

// The start's data: mode x 2 + notch, torque, run, 0, stroke, 0, 0.
inline constexpr Request kExciteStart{qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, analysis_script::kExciteCommand,
                                      qli_req::kTraceSanaStart, 7, analysis_script::kStrAnswer};
// A signal of a run comes in 26 blocks: 25 of 40 samples and one of 24.
inline constexpr int kBlocks = 26;
inline constexpr int kBlockSamples = 40;
inline constexpr int kBlockHead = 5;  // the answer's bytes before the samples

// A block's data: the count, the 1-based first sample (16 bits); the answer of
// a full block (a shorter one asks for less).
inline constexpr Request kSignalA{qli_req::kCmdTrace,        0, qli_req::kKindTrace, 0, analysis_script::kExciteRead,
                                  qli_req::kTraceSanaSignalA, 3, kBlockHead + 2 * kBlockSamples};
inline constexpr Request kSignalB{qli_req::kCmdTrace,        0, qli_req::kKindTrace, 0, analysis_script::kExciteRead,
                                  qli_req::kTraceSanaSignalB, 3, kBlockHead + 2 * kBlockSamples};
inline constexpr Request kTraceParamsInit{qli_req::kCmdWrite,   0, qli_req::kKindMode, 0, qli_req::kSwitchOn,
                                          qli_req::kModeTraceParamsInit, 0, 0};
inline constexpr Request kTraceStart{qli_req::kCmdTrace, 0, qli_req::kKindTrace, 0, qli_req::kSwitchOn,
                                     qli_req::kTraceRun, 0, 0};

}  // namespace sana_script
