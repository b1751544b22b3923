// The work of one poll of the real-time trace view's timer 1 at the largest
// record (61,440 samples, five analogue channels and five digital lines): the
// engine's handover of the published blocks, the trigger and trace status
// reads and the split of the digital word into its data and glitch bits, which
// each poll does again over the whole record. The graph draws the new samples
// in its own painter. The goal: at most 0.05 of a 20 ms poll period (1 ms),
// as the median over the runs. The exit status is 1 when it is missed.
//
//   rtmpoll_bench [RUNS]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/realtime_record.h"
#include "platform/fw/headless.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

namespace {

constexpr double kPollPeriodMs = 20.0;
constexpr double kShare = 0.05;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  fw::TestSession session;
  // The digital word: lines in the low byte, glitches in the high byte.
  const auto sample = [](int c, std::uint32_t s) {
    return static_cast<std::int16_t>(c == 5 ? ((s & 0x1F) | ((s % 5 == 0 ? 1 : 0) << 8)) : c * 1000 + static_cast<int>(s % 1000));
  };
  if (!bench::FillRealTimeRecord(sample)) return std::puts("no memory"), 1;
  STrgTrace_Data& r = gRtmTrace.record;
  gRtmTrace.config.analog_count = 5;
  gRtmTrace.config.digital_count = 5;
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(runs));
  std::uint32_t seen = 0;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = bench::Clock::now();
    TrgEngine().TakeRealTime(&r);
    std::uint16_t channel = 0, position = 0;
    std::uint16_t status = getTrgStatus(&channel, &position);
    status = static_cast<std::uint16_t>(status | getStatus());
    if (!TrgDigitalMemSeparation(&r, kTrgChannels, &gRtmTrace.digitalData, &gRtmTrace.digitalGlitch))
      return std::puts("no digital memory"), 1;
    status = static_cast<std::uint16_t>(status | getTrgStatus(&channel, &position));
    ms.push_back(bench::Ms(bench::Clock::now() - t0));
    seen += gRtmTrace.digitalData.count + status;
  }
  const double median = bench::Median(ms);
  const double goal = kPollPeriodMs * kShare;
  std::printf("poll work at %u samples: median %.3f ms (goal %.3f ms, %s) [%u]\n", r.count, median, goal,
              median <= goal ? "met" : "missed", seen % 7);
  TrgEngine().FreeArrays(&r);
  return median <= goal ? 0 : 1;
}
