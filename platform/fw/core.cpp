// The core of the window model: the registry of windows, the user-interface
// thread, posted and sent messages, timers on the model's clock, focus,
// capture and activation.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/fw/clock.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/loop.h"
#include "platform/win/winmsg.h"

namespace fw::detail {

namespace {

struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

// A worker's request to the user-interface thread. It sits on the waiting worker's stack and `fn`
// points into the same wait, so neither may be touched once `done` has been set and `mu` released.
struct Call {
  const std::function<void()>* fn;
  bool done = false;
};

struct Timer {
  UINT elapse;
  std::uint64_t due;
  std::uint64_t seq;
};

// `mu` guards everything down to the timer fields. It is not recursive, so messages and callables
// run with it released: they come back in through Lookup, Post or SetTimer and would deadlock
// otherwise.
struct Core {
  std::mutex mu;
  std::unordered_map<HWND, std::unique_ptr<WindowState>> windows;
  HWND next_handle = 0x00010010;
  std::thread::id ui;
  bool ui_bound = false;
  std::deque<Posted> posted;
  std::deque<Call*> calls;
  std::condition_variable cv_done;
  std::condition_variable cv_work;
  // Goes up with each new call, post or timer, so that a waiter can also notice a timer, which
  // leaves both queues empty.
  std::uint64_t work_seq = 0;
  bool shut = false;
  std::map<std::pair<HWND, UINT_PTR>, Timer> timers;
  std::uint64_t timer_seq = 0;
  // The timers of no window: window 0 in `timers`, their callables here.
  std::map<UINT_PTR, std::shared_ptr<const std::function<void()>>> thread_timers;
  UINT_PTR next_thread_timer = 1;
  // UI-thread only
  HWND focus = 0;
  // The window that was last sent WM_SETFOCUS and not yet WM_KILLFOCUS. It differs from `focus`
  // while a change is under way.
  HWND focus_announced = 0;
  HWND capture = 0;
  HWND active = 0;
};

// Never destroyed: workers and static destructors of other libraries may still post.
Core& C() {
  static Core* core = new Core;
  return *core;
}

}  // namespace

// ---- Registry

WindowState* Lookup(HWND hwnd) {
  if (!hwnd) return nullptr;
  Core& c = C();
  std::lock_guard lock(c.mu);
  auto it = c.windows.find(hwnd);
  return it == c.windows.end() ? nullptr : it->second.get();
}

bool Exists(HWND hwnd) { return Lookup(hwnd) != nullptr; }

// Takes ownership of the state. If no thread is bound yet, the caller's becomes the user-interface
// thread. Handles step by 2 (0x00010010, then 0x00010012) and are not handed out again on
// destruction, so a stale handle finds nothing.
HWND Register(std::unique_ptr<WindowState> ws) {
  Core& c = C();
  HWND h;
  {
    std::lock_guard lock(c.mu);
    if (!c.ui_bound) {
      c.ui = std::this_thread::get_id();
      c.ui_bound = true;
    }
    h = c.next_handle;
    c.next_handle += 2;
    ws->hwnd = h;
    c.windows.emplace(h, std::move(ws));
  }
  // Comes after the insertion, because Post refuses a handle that is not in `windows`.
  win::RegisterWindowReceiver(h, [h](std::uint32_t msg, win::WParam wp, win::LParam lp) { Post(h, msg, wp, lp); });
  return h;
}

// Messages already posted to the window stay queued; Dispatch drops them when its lookup fails.
void Unregister(HWND hwnd) {
  win::UnregisterWindowReceiver(hwnd);
  std::unique_ptr<WindowState> dead;
  Core& c = C();
  {
    std::lock_guard lock(c.mu);
    auto it = c.windows.find(hwnd);
    if (it == c.windows.end()) return;
    dead = std::move(it->second);
    c.windows.erase(it);
    for (auto t = c.timers.begin(); t != c.timers.end();) {
      if (t->first.first == hwnd) t = c.timers.erase(t);
      else ++t;
    }
  }
  // The state (and an object the framework made for it) goes outside the lock.
  dead.reset();
}

std::vector<HWND> AllWindows() {
  Core& c = C();
  std::lock_guard lock(c.mu);
  std::vector<HWND> out;
  out.reserve(c.windows.size());
  for (auto& [h, ws] : c.windows) out.push_back(h);
  // The hash map has no useful order; sorted by handle, the windows come in order of creation.
  std::sort(out.begin(), out.end());
  return out;
}

// ---- Threads

bool IsUiThread() {
  Core& c = C();
  std::lock_guard lock(c.mu);
  return !c.ui_bound || c.ui == std::this_thread::get_id();
}

void BindUiThread() {
  Core& c = C();
  std::lock_guard lock(c.mu);
  c.ui = std::this_thread::get_id();
  c.ui_bound = true;
  c.shut = false;
}

// The user-interface thread may sleep on `cv_work` or inside the backend, so both are woken.
// Callers queue their work first and release `mu`.
void WakeUi() {
  C().cv_work.notify_all();
  GetBackend().Wake();
}

// Runs `fn` at once on the user-interface thread, or while no thread is bound; any other thread
// blocks until PumpOne has run it. After shutdown a worker returns without `fn` having run.
void RunOnUi(const std::function<void()>& fn) {
  if (IsUiThread()) {
    fn();
    return;
  }
  Core& c = C();
  Call call{&fn};
  {
    std::unique_lock lock(c.mu);
    if (c.shut) return;
    c.calls.push_back(&call);
    ++c.work_seq;
  }
  WakeUi();
  std::unique_lock lock(c.mu);
  c.cv_done.wait(lock, [&] { return call.done; });
}

// Pending calls are marked done without being run, so that their workers stop waiting. A call
// PumpOne has already taken is no longer in the queue and still finishes normally.
void ShutdownCalls(bool shut) {
  Core& c = C();
  std::lock_guard lock(c.mu);
  c.shut = shut;
  if (shut) {
    for (Call* call : c.calls) call->done = true;
    c.calls.clear();
    c.cv_done.notify_all();
  }
}

// ---- Messages

thread_local std::vector<MSG> t_current;

// The window's object gets the message first if there is one, else the default behaviour of its
// class. A window that is gone answers 0.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  WindowState* ws = Lookup(hwnd);
  if (!ws) return 0;
  t_current.push_back(MSG{hwnd, msg, wparam, lparam, 0, {}});
  struct Pop {
    ~Pop() { t_current.pop_back(); }
  } pop;
  if (CWnd* obj = ws->object) return obj->WindowProc(msg, wparam, lparam);
  return ClassProc(ws, msg, wparam, lparam);
}

// From a worker this blocks until the message is handled. The result stays 0 if shutdown drops the
// call.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (IsUiThread()) return Dispatch(hwnd, msg, wparam, lparam);
  LRESULT r = 0;
  RunOnUi([&] { r = Dispatch(hwnd, msg, wparam, lparam); });
  return r;
}

// With window 0 the message goes to the thread, where PumpOne acts on WM_QUIT alone and discards
// the rest.
bool Post(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Core& c = C();
  {
    std::lock_guard lock(c.mu);
    if (hwnd && !c.windows.count(hwnd)) return false;
    c.posted.push_back({hwnd, msg, wparam, lparam});
    ++c.work_seq;
  }
  WakeUi();
  return true;
}

void NotifyParent(WindowState* ws, UINT code) {
  if (!ws->parent) return;
  // The id goes in the low word and the code in the high one: id 5 with code 2 gives 0x00020005.
  Dispatch(ws->parent, WM_COMMAND, MAKEWPARAM(ws->id, code), static_cast<LPARAM>(ws->hwnd));
}

LRESULT NotifyParent(WindowState* ws, NMHDR* hdr) {
  hdr->hwndFrom = ws->hwnd;
  hdr->idFrom = ws->id;
  if (!ws->parent) return 0;
  return Dispatch(ws->parent, WM_NOTIFY, ws->id, reinterpret_cast<LPARAM>(hdr));
}

// ---- Focus, capture, activation

HWND FocusWindow() { return C().focus; }

// Climbs the parents to the first window that is not a child or has no parent; 0 if a handle on
// the way no longer exists.
HWND TopLevelOf(HWND h) {
  for (WindowState* ws = Lookup(h); ws; ws = Lookup(ws->parent))
    if (!ws->IsChild() || !ws->parent) return ws->hwnd;
  return 0;
}

// Handlers may move the focus again, so `c.focus` is re-read after each dispatch. Say focus goes
// from A to B and A's WM_KILLFOCUS handler picks C: the nested call gives C its WM_SETFOCUS, and
// B, never announced, gets neither message.
void SetFocusWindow(HWND hwnd) {
  Core& c = C();
  if (hwnd && !Exists(hwnd)) return;
  if (hwnd == c.focus) return;
  if (hwnd) {
    HWND top = TopLevelOf(hwnd);
    if (top && top != c.active) SetActiveWindowHandle(top);
    if (c.focus == hwnd) return;  // the activation moved it already
  }
  HWND old = c.focus;
  c.focus = hwnd;
  if (old && old == c.focus_announced) {
    c.focus_announced = 0;
    Dispatch(old, WM_KILLFOCUS, hwnd, 0);
  }
  if (hwnd && c.focus == hwnd) {
    c.focus_announced = hwnd;
    Dispatch(hwnd, WM_SETFOCUS, old, 0);
  }
  GetBackend().FocusChanged(old, c.focus);
}

HWND CaptureWindow() { return C().capture; }

void SetCaptureWindow(HWND hwnd) {
  Core& c = C();
  if (c.capture == hwnd) return;
  HWND old = c.capture;
  c.capture = hwnd;
  if (old && Exists(old)) Dispatch(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
}

HWND ActiveWindow() { return C().active; }

void CancelModesForOutsideWindow() {
  if (const HWND active = ActiveWindow(); active && Exists(active)) Dispatch(active, WM_CANCELMODE, 0, 0);
  // Read only now, as the active window's handler may have released or moved the capture.
  if (const HWND capture = CaptureWindow(); capture && Exists(capture)) Dispatch(capture, WM_CANCELMODE, 0, 0);
  if (CaptureWindow()) SetCaptureWindow(0);
}

// Activation belongs to top-level windows, so a child's handle is replaced by that of its top. If
// the old window's handler activates another, the WM_ACTIVATE for `hwnd` is left out.
void SetActiveWindowHandle(HWND hwnd, UINT state) {
  Core& c = C();
  if (hwnd) hwnd = TopLevelOf(hwnd);
  if (hwnd == c.active) return;
  HWND old = c.active;
  c.active = hwnd;
  if (old && Exists(old)) Dispatch(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(hwnd));
  if (hwnd && c.active == hwnd) Dispatch(hwnd, WM_ACTIVATE, state, static_cast<LPARAM>(old));
  GetBackend().ActiveChanged(old, c.active);
}

// Called when a window goes away: focus, capture and activation leave it.
void ForgetWindow(HWND hwnd) {
  Core& c = C();
  if (c.capture == hwnd) c.capture = 0;
  if (c.focus_announced == hwnd) c.focus_announced = 0;
  if (c.focus == hwnd) {
    c.focus = 0;
    GetBackend().FocusChanged(hwnd, 0);
  }
  if (c.active == hwnd) {
    c.active = 0;
    GetBackend().ActiveChanged(hwnd, 0);
  }
}

// ---- Timers

void SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms) {
  Core& c = C();
  {
    std::lock_guard lock(c.mu);
    // The platform's minimum period.
    const UINT elapse = std::max<UINT>(elapse_ms, 10);
    // Setting an existing id again replaces it and restarts its period. An elapse of 1 at time
    // 5000 is raised to 10 and falls due at 5010.
    c.timers[{hwnd, id}] = Timer{elapse, GetClock().NowMs() + elapse, ++c.timer_seq};
    ++c.work_seq;
  }
  WakeUi();
}

// WM_TIMER is dispatched straight from PumpOne and not queued, so a killed timer leaves no late
// message behind.
bool KillTimer(HWND hwnd, UINT_PTR id) {
  Core& c = C();
  std::lock_guard lock(c.mu);
  return c.timers.erase({hwnd, id}) > 0;
}

void KillTimers(HWND hwnd) {
  Core& c = C();
  std::lock_guard lock(c.mu);
  for (auto t = c.timers.begin(); t != c.timers.end();) {
    if (t->first.first == hwnd) t = c.timers.erase(t);
    else ++t;
  }
}

UINT_PTR SetThreadTimer(UINT elapse_ms, std::function<void()> fn) {
  Core& c = C();
  UINT_PTR id = 0;
  {
    std::lock_guard lock(c.mu);
    id = c.next_thread_timer++;
    // Stored before the timer is set, so that the timer finds its callable when it falls due.
    c.thread_timers[id] = std::make_shared<const std::function<void()>>(std::move(fn));
  }
  SetTimer(0, id, elapse_ms);
  return id;
}

bool ResetThreadTimer(UINT_PTR id, UINT elapse_ms) {
  {
    Core& c = C();
    std::lock_guard lock(c.mu);
    if (!c.thread_timers.count(id)) return false;
  }
  SetTimer(0, id, elapse_ms);
  return true;
}

bool KillThreadTimer(UINT_PTR id) {
  Core& c = C();
  std::lock_guard lock(c.mu);
  c.timers.erase({0, id});
  return c.thread_timers.erase(id) > 0;
}

// May lie in the past when a timer is overdue; empty when none is set.
std::optional<std::uint64_t> NextTimerDue() {
  Core& c = C();
  std::lock_guard lock(c.mu);
  std::optional<std::uint64_t> due;
  for (auto& [key, t] : c.timers)
    if (!due || t.due < *due) due = t.due;
  return due;
}

// ---- The loop

bool PreTranslate(MSG& msg);

// Does one piece of work and returns, false meaning there was nothing to do. Workers' calls go
// first, then posted messages, then timers.
bool PumpOne(bool* quit, int* exit_code) {
  Core& c = C();
  std::unique_lock lock(c.mu);
  if (!c.calls.empty()) {
    Call* call = c.calls.front();
    c.calls.pop_front();
    lock.unlock();
    // A destructor, so that the worker is released even if `fn` throws. It notifies under the lock
    // because `call` vanishes once the worker wakes.
    struct Done {
      Core& c;
      Call* call;
      ~Done() {
        std::lock_guard l(c.mu);
        call->done = true;
        c.cv_done.notify_all();
      }
    } done{c, call};
    (*call->fn)();
    return true;
  }
  if (!c.posted.empty()) {
    Posted p = c.posted.front();
    c.posted.pop_front();
    lock.unlock();
    if (!p.hwnd) {
      if (p.msg == WM_QUIT) {
        if (quit) *quit = true;
        if (exit_code) *exit_code = static_cast<int>(p.wparam);
      }
      return true;
    }
    MSG m{p.hwnd, p.msg, p.wparam, p.lparam, GetTickCount(), {}};
    if (!PreTranslate(m)) Dispatch(m.hwnd, m.message, m.wParam, m.lParam);
    return true;
  }
  if (std::any_of(c.timers.begin(), c.timers.end(),
                  [now = GetClock().NowMs()](const auto& t) { return t.second.due <= now; })) {
    // Input before a timer: the input may kill it (a release kills a repeat).
    lock.unlock();
    // Unlocked, since input may post messages. If it queued anything, the timer waits for a later
    // round.
    GetBackend().DeliverInput();
    lock.lock();
    if (!c.calls.empty() || !c.posted.empty()) return true;
  }
  // The search starts afresh, as input may have changed the timers. The earliest due wins, and on
  // a tie the one set first.
  const std::uint64_t now = GetClock().NowMs();
  auto best = c.timers.end();
  for (auto it = c.timers.begin(); it != c.timers.end(); ++it) {
    if (it->second.due > now) continue;
    if (best == c.timers.end() || it->second.due < best->second.due ||
        (it->second.due == best->second.due && it->second.seq < best->second.seq))
      best = it;
  }
  // The due time moves on before the handler runs, so a handler that kills or resets its own timer
  // has the last word. With a period of 100, due at 1000 and served at 1350, it fires once and is
  // next due at 1450.
  if (best != c.timers.end()) {
    const HWND h = best->first.first;
    const UINT_PTR id = best->first.second;
    // One message however many periods passed; the next period counts from now.
    best->second.due = now + best->second.elapse;
    if (h == 0) {
      const auto found = c.thread_timers.find(id);
      // ResetThreadTimer checks and sets under separate locks, so a kill in between can leave a
      // timer without its callable; it is removed here.
      if (found == c.thread_timers.end()) {
        c.timers.erase(best);
        return true;
      }
      const std::shared_ptr<const std::function<void()>> fn = found->second;  // kept while it runs
      lock.unlock();
      (*fn)();
      return true;
    }
    lock.unlock();
    Dispatch(h, WM_TIMER, id, 0);
    return true;
  }
  return false;
}

bool HasQueuedWork() {
  Core& c = C();
  std::lock_guard lock(c.mu);
  return !c.calls.empty() || !c.posted.empty();
}

// `calls` is left alone: a worker is blocked on each entry and would wait for ever if it were
// dropped.
void ClearQueue() {
  Core& c = C();
  std::lock_guard lock(c.mu);
  c.posted.clear();
  c.timers.clear();
  c.thread_timers.clear();
  c.focus = c.focus_announced = c.capture = c.active = 0;
}

bool WaitForWork() {
  return GetBackend().WaitForWork(NextTimerDue());
}

}  // namespace fw::detail

namespace fw {

const MSG* GetCurrentMessage() { return detail::t_current.empty() ? nullptr : &detail::t_current.back(); }

// The deadline is on the model's clock but the wait is in real time, hence the cap: with 300 ms to
// go and a cap of 100, it sleeps at most 100. It returns true after a timeout too, so the result
// does not show that work is there.
bool WaitForQueuedWork(std::optional<std::uint64_t> deadline_ms, std::uint32_t max_real_wait_ms) {
  using namespace detail;
  Core& c = C();
  std::unique_lock lock(c.mu);
  if (!c.calls.empty() || !c.posted.empty()) return true;
  std::uint64_t wait = max_real_wait_ms;
  if (deadline_ms) {
    const std::uint64_t now = GetClock().NowMs();
    if (*deadline_ms <= now) return true;
    wait = std::min<std::uint64_t>(wait, *deadline_ms - now);
  }
  // Read under the same lock as the queue checks, so work added from here on changes the number
  // and cannot be missed.
  const std::uint64_t seq = c.work_seq;
  c.cv_work.wait_for(lock, std::chrono::milliseconds(wait), [&] { return c.work_seq != seq; });
  return true;
}

}  // namespace fw
