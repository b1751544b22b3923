#pragma once
// The model's own state of a window, and the core of the loop. Framework use
// only: windows, controls and backends go through CWnd and the control classes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fw/backend.h"
#include "platform/fw/dc.h"
#include "platform/fw/messages.h"
#include "platform/fw/wnd.h"

namespace fw {
class CFont;
class CBitmap;
class CImageList;
}

namespace fw::detail {

struct ListItem {
  std::string text;
  UINT_PTR data = 0;
  bool selected = false;  // multiple-selection list boxes
};

struct ListViewItem {
  std::vector<std::string> texts;  // item text, then sub-items
  int image = -1;
  LPARAM param = 0;
  UINT state = 0;
};

struct ListViewColumn {
  std::string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM param = 0;
};

struct TreeItem {
  std::uintptr_t handle = 0;
  std::uintptr_t parent = 0;
  std::string text;
  int image = -1, selected_image = -1;
  LPARAM param = 0;
  bool expanded = false;
};

// Everything the standard controls keep; each kind uses its part.
struct ControlData {
  // Buttons
  int check = BST_UNCHECKED;
  bool pushed = false;
  bool tracking = false;  // the left button went down on it and has not come up
  CBitmap* button_image = nullptr;
  // Statics and pictures
  int image_type = -1;  // IMAGE_BITMAP / IMAGE_ICON when set
  const void* image = nullptr;
  int image_id = 0;  // resource number of a picture from a template
  // Edits (also the edit field of a combo box)
  int sel_start = 0, sel_end = 0;
  UINT limit = 0;  // 0: the default limit
  char password_char = 0;
  bool read_only = false;
  bool modified = false;
  bool can_undo = false;
  std::string undo_text;
  // List boxes and combo boxes
  std::vector<ListItem> items;
  int cur_sel = -1;
  int top_index = 0;
  int item_height = 16;       // list items
  int selection_height = 18;  // a combo's selection field
  bool dropped = false;
  int dropped_height = 100;  // a combo box's list when dropped
  std::vector<int> tab_stops;
  // Range controls: spin, slider, progress
  int range_min = 0, range_max = 100;
  int pos = 0;
  int step = 10;
  int page_size = 10, line_size = 1, tic_freq = 1;
  HWND buddy = 0;
  int base = 10;
  std::vector<UDACCEL> accel;
  // Scroll bar control
  SCROLLINFO bar{};
  bool bar_enabled = true;
  // List view
  std::vector<ListViewColumn> columns;
  std::vector<ListViewItem> lv_items;
  DWORD lv_ex_style = 0;
  CImageList* image_lists[3] = {nullptr, nullptr, nullptr};
  int lv_top = 0;
  // Tab control
  std::vector<TabItem> tabs;
  int tab_sel = -1;
  CImageList* tab_images = nullptr;
  // Animation
  std::string anim_source;
  bool anim_open = false;
  bool anim_playing = false;
  int anim_from = 0, anim_to = -1, anim_repeat = 0, anim_frame = 0;
  // Tree view
  std::vector<TreeItem> tree;
  std::uintptr_t tree_next = 1;
  std::uintptr_t tree_sel = 0;
};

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
  ControlData ctl;
  CFont* font = nullptr;
  std::unique_ptr<CFont> owned_font;  // a template's font
  CMenu* menu = nullptr;
  std::unique_ptr<OutsideControl> outside;
  int def_id = IDOK;  // a dialog's default button
  bool dialog_manager = false;  // handles Tab, Enter and Escape for its controls
  HWND last_focus = 0;          // a dialog's control that had the focus when it was deactivated

  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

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
  if (IsUiThread()) return f();
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    RunOnUi([&] { f(); });
  } else {
    std::optional<R> out;
    RunOnUi([&] { out.emplace(f()); });
    if (!out) return R{};
    return std::move(*out);
  }
}

// ---- Messages
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);  // UI thread
LRESULT Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);      // any thread
bool Post(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);         // any thread
void NotifyParent(WindowState* ws, UINT code);                        // WM_COMMAND to the parent
LRESULT NotifyParent(WindowState* ws, NMHDR* hdr);                    // WM_NOTIFY to the parent

// ---- The window procedures of the standard kinds
LRESULT ClassProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT GenericProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT DialogProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT StaticProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT ButtonProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT EditProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT ComboProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT ListBoxProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT SpinProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT SliderProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT ProgressProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT ScrollBarProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT TabProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT ListViewProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- Edit helpers shared by edits and combo edit fields
// Replaces the selection with `text` as typing would (limit, number-only checks done by the caller).
void EditReplaceSel(WindowState* ws, const std::string& text, bool can_undo);
void EditSetSel(WindowState* ws, int start, int end);

// ---- Focus, capture, activation
HWND FocusWindow();
void SetFocusWindow(HWND hwnd);
HWND CaptureWindow();
void SetCaptureWindow(HWND hwnd);
HWND ActiveWindow();
void SetActiveWindowHandle(HWND hwnd, UINT state = WA_ACTIVE);

// ---- Timers
void SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms);
bool KillTimer(HWND hwnd, UINT_PTR id);
void KillTimers(HWND hwnd);
std::optional<std::uint64_t> NextTimerDue();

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

// Sets the defaults of a control kind (ranges, limits) on a new state.
void InitControlData(WindowState* ws);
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
