// The CSV export of a real-time trace of 61,440 samples of five analogue
// channels (one to three decimals, signed and unsigned, with offsets) and one
// digital line, through the real-time document, against the atomic write of
// the bytes it wrote (a temporary, its flush to the disk and the rename),
// which the export includes. Runs alternate the two; the report gives the
// median of each and their ratio, which only the formatting moves: the
// disk's own time varies from run to run. The goal is 5 times at most; the
// exit status is 1 when it is missed.
//
//   tracecsv_bench [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/realtime_record.h"
#include "link/files/file_kinds.h"
#include "platform/fw/headless.h"
#include "platform/win/paths.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "traces/trace_docs.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
constexpr double kGoal = 5.0;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const auto folder = std::filesystem::temp_directory_path() / ("v9tracecsv-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "bench.CSV").string();
  fw::TestSession session;
  srvPrd_Version_Set("Vs-V1.00");

  const auto sample = [](int c, std::uint32_t s) {
    return static_cast<std::int16_t>((c * 7919 + static_cast<int>(s) * (c + 3)) % 20000 - 10000);
  };
  if (!bench::FillRealTimeRecord(sample))
    return std::puts("no memory"), 1;
  STrgTrace_Data& r = gRtmTrace.record;
  TRACE_CHANNEL_CONFIG& config = gRtmTrace.config;
  config.analog_count = 5;
  config.digital_count = 1;
  for (int i = 0; i < 6; ++i) config.kind[i] = i < 5 ? kTraceChannelAnalog : kTraceChannelDigital;
  TRACE_FILE_HEADER& h = gRtmTrace.header;
  const std::uint16_t formats[5] = {0x8001, 0x8002, 0x8000, 0x0000, 0x8003};
  const float scales[5] = {0.1f, 0.01f, 1.0f, 0.5f, 0.001f};
  const float offsets[5] = {0.0f, 0.0f, 0.0f, 0.0f, -2.5f};
  for (int c = 0; c < 5; ++c) {
    h.display_format[c] = static_cast<std::int16_t>(formats[c]);
    h.scale[c] = scales[c];
    h.offset[c] = offsets[c];
  }
  h.config = config;
  if (!TrgDigitalMemSeparation(&r, kTrgChannels, &gRtmTrace.digitalData, &gRtmTrace.digitalGlitch))
    return std::puts("no digital memory"), 1;

  CRtmDoc doc;
  std::vector<double> exports, writes;
  std::uintmax_t size = 0;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    if (!doc.ExportCsv(path.c_str())) return std::puts("export failed"), 1;
    const auto t1 = Clock::now();
    std::string bytes;
    if (!win::ReadFile(path, bytes)) return std::puts("read failed"), 1;
    size = bytes.size();
    const auto t2 = Clock::now();
    if (!win::WriteFileAtomic(path + ".copy", bytes)) return std::puts("write failed"), 1;
    const auto t3 = Clock::now();
    exports.push_back(Ms(t1 - t0));
    writes.push_back(Ms(t3 - t2));
  }
  std::filesystem::remove_all(folder);
  const double e = Median(exports), w = Median(writes);
  const double ratio = w > 0 ? e / w : 0;
  std::printf("file %ju bytes, %d runs\n", size, runs);
  std::printf("export median %7.2f ms\n", e);
  std::printf("write  median %7.2f ms  (atomic write of the same bytes)\n", w);
  std::printf("ratio %.2f (goal %.0f at most): %s\n", ratio, kGoal, ratio <= kGoal ? "within" : "ABOVE THE GOAL");
  return ratio <= kGoal ? 0 : 1;
}
