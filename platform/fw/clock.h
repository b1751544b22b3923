#pragma once
// The clock of the window model. Timers and the tick count of the windows run
// on it, so tests advance time instead of waiting for it.
#include <atomic>
#include <cstdint>

namespace fw {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t NowMs() = 0;  // milliseconds since an arbitrary start
  // Lets `ms` pass on this clock for the calling thread.
  virtual void Wait(std::uint64_t ms) = 0;
};

// The steady clock of the machine.
class RealClock : public Clock {
 public:
  std::uint64_t NowMs() override;
  void Wait(std::uint64_t ms) override;  // sleeps
};

// A clock that moves only when told (tests). Starts at a non-zero time so that
// "0" never looks like a valid time stamp.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::uint64_t start_ms = 1'000'000) : now_(start_ms) {}
  std::uint64_t NowMs() override { return now_.load(); }
  // A wait is the time passing: the clock moves on (timers due meanwhile fire
  // at the next pump, late, as after a busy user-interface thread).
  void Wait(std::uint64_t ms) override { Advance(ms); }
  void Set(std::uint64_t ms) { now_.store(ms); }
  void Advance(std::uint64_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<std::uint64_t> now_;
};

// The clock in force (RealClock unless replaced); nullptr restores the real clock.
Clock& GetClock();
void SetClock(Clock* clock);

// Milliseconds of the clock in force, wrapping at 2^32 as the platform's tick count.
std::uint32_t GetTickCount();
std::uint64_t GetTickCount64();
// Waits `ms` milliseconds of the clock in force (a fixed pause between two
// requests, for instance), so that tests need not wait for real time.
void Sleep(std::uint32_t ms);

}  // namespace fw
