#pragma once
// The presentation backend: what shows the model to a person (Qt) or to a
// test (headless). The model tells it what changed and asks it for the few
// things only a presentation can do (show a message box, run a file dialog,
// measure text, wait for input). It never waits on the backend otherwise.
//
// Notifications arrive on the user-interface thread, after the change.
// Wake() may be called from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fw/types.h"
#include "platform/win/clipboard.h"

namespace fw {

class CWnd;
class CMenu;
class CFileDialog;
class CPrintDialog;
class CDC;
struct LOGFONT;
struct DrawOp;
struct DeviceCaps;

enum class Change {
  kText,        // window text
  kStyle,       // style or extended style
  kGeometry,    // rectangle
  kVisibility,  // shown or hidden, minimised, maximised
  kEnabled,
  kItems,       // list, combo, list view, tab items or columns
  kSelection,   // current selection, caret, check state, active tab
  kValue,       // position of a range control, check state of a button, pressed state
  kRange,       // range, page, step, base, buddy
  kImage,       // picture, icon, image list
  kZOrder,
  kFont,
  kScroll,      // a window scroll bar
  kAnimation,   // opened, played, stopped
  kMenu,        // the window's menu
  kParent,
  kOther,
};

struct MessageBoxRequest {
  HWND owner = 0;
  std::string text;     // CP932
  std::string caption;  // CP932
  UINT type = 0;        // MB_* buttons, icon, default button
  UINT help_id = 0;
  // Nobody is there to answer (the program is told to end): the default
  // button's answer at once, the box not waited for.
  bool unattended = false;
};

struct MenuTrackRequest {
  CMenu* menu = nullptr;
  UINT flags = 0;
  CPoint pt;  // screen coordinates
  HWND owner = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // ---- Observation
  virtual void WindowCreated(CWnd* wnd) {}
  virtual void WindowDestroyed(HWND hwnd) {}
  virtual void WindowChanged(CWnd* wnd, Change what) {}
  virtual void FocusChanged(HWND old_focus, HWND new_focus) {}
  virtual void ActiveChanged(HWND old_active, HWND new_active) {}
  virtual void Invalidated(CWnd* wnd) {}
  // Drawing done outside of painting (a client-area surface was released): device pixels.
  virtual void DrawnOutsidePaint(CWnd* wnd, const std::vector<DrawOp>& ops) {}
  virtual void MenuChanged(CMenu* menu) {}

  // ---- The loop
  // Any thread: work was queued for the user-interface thread.
  virtual void Wake() {}
  // User-interface thread, nothing to do: block until woken, input arrives or
  // the deadline (model clock) passes. Returns false when nothing can ever come
  // (a headless run without a handler), so a modal loop does not hang.
  virtual bool WaitForWork(std::optional<std::uint64_t> deadline_ms);
  // User-interface thread, inside a wait that is not the loop's (a request
  // waiting for its answer): the windows on the screen are kept live (drawn,
  // answering the window system) without the model running; what comes for
  // the model meanwhile reaches it once the loop runs again.
  virtual void KeepLive() {}
  // User-interface thread, before a box comes up: the input the person gave
  // before it (while a request waited for its answer) reaches the windows it
  // was given to, not the box.
  virtual void DeliverQueuedInput() {}
  // User-interface thread, a timer due: the window system's input comes
  // first, as the platform hands out input before its timer messages, so that
  // timers always due (a slow line's repeat and a trace's poll) cannot keep a
  // button's release from being seen.
  virtual void DeliverInput() {}
  // A modal loop of `wnd` (a dialog after its initialisation) starts / ended.
  virtual void ModalLoopStarting(CWnd* wnd) {}
  virtual void ModalLoopEnded(CWnd* wnd) {}

  // ---- Interaction
  virtual int MessageBox(const MessageBoxRequest& request);
  // The command chosen from a popup menu, 0 for none.
  virtual UINT TrackPopupMenu(const MenuTrackRequest& request) { return 0; }
  // Runs a file dialog: sets its file name and filter index through the dialog's
  // own operations (so its checks run) and answers IDOK or IDCANCEL.
  virtual int RunFileDialog(CFileDialog& dialog);
  virtual bool ChooseColor(HWND owner, COLORREF& color) { return false; }
  virtual void Beep(UINT type) {}
  // A help file (its path, the help command) shown by the desktop's viewer;
  // false when none could show it.
  virtual bool ShowHelpFile(HWND owner, const std::string& path, UINT command) { return false; }
  // A print job's pages (one list of drawing per page), for the printer or a preview.
  virtual void Print(const std::string& doc_name, const std::vector<std::vector<DrawOp>>& pages,
                     const DeviceCaps& caps, bool preview) {}
  virtual void SetCursor(int cursor_id) {}
  // Whether the left mouse button is down now with the pointer over `hwnd`,
  // as the window system itself knows it rather than by the input delivered
  // so far: a release that went to another program, a grab, or a window the
  // program never heard of shows here (GetAsyncKeyState and the cursor's
  // position, on the platform). The default: the model's own input.
  virtual bool LeftButtonDownOver(HWND hwnd);
  // Whether the key (a virtual-key code) is down now as the window system
  // itself knows it: a release still on its way, or one that went to another
  // window, shows here. The default: the model's own input.
  virtual bool KeyDownNow(UINT vk);
  // Whether the keyboard's focus is in the top-level window of `hwnd` now,
  // as the window system itself knows it: a click on another window takes
  // it there before the program has handled the click. The default: the
  // model's own focus.
  virtual bool KeyboardFocusIn(HWND hwnd);
  // The picture of a window as it shows, clipped to the main window's
  // rectangle; none when the presentation shows no pictures.
  virtual std::optional<win::ClipboardImage> CaptureWindow(HWND hwnd) { return std::nullopt; }

  // ---- Measures
  // Size of a text in a font, in device pixels.
  virtual CSize TextExtent(const LOGFONT& font, std::string_view text);
  // Dialog base units of a font: the average width of its Latin letters and its
  // character height, as the platform derives them (the default: 6 x 12 whatever the font).
  virtual CSize DialogBaseUnits(const LOGFONT& font);
  virtual CSize ScreenSize() { return {1280, 1024}; }
  virtual int ScreenDpi() { return 96; }
};

// The backend in force; a quiet default answers message boxes with their
// default button and never waits.
Backend& GetBackend();
void SetBackend(Backend* backend);  // nullptr: the default

}  // namespace fw
