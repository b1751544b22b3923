// The graph drawing while a real-time trace runs.
//
// The trace thread fetches blocks of 40 samples (mode 3) from a v9amp-style
// server on loopback TCP whose amplifier runs on the machine's clock, sampling
// every millisecond while its motor jogs. A block is ready when the amplifier
// records its last sample (the recorder tells the time of each sample) and
// fetched when its answer reaches the trace thread (the engine tells that).
// Two runs of the same length: one without drawing, one while the main thread,
// every 100 ms, gives the graph the samples seen so far (208), draws what came
// since (451) and paints the picture into a 1,600 x 600 image, as a real-time
// trace window does. Goal: no block after lost data in either run, and the
// 99th percentile of readiness to fetch while drawing within 1 ms of the run
// without.
//
// Run: build/bench/graph_live_bench [--seconds=N] (each run; 20 by default).
// The exit status is 1 when the goal is missed.
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_folder.h"
#include "emulator/amplifier.h"
#include "emulator/drive.h"
#include "emulator/server.h"
#include "emulator/signals.h"
#include "link/core/connection.h"
#include "platform/fw/fw.h"
#include "platform/fw/qt/qt.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/qt/graph_painter.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

namespace {

namespace g = ocx::graph;
using Clock = std::chrono::steady_clock;
using fw::Variant;

constexpr int kBlock = 40;       // samples a block in mode 3
constexpr int kWarmUp = 5;       // blocks left out at the start of a run
constexpr std::size_t kMost = 1 << 20;

// The times both hooks tell, in microseconds of the steady clock. Each array
// has one writer: the amplifier's samples (under its lock) and the trace
// thread's fetches.
struct Stamps {
  std::vector<std::int64_t> samples = std::vector<std::int64_t>(kMost);
  std::vector<std::int64_t> fetches = std::vector<std::int64_t>(kMost / kBlock);
  std::atomic<std::size_t> sample_count{0}, fetch_count{0};
  void Clear() {
    sample_count = 0;
    fetch_count = 0;
  }
};

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

struct Result {
  std::vector<double> latency_ms;  // readiness to fetch, per block
  std::uint64_t lost = 0;          // overflows of the amplifier's stream
  std::vector<double> frame_ms;    // the drawing's frames
};

// A graph as the real-time trace window sets it up over the record.
void SetUpGraph(ocx::GraphControl& graph, STrgTrace_Data& rec) {
  auto put = [&graph](fw::DISPID id, const Variant& v) { graph.Invoke(id, fw::DISPATCH_PROPERTYPUT, {v}); };
  auto addr = [](const void* p) { return Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))); };
  put(g::kWidth, Variant(std::int32_t{1600}));
  put(g::kHeight, Variant(std::int32_t{600}));
  put(g::kDisplayMode, Variant(std::int32_t{g::kModeRealTime}));
  put(g::kSampleDistance, Variant(1.0f));
  put(g::kShownWidth, Variant(9999.0f));
  put(g::kGridStepX, Variant(1000.0f));
  for (int c = 0; c < 5; ++c) {
    put(g::kIsAnalog[c], Variant(true));
    put(g::kDataSlot[c], Variant(std::int32_t{c + 1}));
    put(g::kSamples[c], addr(TrgArray(&rec, c)));
    put(g::kPosition[c], Variant(std::int32_t{2 + c}));
  }
  put(g::kRealTimeCount, addr(reinterpret_cast<char*>(&rec) + offsetof(STrgTrace_Data, count)));
  put(g::kBankFlags, addr(getBankBuff()));
  graph.SetDrawGate([] { return (getTrgStatus(nullptr, nullptr) & kTrgShifting) != 0; });
}

Result RunOnce(emu::Amplifier& amp, Stamps& stamps, int seconds, bool draw) {
  Result out;
  const std::uint64_t lost_before = amp.State().trace.overflows;
  stamps.Clear();
  STrgTrace_Data rec{};
  std::strncpy(rec.name, "R1", sizeof rec.name - 1);
  std::uint16_t answer = 0;
  if (TrgTraceCtrl(1, 1, &answer) != 0) {
    std::fprintf(stderr, "graph_live_bench: the trace did not start\n");
    std::exit(1);
  }
  std::uint8_t monitor[24] = {};
  if (TrgRealTimeTrace(-1, 0, &rec, nullptr, nullptr, monitor, 100, 0, 0, 0, 3, 1000) != 1) {
    std::fprintf(stderr, "graph_live_bench: the trace thread did not start\n");
    std::exit(1);
  }
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  if (draw) {
    ocx::GraphControl graph;
    SetUpGraph(graph, rec);
    QImage image(1600, 600, QImage::Format_RGB32);
    const fw::CRect bounds(0, 0, 1600, 600);
    for (auto tick = Clock::now(); tick < end;) {
      tick += std::chrono::milliseconds(100);
      std::this_thread::sleep_until(tick);
      const auto t0 = Clock::now();
      TrgEngine().TakeRealTime(&rec);  // the blocks published so far
      std::uint32_t seen;
      std::memcpy(&seen, reinterpret_cast<const char*>(&rec) + offsetof(STrgTrace_Data, count), sizeof seen);
      graph.Invoke(g::kRunningCount, fw::DISPATCH_PROPERTYPUT, {Variant(static_cast<std::int32_t>(seen))});
      graph.Invoke(g::kDrawNew, fw::DISPATCH_METHOD, {});
      QPainter p(&image);
      ocx::qt::PaintGraph(p, graph.Picture(bounds));
      p.end();
      out.frame_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    image.save("graph_live_bench.png");
  } else {
    std::this_thread::sleep_until(end);
  }
  TrgTraceCtrl(0, 1, &answer);
  TrgEngine().StopThread();
  out.lost = amp.State().trace.overflows - lost_before;
  const std::size_t blocks = std::min(stamps.fetch_count.load(), stamps.sample_count.load() / kBlock);
  for (std::size_t k = kWarmUp; k < blocks; ++k)
    out.latency_ms.push_back((stamps.fetches[k] - stamps.samples[k * kBlock + kBlock - 1]) / 1000.0);
  TrgEngine().FreeArrays(&rec);
  return out;
}

void Report(const char* what, const Result& r) {
  std::printf("  %-16s blocks %5zu  lost %llu  readiness to fetch: median %.3f  p99 %.3f  most %.3f ms", what,
              r.latency_ms.size(), static_cast<unsigned long long>(r.lost), Percentile(r.latency_ms, 0.5),
              Percentile(r.latency_ms, 0.99), Percentile(r.latency_ms, 1.0));
  if (!r.frame_ms.empty())
    std::printf("\n  %-16s frames %5zu  median %.2f ms  most %.2f ms", "", r.frame_ms.size(), Percentile(r.frame_ms, 0.5),
                Percentile(r.frame_ms, 1.0));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 20;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::max(2, std::atoi(argv[i] + 10));
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The setup file of a direct serial link and the connection file.
  const bench::ProgramFolder folder("graph_live_bench");
  folder.Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1,300,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
  folder.Write("V9_SERVO.CON", "SERVO,1\n1\nheader\n001,0,one\n");

  Stamps stamps;
  emu::Amplifier amp;
  amp.SetClock(emu::SteadyMicros);
  amp.UpdateState([&stamps](emu::AmpState& s) {
    s.trace.on_realtime_sample = [&stamps](std::int64_t us) {
      const std::size_t i = stamps.sample_count.load(std::memory_order_relaxed);
      if (i < stamps.samples.size()) stamps.samples[i] = us;
      stamps.sample_count.store(i + 1, std::memory_order_release);
    };
  });
  TrgEngine().block_hook = [&stamps](int) {
    const std::size_t k = stamps.fetch_count.load(std::memory_order_relaxed);
    if (k < stamps.fetches.size()) stamps.fetches[k] = NowUs();
    stamps.fetch_count.store(k + 1, std::memory_order_release);
  };
  emu::Server server(amp);
  const int port = server.ListenTcp(0);
  if (port < 0) return 1;
  ::setenv("V9_QLI_TARGET", ("tcp:127.0.0.1:" + std::to_string(port)).c_str(), 1);
  if (TrgNetOpen() != 0) {
    std::fprintf(stderr, "graph_live_bench: the link did not open\n");
    return 1;
  }
  // Real-time, 1 ms; five analogue channels, no digital lines, no trigger.
  STrsPara_Data block{};
  block.word[0] = 0x0080 | 3;
  const int items[5] = {emu::kMonSpeed, emu::kMonCommandSpeed, emu::kMonEffectiveTorque, emu::kMonTorque,
                        emu::kMonDeviation};
  for (int c = 0; c < 5; ++c) block.word[3 + c] = static_cast<std::uint16_t>(items[c] << 8);
  for (int w = 8; w < 12; ++w) block.word[w] = 0xFFFF;
  const std::string path = folder.path() + "/";
  const std::int16_t lines[8] = {}, kinds[8] = {10, 10, 10, 10, 10, 10, 10, 10};
  if (WriteTraceParameter(1, path.c_str(), &block) != 1 || WriteSourceInf(0, 0, 1, 0, 1, 0, 6, lines, kinds) != 0) {
    std::fprintf(stderr, "graph_live_bench: the trace parameters were not taken\n");
    return 1;
  }

  // The motor jogs, so that the channels move.
  bool jogging = false;
  amp.UpdateState([&jogging](emu::AmpState& s) {
    jogging = emu::GoOffline(s);
    emu::SetPcServo(s, true);
    s.operating = emu::OperatingMode::kManual;
    s.manual_speed = 2;
    s.drive.jog_hold_us = 1'000'000'000;
    emu::StartJog(s, 1);
  });
  if (!jogging) std::fprintf(stderr, "graph_live_bench: the motor does not jog\n");

  const Result quiet = RunOnce(amp, stamps, seconds, false);
  const Result drawn = RunOnce(amp, stamps, seconds, true);
  std::printf("real-time trace, 1 ms, blocks of %d over loopback TCP, %d s a run:\n", kBlock, seconds);
  Report("without drawing", quiet);
  Report("drawing", drawn);
  const double p99 = Percentile(drawn.latency_ms, 0.99) - Percentile(quiet.latency_ms, 0.99);
  const bool ok = quiet.lost == 0 && drawn.lost == 0 && !drawn.latency_ms.empty() && p99 <= 1.0;
  std::printf("  p99 while drawing %+.3f ms against the run without (goal <= 1 ms, no lost data) %s\n", p99,
              ok ? "ok" : "MISSED");
  TrgNetClose();
  server.Stop();
  return ok ? 0 : 1;
}
