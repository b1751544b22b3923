// Real-time trace files of five analogue channels and the digital word, with
// their bank words and a comment, from a few hundred samples to the largest
// .V9R (61,440 samples, 868 KB), saved and loaded through the real-time
// document. At each length the runs set the save beside an atomic write of
// the same bytes (a temporary, its flush to the disk and the rename, which
// the save includes), then the load beside a plain read of the file, the
// load and the read taking turns at coming first. It reports the medians
// over the runs and the save and the load as ratios to them, so that a
// loaded machine or a slow disk flush moves both sides alike. The load's
// goal, at every length: at most twice the plain read. The exit status is 1
// when the goal is missed at a length or a save or a load failed. Run it
// pinned to one core (taskset -c N) a few times and take the medians.
//
//   tracefile_bench [RUNS] [SAMPLES]   (SAMPLES: that length alone, for a profile)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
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

constexpr double kLoadGoal = 2.0;  // times a plain read of the file
// Samples a channel: a short recording up to the record's whole capacity.
constexpr std::uint32_t kLengths[] = {240, 960, 3840, 15360, 30720, kTrgRealTimeCapacity};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const long only = argc > 2 ? std::atol(argv[2]) : 0;
  // A length the benchmark does not run would leave nothing measured and the goal "met".
  if (argc > 2 && std::find(std::begin(kLengths), std::end(kLengths), only) == std::end(kLengths)) {
    std::printf("SAMPLES is not %s but one of:", argv[2]);
    for (const std::uint32_t length : kLengths) std::printf(" %u", length);
    std::printf("\n");
    return 1;
  }
  const auto folder = std::filesystem::temp_directory_path() / ("v9tracefile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "bench.V9R").string();
  fw::TestSession session;
  srvPrd_Version_Set("Vs-V1.00");

  const auto sample = [](int c, std::uint32_t s) { return static_cast<std::int16_t>(c * 7919 + s); };
  if (!bench::FillRealTimeRecord(sample))
    return std::puts("no memory"), 1;
  STrgTrace_Data& r = gRtmTrace.record;
  for (std::uint32_t s = 0; s < r.count; s += 97) gRtmTrace.bankBuffer[s] = 1;
  gRtmTrace.config.analog_count = 5;
  gRtmTrace.config.digital_count = 1;
  gRtmTrace.header.config = gRtmTrace.config;
  gRtmTrace.comment = std::string(2000, 'c');
  // The samples each file is saved from: a load leaves only its own in the record.
  std::vector<std::int16_t> source[kTrgChannels];
  for (int c = 0; c < kTrgChannels; ++c) source[c].assign(r.data[c], r.data[c] + kTrgRealTimeCapacity);
  const std::vector<std::uint16_t> bank(gRtmTrace.bankBuffer, gRtmTrace.bankBuffer + kTrgRealTimeCapacity);

  CRtmDoc doc;
  bool met = true;
  std::printf("medians of %d runs at each length\n", runs);
  for (const std::uint32_t length : kLengths) {
    if (only > 0 && length != static_cast<std::uint32_t>(only)) continue;
    for (int c = 0; c < kTrgChannels; ++c) std::copy(source[c].begin(), source[c].end(), r.data[c]);
    std::copy(bank.begin(), bank.end(), gRtmTrace.bankBuffer);
    r.start = 0;
    r.count = gRtmTrace.header.data_count = length;
    r.write = length - 1;
    gRtmTrace.digitalData = STrgDigital_Data{};
    gRtmTrace.digitalGlitch = STrgDigital_Data{};
    if (!TrgDigitalMemSeparation(&r, kTrgChannels, &gRtmTrace.digitalData, &gRtmTrace.digitalGlitch))
      return std::puts("no digital memory"), 1;
    std::vector<double> saves, loads, writes, reads;
    if (!doc.OnSaveDocument(path.c_str())) return std::puts("save failed"), 1;
    std::string bytes;
    win::ReadFile(path, bytes);
    for (int i = 0; i < runs; ++i) {
      const auto t0 = Clock::now();
      if (!doc.OnSaveDocument(path.c_str())) return std::puts("save failed"), 1;
      saves.push_back(Ms(Clock::now() - t0));
      const auto t1 = Clock::now();
      win::WriteFileAtomic(path + ".copy", bytes);
      writes.push_back(Ms(Clock::now() - t1));
    }
    // The loads and the reads apart from the saves: a flush to the disk leaves
    // the processor's caches cold for whatever comes next (an open of the file
    // took 6 us after one, 1 us after a read), which the first of the two
    // would pay alone. They take turns at coming first, so that neither finds
    // the file's bytes in the caches more often.
    for (int i = 0; i < runs; ++i) {
      for (int k = 0; k < 2; ++k) {
        const auto t2 = Clock::now();
        if ((i + k) % 2 == 0) {
          if (!doc.OnOpenDocument(path.c_str())) return std::puts("load failed"), 1;
          loads.push_back(Ms(Clock::now() - t2));
        } else {
          std::string read;
          win::ReadFile(path, read);
          reads.push_back(Ms(Clock::now() - t2));
        }
      }
      const std::uint32_t loaded = r.count;  // packed: copied
      if (loaded != length) return std::printf("load gave %u samples, not %u\n", loaded, length), 1;
    }
    const double save = Median(saves), load = Median(loads), write = Median(writes), read = Median(reads);
    const bool here = load <= kLoadGoal * read;
    met = met && here;
    std::printf("%6u samples, file %7ju bytes\n", length, static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
    std::printf("  save %7.3f ms = %5.2f x an atomic write of the same bytes (%7.3f ms)\n", save, save / write, write);
    std::printf("  load %8.4f ms = %5.2f x a plain read of the file (%8.4f ms)%s\n", load, load / read, read,
                here ? "" : "  MISSED");
  }
  std::filesystem::remove_all(folder);
  std::printf("goal (load <= %.0f x the plain read at every length): %s\n", kLoadGoal, met ? "met" : "MISSED");
  return met ? 0 : 1;
}
