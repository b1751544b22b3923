#pragma once
// The idle connection check: while the user is not working with the program,
// the connected amplifier's status word is polled at a low rate through the
// online command manager, so that the alarm watch and the online state stay
// current. It runs on timer 218 of the host's main window, polls only after
// a stretch without user activity, and can be switched off; the choice is
// [Amp] ConnectionCheck of "Motiq.INI", written whenever it is set.
//
// Timing from the setup record (time-out T ms, retry count R): period
// P = max(3000, clamp(T, 100, 1000) x clamp(R + 1, 1, 11) x 3) ms (3 to 33 s);
// idle threshold max(P, 5000) ms.
//
// Threads: user-interface thread only (the host's timer and idle calls).
#include <cstdint>

#include "platform/fw/types.h"

namespace fw {
class CWnd;
}
class COncManager;

constexpr fw::UINT_PTR kConnectionCheckTimer = 218;

// Set by every tick of timer 218 and of the main frame's alarm timer, so that
// the idle call that follows a timer message does not count as user activity.
extern std::uint8_t gbConnectionCheckIdleSkip;

// The warning shown when the user switches the check off.
extern const char* const kConnectionCheckOffWarning;

class COncConnectionCheckManager {
 public:
  COncConnectionCheckManager() = default;
  virtual ~COncConnectionCheckManager() = default;

  // Once, by the main frame's creation: timing from the setup record, the
  // stored state set without the warning (so the timer is started or killed).
  void Init(fw::CWnd* frame, COncManager* manager);
  // Stores and writes the state. Off kills the timer (and warns, when `warn`,
  // if it was on); on takes the timing from the setup record again, starts
  // the timer and, when it was off, posts its first tick at once.
  void SetEnabled(bool on, bool warn);
  bool IsEnabled() const { return enabled_ != 0; }
  // A tick of timer 218: polls when the user has been idle long enough.
  // 1 when a manager is set, else 0.
  int OnTimer();
  // The application's first idle call after a message: user activity pushes
  // the next poll an idle threshold away (unless a timer message came first).
  void OnIdle();

  std::int32_t Period() const { return period_; }
  std::int32_t IdleThreshold() const { return idle_threshold_; }
  std::int32_t DueTick() const { return due_tick_; }

  // The period and idle threshold of a setup record's time-out and retry count.
  static std::int32_t PeriodOf(std::int32_t timeout_ms, std::int32_t retries);
  static std::int32_t IdleThresholdOf(std::int32_t period);

 private:
  void ReadTiming();

  std::int32_t period_ = 0;
  std::int32_t idle_threshold_ = 0;
  std::int32_t due_tick_ = 0;
  std::int32_t enabled_ = 0;
  COncManager* manager_ = nullptr;
  fw::CWnd* frame_ = nullptr;
};

// The one connection check of the plug-in.
extern COncConnectionCheckManager theOncConnectionCheck;
