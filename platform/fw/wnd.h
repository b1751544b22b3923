#pragma once
// Windows of the model: a tree of windows with ids, texts, styles, rectangles,
// visibility, enabled state, focus and capture, and the messages between them.
//
// Every window has a number (HWND) registered with the platform's window
// registry, so win::PostMessage to that number reaches it. A CWnd object is
// the handler attached to a window; the window's state lives in the model, so
// a control created from a dialog template can later be taken over by the
// system's own class (SubclassDlgItem / DDX_Control) without losing state.
//
// Threads: windows belong to the user-interface thread. SendMessage and the
// operations that change or read a window may be called from any thread: from
// another thread they run on the user-interface thread while the caller waits
// (as a message sent between threads does). PostMessage never waits.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fw/cmdtarget.h"
#include "platform/fw/dispatch.h"
#include "platform/fw/messages.h"

namespace fw {

class CDC;
class CMenu;
class CFont;
class CBrush;
class CScrollBar;
class CFrameWnd;
class CDataExchange;
class CDocument;
class CView;
class CDocTemplate;

namespace detail {
struct WindowState;
}

// What kind of window the model keeps (its "window class").
enum class WndKind {
  kGeneric,
  kStatic,
  kButton,
  kEdit,
  kComboBox,
  kListBox,
  kListView,
  kTabControl,
  kSpin,
  kSlider,
  kProgress,
  kScrollBar,
  kAnimation,
  kTreeView,
  kOutside,       // hosts an outside control (dispatch interface)
  kDialog,        // dialogs, pages, forms
  kFrame,
  kMDIClient,
  kView,
  kSplitter,
  kStatusBar,
};
const char* WndKindName(WndKind kind);

// What a control kind keeps beyond a window's own state (its items, its value,
// its selection): one part per kind, declared beside the kind's class
// (ctrl_*.h). The model writes it on the user-interface thread; presentations
// read it through WindowView::Part (presentation.h).
struct ControlPart {
  virtual ~ControlPart() = default;
};

// What the framework hands to a frame and its views while it creates them.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;  // a CCreateContext* for frames and views
  HWND hwndParent = 0;
  UINT id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  DWORD dwExStyle = 0;
  std::string lpszName;
  WndKind kind = WndKind::kGeneric;
  std::string lpszClass;  // the outside control's class for kOutside
};

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

class CWnd : public CCmdTarget {
  FW_DECLARE_DYNCREATE(CWnd)
 public:
  HWND m_hWnd = 0;

  CWnd();
  ~CWnd() override;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  bool IsWindow() const;  // the window exists
  // The object attached to a window; a generic one is attached on demand.
  static CWnd* FromHandle(HWND hwnd);
  // The object attached to a window, or null (never attaches).
  static CWnd* FromHandlePermanent(HWND hwnd);
  WndKind GetKind() const;

  // ---- Creation and destruction
  // `class_name`: null or "" for a plain window, else one of "STATIC", "BUTTON",
  // "EDIT", "COMBOBOX", "LISTBOX", "SCROLLBAR", "msctls_updown32",
  // "msctls_trackbar32", "msctls_progress32", "SysListView32",
  // "SysTabControl32", "SysAnimate32", "SysTreeView32".
  virtual bool Create(const char* class_name, const char* window_name, DWORD style, const CRect& rect,
                      CWnd* parent, UINT id, CCreateContext* context = nullptr);
  bool CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, const CRect& rect,
                CWnd* parent, UINT id, void* params = nullptr);
  // Creates a window of a kind (the common path of every Create).
  bool CreateKind(WndKind kind, DWORD ex_style, const char* window_name, DWORD style, const CRect& rect,
                  CWnd* parent, UINT id, void* params = nullptr, const char* outside_class = nullptr);
  // Creates a window hosting an outside control of a registered class ("Grid", "Graph").
  bool CreateControl(const char* control_class, const char* window_name, DWORD style, const CRect& rect,
                     CWnd* parent, UINT id);
  virtual bool DestroyWindow();
  // Takes over an existing window (which must have no object of the system's own yet).
  bool SubclassWindow(HWND hwnd);
  bool SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // ---- Messages
  LRESULT SendMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);
  bool PostMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);
  void SendMessageToDescendants(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0, bool deep = true);
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);
  // The default handling of the message being handled now.
  LRESULT Default();

  virtual LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam);
  virtual bool OnWndMsg(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wparam, LPARAM lparam);
  virtual bool PreTranslateMessage(MSG* msg);
  virtual bool PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();
  virtual bool OnCommand(WPARAM wparam, LPARAM lparam);
  virtual bool OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result);
  // A notification reflected from the parent; true when this control took it.
  virtual bool OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // Reflected control-colour request: a brush, or null to let the parent decide.
  virtual CBrush* CtlColor(CDC* dc, UINT ctl_color);
  // An event of an outside control hosted by this window, before the parent's sinks see it.
  virtual bool OnEventReflect(DISPID dispid, DispArgs& args);

  // Message maps beside the virtual handlers.
  void MapMessage(UINT msg, std::function<LRESULT(WPARAM, LPARAM)> fn);
  void MapNotify(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> fn);
  void MapNotifyRange(UINT code, UINT first, UINT last, std::function<void(UINT, NMHDR*, LRESULT*)> fn);
  // Reflected notifications: return true to keep them from the parent.
  void MapReflectCommand(UINT code, std::function<bool()> fn);
  void MapReflectNotify(UINT code, std::function<bool(NMHDR*, LRESULT*)> fn);
  void MapReflectMessage(UINT msg, std::function<bool(WPARAM, LPARAM, LRESULT*)> fn);
  // Events of a hosted outside control with control id `id`.
  void MapEvent(UINT id, DISPID dispid, std::function<void(DispArgs&)> fn);

  template <class T>
  void MapMessage(UINT msg, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    T* self = static_cast<T*>(this);
    MapMessage(msg, std::function<LRESULT(WPARAM, LPARAM)>([self, fn](WPARAM w, LPARAM l) { return (self->*fn)(w, l); }));
  }
  template <class T>
  void MapNotify(UINT code, UINT id, void (T::*fn)(NMHDR*, LRESULT*)) {
    T* self = static_cast<T*>(this);
    MapNotify(code, id, std::function<void(NMHDR*, LRESULT*)>([self, fn](NMHDR* h, LRESULT* r) { (self->*fn)(h, r); }));
  }
  using CCmdTarget::MapCommand;
  using CCmdTarget::MapControl;
  using CCmdTarget::MapUpdate;

  // ---- Message handlers (defaults do the platform's default handling)
  virtual int OnCreate(CREATESTRUCT* cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnPaint();
  virtual bool OnEraseBkgnd(CDC* dc);
  virtual CBrush* OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_color);
  virtual void OnSetFocus(CWnd* old_wnd);
  virtual void OnKillFocus(CWnd* new_wnd);
  virtual void OnKeyDown(UINT ch, UINT rep, UINT flags);
  virtual void OnKeyUp(UINT ch, UINT rep, UINT flags);
  virtual void OnChar(UINT ch, UINT rep, UINT flags);
  virtual void OnLButtonDown(UINT flags, CPoint pt);
  virtual void OnLButtonUp(UINT flags, CPoint pt);
  virtual void OnLButtonDblClk(UINT flags, CPoint pt);
  virtual void OnRButtonDown(UINT flags, CPoint pt);
  virtual void OnRButtonUp(UINT flags, CPoint pt);
  virtual void OnMouseMove(UINT flags, CPoint pt);
  virtual bool OnMouseWheel(UINT flags, short delta, CPoint pt);
  // `bar`: the control that scrolls, null for the window's own bars. A spin
  // button or slider comes as this argument too: take it back with
  // reinterpret_cast<CWnd*>(bar) (or to its own class) before use.
  virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  virtual void OnShowWindow(bool show, UINT status);
  virtual void OnActivate(UINT state, CWnd* other, bool minimized);
  virtual void OnClose();
  virtual UINT OnGetDlgCode();
  virtual void OnGetMinMaxInfo(MINMAXINFO* mmi);
  virtual LRESULT OnNcHitTest(CPoint pt);
  virtual void OnContextMenu(CWnd* wnd, CPoint pt);
  virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
  virtual void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
  virtual void OnCancelMode();
  virtual bool OnHelpInfo(HELPINFO* info);
  virtual void OnCaptureChanged(CWnd* wnd);
  virtual void OnEnable(bool enable);
  virtual void OnSysCommand(UINT id, LPARAM lparam);
  virtual void OnInitMenuPopup(CMenu* popup, UINT index, bool sys_menu);

  // ---- Text, id, styles
  void SetWindowText(const char* text);
  void SetWindowText(const std::string& text) { SetWindowText(text.c_str()); }
  std::string GetWindowText() const;
  void GetWindowText(CString& out) const { out = GetWindowText(); }
  int GetWindowTextLength() const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  bool ModifyStyle(DWORD remove, DWORD add, UINT swp_flags = 0);
  bool ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags = 0);
  void SetFont(CFont* font, bool redraw = true);
  CFont* GetFont() const;

  // ---- Dialog items
  CWnd* GetDlgItem(int id) const;
  std::string GetDlgItemText(int id) const;
  int GetDlgItemText(int id, CString& out) const;
  void SetDlgItemText(int id, const char* text);
  void SetDlgItemText(int id, const std::string& text) { SetDlgItemText(id, text.c_str()); }
  UINT GetDlgItemInt(int id, bool* translated = nullptr, bool is_signed = true) const;
  void SetDlgItemInt(int id, UINT value, bool is_signed = true);
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int first, int last, int check_id);
  int GetCheckedRadioButton(int first, int last) const;
  CWnd* GetNextDlgTabItem(CWnd* ctl, bool previous = false) const;
  CWnd* GetNextDlgGroupItem(CWnd* ctl, bool previous = false) const;
  void UpdateDialogControls(CCmdTarget* target, bool disable_if_no_handler);

  // ---- State and geometry
  bool EnableWindow(bool enable = true);  // true when it was disabled
  bool IsWindowEnabled() const;
  bool ShowWindow(int cmd);               // true when it was visible
  bool IsWindowVisible() const;           // it and all its ancestors
  bool IsIconic() const;
  bool IsZoomed() const;
  void MoveWindow(int x, int y, int cx, int cy, bool repaint = true);
  void MoveWindow(const CRect& rect, bool repaint = true) { MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint); }
  bool SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags);
  bool SetWindowPos(HWND insert_after, int x, int y, int cx, int cy, UINT flags);
  void GetWindowRect(CRect* rect) const;  // screen coordinates
  void GetClientRect(CRect* rect) const;
  CRect GetWindowRect() const { CRect r; GetWindowRect(&r); return r; }
  CRect GetClientRect() const { CRect r; GetClientRect(&r); return r; }
  void ClientToScreen(CPoint* pt) const;
  void ClientToScreen(CRect* rect) const;
  void ScreenToClient(CPoint* pt) const;
  void ScreenToClient(CRect* rect) const;
  void MapWindowPoints(CWnd* to, CRect* rect) const;
  void MapWindowPoints(CWnd* to, CPoint* pts, int count) const;
  virtual void CalcWindowRect(CRect* client_rect, UINT adjust_type = 0);
  void CenterWindow(CWnd* alternate_owner = nullptr);
  bool BringWindowToTop();
  bool GetWindowPlacement(WINDOWPLACEMENT* wp) const;
  bool SetWindowPlacement(const WINDOWPLACEMENT* wp);
  void SetRedraw(bool redraw = true);

  // ---- Tree
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* parent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner);
  CWnd* GetTopLevelParent() const;
  CWnd* GetTopLevelOwner() const;
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetWindow(UINT cmd) const;
  CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return GetWindow(cmd); }
  CWnd* GetDescendantWindow(int id, bool only_perm = false) const;
  bool IsChild(const CWnd* wnd) const;
  std::vector<CWnd*> GetChildren() const;  // in z-order (tab order), top first

  // ---- Focus, capture, activation
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  static bool ReleaseCapture();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();
  bool SetForegroundWindow();
  static CWnd* GetForegroundWindow();
  static CWnd* GetDesktopWindow();

  // ---- Timers (on the model's clock)
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, void* unused = nullptr);
  bool KillTimer(UINT_PTR id);

  // ---- Painting
  void Invalidate(bool erase = true);
  void InvalidateRect(const CRect* rect, bool erase = true);
  void ValidateRect(const CRect* rect);
  void UpdateWindow();
  bool RedrawWindow(const CRect* rect = nullptr, void* rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
  bool IsInvalid() const;
  // A surface for drawing outside of painting (recorded like a paint); ReleaseDC frees it.
  CDC* GetDC();
  int ReleaseDC(CDC* dc);

  // ---- Scroll bars of the window itself
  bool SetScrollInfo(int bar, SCROLLINFO* info, bool redraw = true);
  bool GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
  int SetScrollPos(int bar, int pos, bool redraw = true);
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int min_pos, int max_pos, bool redraw = true);
  void GetScrollRange(int bar, int* min_pos, int* max_pos) const;
  int GetScrollLimit(int bar) const;
  void ShowScrollBar(UINT bar, bool show = true);
  bool EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH);
  void EnableScrollBarCtrl(int bar, bool enable = true);
  void ScrollWindow(int dx, int dy, const CRect* rect = nullptr, const CRect* clip = nullptr);

  // ---- Menus
  CMenu* GetMenu() const;
  bool SetMenu(CMenu* menu);
  void DrawMenuBar();

  // ---- Dialog data exchange
  bool UpdateData(bool save_and_validate = true);
  virtual void DoDataExchange(CDataExchange* dx);

  // ---- Modal loops
  int RunModalLoop(DWORD flags = 0);
  virtual bool ContinueModal();
  virtual void EndModalLoop(int result);
  bool InModalLoop() const { return modal_running_; }

  // ---- Message boxes owned by this window
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

  // ---- Outside controls
  OutsideControl* GetOutsideControl() const;
  // Calls the hosted control: flags DISPATCH_METHOD, DISPATCH_PROPERTYGET,
  // DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF. Throws DispatchException when refused.
  Variant InvokeHelper(DISPID dispid, WORD flags, const std::vector<Variant>& args = {});
  Variant GetProperty(DISPID dispid) { return InvokeHelper(dispid, DISPATCH_PROPERTYGET); }
  void SetProperty(DISPID dispid, const Variant& value) { InvokeHelper(dispid, DISPATCH_PROPERTYPUT, {value}); }

  // ---- Help
  virtual void WinHelp(UINT_PTR data, UINT cmd = HELP_CONTEXT);

  // ---- Model internals for the framework's own classes (presentations read WindowView, presentation.h)
  detail::WindowState* State() const { return ws_; }
  // Dispatches an event of this window's hosted control (called by the control).
  void FireEvent(DISPID dispid, DispArgs& args);
  // Routes an event of child control `id` to this window's sinks; true when one ran.
  bool DispatchEvent(UINT id, DISPID dispid, DispArgs& args);
  // True while the object exists: a window that deletes itself when destroyed
  // (frames, views) may be gone after a failed creation.
  std::shared_ptr<bool> LifeToken() const { return alive_; }
  // Frame windows answer true: the framework treats them as frames.
  virtual bool IsFrameWnd() const { return false; }

 protected:
  // Passes a reflected notification (message from the parent) to the maps.
  bool ReflectChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // Asks the child `child` to handle the current message as a reflected one.
  static bool ReflectLastMsg(HWND child, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);

 public:
  // Binding of an object to a window state (framework use).
  void AttachState(detail::WindowState* ws);
  void DetachState();

 private:
  struct CurrentMsg {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT def_result;
  };
  detail::WindowState* ws_ = nullptr;
  std::vector<CurrentMsg> current_;  // nesting of messages being handled

  std::unordered_map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> message_map_;
  struct NotifyEntry {
    UINT code, first, last;
    std::function<void(UINT, NMHDR*, LRESULT*)> fn;
  };
  std::vector<NotifyEntry> notify_map_;
  std::unordered_map<UINT, std::function<bool()>> reflect_command_;
  std::unordered_map<UINT, std::function<bool(NMHDR*, LRESULT*)>> reflect_notify_;
  std::unordered_map<UINT, std::function<bool(WPARAM, LPARAM, LRESULT*)>> reflect_message_;
  struct EventEntry {
    UINT id;
    DISPID dispid;
    std::function<void(DispArgs&)> fn;
  };
  std::vector<EventEntry> event_map_;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool modal_running_ = false;
  bool modal_continue_ = false;
  int modal_result_ = 0;
  friend class CDialog;
};

// The message being handled now on this thread (a posted command's data in the
// high word of wParam, say); null outside of handling.
const MSG* GetCurrentMessage();

// The window exchanging its data now (UpdateData, ddx.cpp), or null: control
// notifications to it are ignored, so that its own writes do not look like the
// user's edits.
HWND NotificationLockout();

// Free functions of the platform in the model's terms.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
bool IsWindow(HWND hwnd);
void MessageBeep(UINT type);
int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
CBrush* GetSysColorBrush(int index);
// The model's default dialog base units for the framework's dialog font (pixels).
CSize GetDialogBaseUnits();

}  // namespace fw
