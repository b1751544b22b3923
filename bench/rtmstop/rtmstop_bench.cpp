// What STOP of a real-time trace allocates: the trace window on Qt's
// offscreen platform, its real-time view recording three analogue channels
// and two digital lines at 1 ms from the in-process emulator over the real
// link, then STOP clicked and the window painted. Counted by the program's
// own operator new (every allocation of the C++ code, the trace thread's
// too): the most that was allocated at one moment of the stop beyond what was
// allocated before it, and what stays allocated after it. Beside them the
// heap as the C allocator tells it (mallinfo2, its own allocations too), and
// the resident size with its high-water mark (the figure /usr/bin/time -v
// reports). Two traces in turn, as a user takes them: the first stop of the
// process and a later one. (The emulator's log of the requests it received,
// which the tests read, is emptied while the trace records.)
//
// The goal: what a stop takes for a moment and what it keeps are each at most
// the record's own sample arrays at the largest record (six arrays of 61,440
// samples, 737,280 bytes). The exit status is 1 when it is missed.
//
//   rtmstop_bench [--samples=N]   (samples a trace records; 31,400 by default)
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>

#include "emulator/drive.h"
#include "emulator/signals.h"
#include "tests/traces/trace_screens_fixture.h"
#include "traces/rtm_view.h"

// ---- The counting allocator ---------------------------------------------------------------------

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Took(void* p) {
  const long long now = g_live += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void Gave(void* p) {
  if (p) g_live -= static_cast<long long>(malloc_usable_size(p));
}
void* Take(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p) Took(p);
  return p;
}
void* TakeAligned(std::size_t size, std::align_val_t align) {
  const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
  void* p = nullptr;
  if (::posix_memalign(&p, a, size ? size : 1) != 0) return nullptr;
  Took(p);
  return p;
}
void Give(void* p) {
  Gave(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Take(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Take(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = TakeAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = TakeAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return TakeAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return TakeAligned(n, a); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }

// ---- The benchmark ------------------------------------------------------------------------------

namespace {

std::uint32_t g_samples = 31'400;
bool g_met = true;

// The record's own sample arrays at the largest record.
constexpr long long kArrays = static_cast<long long>(kTrgChannels) * kTrgRealTimeCapacity * sizeof(std::int16_t);

struct Moment {
  long long live = 0;      // allocated through operator new
  long long heap = 0;      // in use, as the C allocator tells it
  long long rss = 0;       // resident, bytes
  long long high = 0;      // the process's resident high-water mark, bytes
};

// A "Vm...:" line of /proc/self/status, in bytes.
long long StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key)) * 1024;
  return 0;
}

Moment Now() {
  Moment m;
  m.live = g_live.load();
  const struct mallinfo2 mi = ::mallinfo2();
  m.heap = static_cast<long long>(mi.uordblks + mi.hblkhd);
  m.rss = StatusBytes("VmRSS:");
  m.high = StatusBytes("VmHWM:");
  return m;
}

class RtmStopBench : public TraceScreens {
 protected:
  // Records until the record holds `samples`, the graph following as the view's timer has it.
  bool Record(CRtmView* v, std::uint32_t samples) {
    fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
    if (gRtmTrace.state != 1) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (gRtmTrace.record.count < samples) {
      if (std::chrono::steady_clock::now() > until || gRtmTrace.state != 1) return false;
      Amp().AdvanceClock(20'000);
      Amp().Sync();
      Amp().ClearRequests();  // the emulator's log of them, which the tests read
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      fw::PumpUntilIdle();
      v->OnTimer(CRtmView::kPollTimer);
    }
    Settle();
    return true;
  }

  // STOP and the window painted after it, counted; false when the goal is missed.
  bool Stop(CRtmView* v, const char* which) {
    const Moment before = Now();
    g_peak = before.live;
    fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
    Settle();
    const Moment after = Now();
    const long long peak = g_peak.load() - before.live, kept = after.live - before.live;
    std::printf("%s stop at %u samples:\n", which, static_cast<unsigned>(gRtmTrace.record.count));
    std::printf("  allocated at its most  %9lld bytes  (%.3f of the arrays)\n", peak,
                static_cast<double>(peak) / kArrays);
    std::printf("  kept after it          %9lld bytes  (%.3f of the arrays)\n", kept,
                static_cast<double>(kept) / kArrays);
    std::printf("  heap kept (mallinfo2)  %9lld bytes\n", after.heap - before.heap);
    std::printf("  resident %.1f MB -> %.1f MB, high-water %.1f MB -> %.1f MB\n", before.rss / 1e6, after.rss / 1e6,
                before.high / 1e6, after.high / 1e6);
    return gRtmTrace.state == 0 && peak <= kArrays && kept <= kArrays;
  }
};

TEST_F(RtmStopBench, WhatTheStopTakesAndKeeps) {
  auto* container = dynamic_cast<CTraceDoc*>(templates_[2]->OpenDocumentFile(nullptr));
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(container->SetTraceType(TRACE_TYPE_REALTIME));
  CRtmView* v = gRtmTrace.view;
  ASSERT_NE(v, nullptr);
  v->GetParentFrame()->MoveWindow(0, 0, 1300, 840);
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  v->SetChannelCounts(3, 2);
  c.source[0] = emu::kMonSpeed;
  c.source[1] = emu::kMonCommandSpeed;
  c.source[2] = emu::kMonTorque;
  c.sampling_code = 0;  // 1 ms
  c.time_axis_code = 3;
  v->ApplyChannelChange(nullptr);
  Amp().UpdateState([](emu::AmpState& s) {
    ASSERT_TRUE(emu::GoOffline(s));
    emu::SetPcServo(s, true);
    s.operating = emu::OperatingMode::kManual;
    s.manual_speed = 2;
    s.drive.jog_hold_us = 1'000'000'000;
    emu::StartJog(s, 1);
  });
  Settle();
  std::printf("the record's arrays at the largest record: %lld bytes (goal: a stop takes and keeps at most that)\n",
              kArrays);
  for (const char* which : {"first", "second"}) {
    ASSERT_TRUE(Record(v, g_samples)) << which;
    if (!Stop(v, which)) g_met = false;
  }
  std::printf("goal %s\n", g_met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--samples=", 0) == 0) g_samples = static_cast<std::uint32_t>(std::max(1L, std::atol(a.c_str() + 10)));
  }
  const int failed = RUN_ALL_TESTS();
  return failed != 0 || !g_met ? 1 : 0;
}
