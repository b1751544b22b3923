#pragma once
// The model's own state of a window, and the core of the loop. Framework use
// only: windows, controls and backends go through CWnd and the control classes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fw/backend.h"
#include "platform/fw/dc.h"
#include "platform/fw/messages.h"
#include "platform/fw/ui_thread.h"
#include "platform/fw/wnd.h"

namespace fw {
class CFont;
}

namespace fw::detail {

struct WindowScroll {
  SCROLLINFO info{};
  bool shown = false;
  bool enabled = true;
};

struct WindowState {
  HWND hwnd = 0;
  WndKind kind = WndKind::kGeneric;
  CWnd* object = nullptr;             // the handler attached now
  std::unique_ptr<CWnd> owned_object; // when the framework made the handler
  HWND parent = 0;
  HWND owner = 0;
  std::vector<HWND> children;  // z-order, top (first in tab order) first
  UINT id = 0;
  std::string text;
  std::string outside_class;
  DWORD style = 0;
  DWORD ex_style = 0;
  CRect rect;         // window rectangle: parent client coordinates (child) or screen (top level)
  CRect normal_rect;  // the restored rectangle of a top-level window
  int show_state = SW_SHOWNORMAL;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
  bool destroying = false;
  bool created = false;  // WM_CREATE passed
  bool redraw = true;
  bool invalid = false;
  WindowScroll hscroll, vscroll;
  std::unique_ptr<ControlPart> part;  // the kind's own state (ctrl_*.h), made with the window
  CFont* font = nullptr;
  std::unique_ptr<CFont> owned_font;  // a template's font
  CMenu* menu = nullptr;
  std::unique_ptr<OutsideControl> outside;
  int def_id = IDOK;  // a dialog's default button
  bool dialog_manager = false;  // handles Tab, Enter and Escape for its controls
  HWND last_focus = 0;          // a dialog's control that had the focus when it was deactivated

  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

// The part of a window when it is (or derives from) P; null otherwise, so a
// control class attached to a window of another kind finds nothing.
template <class P>
P* PartIf(const WindowState* ws) {
  return ws ? dynamic_cast<P*>(ws->part.get()) : nullptr;
}
// The part in the procedures of the kind that made it, where it is always there.
template <class P>
P& PartOf(const WindowState* ws) {
  return *PartIf<P>(ws);
}

// ---- Registry (any thread for lookups of existence; state only on the UI thread)
WindowState* Lookup(HWND hwnd);
bool Exists(HWND hwnd);
HWND Register(std::unique_ptr<WindowState> ws);
void Unregister(HWND hwnd);  // frees the state
std::vector<HWND> AllWindows();

// ---- Threads
bool IsUiThread();
void BindUiThread();
// Runs `fn` on the user-interface thread; from another thread the caller waits
// until the UI thread has run it (or the framework shuts down).
void RunOnUi(const std::function<void()>& fn);
template <class F>
auto OnUi(F&& f) -> decltype(f()) {
  return CallOnUiThread(std::forward<F>(f));
}

// ---- Messages
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);  // UI thread
LRESULT Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);      // any thread
bool Post(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);         // any thread
void NotifyParent(WindowState* ws, UINT code);                        // WM_COMMAND to the parent
LRESULT NotifyParent(WindowState* ws, NMHDR* hdr);                    // WM_NOTIFY to the parent

// ---- Window procedures
// The default behaviour of a window: its kind's procedure (detail/kinds.h).
LRESULT ClassProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- Focus, capture, activation
HWND FocusWindow();
void SetFocusWindow(HWND hwnd);
HWND CaptureWindow();
void SetCaptureWindow(HWND hwnd);
HWND ActiveWindow();
void SetActiveWindowHandle(HWND hwnd, UINT state = WA_ACTIVE);
// The window of its own that `h` is, or lies in (0 for none).
HWND TopLevelOf(HWND h);
// A window outside the model comes up over the program (a message box, a
// file or colour dialog, a popup menu): the active window is told to end its
// modes (WM_CANCELMODE, as the platform tells it), and whatever still holds
// the mouse lets it go, so a button held down is up again.
void CancelModesForOutsideWindow();

// ---- Timers
void SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms);
bool KillTimer(HWND hwnd, UINT_PTR id);
void KillTimers(HWND hwnd);
std::optional<std::uint64_t> NextTimerDue();
UINT_PTR SetThreadTimer(UINT elapse_ms, std::function<void()> fn);
bool ResetThreadTimer(UINT_PTR id, UINT elapse_ms);
bool KillThreadTimer(UINT_PTR id);

// ---- Geometry helpers
CRect ClientRectOf(const WindowState* ws);   // client area in window coordinates (left, top = frame widths)
CPoint ClientOriginOnScreen(const WindowState* ws);
void MoveState(WindowState* ws, const CRect& rect, bool send_size);

// ---- Change notifications
void Changed(WindowState* ws, Change what);
void Changed(CWnd* wnd, Change what);

// ---- The loop
// One item of work: a message sent from another thread, a posted message or a
// due timer. False when there was none. WM_QUIT is reported through `quit`.
bool PumpOne(bool* quit = nullptr, int* exit_code = nullptr);
void WakeUi();
// Ends pending cross-thread calls and refuses new ones (the framework is going away).
void ShutdownCalls(bool shut);

// An idle wait of the UI thread until work arrives, the next timer or `deadline`.
bool WaitForWork();

// Gives a new state its kind's part with the kind's defaults.
void InitControlPart(WindowState* ws);
// Paints a window now (its handlers run; the result goes to the backend).
void PaintNow(HWND hwnd);
// The framework's own handler object for a kind (not attached).
std::unique_ptr<CWnd> NewObjectForKind(WndKind kind);
// Creates the framework's own handler object for a window made without one.
CWnd* MakeDefaultObject(WindowState* ws);

// Destroys a window, its children and the windows it owns.
bool DestroyWindowTree(HWND hwnd);
// Focus, capture and activation leave a window that goes away.
void ForgetWindow(HWND hwnd);
// The pre-translation walk of a message (window, its parents, the application).
bool PreTranslate(MSG& msg);
bool HasQueuedWork();
// Drops every posted message and timer (the framework starts over).
void ClearQueue();
// The framework's dialog manager: Tab, Enter, Escape and arrows in `dialog`.
bool IsDialogMessage(HWND dialog, MSG& msg);
}  // namespace fw::detail
