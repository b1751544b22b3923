#pragma once
// The message loop of the user-interface thread: posted messages, messages
// sent from other threads (their senders wait until they are handled),
// window timers on the model's clock, idle time.
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace fw {

// Makes the calling thread the user-interface thread (the first thread that
// creates a window becomes it otherwise).
void BindUiThread();
bool IsUiThread();

// Handles one item of work: a message sent from another thread, then a posted
// message, then a due timer. False when there was nothing to do.
bool PumpMessage();
// The same; a WM_QUIT taken is reported through `quit` and `exit_code`, so a
// backend's nested loop can pass it on to the loop that owns the end.
bool PumpMessage(bool* quit, int* exit_code);
// Handles work until there is none (timers not yet due wait); the number handled.
int PumpUntilIdle(int limit = 1'000'000);
void PostQuitMessage(int exit_code);
// The loop of the application: handles work until WM_QUIT; whenever the queue
// is empty calls `idle` with a count that starts at 0 after each message and
// grows while it returns true, then waits for work. Returns the exit code
// (-1 when the backend says no work can ever come, as a headless run without input).
int RunMessageLoop(const std::function<bool(long)>& idle);

// When the next timer falls due (model clock), if any.
std::optional<std::uint64_t> NextTimerDue();
// For backends: messages are waiting (posted, or sent from other threads;
// timers not counted).
bool HasQueuedWork();
// For backends: waits (really) until work is queued, the deadline of the model
// clock passes or `max_real_wait_ms` elapse.
bool WaitForQueuedWork(std::optional<std::uint64_t> deadline_ms, std::uint32_t max_real_wait_ms);

// Destroys every window left and releases threads waiting on sent messages;
// the framework can be used again afterwards (tests).
void ShutdownWindows();

// Runs `fn` on the user-interface thread; from another thread the caller
// waits until it ran (or the framework shuts down, which leaves it unrun).
void RunOnUiThread(const std::function<void()>& fn);
// The same with a result (a default one when it did not run).
template <class F>
auto CallOnUiThread(F&& f) -> decltype(f()) {
  if (IsUiThread()) return f();
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    RunOnUiThread([&] { f(); });
  } else {
    std::optional<R> out;
    RunOnUiThread([&] { out.emplace(f()); });
    if (!out) return R{};
    return std::move(*out);
  }
}

}  // namespace fw
