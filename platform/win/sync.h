#pragma once
// Named mutexes and events.
//
// A named mutex is a lock file in RuntimeFolder() held with flock, so that the
// kernel releases it when a process dies, plus an in-process lock so that the
// threads of one process exclude each other too. It is recursive for its
// owning thread, as a Windows mutex is. When the owner died holding it (or
// ended without releasing it), the next waiter gets it and learns that it was
// abandoned (kAbandoned: ownership is granted all the same). A release hands
// it to the thread of the process that has waited longest, as a Windows mutex
// goes to a waiter: a thread that releases it and waits again at once, as a
// worker does between its requests, cannot keep another thread out.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { kSignaled, kAbandoned, kTimeout, kFailed };

class NamedMutex {
 public:
  // Creates or opens the mutex `name` ("Global\" and "Local\" prefixes are accepted
  // and name the same object). Check Valid() afterwards.
  explicit NamedMutex(std::string_view name);
  ~NamedMutex();  // releases an ownership still held by this thread
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool Valid() const;
  // True when the object already existed (some handle held it open) at creation.
  bool AlreadyExisted() const;
  // Waits for ownership: kInfinite, 0 (test only) or a time-out in milliseconds.
  WaitResult Wait(std::uint32_t timeout_ms = kInfinite);
  bool Release();

  // Whether a mutex of that name is open in any process (the existence test of
  // "create, see whether it existed, close").
  static bool Exists(std::string_view name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An unnamed event, auto- or manual-reset.
class Event {
 public:
  explicit Event(bool manual_reset, bool initially_set = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  WaitResult Wait(std::uint32_t timeout_ms = kInfinite);

 private:
  friend int WaitForEvents(const std::vector<Event*>&, bool, std::uint32_t);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Waits for one (wait_all false) or all of `events`. Returns the index of the
// event that ended the wait (0 when all), -1 on time-out.
int WaitForEvents(const std::vector<Event*>& events, bool wait_all, std::uint32_t timeout_ms);

}  // namespace win
