/*
 * Routes tick counts and pauses through one replaceable clock, so callers of these free functions
 * follow whatever SetClock last installed.
 */
#include "platform/fw/clock.h"

#include <mutex>  // brings std::chrono; <chrono> itself does not compile with CP932 literals

#include "platform/win/time.h"

namespace fw {

namespace {
RealClock g_real;
std::atomic<Clock*> g_clock{&g_real};
}  // namespace

std::uint64_t RealClock::NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::Wait(std::uint64_t ms) { win::Sleep(static_cast<std::uint32_t>(ms)); }

Clock& GetClock() { return *g_clock.load(); }
// The clock is not owned: it must outlive its time in force, as GetClock hands out a plain
// reference to it.
void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_real); }
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetClock().NowMs()); }
std::uint64_t GetTickCount64() { return GetClock().NowMs(); }
void Sleep(std::uint32_t ms) { GetClock().Wait(ms); }

}  // namespace fw
