/*
 * Drives the user-interface thread: it takes work one item at a time from the detail layer and
 * decides when to go idle, wait or stop. Both loops here rest on PumpOne, which reports a WM_QUIT
 * through its first argument. The rest passes calls on, keeps the session-end flag that other
 * threads may set, tears windows down, and offers a message to the windows above its target.
 */
#include "platform/fw/loop.h"

#include <atomic>

#include "platform/fw/backend.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/thread.h"
#include "platform/fw/ui_thread.h"

namespace fw {

void BindUiThread() {
  detail::BindUiThread();
}
bool IsUiThread() { return detail::IsUiThread(); }

bool PumpMessage() { return detail::PumpOne(); }
bool PumpMessage(bool* quit, int* exit_code) { return detail::PumpOne(quit, exit_code); }
bool HasQueuedWork() { return detail::HasQueuedWork(); }
void RunOnUiThread(const std::function<void()>& fn) { detail::RunOnUi(fn); }

int PumpUntilIdle(int limit) {
  int n = 0;
  bool quit = false;
  int code = 0;
  while (n < limit && detail::PumpOne(&quit, &code)) {
    ++n;
    if (quit) {
      // Left for the loop that owns the application's end.
      PostQuitMessage(code);
      // Without this the WM_QUIT just put back would be taken again at the next turn, round and
      // round up to `limit`.
      break;
    }
  }
  return n;
}

UINT_PTR SetThreadTimer(UINT elapse_ms, std::function<void()> fn) {
  return detail::SetThreadTimer(elapse_ms, std::move(fn));
}
bool ResetThreadTimer(UINT_PTR id, UINT elapse_ms) { return detail::ResetThreadTimer(id, elapse_ms); }
bool KillThreadTimer(UINT_PTR id) { return detail::KillThreadTimer(id); }

namespace {
std::atomic<bool> g_session_ending{false};
}  // namespace

void RequestSessionEnd() {
  g_session_ending.store(true);
  // Woken after the flag is set, so a loop that wakes and asks SessionEnding sees true.
  detail::WakeUi();
}
bool SessionEnding() { return g_session_ending.load(); }
void ClearSessionEnd() { g_session_ending.store(false); }

void KeepLive() {
  if (IsUiThread()) GetBackend().KeepLive();
}

void PostQuitMessage(int exit_code) { detail::Post(0, WM_QUIT, static_cast<WPARAM>(exit_code), 0); }

int RunMessageLoop(const std::function<bool(long)>& idle) {
  long count = 0;
  for (;;) {
    bool quit = false;
    int code = 0;
    if (detail::PumpOne(&quit, &code)) {
      if (quit) return code;
      count = 0;
      continue;
    }
    // The count stays as it is when `idle` returns false, so a wait that ends with nothing to pump
    // asks again with the same number.
    if (idle && idle(count)) {
      ++count;
      continue;
    }
    // A backend that knows nothing can ever come (headless) ends the loop.
    if (!detail::WaitForWork()) return -1;
  }
}

std::optional<std::uint64_t> NextTimerDue() { return detail::NextTimerDue(); }

void ShutdownWindows() {
  // Owners go first; each takes its children and owned windows along.
  for (int pass = 0; pass < 4; ++pass) {
    const std::vector<HWND> all = detail::AllWindows();
    if (all.empty()) break;
    for (HWND h : all) {
      // The list is a snapshot and destroying one window can take later ones along, so each handle
      // is looked up again.
      detail::WindowState* ws = detail::Lookup(h);
      if (ws && !ws->IsChild() && !ws->owner) detail::DestroyWindowTree(h);
    }
    for (HWND h : detail::AllWindows()) {
      detail::WindowState* ws = detail::Lookup(h);
      if (ws && !ws->IsChild()) detail::DestroyWindowTree(h);
    }
  }
  detail::ClearQueue();
}

namespace detail {

bool PreTranslate(MSG& msg) {
  // The window, then its parents up to the top level, then the application.
  for (WindowState* ws = Lookup(msg.hwnd); ws;) {
    // The handler may destroy its window, which leaves `ws` unusable; the handle and `top` are
    // read first. If the window is gone, the climb ends but the application still gets its turn.
    const HWND h = ws->hwnd;
    const bool top = !ws->IsChild();
    if (CWnd* obj = ws->object)
      if (obj->PreTranslateMessage(&msg)) return true;
    ws = Lookup(h);
    if (!ws || top) break;
    ws = Lookup(ws->parent);
  }
  if (CWinThread* app = AfxGetThread()) return app->PreTranslateMessage(&msg);
  return false;
}

}  // namespace detail

}  // namespace fw
