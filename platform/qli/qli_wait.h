#pragma once
// How a caller's wait for an answer goes on (an addition of this platform's
// own; the C interface in qli.h is unchanged by it).
//
// The wait hook: the program's user-interface layer keeps its windows live
// while a request waits for its answer on that thread, and ends a wait that
// a program told to end has no use for. The library calls it from every
// waiting thread, at least every kWaitSliceMs; the hook answers for its own
// thread (another thread's wait simply goes on). False gives the wait up: the
// exchange ends as unanswered (kQliNoAnswer).
//
// The answer deadline: until a WaitDeadline ends, its thread's waits end at
// the deadline even where the link's time-out would wait longer, so that a
// caller that watches a running motor learns of a lost line within its own
// bound. Deadlines nest; the earliest holds. A wait cap bounds each exchange's
// wait the same way, counted from its own start.
#include <cstdint>

namespace qli {

constexpr int kWaitSliceMs = 20;

using WaitHook = bool (*)(int waited_ms);
// One hook per process; nullptr removes it.
void SetWaitHook(WaitHook hook);

// Monotonic milliseconds, the clock of the deadlines.
std::int64_t NowMs();

class WaitDeadline {
 public:
  explicit WaitDeadline(std::int64_t at_ms);
  ~WaitDeadline();
  WaitDeadline(const WaitDeadline&) = delete;
  WaitDeadline& operator=(const WaitDeadline&) = delete;

 private:
  std::int64_t outer_;
};

class WaitCap {
 public:
  explicit WaitCap(int ms);
  ~WaitCap();
  WaitCap(const WaitCap&) = delete;
  WaitCap& operator=(const WaitCap&) = delete;

 private:
  int outer_;
};

}  // namespace qli
