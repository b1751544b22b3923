// A real-time trace of 61,440 samples of five analogue channels and the
// digital word, with its bank words and a comment (the largest .V9R, 868 KB),
// saved and loaded through the real-time document: the median and the worst
// of a number of runs each way, against a limit of 20 ms. Beside them, the
// time the atomic write of the same bytes takes alone (a temporary, its
// flush to the disk and the rename), which the save includes.
//
//   tracefile_bench [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "link/files/file_kinds.h"
#include "platform/fw/headless.h"
#include "platform/win/paths.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "traces/trace_docs.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-5s median %7.2f ms  worst %7.2f ms  (%zu runs)\n", what, ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const auto folder = std::filesystem::temp_directory_path() / ("v9tracefile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "bench.V9R").string();
  fw::TestSession session;
  srvPrd_Version_Set("Vs-V1.00");

  STrgTrace_Data& r = gRtmTrace.record;
  if (!GetTraceDataArea(1, &r) || !GetBnkStsArea()) return std::puts("no memory"), 1;
  std::strcpy(r.name, "R1");
  r.count = gRtmTrace.header.data_count = kTrgRealTimeCapacity;
  r.write = r.count - 1;
  r.capacity = kTrgRealTimeCapacity;
  for (int c = 0; c < kTrgChannels; ++c)
    for (std::uint32_t s = 0; s < r.count; ++s) r.data[c][s] = static_cast<std::int16_t>(c * 7919 + s);
  gRtmTrace.bankBuffer = getBankBuff();
  for (std::uint32_t s = 0; s < r.count; s += 97) gRtmTrace.bankBuffer[s] = 1;
  gRtmTrace.config.analog_count = 5;
  gRtmTrace.config.digital_count = 1;
  gRtmTrace.header.config = gRtmTrace.config;
  if (!TrgDigitalMemSeparation(&r, kTrgChannels, &gRtmTrace.digitalData, &gRtmTrace.digitalGlitch))
    return std::puts("no digital memory"), 1;
  gRtmTrace.comment = std::string(2000, 'c');

  CRtmDoc doc;
  std::vector<double> saves, loads, disk;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    if (!doc.OnSaveDocument(path.c_str())) return std::puts("save failed"), 1;
    const auto t1 = Clock::now();
    if (!doc.OnOpenDocument(path.c_str())) return std::puts("load failed"), 1;
    const auto t2 = Clock::now();
    std::string bytes;
    win::ReadFile(path, bytes);
    const auto t3 = Clock::now();
    win::WriteFileAtomic(path + ".copy", bytes);
    const auto t4 = Clock::now();
    saves.push_back(Ms(t1 - t0));
    loads.push_back(Ms(t2 - t1));
    disk.push_back(Ms(t4 - t3));
  }
  std::printf("file %ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
  Report("save", saves);
  Report("load", loads);
  Report("disk", disk);
  std::filesystem::remove_all(folder);
  const bool fast = *std::max_element(saves.begin(), saves.end()) < 20 && *std::max_element(loads.begin(), loads.end()) < 20;
  std::puts(fast ? "within 20 ms" : "SLOWER THAN 20 ms");
  return fast ? 0 : 2;
}
