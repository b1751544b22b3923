// CWnd's life, messages and default handlers, modal loops and the free
// functions; its text, items and tab order are in wnd_items.cpp, its
// geometry, tree, focus, timers, scroll bars and menu in wnd_geometry.cpp.
#include "platform/fw/wnd.h"

#include <algorithm>
#include <cstring>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/kinds.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/thread.h"

namespace fw {

using detail::Lookup;
using detail::OnUi;
using detail::WindowState;

FW_IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {
HWND g_desktop = 0;  // the desktop window, made when first asked for
}  // namespace

// ---- The model

namespace detail {

// Stays silent until CreateKind sets `created`, so the backend gets no change for a window it has
// not been told about. The backend wants a CWnd, so a window without an object gets a default one
// here.
void Changed(WindowState* ws, Change what) {
  if (!ws || !ws->created) return;
  CWnd* w = ws->object ? ws->object : MakeDefaultObject(ws);
  GetBackend().WindowChanged(w, what);
}

void Changed(CWnd* wnd, Change what) {
  if (wnd && wnd->State()) Changed(wnd->State(), what);
}

// Tears a window down in a fixed order: owned windows, focus, activation and capture, WM_DESTROY,
// children, timers, the link to the parent, WM_NCDESTROY, and last the state itself. Handlers run
// in between and may remove the window, so the state is looked up again by handle after they ran.
// Returns false for an unknown handle or one already being destroyed.
bool DestroyWindowTree(HWND hwnd) {
  WindowState* ws = Lookup(hwnd);
  if (!ws || ws->destroying) return false;
  // Set before any handler runs, so a handler that destroys the same window again gets false
  // instead of starting a second teardown.
  ws->destroying = true;
  // Windows it owns go first (modeless dialogs of a frame).
  for (HWND h : AllWindows()) {
    // Destroying one owned window can take others with it, so a handle from the list may no longer
    // have a state.
    WindowState* o = Lookup(h);
    if (o && o->owner == hwnd && !o->IsChild()) DestroyWindowTree(h);
  }
  // Focus inside leaves; an active window gives the activation to its owner.
  HWND f = FocusWindow();
  for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr) {
    if (p->hwnd == hwnd) {
      // Reached when the focused window is this one or lies inside it; the focus is taken away
      // while the children still exist.
      SetFocusWindow(0);
      break;
    }
  }
  if (ActiveWindow() == hwnd) {
    ws = Lookup(hwnd);
    HWND owner = ws ? ws->owner : 0;
    ForgetWindow(hwnd);
    if (owner && Exists(owner)) SetActiveWindowHandle(owner);
  }
  if (CaptureWindow() == hwnd) SetCaptureWindow(0);
  // Sent before the children go, so the handler can still read its controls.
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  ws = Lookup(hwnd);
  if (!ws) return true;
  // Copied because each destroyed child erases itself from the parent's list further down, which
  // would upset a loop over the original.
  const std::vector<HWND> children = ws->children;
  for (HWND c : children) DestroyWindowTree(c);
  KillTimers(hwnd);
  ws = Lookup(hwnd);
  if (!ws) return true;
  if (WindowState* p = Lookup(ws->parent)) {
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
  }
  // The control is detached before WM_NCDESTROY, while its window still has a state.
  if (ws->outside) {
    ws->outside->OnDetach();
  }
  Dispatch(hwnd, WM_NCDESTROY, 0, 0);
  ws = Lookup(hwnd);
  if (!ws) return true;
  // OnNcDestroy normally has detached a caller's object by now, so one still found here is either
  // the framework's own or one whose handler skipped the base.
  if (CWnd* obj = ws->object) {
    // A handler that did not pass WM_NCDESTROY on is let go here.
    if (ws->owned_object.get() != obj) obj->DetachState();
  }
  ForgetWindow(hwnd);
  GetBackend().WindowDestroyed(hwnd);
  if (g_desktop == hwnd) g_desktop = 0;
  // The owned object is moved out of the state so that it outlives Unregister. It is detached
  // first, so its destructor finds no state and does not start another teardown.
  std::unique_ptr<CWnd> owned = std::move(ws->owned_object);
  if (owned) owned->DetachState();
  ws->object = nullptr;
  Unregister(hwnd);
  owned.reset();
  return true;
}

}  // namespace detail

// ---- CWnd

CWnd::CWnd() = default;

// Clearing the shared flag first tells callers further up the stack, who hold a copy of alive_,
// that the object is gone. A window still standing is then destroyed with this object already
// detached, so WM_DESTROY and WM_NCDESTROY do not reach a half-destroyed object.
CWnd::~CWnd() {
  *alive_ = false;
  if (ws_) {
    WindowState* ws = ws_;
    // Saved because DetachState sets m_hWnd to 0.
    const HWND h = m_hWnd;
    // The state may own this very object; without the release its unique_ptr would delete it a
    // second time.
    if (ws->owned_object.get() == this) (void)ws->owned_object.release();
    DetachState();
    if (!ws->destroying) detail::DestroyWindowTree(h);
  }
}

// Links state and object both ways. A previous object keeps its own pointers, so the caller must
// detach it first, as SubclassWindow does.
void CWnd::AttachState(WindowState* ws) {
  ws_ = ws;
  m_hWnd = ws ? ws->hwnd : 0;
  if (ws) ws->object = this;
  // A hosted control talks to whichever object the window has now (a class that took it over).
  if (ws && ws->outside) ws->outside->host_ = this;
}

// Cuts only the links that still point to this object. If another object has taken the window
// over, its links stay intact.
void CWnd::DetachState() {
  if (ws_ && ws_->outside && ws_->outside->host_ == this) ws_->outside->host_ = nullptr;
  if (ws_ && ws_->object == this) ws_->object = nullptr;
  ws_ = nullptr;
  m_hWnd = 0;
}

bool CWnd::IsWindow() const { return m_hWnd && ws_ && detail::Exists(m_hWnd); }

// Gives a default object to a window that has none, so null means that the handle is unknown. Use
// FromHandlePermanent to look without creating one.
CWnd* CWnd::FromHandle(HWND hwnd) {
  return OnUi([&]() -> CWnd* {
    WindowState* ws = Lookup(hwnd);
    if (!ws) return nullptr;
    if (ws->object) return ws->object;
    return detail::MakeDefaultObject(ws);
  });
}

// Creates nothing: a window without an object yields null. ReflectLastMsg relies on this, as a
// window without an object has no handlers of its own to ask.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  WindowState* ws = Lookup(hwnd);
  return ws ? ws->object : nullptr;
}

WndKind CWnd::GetKind() const { return ws_ ? ws_->kind : WndKind::kGeneric; }

bool CWnd::Create(const char* class_name, const char* window_name, DWORD style, const CRect& rect, CWnd* parent,
                  UINT id, CCreateContext* context) {
  return CreateEx(0, class_name, window_name, style, rect, parent, id, context);
}

// Turns a class name into a kind. The framework's own classes win over registered outside controls
// of the same name, and an empty or unknown name gives a generic window.
bool CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    const CRect& rect, CWnd* parent, UINT id, void* params) {
  WndKind kind = WndKind::kGeneric;
  if (class_name && *class_name) {
    const detail::KindDescriptor* known = detail::KindOfClass(class_name);
    if (known) kind = known->kind;
    if (!known && IsOutsideControlRegistered(class_name))
      return CreateKind(WndKind::kOutside, ex_style, window_name, style, rect, parent, id, params, class_name);
  }
  return CreateKind(kind, ex_style, window_name, style, rect, parent, id, params);
}

bool CWnd::CreateControl(const char* control_class, const char* window_name, DWORD style, const CRect& rect,
                         CWnd* parent, UINT id) {
  return CreateKind(WndKind::kOutside, 0, window_name, style, rect, parent, id, nullptr, control_class);
}

// Fills a CREATESTRUCT, lets PreCreateWindow change it, registers the state, attaches this object
// and then sends WM_CREATE and the first WM_SIZE. It fails when the object already has a window, a
// child has no parent, the outside control cannot be made, or WM_CREATE answers -1. Class code
// runs at several points and may destroy the window or delete the object, hence the repeated
// checks.
bool CWnd::CreateKind(WndKind kind, DWORD ex_style, const char* window_name, DWORD style, const CRect& rect,
                      CWnd* parent, UINT id, void* params, const char* outside_class) {
  return OnUi([&]() -> bool {
    if (m_hWnd) return false;
    CREATESTRUCT cs;
    cs.lpCreateParams = params;
    cs.hwndParent = parent ? parent->m_hWnd : 0;
    cs.id = id;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.style = style;
    cs.dwExStyle = ex_style;
    cs.lpszName = window_name ? window_name : "";
    cs.kind = kind;
    cs.lpszClass = outside_class ? outside_class : "";
    // From here on the values are read from cs, not from the arguments, so that changes made by
    // the override count.
    if (!PreCreateWindow(cs)) return false;
    if ((cs.style & WS_CHILD) && !cs.hwndParent) return false;

    // Made before the state is registered, so a failure here leaves no window behind.
    std::unique_ptr<OutsideControl> outside;
    if (cs.kind == WndKind::kOutside) {
      outside = CreateOutsideControl(cs.lpszClass);
      if (!outside) return false;
    }
    auto state = std::make_unique<WindowState>();
    state->kind = cs.kind;
    state->style = cs.style;
    state->ex_style = cs.dwExStyle;
    // Only children keep an id; a top-level window gets 0 whatever was passed.
    state->id = (cs.style & WS_CHILD) ? cs.id : 0;
    state->text = cs.lpszName;
    state->outside_class = cs.lpszClass;
    if (cs.style & WS_CHILD) {
      state->parent = cs.hwndParent;
    } else {
      // A top-level window's "parent" is its owner, taken to its top level.
      HWND owner = cs.hwndParent;
      // With a button inside a dialog given as parent, the loop climbs to the dialog, which
      // becomes the owner.
      for (WindowState* o = Lookup(owner); o && o->IsChild(); o = Lookup(o->parent)) owner = o->parent;
      state->owner = owner;
    }
    int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
    // The x value alone decides. A child then gets an empty rectangle at 0,0, and a top-level
    // window 800 by 600 at 40,40, so its rectangle is 40,40,840,640; the size that was passed is
    // dropped.
    if (x == CW_USEDEFAULT) {
      const bool child = (cs.style & WS_CHILD) != 0;
      x = y = child ? 0 : 40;
      cx = child ? 0 : 800;
      cy = child ? 0 : 600;
    }
    // A negative size counts as zero, so a width of -5 gives right equal to left rather than an
    // inverted rectangle.
    cx = std::max(cx, 0);
    state->rect = CRect(x, y, x + cx, y + std::max(cy, 0));
    state->normal_rect = state->rect;
    if (cs.style & WS_MAXIMIZE) state->show_state = SW_SHOWMAXIMIZED;
    if (cs.kind == WndKind::kDialog) state->dialog_manager = true;
    detail::InitControlPart(state.get());
    // Kept because Register takes over the unique_ptr on the next line.
    WindowState* raw = state.get();
    const HWND h = detail::Register(std::move(state));
    if (WindowState* p = Lookup(raw->parent)) p->children.push_back(h);
    AttachState(raw);
    if (outside) {
      raw->outside = std::move(outside);
      raw->outside->host_ = this;
    }
    // Opens the way for Changed, which ignores the window until this flag is set.
    raw->created = true;
    GetBackend().WindowCreated(this);
    if (raw->outside) raw->outside->OnAttach(this);
    // The copy outlives the object, so the flag can still be read if PreSubclassWindow or a later
    // handler deletes it.
    auto alive = alive_;
    // As when a window is taken over: the class may add to it before it is made.
    PreSubclassWindow();
    if (!*alive || !detail::Exists(h)) return false;
    // The handler gets a pointer to the local cs, which is valid only during creation. On -1 the
    // window is destroyed if the handler has not done so already, and no member is touched
    // afterwards, as the teardown may have deleted this object.
    if (detail::Dispatch(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
      if (detail::Exists(h)) detail::DestroyWindowTree(h);
      return false;
    }
    if (!detail::Exists(h)) return false;
    WindowState* ws = Lookup(h);
    const CRect c = detail::ClientRectOf(ws);
    // The first size message follows WM_CREATE, so OnSize can lay out controls that OnCreate made.
    // It carries the client size, not the window size.
    detail::Dispatch(h, WM_SIZE, ws->show_state == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(c.Width(), c.Height()));
    if (!detail::Exists(h)) return false;
    ws = Lookup(h);
    if (ws->outside) ws->outside->OnHostSize(c.Width(), c.Height());
    // Only a visible top-level window takes the activation, and tool windows are left out.
    if ((ws->style & WS_VISIBLE) && !ws->IsChild() && !(ws->ex_style & WS_EX_TOOLWINDOW))
      detail::SetActiveWindowHandle(h);
    // Activating runs handlers too, so the object is checked once more.
    return *alive;
  });
}

bool CWnd::PreCreateWindow(CREATESTRUCT&) { return true; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

bool CWnd::DestroyWindow() {
  return OnUi([&] { return m_hWnd ? detail::DestroyWindowTree(m_hWnd) : false; });
}

// Puts this object in place of the framework's default object on an existing window. It refuses
// when this object already has a window or when the window belongs to another object of the
// program.
bool CWnd::SubclassWindow(HWND hwnd) {
  return OnUi([&]() -> bool {
    WindowState* ws = Lookup(hwnd);
    if (!ws || m_hWnd) return false;
    if (ws->object && ws->object != ws->owned_object.get()) return false;
    // The default object is detached before it is deleted; otherwise its destructor would find a
    // state and destroy the window being taken over.
    std::unique_ptr<CWnd> old = std::move(ws->owned_object);
    if (old) old->DetachState();
    AttachState(ws);
    PreSubclassWindow();
    old.reset();
    return true;
  });
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return false;
  CWnd* item = parent->GetDlgItem(static_cast<int>(id));
  return item && SubclassWindow(item->m_hWnd);
}

// The window lives on with a default object in place of this one, so deleting this object
// afterwards no longer destroys it. Returns 0 when there was no window.
HWND CWnd::UnsubclassWindow() {
  return OnUi([&]() -> HWND {
    WindowState* ws = ws_;
    if (!ws) return 0;
    const HWND h = m_hWnd;
    DetachState();
    detail::MakeDefaultObject(ws);
    return h;
  });
}

// Makes a popup of the screen's size on the first call and reuses it while it exists.
// DestroyWindowTree resets g_desktop, so a later call makes a new one.
CWnd* CWnd::GetDesktopWindow() {
  return OnUi([]() -> CWnd* {
    if (g_desktop && detail::Exists(g_desktop)) return FromHandle(g_desktop);
    // Until owned_object takes it over below, the object has no owner, so the failure path must
    // delete it.
    auto* desk = new CWnd;
    const CSize s = GetBackend().ScreenSize();
    if (!desk->CreateKind(WndKind::kGeneric, WS_EX_TOOLWINDOW, "", WS_POPUP, CRect(0, 0, s.cx, s.cy), nullptr, 0)) {
      delete desk;
      return nullptr;
    }
    // The framework keeps the object with the window.
    WindowState* ws = desk->State();
    ws->owned_object.reset(desk);
    g_desktop = desk->m_hWnd;
    return desk;
  });
}

// ---- Messages

LRESULT CWnd::SendMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return m_hWnd ? detail::Send(m_hWnd, msg, wparam, lparam) : 0;
}

bool CWnd::PostMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return m_hWnd && detail::Post(m_hWnd, msg, wparam, lparam);
}

// Sends to a child first and then, when deep, to that child's own descendants.
void CWnd::SendMessageToDescendants(UINT msg, WPARAM wparam, LPARAM lparam, bool deep) {
  OnUi([&] {
    if (!ws_) return;
    // A copy, since handlers may create or destroy children while the loop runs.
    const std::vector<HWND> children = ws_->children;
    for (HWND c : children) {
      detail::Dispatch(c, msg, wparam, lparam);
      // FromHandle returns null if the child did not survive the message, and its branch is then
      // skipped.
      if (deep)
        if (CWnd* w = CWnd::FromHandle(c)) w->SendMessageToDescendants(msg, wparam, lparam, true);
    }
  });
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wparam, LPARAM lparam) {
  CWnd* item = GetDlgItem(id);
  return item ? item->SendMessage(msg, wparam, lparam) : 0;
}

// Runs the class behaviour for the message now being handled, with its original parameters,
// whatever arguments the handler was given or changed. The result is stored in the stack entry,
// where OnWndMsg picks it up for handlers that return nothing. Outside a message it returns 0.
LRESULT CWnd::Default() {
  if (current_.empty()) return 0;
  // Copied because the class procedure may send this window further messages, which push onto the
  // same stack.
  const CurrentMsg m = current_.back();
  auto alive = alive_;
  const LRESULT r = DefWindowProc(m.msg, m.wparam, m.lparam);
  if (*alive && !current_.empty()) current_.back().def_result = r;
  return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  return ws_ ? detail::ClassProc(ws_, msg, wparam, lparam) : 0;
}

// Keeps the message on a stack while its handler runs, as a handler may send other messages to the
// same window and Default must find the innermost one. What OnWndMsg leaves unhandled goes to
// DefWindowProc after the pop.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  auto alive = alive_;
  current_.push_back({msg, wparam, lparam, 0});
  LRESULT r = 0;
  const bool handled = OnWndMsg(msg, wparam, lparam, &r);
  // The handler deleted the object, so current_ is gone with it and must not be popped.
  if (!*alive) return r;
  current_.pop_back();
  if (!handled) r = DefWindowProc(msg, wparam, lparam);
  return r;
}

namespace {
// A spin button or a slider reaches the scroll handlers as their scroll-bar
// argument too, as on the platform. The pointer only carries the window: it
// is converted, never cast to a CScrollBar it is not (see OnHScroll in wnd.h).
CScrollBar* AsScrollBarArgument(CWnd* wnd) { return reinterpret_cast<CScrollBar*>(wnd); }

UINT CtlColorKind(UINT msg) {
  switch (msg) {
    case WM_CTLCOLOREDIT: return CTLCOLOR_EDIT;
    case WM_CTLCOLORLISTBOX: return CTLCOLOR_LISTBOX;
    case WM_CTLCOLORBTN: return CTLCOLOR_BTN;
    case WM_CTLCOLORDLG: return CTLCOLOR_DLG;
    case WM_CTLCOLORSCROLLBAR: return CTLCOLOR_SCROLLBAR;
    default: return CTLCOLOR_STATIC;
  }
}
}  // namespace

// A handler from the message map comes first and keeps the virtual one from running. Otherwise the
// parameters are unpacked for the matching virtual. Returning false lets WindowProc apply the
// default behaviour, so a case that returns true relies on its handler to call Default where that
// is wanted.
bool CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (auto it = message_map_.find(msg); it != message_map_.end()) {
    // Copied before the call, since the handler may map the same message anew or delete the window
    // and so destroy the stored function while it runs.
    auto fn = it->second;
    *result = fn(wp, lp);
    return true;
  }
  auto alive = alive_;
  // The result that Default stored during the handler, or 0 if the handler did not call it or the
  // object was deleted.
  auto def = [&] { return (*alive && !current_.empty()) ? current_.back().def_result : 0; };
  switch (msg) {
    case WM_COMMAND:
      if (OnCommand(wp, lp)) {
        *result = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      LRESULT r = 0;
      if (OnNotify(wp, lp, &r)) {
        *result = r;
        return true;
      }
      return false;
    }
    // The return value goes back unchanged, so that -1 reaches CreateKind and stops the creation.
    case WM_CREATE: *result = OnCreate(reinterpret_cast<CREATESTRUCT*>(lp)); return true;
    case WM_DESTROY: OnDestroy(); *result = def(); return true;
    // The object may have been deleted when this returns; the result stays 0 as WindowProc set it.
    case WM_NCDESTROY: OnNcDestroy(); return true;
    case WM_SIZE: OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); *result = def(); return true;
    // Positions are read as signed 16-bit values, unlike the sizes above: a low word of 0xFFF6 is
    // x = -10, as happens left of the origin.
    case WM_MOVE: OnMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); *result = def(); return true;
    case WM_TIMER: OnTimer(wp); *result = def(); return true;
    case WM_PAINT: OnPaint(); *result = def(); return true;
    case WM_ERASEBKGND: *result = OnEraseBkgnd(reinterpret_cast<CDC*>(wp)) ? 1 : 0; return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      *result = reinterpret_cast<LRESULT>(
          OnCtlColor(reinterpret_cast<CDC*>(wp), FromHandle(static_cast<HWND>(lp)), CtlColorKind(msg)));
      return true;
    case WM_SETFOCUS: OnSetFocus(FromHandle(wp)); *result = def(); return true;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(wp)); *result = def(); return true;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); *result = def(); return true;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); *result = def(); return true;
    case WM_CHAR: OnChar(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); *result = def(); return true;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); *result = def(); return true;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); *result = def(); return true;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); *result = def(); return true;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); *result = def(); return true;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); *result = def(); return true;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); *result = def(); return true;
    // The high word is a signed wheel distance, so 0xFF88 arrives as -120.
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(LOWORD(wp), static_cast<short>(HIWORD(wp)), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) ? 1 : 0;
      return true;
    case WM_HSCROLL:
      // A zero lp means the window's own scroll bar, and the handler then gets null.
      OnHScroll(LOWORD(wp), HIWORD(wp), AsScrollBarArgument(lp ? FromHandle(static_cast<HWND>(lp)) : nullptr));
      *result = def();
      return true;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wp), HIWORD(wp), AsScrollBarArgument(lp ? FromHandle(static_cast<HWND>(lp)) : nullptr));
      *result = def();
      return true;
    case WM_SHOWWINDOW: OnShowWindow(wp != 0, static_cast<UINT>(lp)); *result = def(); return true;
    case WM_ACTIVATE: OnActivate(LOWORD(wp), FromHandle(static_cast<HWND>(lp)), HIWORD(wp) != 0); *result = def(); return true;
    case WM_CLOSE: OnClose(); *result = def(); return true;
    case WM_GETDLGCODE: *result = OnGetDlgCode(); return true;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp)); *result = def(); return true;
    case WM_NCHITTEST: *result = OnNcHitTest({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return true;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); *result = def(); return true;
    case WM_DRAWITEM: OnDrawItem(static_cast<int>(wp), reinterpret_cast<LPDRAWITEMSTRUCT>(lp)); *result = 1; return true;
    case WM_MEASUREITEM: OnMeasureItem(static_cast<int>(wp), reinterpret_cast<LPMEASUREITEMSTRUCT>(lp)); *result = 1; return true;
    case WM_CANCELMODE: OnCancelMode(); *result = def(); return true;
    case WM_HELP: *result = OnHelpInfo(reinterpret_cast<HELPINFO*>(lp)) ? 1 : 0; return true;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(static_cast<HWND>(lp))); *result = def(); return true;
    case WM_ENABLE: OnEnable(wp != 0); *result = def(); return true;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wp), lp); *result = def(); return true;
    case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<CMenu*>(wp), LOWORD(lp), HIWORD(lp) != 0); *result = def(); return true;
    default: return false;
  }
}

bool CWnd::PreTranslateMessage(MSG*) { return false; }

// Splits commands by lparam. With a control handle it is a notification, offered to the control
// itself before this window; with zero it is a menu or accelerator command, which is checked for
// being enabled first. Both end in OnCmdMsg.
bool CWnd::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  const int code = HIWORD(wparam);
  const HWND ctl = static_cast<HWND>(lparam);
  if (ctl) {
    // While this window exchanges its data, its controls' notifications are its own doing.
    if (NotificationLockout() == m_hWnd && m_hWnd) return true;
    LRESULT r = 0;
    if (ReflectLastMsg(ctl, WM_COMMAND, wparam, lparam, &r)) return true;
  } else {
    // A menu item, an accelerator or a posted command (its high word may carry
    // data: GetCurrentMessage tells it): a disabled command does not run.
    if (id == 0) return false;
    // Runs the command's update handler to learn its state. A command with no such handler, or
    // whose handler leaves `enabled` unset, counts as enabled; a disabled one is swallowed by
    // returning true.
    CCmdUI state;
    state.m_nID = id;
    if (OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state) && state.enabled && !*state.enabled) return true;
  }
  // For a menu command the high word is replaced by CN_COMMAND, so extra data carried there does
  // not spoil the handler lookup.
  return OnCmdMsg(id, ctl ? code : CN_COMMAND, nullptr);
}

// The sending control is asked first, then this window's map.
bool CWnd::OnNotify(WPARAM, LPARAM lparam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lparam);
  if (!hdr) return false;
  if (hdr->hwndFrom && ReflectLastMsg(hdr->hwndFrom, WM_NOTIFY, hdr->idFrom, lparam, result)) return true;
  // Goes from the newest entry to the oldest, so a handler mapped later, as by a derived class
  // constructor, wins over an earlier one. Ranges include both ends: an entry from 100 to 110
  // takes the ids 100 and 110 too.
  for (std::size_t i = notify_map_.size(); i-- > 0;) {
    const NotifyEntry& e = notify_map_[i];
    if (e.code == hdr->code && hdr->idFrom >= e.first && hdr->idFrom <= e.last) {
      // Copied because the handler may add entries to the map or delete the window.
      auto fn = e.fn;
      fn(static_cast<UINT>(hdr->idFrom), hdr, result);
      return true;
    }
  }
  return false;
}

// Offers a message that came to the parent to the child it is about. False means that the child
// did not take it and the parent should go on.
bool CWnd::ReflectLastMsg(HWND child, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  CWnd* c = FromHandlePermanent(child);
  return c && c->OnChildNotify(msg, wparam, lparam, result);
}

bool CWnd::OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  return ReflectChildNotify(msg, wparam, lparam, result);
}

// Looks up the child's own handler: by notification code for WM_COMMAND and WM_NOTIFY, through the
// virtual CtlColor for the colour messages, and by message number for the rest. A handler that
// returns false passes the message back to the parent.
bool CWnd::ReflectChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (msg) {
    case WM_COMMAND: {
      auto it = reflect_command_.find(HIWORD(wparam));
      if (it == reflect_command_.end()) return false;
      auto fn = it->second;
      return fn();
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      auto it = reflect_notify_.find(hdr->code);
      if (it == reflect_notify_.end()) return false;
      auto fn = it->second;
      return fn(hdr, result);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // A null brush means that the control has no colour of its own, so the parent decides.
      if (CBrush* b = CtlColor(reinterpret_cast<CDC*>(wparam), CtlColorKind(msg))) {
        *result = reinterpret_cast<LRESULT>(b);
        return true;
      }
      return false;
    }
    default: {
      auto it = reflect_message_.find(msg);
      if (it == reflect_message_.end()) return false;
      auto fn = it->second;
      return fn(wparam, lparam, result);
    }
  }
}

CBrush* CWnd::CtlColor(CDC*, UINT) { return nullptr; }
bool CWnd::OnEventReflect(DISPID, DispArgs&) { return false; }

// Mapping a message again replaces the former handler, whereas notify and event entries pile up
// and the newest match is used.
void CWnd::MapMessage(UINT msg, std::function<LRESULT(WPARAM, LPARAM)> fn) { message_map_[msg] = std::move(fn); }
void CWnd::MapNotify(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> fn) {
  // A single id is stored as a range whose first and last are the same, so OnNotify needs only one
  // kind of entry.
  notify_map_.push_back({code, id, id, [fn](UINT, NMHDR* h, LRESULT* r) { fn(h, r); }});
}
void CWnd::MapNotifyRange(UINT code, UINT first, UINT last, std::function<void(UINT, NMHDR*, LRESULT*)> fn) {
  notify_map_.push_back({code, first, last, std::move(fn)});
}
void CWnd::MapReflectCommand(UINT code, std::function<bool()> fn) { reflect_command_[code] = std::move(fn); }
void CWnd::MapReflectNotify(UINT code, std::function<bool(NMHDR*, LRESULT*)> fn) { reflect_notify_[code] = std::move(fn); }
void CWnd::MapReflectMessage(UINT msg, std::function<bool(WPARAM, LPARAM, LRESULT*)> fn) {
  reflect_message_[msg] = std::move(fn);
}
void CWnd::MapEvent(UINT id, DISPID dispid, std::function<void(DispArgs&)> fn) {
  event_map_.push_back({id, dispid, std::move(fn)});
}

// Offers an event to this object first and then to the parent, under this window's control id. The
// flag is tested in between because the reflecting handler may delete the object.
void CWnd::FireEvent(DISPID dispid, DispArgs& args) {
  auto alive = alive_;
  if (OnEventReflect(dispid, args)) return;
  if (!*alive) return;
  if (CWnd* parent = GetParent()) parent->DispatchEvent(static_cast<UINT>(GetDlgCtrlID()), dispid, args);
}

// Searches from the newest entry and runs only the first match. False means that nobody handles
// the event.
bool CWnd::DispatchEvent(UINT id, DISPID dispid, DispArgs& args) {
  for (std::size_t i = event_map_.size(); i-- > 0;) {
    if (event_map_[i].id == id && event_map_[i].dispid == dispid) {
      auto fn = event_map_[i].fn;
      fn(args);
      return true;
    }
  }
  return false;
}

// The host is null before a window is attached and after it is detached; events fired then are
// dropped.
void OutsideControl::FireEvent(DISPID dispid, DispArgs& args) {
  if (host_) host_->FireEvent(dispid, args);
}

void OutsideControl::Invalidate() {
  if (host_ && host_->m_hWnd) host_->Invalidate(false);
}

// ---- Default handlers

int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
// The detaching comes before PostNcDestroy, because overrides of that method commonly delete the
// object. It must therefore stay the last call, with no member touched after it.
void CWnd::OnNcDestroy() {
  Default();
  WindowState* ws = ws_;
  if (!ws) return;
  if (ws->owned_object.get() == this) return;  // the framework's own object goes with the state
  DetachState();
  PostNcDestroy();
}
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPaint() { Default(); }
bool CWnd::OnEraseBkgnd(CDC*) { return Default() != 0; }
// Lets the control choose its own brush before the default colours apply. The message is taken
// from current_, as the reflection needs the raw parameters and not the unpacked ones.
CBrush* CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT) {
  if (wnd && wnd != this && !current_.empty()) {
    const CurrentMsg m = current_.back();
    LRESULT r = 0;
    if (ReflectLastMsg(wnd->m_hWnd, m.msg, m.wparam, m.lparam, &r)) return reinterpret_cast<CBrush*>(r);
  }
  return reinterpret_cast<CBrush*>(Default());
}
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
bool CWnd::OnMouseWheel(UINT, short, CPoint) { return Default() != 0; }
// A message from a slider or spin button is offered to that control first. The pointer is
// converted back to CWnd before use, since it may not be a CScrollBar at all.
void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar) {
  if (bar && !current_.empty()) {
    const CurrentMsg m = current_.back();
    LRESULT r = 0;
    if (ReflectLastMsg(reinterpret_cast<CWnd*>(bar)->m_hWnd, m.msg, m.wparam, m.lparam, &r)) return;
  }
  Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar) {
  if (bar && !current_.empty()) {
    const CurrentMsg m = current_.back();
    LRESULT r = 0;
    if (ReflectLastMsg(reinterpret_cast<CWnd*>(bar)->m_hWnd, m.msg, m.wparam, m.lparam, &r)) return;
  }
  Default();
}
void CWnd::OnShowWindow(bool, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, bool) { Default(); }
void CWnd::OnClose() { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
// Owner drawing goes to the control itself when it has an object that handles it. Menu items are
// left out because their hwndItem does not name a control.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  if (dis && dis->CtlType != ODT_MENU && dis->hwndItem && !current_.empty()) {
    const CurrentMsg m = current_.back();
    LRESULT r = 0;
    if (ReflectLastMsg(dis->hwndItem, m.msg, m.wparam, m.lparam, &r)) return;
  }
  Default();
}
// The structure carries no window handle, so the control is found by its id.
void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) {
  if (mis && mis->CtlType != ODT_MENU && !current_.empty()) {
    const CurrentMsg m = current_.back();
    if (CWnd* child = GetDlgItem(id)) {
      LRESULT r = 0;
      if (ReflectLastMsg(child->m_hWnd, m.msg, m.wparam, m.lparam, &r)) return;
    }
  }
  Default();
}
void CWnd::OnCancelMode() { Default(); }
bool CWnd::OnHelpInfo(HELPINFO*) { return Default() != 0; }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnEnable(bool) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, bool) { Default(); }

// ---- Modal loops

int CWnd::RunModalLoop(DWORD) {
  modal_running_ = true;
  modal_continue_ = true;
  auto alive = alive_;
  // Kept because m_hWnd becomes 0 when the window is destroyed and cannot be read once the object
  // is deleted.
  const HWND h = m_hWnd;
  GetBackend().ModalLoopStarting(this);
  bool told_to_end = false;
  // One piece of work is done per round, so the loop sees at once when a handler ended it,
  // destroyed the window or deleted the object.
  while (*alive && modal_continue_ && detail::Exists(h)) {
    // Queued work is finished before the cancelling starts, and again between the IDCANCEL command
    // and the forced end, so whatever the cancel handler posted still runs.
    if (SessionEnding() && !detail::HasQueuedWork()) {
      // Told to end, nobody to answer: cancelled as by its Escape, so that its
      // own cancel stops what it runs; one that stays is ended all the same.
      if (told_to_end) {
        EndModalLoop(IDCANCEL);
        break;
      }
      told_to_end = true;
      detail::Send(h, WM_COMMAND, IDCANCEL, 0);
      continue;
    }
    bool quit = false;
    int code = 0;
    if (detail::PumpOne(&quit, &code)) {
      if (quit) {
        // The application is ending: leave the modal loop and let the outer loop see it.
        fw::PostQuitMessage(code);
        if (*alive) EndModalLoop(IDCANCEL);
        break;
      }
      continue;
    }
    // Tested again before waiting; a loop that has already ended could otherwise go to sleep.
    if (!*alive || !modal_continue_) break;
    if (!detail::WaitForWork()) {
      // Nothing can ever come: a loop that nobody drives ends as if cancelled.
      if (*alive) EndModalLoop(IDCANCEL);
      break;
    }
  }
  // The object was deleted inside the loop, so its result cannot be read and IDCANCEL stands in
  // for it.
  if (!*alive) return IDCANCEL;
  modal_running_ = false;
  GetBackend().ModalLoopEnded(this);
  return modal_result_;
}

bool CWnd::ContinueModal() { return modal_continue_; }

// Only records the result and clears the flag; RunModalLoop returns at its next test, so code
// after this call still runs. The wake-up is needed because the loop may be waiting for work.
void CWnd::EndModalLoop(int result) {
  modal_result_ = result;
  modal_continue_ = false;
  detail::WakeUi();
}

// ---- Message boxes, help, outside controls

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  return ShowMessageBox(m_hWnd, text ? text : "", caption, type, 0);
}

void CWnd::WinHelp(UINT_PTR data, UINT cmd) {
  if (CWinThread* app = AfxGetThread()) app->WinHelp(data, cmd);
}

OutsideControl* CWnd::GetOutsideControl() const { return ws_ ? ws_->outside.get() : nullptr; }

// Throws a DispatchException instead of returning an empty value when the window has no state or
// hosts no control.
Variant CWnd::InvokeHelper(DISPID dispid, WORD flags, const std::vector<Variant>& args) {
  return OnUi([&]() -> Variant {
    if (!ws_ || !ws_->outside) throw DispatchException(DISP_E_MEMBERNOTFOUND, "no control is hosted in this window");
    return ws_->outside->Invoke(dispid, flags, args);
  });
}

// ---- Free functions

bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) { return detail::Post(hwnd, msg, wparam, lparam); }
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) { return detail::Send(hwnd, msg, wparam, lparam); }
bool IsWindow(HWND hwnd) { return detail::Exists(hwnd); }
void MessageBeep(UINT type) { GetBackend().Beep(type); }

// Measured with the default GUI font, so a dialog that uses another font has different units.
CSize GetDialogBaseUnits() { return GetBackend().DialogBaseUnits(GetDefaultGuiFont()->Info()); }

}  // namespace fw
