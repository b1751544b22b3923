#pragma once
// The message loop of the user-interface thread: posted messages, messages
// sent from other threads (their senders wait until they are handled),
// window timers on the model's clock, idle time; and (ui_thread.h) the
// user-interface thread and calls onto it.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/fw/types.h"
#include "platform/fw/ui_thread.h"

namespace fw {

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

// A timer of the user-interface thread that belongs to no window: `fn` runs
// on that thread every `elapse_ms` of the model clock (10 at least) until it
// is killed. Returns its id, never 0. Any thread.
UINT_PTR SetThreadTimer(UINT elapse_ms, std::function<void()> fn);
// Its next run `elapse_ms` from now and every `elapse_ms` after; false when
// there is no such timer (killed, or the framework was reset).
bool ResetThreadTimer(UINT_PTR id, UINT elapse_ms);
bool KillThreadTimer(UINT_PTR id);

// When the next timer falls due (model clock), if any.
std::optional<std::uint64_t> NextTimerDue();
// For backends: messages are waiting (posted, or sent from other threads;
// timers not counted).
bool HasQueuedWork();
// For backends: waits (really) until work is queued, the deadline of the model
// clock passes or `max_real_wait_ms` elapse.
bool WaitForQueuedWork(std::optional<std::uint64_t> deadline_ms, std::uint32_t max_real_wait_ms);

// The program is told to end by its surroundings (a signal: a logout, a
// shutdown, a service manager): nobody is there to answer. From then on a box
// is answered with its default button without waiting, a box, menu or file
// dialog that stands ends as its Escape would, and a modal dialog is cancelled
// as by its Escape. Any thread (not a signal handler: it wakes the loop).
void RequestSessionEnd();
bool SessionEnding();
// Tests: the program goes on as before.
void ClearSessionEnd();

// User-interface thread, inside a wait of its own (a request waiting for its
// answer): the windows stay live while the model does not run. Another
// thread's call does nothing.
void KeepLive();

// Destroys every window left and releases threads waiting on sent messages;
// the framework can be used again afterwards (tests).
void ShutdownWindows();

}  // namespace fw
