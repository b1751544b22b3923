#pragma once
// What the trace-file benchmarks share: their clock, the median of a run's
// figures, and the largest real-time record (61,440 samples of every channel)
// filled by a benchmark's own sample rule.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "traces/trace_state.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double Median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
}

// The real-time trace's record full, sample `s` of channel `c` given by
// `sample(c, s)`, and its bank buffer; false without the engine's memory.
template <class Sample>
bool FillRealTimeRecord(Sample sample) {
  STrgTrace_Data& r = gRtmTrace.record;
  if (!GetTraceDataArea(1, &r) || !GetBnkStsArea()) return false;
  std::strcpy(r.name, "R1");
  r.count = gRtmTrace.header.data_count = kTrgRealTimeCapacity;
  r.write = r.count - 1;
  r.capacity = kTrgRealTimeCapacity;
  for (int c = 0; c < kTrgChannels; ++c)
    for (std::uint32_t s = 0; s < r.count; ++s) r.data[c][s] = sample(c, s);
  gRtmTrace.bankBuffer = getBankBuff();
  return true;
}

}  // namespace bench
