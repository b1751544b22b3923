#pragma once
// The amplifier's trace recorder of one station: the trace function's kind
// (real-time or historical), armed or stopped, the 29 bytes of the trace
// parameter block as the PC sent them, and what it recorded.
//
// The block's words and fields are named in platform/qli/qli_records.h
// (qli_rec::kTraceWord...); its sampling codes 0..10 are 0.1, 0.2, 0.5, 1, 2,
// 5, 10, 20, 50, 100, 200 ms, others 1 ms.
//
// A sample is six 16-bit values: the five analogue channels (the low 16 bits
// of SignalValue; the deviation held to its full scale of 32767 units either
// way, as the amplifier's signal is) and the digital word (bit L line L, bit 8+L its glitch: the
// line changed twice or more since the previous sample).
//
// Real-time: while armed, the samples go into a bounded stream that the data
// reads take n at a time; an overflow empties it and marks the next block
// "data lost". Historical: once armed, the samples wait for the trigger; the
// trace is the 500 samples around it with the block's post-trigger count
// after it (fewer when the trigger came early); without a trigger source the
// first 500 samples. Until then the data reads answer "busy".
//
// The recorder samples the station through DriveState::after_step while it
// records (under the amplifier's lock).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/qli/qli_records.h"

namespace emu {

struct AmpState;

using TraceSample = std::array<std::int16_t, 6>;

struct TraceRecorder {
  static constexpr std::size_t kStreamRoom = 4096;  // real-time samples the amplifier holds
  static constexpr int kTraceLength = 500;

  bool realtime = false;  // the trace function's kind (rows 66, 67)
  bool armed = false;     // started (row 65), stopped (row 64)
  std::array<std::uint8_t, qli_rec::kTraceBlockSent> block{};  // as received (row 105)

  // Sampling.
  std::int64_t period_us = 1000;
  std::int64_t next_us = 0;
  std::uint8_t lines = 0;                // the digital lines at the last step
  std::array<std::uint8_t, 8> changes{};  // their changes since the last sample
  TraceSample previous{};
  bool has_previous = false;

  // Real-time.
  std::deque<TraceSample> stream;
  bool lost = false;
  std::uint64_t overflows = 0;
  // Benchmarks: told the amplifier clock's time of each real-time sample as it
  // enters the stream (under the amplifier's lock). Empty: nothing is told.
  std::function<void(std::int64_t time_us)> on_realtime_sample;

  // Historical.
  bool waiting = false;    // armed, before the trigger
  int post_left = -1;      // samples still to come after the trigger (-1: not triggered)
  std::deque<TraceSample> pre;
  std::vector<TraceSample> trace;
  bool stored = false;     // a complete trace is held
  bool triggered = false;  // the stored trace has a trigger

  // Set by tests: STR1 bits of the historical data reads (0x40, 0x20 failures).
  std::uint8_t failure_flags = 0;
};

// The trace rows' effects on a station.
void TraceSwitch(AmpState& s, bool realtime);  // rows 66, 67
void TraceArm(AmpState& s);                     // row 65
void TraceStop(AmpState& s);                    // row 64
void TraceBlock(AmpState& s, const std::uint8_t* bytes, std::size_t size);  // row 105
void TraceClear(AmpState& s);                   // row 51: the block and the stored trace

// The sampling period of a sampling code, in microseconds.
std::int64_t TracePeriodUs(int code);
// One step of the recorder (the after_step hook).
void TraceStep(AmpState& s);

}  // namespace emu
