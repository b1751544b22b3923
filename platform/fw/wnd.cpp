#include "platform/fw/wnd.h"

#include <algorithm>
#include <cstring>

#include "platform/fw/app.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/ddx.h"
#include "platform/fw/detail/kinds.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/loop.h"
#include "platform/fw/menu.h"
#include "platform/fw/msgbox.h"

namespace fw {

using detail::Lookup;
using detail::OnUi;
using detail::WindowState;

FW_IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)


namespace {

constexpr int kCaption = 20, kMenuBar = 20, kFrame = 4, kDlgFrame = 3, kBorder = 1, kEdge = 2, kScrollBar = 17;

HWND g_desktop = 0;

}  // namespace

// ---- Geometry of the model

namespace detail {

CRect ClientRectOf(const WindowState* ws) {
  int l = 0, t = 0, r = 0, b = 0;
  int edge = 0;
  const DWORD s = ws->style;
  if (s & WS_THICKFRAME) edge = kFrame;
  else if ((s & WS_DLGFRAME) || (ws->ex_style & WS_EX_DLGMODALFRAME) ||
           (ws->kind == WndKind::kDialog && (s & DS_MODALFRAME) && !(s & WS_CHILD)))
    edge = kDlgFrame;
  else if (s & WS_BORDER) edge = kBorder;
  l = t = r = b = edge;
  if ((s & WS_CAPTION) == WS_CAPTION) t += kCaption;
  if (!(s & WS_CHILD) && ws->menu) t += kMenuBar;
  if (ws->ex_style & WS_EX_CLIENTEDGE) { l += kEdge; t += kEdge; r += kEdge; b += kEdge; }
  if (ws->ex_style & WS_EX_STATICEDGE) { l += 1; t += 1; r += 1; b += 1; }
  // Scroll bars of controls are drawn inside their client area; a window's own
  // bars (an outside control's too) are outside it.
  const bool control = ws->kind != WndKind::kGeneric && ws->kind != WndKind::kView && ws->kind != WndKind::kFrame &&
                       ws->kind != WndKind::kDialog && ws->kind != WndKind::kMDIClient && ws->kind != WndKind::kOutside;
  if (!control) {
    if (s & WS_VSCROLL) r += kScrollBar;
    if (s & WS_HSCROLL) b += kScrollBar;
  }
  const int w = ws->rect.Width(), h = ws->rect.Height();
  CRect c(l, t, std::max(l, w - r), std::max(t, h - b));
  return c;
}

CPoint ClientOriginOnScreen(const WindowState* ws) {
  CPoint origin = ws->rect.TopLeft();
  if (ws->IsChild() && ws->parent) {
    if (WindowState* p = Lookup(ws->parent)) {
      const CPoint po = ClientOriginOnScreen(p);
      origin.Offset(po.x, po.y);
    }
  }
  const CRect c = ClientRectOf(ws);
  origin.Offset(c.left, c.top);
  return origin;
}

void Changed(WindowState* ws, Change what) {
  if (!ws || !ws->created) return;
  CWnd* w = ws->object ? ws->object : MakeDefaultObject(ws);
  GetBackend().WindowChanged(w, what);
}

void Changed(CWnd* wnd, Change what) {
  if (wnd && wnd->State()) Changed(wnd->State(), what);
}

void MoveState(WindowState* ws, const CRect& in, bool send_size) {
  const CRect old_client = ClientRectOf(ws);
  const CPoint old_pos = ws->rect.TopLeft();
  CRect rect = in;
  if (ComboPart* combo = PartIf<ComboPart>(ws); combo && (ws->style & CBS_TYPEMASK) != CBS_SIMPLE) {
    // A combo box's height is its dropped list's; the box itself stays one line high.
    combo->dropped_height = rect.Height();
    rect.bottom = rect.top + combo->selection_height + 6;
  }
  ws->rect = rect;
  if (!ws->IsChild() && ws->show_state == SW_SHOWNORMAL) ws->normal_rect = rect;
  Changed(ws, Change::kGeometry);
  const HWND h = ws->hwnd;
  if (old_pos != rect.TopLeft()) Dispatch(h, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  ws = Lookup(h);
  if (!ws) return;
  const CRect c = ClientRectOf(ws);
  if (send_size && (c.Width() != old_client.Width() || c.Height() != old_client.Height())) {
    const UINT type = ws->show_state == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED
                      : ws->show_state == SW_SHOWMINIMIZED ? SIZE_MINIMIZED
                                                           : SIZE_RESTORED;
    Dispatch(h, WM_SIZE, type, MAKELPARAM(c.Width(), c.Height()));
  }
}

bool DestroyWindowTree(HWND hwnd) {
  WindowState* ws = Lookup(hwnd);
  if (!ws || ws->destroying) return false;
  ws->destroying = true;
  // Windows it owns go first (modeless dialogs of a frame).
  for (HWND h : AllWindows()) {
    WindowState* o = Lookup(h);
    if (o && o->owner == hwnd && !o->IsChild()) DestroyWindowTree(h);
  }
  // Focus inside leaves; an active window gives the activation to its owner.
  HWND f = FocusWindow();
  for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr) {
    if (p->hwnd == hwnd) {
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
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  ws = Lookup(hwnd);
  if (!ws) return true;
  const std::vector<HWND> children = ws->children;
  for (HWND c : children) DestroyWindowTree(c);
  KillTimers(hwnd);
  ws = Lookup(hwnd);
  if (!ws) return true;
  if (WindowState* p = Lookup(ws->parent)) {
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
  }
  if (ws->outside) {
    ws->outside->OnDetach();
  }
  Dispatch(hwnd, WM_NCDESTROY, 0, 0);
  ws = Lookup(hwnd);
  if (!ws) return true;
  if (CWnd* obj = ws->object) {
    // A handler that did not pass WM_NCDESTROY on is let go here.
    if (ws->owned_object.get() != obj) obj->DetachState();
  }
  ForgetWindow(hwnd);
  GetBackend().WindowDestroyed(hwnd);
  if (g_desktop == hwnd) g_desktop = 0;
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

CWnd::~CWnd() {
  *alive_ = false;
  if (ws_) {
    WindowState* ws = ws_;
    const HWND h = m_hWnd;
    if (ws->owned_object.get() == this) (void)ws->owned_object.release();
    DetachState();
    if (!ws->destroying) detail::DestroyWindowTree(h);
  }
}

void CWnd::AttachState(WindowState* ws) {
  ws_ = ws;
  m_hWnd = ws ? ws->hwnd : 0;
  if (ws) ws->object = this;
  // A hosted control talks to whichever object the window has now (a class that took it over).
  if (ws && ws->outside) ws->outside->host_ = this;
}

void CWnd::DetachState() {
  if (ws_ && ws_->outside && ws_->outside->host_ == this) ws_->outside->host_ = nullptr;
  if (ws_ && ws_->object == this) ws_->object = nullptr;
  ws_ = nullptr;
  m_hWnd = 0;
}

bool CWnd::IsWindow() const { return m_hWnd && ws_ && detail::Exists(m_hWnd); }

CWnd* CWnd::FromHandle(HWND hwnd) {
  return OnUi([&]() -> CWnd* {
    WindowState* ws = Lookup(hwnd);
    if (!ws) return nullptr;
    if (ws->object) return ws->object;
    return detail::MakeDefaultObject(ws);
  });
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  WindowState* ws = Lookup(hwnd);
  return ws ? ws->object : nullptr;
}

WndKind CWnd::GetKind() const { return ws_ ? ws_->kind : WndKind::kGeneric; }

bool CWnd::Create(const char* class_name, const char* window_name, DWORD style, const CRect& rect, CWnd* parent,
                  UINT id, CCreateContext* context) {
  return CreateEx(0, class_name, window_name, style, rect, parent, id, context);
}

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
    if (!PreCreateWindow(cs)) return false;
    if ((cs.style & WS_CHILD) && !cs.hwndParent) return false;

    std::unique_ptr<OutsideControl> outside;
    if (cs.kind == WndKind::kOutside) {
      outside = CreateOutsideControl(cs.lpszClass);
      if (!outside) return false;
    }
    auto state = std::make_unique<WindowState>();
    state->kind = cs.kind;
    state->style = cs.style;
    state->ex_style = cs.dwExStyle;
    state->id = (cs.style & WS_CHILD) ? cs.id : 0;
    state->text = cs.lpszName;
    state->outside_class = cs.lpszClass;
    if (cs.style & WS_CHILD) {
      state->parent = cs.hwndParent;
    } else {
      // A top-level window's "parent" is its owner, taken to its top level.
      HWND owner = cs.hwndParent;
      for (WindowState* o = Lookup(owner); o && o->IsChild(); o = Lookup(o->parent)) owner = o->parent;
      state->owner = owner;
    }
    int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
    if (x == CW_USEDEFAULT) {
      const bool child = (cs.style & WS_CHILD) != 0;
      x = y = child ? 0 : 40;
      cx = child ? 0 : 800;
      cy = child ? 0 : 600;
    }
    cx = std::max(cx, 0);
    state->rect = CRect(x, y, x + cx, y + std::max(cy, 0));
    state->normal_rect = state->rect;
    if (cs.style & WS_MAXIMIZE) state->show_state = SW_SHOWMAXIMIZED;
    if (cs.kind == WndKind::kDialog) state->dialog_manager = true;
    detail::InitControlPart(state.get());
    WindowState* raw = state.get();
    const HWND h = detail::Register(std::move(state));
    if (WindowState* p = Lookup(raw->parent)) p->children.push_back(h);
    AttachState(raw);
    if (outside) {
      raw->outside = std::move(outside);
      raw->outside->host_ = this;
    }
    raw->created = true;
    GetBackend().WindowCreated(this);
    if (raw->outside) raw->outside->OnAttach(this);
    auto alive = alive_;
    // As when a window is taken over: the class may add to it before it is made.
    PreSubclassWindow();
    if (!*alive || !detail::Exists(h)) return false;
    if (detail::Dispatch(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
      if (detail::Exists(h)) detail::DestroyWindowTree(h);
      return false;
    }
    if (!detail::Exists(h)) return false;
    WindowState* ws = Lookup(h);
    const CRect c = detail::ClientRectOf(ws);
    detail::Dispatch(h, WM_SIZE, ws->show_state == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(c.Width(), c.Height()));
    if (!detail::Exists(h)) return false;
    ws = Lookup(h);
    if (ws->outside) ws->outside->OnHostSize(c.Width(), c.Height());
    if ((ws->style & WS_VISIBLE) && !ws->IsChild() && !(ws->ex_style & WS_EX_TOOLWINDOW))
      detail::SetActiveWindowHandle(h);
    return *alive;
  });
}

bool CWnd::PreCreateWindow(CREATESTRUCT&) { return true; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

bool CWnd::DestroyWindow() {
  return OnUi([&] { return m_hWnd ? detail::DestroyWindowTree(m_hWnd) : false; });
}

bool CWnd::SubclassWindow(HWND hwnd) {
  return OnUi([&]() -> bool {
    WindowState* ws = Lookup(hwnd);
    if (!ws || m_hWnd) return false;
    if (ws->object && ws->object != ws->owned_object.get()) return false;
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

// ---- Messages

LRESULT CWnd::SendMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return m_hWnd ? detail::Send(m_hWnd, msg, wparam, lparam) : 0;
}

bool CWnd::PostMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return m_hWnd && detail::Post(m_hWnd, msg, wparam, lparam);
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wparam, LPARAM lparam, bool deep) {
  OnUi([&] {
    if (!ws_) return;
    const std::vector<HWND> children = ws_->children;
    for (HWND c : children) {
      detail::Dispatch(c, msg, wparam, lparam);
      if (deep)
        if (CWnd* w = CWnd::FromHandle(c)) w->SendMessageToDescendants(msg, wparam, lparam, true);
    }
  });
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wparam, LPARAM lparam) {
  CWnd* item = GetDlgItem(id);
  return item ? item->SendMessage(msg, wparam, lparam) : 0;
}

LRESULT CWnd::Default() {
  if (current_.empty()) return 0;
  const CurrentMsg m = current_.back();
  auto alive = alive_;
  const LRESULT r = DefWindowProc(m.msg, m.wparam, m.lparam);
  if (*alive && !current_.empty()) current_.back().def_result = r;
  return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  return ws_ ? detail::ClassProc(ws_, msg, wparam, lparam) : 0;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  auto alive = alive_;
  current_.push_back({msg, wparam, lparam, 0});
  LRESULT r = 0;
  const bool handled = OnWndMsg(msg, wparam, lparam, &r);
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

bool CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (auto it = message_map_.find(msg); it != message_map_.end()) {
    auto fn = it->second;
    *result = fn(wp, lp);
    return true;
  }
  auto alive = alive_;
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
    case WM_CREATE: *result = OnCreate(reinterpret_cast<CREATESTRUCT*>(lp)); return true;
    case WM_DESTROY: OnDestroy(); *result = def(); return true;
    case WM_NCDESTROY: OnNcDestroy(); return true;
    case WM_SIZE: OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); *result = def(); return true;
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
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(LOWORD(wp), static_cast<short>(HIWORD(wp)), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) ? 1 : 0;
      return true;
    case WM_HSCROLL:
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
    CCmdUI state;
    state.m_nID = id;
    if (OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state) && state.enabled && !*state.enabled) return true;
  }
  return OnCmdMsg(id, ctl ? code : CN_COMMAND, nullptr);
}

bool CWnd::OnNotify(WPARAM, LPARAM lparam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lparam);
  if (!hdr) return false;
  if (hdr->hwndFrom && ReflectLastMsg(hdr->hwndFrom, WM_NOTIFY, hdr->idFrom, lparam, result)) return true;
  for (std::size_t i = notify_map_.size(); i-- > 0;) {
    const NotifyEntry& e = notify_map_[i];
    if (e.code == hdr->code && hdr->idFrom >= e.first && hdr->idFrom <= e.last) {
      auto fn = e.fn;
      fn(static_cast<UINT>(hdr->idFrom), hdr, result);
      return true;
    }
  }
  return false;
}

bool CWnd::ReflectLastMsg(HWND child, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  CWnd* c = FromHandlePermanent(child);
  return c && c->OnChildNotify(msg, wparam, lparam, result);
}

bool CWnd::OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  return ReflectChildNotify(msg, wparam, lparam, result);
}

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

void CWnd::MapMessage(UINT msg, std::function<LRESULT(WPARAM, LPARAM)> fn) { message_map_[msg] = std::move(fn); }
void CWnd::MapNotify(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> fn) {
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

void CWnd::FireEvent(DISPID dispid, DispArgs& args) {
  auto alive = alive_;
  if (OnEventReflect(dispid, args)) return;
  if (!*alive) return;
  if (CWnd* parent = GetParent()) parent->DispatchEvent(static_cast<UINT>(GetDlgCtrlID()), dispid, args);
}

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

void OutsideControl::FireEvent(DISPID dispid, DispArgs& args) {
  if (host_) host_->FireEvent(dispid, args);
}

void OutsideControl::Invalidate() {
  if (host_ && host_->m_hWnd) host_->Invalidate(false);
}

// ---- Default handlers

int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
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
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  if (dis && dis->CtlType != ODT_MENU && dis->hwndItem && !current_.empty()) {
    const CurrentMsg m = current_.back();
    LRESULT r = 0;
    if (ReflectLastMsg(dis->hwndItem, m.msg, m.wparam, m.lparam, &r)) return;
  }
  Default();
}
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

// ---- Text, id, style

void CWnd::SetWindowText(const char* text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")); }

std::string CWnd::GetWindowText() const {
  if (!m_hWnd) return {};
  auto* self = const_cast<CWnd*>(this);
  const auto len = static_cast<std::size_t>(self->SendMessage(WM_GETTEXTLENGTH));
  std::string buf(len + 1, '\0');
  const auto got = static_cast<std::size_t>(self->SendMessage(WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data())));
  buf.resize(std::min(got, len));
  return buf;
}

int CWnd::GetWindowTextLength() const {
  return m_hWnd ? static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH)) : 0;
}

int CWnd::GetDlgCtrlID() const { return OnUi([&] { return ws_ ? static_cast<int>(ws_->id) : 0; }); }
int CWnd::SetDlgCtrlID(int id) {
  return OnUi([&] {
    if (!ws_) return 0;
    const int old = static_cast<int>(ws_->id);
    ws_->id = static_cast<UINT>(id);
    return old;
  });
}
DWORD CWnd::GetStyle() const { return OnUi([&] { return ws_ ? ws_->style : 0; }); }
DWORD CWnd::GetExStyle() const { return OnUi([&] { return ws_ ? ws_->ex_style : 0; }); }

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swp_flags) {
  return OnUi([&] {
    if (!ws_) return false;
    const DWORD old = ws_->style;
    ws_->style = (old & ~remove) | add;
    if (ws_->style == old) return false;
    detail::Changed(ws_, Change::kStyle);
    if (swp_flags) SetWindowPos(static_cast<HWND>(0), 0, 0, 0, 0, swp_flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return true;
  });
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags) {
  return OnUi([&] {
    if (!ws_) return false;
    const DWORD old = ws_->ex_style;
    ws_->ex_style = (old & ~remove) | add;
    if (ws_->ex_style == old) return false;
    detail::Changed(ws_, Change::kStyle);
    if (swp_flags) SetWindowPos(static_cast<HWND>(0), 0, 0, 0, 0, swp_flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return true;
  });
}

void CWnd::SetFont(CFont* font, bool redraw) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
CFont* CWnd::GetFont() const { return reinterpret_cast<CFont*>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT)); }

// ---- Dialog items

CWnd* CWnd::GetDlgItem(int id) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    for (HWND c : ws_->children) {
      WindowState* cs = Lookup(c);
      if (cs && static_cast<int>(cs->id) == id) return FromHandle(c);
    }
    return nullptr;
  });
}

std::string CWnd::GetDlgItemText(int id) const {
  CWnd* item = GetDlgItem(id);
  return item ? item->GetWindowText() : std::string();
}

int CWnd::GetDlgItemText(int id, CString& out) const {
  out = GetDlgItemText(id);
  return static_cast<int>(out.size());
}

void CWnd::SetDlgItemText(int id, const char* text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

UINT CWnd::GetDlgItemInt(int id, bool* translated, bool is_signed) const {
  if (translated) *translated = false;
  const std::string t = GetDlgItemText(id);
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool neg = false;
  if (is_signed && i < t.size() && t[i] == '-') {
    neg = true;
    ++i;
  }
  if (i >= t.size() || t[i] < '0' || t[i] > '9') return 0;
  unsigned long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + static_cast<unsigned>(t[i] - '0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i != t.size()) return 0;
  if (is_signed && (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = true;
  return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

void CWnd::SetDlgItemInt(int id, UINT value, bool is_signed) {
  const std::string t = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  SetDlgItemText(id, t.c_str());
}

void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check); }
UINT CWnd::IsDlgButtonChecked(int id) const {
  return static_cast<UINT>(const_cast<CWnd*>(this)->SendDlgItemMessage(id, BM_GETCHECK));
}

void CWnd::CheckRadioButton(int first, int last, int check_id) {
  OnUi([&] {
    if (!ws_) return;
    const std::vector<HWND> children = ws_->children;
    for (HWND c : children) {
      WindowState* cs = Lookup(c);
      if (!cs) continue;
      const int id = static_cast<int>(cs->id);
      if (id >= first && id <= last)
        detail::Dispatch(c, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  });
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
  return OnUi([&] {
    if (!ws_) return 0;
    for (HWND c : ws_->children) {
      WindowState* cs = Lookup(c);
      if (!cs) continue;
      const int id = static_cast<int>(cs->id);
      if (id >= first && id <= last && detail::Dispatch(c, BM_GETCHECK, 0, 0) == BST_CHECKED) return id;
    }
    return 0;
  });
}

namespace {

// The controls of a dialog in tab order, descending into nested control parents.
void TabOrder(const WindowState* ws, std::vector<WindowState*>& out) {
  for (HWND c : ws->children) {
    WindowState* cs = Lookup(c);
    if (!cs) continue;
    const bool container = (cs->ex_style & WS_EX_CONTROLPARENT) || (cs->kind == WndKind::kDialog && cs->IsChild());
    if (container) {
      if (!(cs->style & WS_DISABLED)) TabOrder(cs, out);
    } else {
      out.push_back(cs);
    }
  }
}

// Visible and enabled up to (not counting) the dialog that asks: a dialog not
// shown yet still has its tab order.
bool Usable(const WindowState* ws, HWND root) {
  for (const WindowState* p = ws; p && p->hwnd != root; p = p->IsChild() ? Lookup(p->parent) : nullptr)
    if (!(p->style & WS_VISIBLE) || (p->style & WS_DISABLED)) return false;
  return true;
}

}  // namespace

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, bool previous) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    std::vector<WindowState*> order;
    TabOrder(ws_, order);
    if (order.empty()) return nullptr;
    const int n = static_cast<int>(order.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
      if (ctl && order[i]->hwnd == ctl->m_hWnd) start = i;
    for (int k = 1; k <= n; ++k) {
      const int i = start < 0 ? (previous ? n - k : k - 1) : ((start + (previous ? -k : k)) % n + n) % n;
      WindowState* c = order[i];
      if ((c->style & WS_TABSTOP) && Usable(c, m_hWnd)) return FromHandle(c->hwnd);
    }
    return nullptr;
  });
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* ctl, bool previous) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_ || !ctl || !ctl->ws_) return nullptr;
    WindowState* parent = Lookup(ctl->ws_->parent);
    if (!parent) return nullptr;
    const auto& sib = parent->children;
    auto it = std::find(sib.begin(), sib.end(), ctl->m_hWnd);
    if (it == sib.end()) return nullptr;
    int idx = static_cast<int>(it - sib.begin());
    // The group: from the last WS_GROUP at or before idx up to the next WS_GROUP.
    int first = idx;
    while (first > 0) {
      WindowState* w = Lookup(sib[first]);
      if (w && (w->style & WS_GROUP)) break;
      --first;
    }
    int last = idx;
    while (last + 1 < static_cast<int>(sib.size())) {
      WindowState* w = Lookup(sib[last + 1]);
      if (w && (w->style & WS_GROUP)) break;
      ++last;
    }
    const int n = last - first + 1;
    for (int k = 1; k < n; ++k) {
      const int i = first + (((idx - first) + (previous ? -k : k)) % n + n) % n;
      WindowState* w = Lookup(sib[i]);
      if (w && Usable(w, parent->hwnd)) return FromHandle(w->hwnd);
    }
    return ctl;
  });
}

void CWnd::UpdateDialogControls(CCmdTarget* target, bool disable_if_no_handler) {
  OnUi([&] {
    if (!ws_) return;
    const std::vector<HWND> children = ws_->children;
    for (HWND c : children) {
      WindowState* cs = Lookup(c);
      if (!cs || cs->id == 0 || cs->id == static_cast<UINT>(IDC_STATIC) || cs->kind == WndKind::kStatic) continue;
      CCmdUI ui;
      ui.m_nID = cs->id;
      ui.m_pOther = FromHandle(c);
      ui.DoUpdate(target, disable_if_no_handler && cs->kind == WndKind::kButton);
    }
  });
}

// ---- State and geometry

bool CWnd::EnableWindow(bool enable) {
  return OnUi([&] {
    if (!ws_) return false;
    const bool was_disabled = (ws_->style & WS_DISABLED) != 0;
    if (was_disabled == !enable) return was_disabled;
    if (enable) ws_->style &= ~WS_DISABLED;
    else ws_->style |= WS_DISABLED;
    const HWND h = m_hWnd;
    detail::Changed(ws_, Change::kEnabled);
    detail::Dispatch(h, WM_ENABLE, enable ? 1 : 0, 0);
    return was_disabled;
  });
}

bool CWnd::IsWindowEnabled() const { return OnUi([&] { return ws_ && !(ws_->style & WS_DISABLED); }); }

bool CWnd::ShowWindow(int cmd) {
  return OnUi([&]() -> bool {
    if (!ws_) return false;
    const HWND h = m_hWnd;
    const bool was = (ws_->style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    int state = ws_->show_state;
    switch (cmd) {
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE: state = SW_SHOWMINIMIZED; break;
      case SW_SHOWMAXIMIZED: state = SW_SHOWMAXIMIZED; break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
      case SW_SHOWDEFAULT: state = SW_SHOWNORMAL; break;
      default: break;
    }
    if (show != was) {
      detail::Dispatch(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
      if (!ws_) return was;
      if (show) ws_->style |= WS_VISIBLE;
      else ws_->style &= ~WS_VISIBLE;
      detail::Changed(ws_, Change::kVisibility);
    }
    if (state != ws_->show_state) {
      const int old_state = ws_->show_state;
      if (old_state == SW_SHOWNORMAL) ws_->normal_rect = ws_->rect;
      ws_->show_state = state;
      CRect target = ws_->rect;
      if (state == SW_SHOWMAXIMIZED) {
        if (ws_->IsChild()) {
          if (WindowState* p = Lookup(ws_->parent)) {
            const CRect pc = detail::ClientRectOf(p);
            target = CRect(0, 0, pc.Width(), pc.Height());
            // The frame's borders stay outside the parent's client area.
            CRect frame = target;
            const CRect c = detail::ClientRectOf(ws_);
            frame.left -= c.left;
            frame.top -= c.top;
            frame.right += ws_->rect.Width() - c.right;
            frame.bottom += ws_->rect.Height() - c.bottom;
            target = frame;
          }
        } else {
          const CSize s = GetBackend().ScreenSize();
          target = CRect(0, 0, s.cx, s.cy);
        }
      } else if (state == SW_SHOWNORMAL) {
        target = ws_->normal_rect;
      }
      detail::Changed(ws_, Change::kVisibility);
      detail::MoveState(ws_, target, true);
      if (!detail::Exists(h)) return was;
      if (state == SW_SHOWMINIMIZED) {
        const CRect c = detail::ClientRectOf(ws_);
        detail::Dispatch(h, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(c.Width(), c.Height()));
      }
    }
    if (!detail::Exists(h)) return was;
    if (!ws_->IsChild()) {
      const bool activate = show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE;
      if (activate) detail::SetActiveWindowHandle(h);
      else if (!show && detail::ActiveWindow() == h) {
        detail::SetActiveWindowHandle(ws_->owner && detail::Exists(ws_->owner) ? ws_->owner : 0);
      }
    }
    return was;
  });
}

bool CWnd::IsWindowVisible() const {
  return OnUi([&] {
    for (WindowState* p = ws_; p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
      if (!(p->style & WS_VISIBLE)) return false;
    return ws_ != nullptr;
  });
}

bool CWnd::IsIconic() const { return OnUi([&] { return ws_ && ws_->show_state == SW_SHOWMINIMIZED; }); }
bool CWnd::IsZoomed() const { return OnUi([&] { return ws_ && ws_->show_state == SW_SHOWMAXIMIZED; }); }

void CWnd::MoveWindow(int x, int y, int cx, int cy, bool) {
  OnUi([&] {
    if (ws_) detail::MoveState(ws_, CRect(x, y, x + std::max(cx, 0), y + std::max(cy, 0)), true);
  });
}

bool CWnd::SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags) {
  return SetWindowPos(insert_after ? insert_after->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

bool CWnd::SetWindowPos(HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  return OnUi([&]() -> bool {
    if (!ws_) return false;
    const HWND h = m_hWnd;
    if (!(flags & SWP_NOZORDER) && ws_->parent) {
      if (WindowState* p = Lookup(ws_->parent)) {
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
        if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
          v.insert(v.begin(), h);
        } else if (insert_after == HWND_BOTTOM) {
          v.push_back(h);
        } else {
          auto it = std::find(v.begin(), v.end(), insert_after);
          v.insert(it == v.end() ? v.end() : it + 1, h);
        }
        detail::Changed(ws_, Change::kZOrder);
      }
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)) {
      CRect r = ws_->rect;
      if (!(flags & SWP_NOMOVE)) r = CRect(x, y, x + r.Width(), y + r.Height());
      if (!(flags & SWP_NOSIZE)) r.right = r.left + std::max(cx, 0), r.bottom = r.top + std::max(cy, 0);
      if (flags & SWP_FRAMECHANGED) detail::Changed(ws_, Change::kStyle);
      detail::MoveState(ws_, r, true);
      if (!detail::Exists(h)) return false;
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !(flags & SWP_NOZORDER) && ws_ && !ws_->IsChild() &&
        (ws_->style & WS_VISIBLE))
      detail::SetActiveWindowHandle(h);
    return true;
  });
}

void CWnd::GetWindowRect(CRect* rect) const {
  OnUi([&] {
    if (!ws_) {
      *rect = CRect();
      return;
    }
    CRect r = ws_->rect;
    if (ws_->IsChild()) {
      if (WindowState* p = Lookup(ws_->parent)) {
        const CPoint o = detail::ClientOriginOnScreen(p);
        r.OffsetRect(o.x, o.y);
      }
    }
    *rect = r;
  });
}

void CWnd::GetClientRect(CRect* rect) const {
  OnUi([&] {
    if (!ws_) {
      *rect = CRect();
      return;
    }
    const CRect c = detail::ClientRectOf(ws_);
    *rect = CRect(0, 0, c.Width(), c.Height());
  });
}

void CWnd::ClientToScreen(CPoint* pt) const {
  OnUi([&] {
    if (!ws_) return;
    const CPoint o = detail::ClientOriginOnScreen(ws_);
    pt->Offset(o.x, o.y);
  });
}
void CWnd::ClientToScreen(CRect* rect) const {
  OnUi([&] {
    if (!ws_) return;
    const CPoint o = detail::ClientOriginOnScreen(ws_);
    rect->OffsetRect(o.x, o.y);
  });
}
void CWnd::ScreenToClient(CPoint* pt) const {
  OnUi([&] {
    if (!ws_) return;
    const CPoint o = detail::ClientOriginOnScreen(ws_);
    pt->Offset(-o.x, -o.y);
  });
}
void CWnd::ScreenToClient(CRect* rect) const {
  OnUi([&] {
    if (!ws_) return;
    const CPoint o = detail::ClientOriginOnScreen(ws_);
    rect->OffsetRect(-o.x, -o.y);
  });
}

void CWnd::MapWindowPoints(CWnd* to, CRect* rect) const {
  ClientToScreen(rect);
  if (to) to->ScreenToClient(rect);
}

void CWnd::MapWindowPoints(CWnd* to, CPoint* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    ClientToScreen(&pts[i]);
    if (to) to->ScreenToClient(&pts[i]);
  }
}

void CWnd::CalcWindowRect(CRect* client_rect, UINT) {
  OnUi([&] {
    if (!ws_) return;
    // The frame around a client area of the wanted size.
    WindowState probe;
    probe.kind = ws_->kind;
    probe.style = ws_->style;
    probe.ex_style = ws_->ex_style;
    probe.menu = ws_->menu;
    probe.rect = CRect(0, 0, 10000, 10000);
    const CRect c = detail::ClientRectOf(&probe);
    client_rect->left -= c.left;
    client_rect->top -= c.top;
    client_rect->right += 10000 - c.right;
    client_rect->bottom += 10000 - c.bottom;
  });
}

void CWnd::CenterWindow(CWnd* alternate_owner) {
  OnUi([&] {
    if (!ws_) return;
    CRect area;
    CWnd* around = alternate_owner ? alternate_owner : (ws_->IsChild() ? GetParent() : GetOwner());
    if (ws_->IsChild()) {
      if (CWnd* p = GetParent()) p->GetClientRect(&area);
    } else if (around && around->IsWindowVisible()) {
      around->GetWindowRect(&area);
    } else {
      const CSize s = GetBackend().ScreenSize();
      area = CRect(0, 0, s.cx, s.cy);
    }
    const CRect r = ws_->rect;
    const int x = area.left + (area.Width() - r.Width()) / 2;
    const int y = area.top + (area.Height() - r.Height()) / 2;
    MoveWindow(x, y, r.Width(), r.Height());
  });
}

bool CWnd::BringWindowToTop() { return SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

bool CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
  return OnUi([&] {
    if (!ws_) return false;
    wp->showCmd = static_cast<UINT>(ws_->show_state);
    wp->rcNormalPosition = ws_->show_state == SW_SHOWNORMAL ? ws_->rect : ws_->normal_rect;
    return true;
  });
}

bool CWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp) {
  return OnUi([&] {
    if (!ws_) return false;
    ws_->normal_rect = wp->rcNormalPosition;
    if (ws_->show_state == SW_SHOWNORMAL) detail::MoveState(ws_, wp->rcNormalPosition, true);
    if (ws_) ShowWindow(static_cast<int>(wp->showCmd));
    return true;
  });
}

void CWnd::SetRedraw(bool redraw) { SendMessage(WM_SETREDRAW, redraw ? 1 : 0); }

// ---- Tree

CWnd* CWnd::GetParent() const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    return FromHandle(ws_->IsChild() ? ws_->parent : ws_->owner);
  });
}

CWnd* CWnd::SetParent(CWnd* parent) {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    CWnd* old = GetParent();
    const HWND h = m_hWnd;
    if (ws_->IsChild()) {
      if (WindowState* p = Lookup(ws_->parent)) {
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
      }
      ws_->parent = parent ? parent->m_hWnd : 0;
      if (WindowState* p = Lookup(ws_->parent)) p->children.push_back(h);
    } else {
      ws_->owner = parent ? parent->m_hWnd : 0;
    }
    detail::Changed(ws_, Change::kParent);
    return old;
  });
}

CWnd* CWnd::GetOwner() const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    return FromHandle(ws_->owner ? ws_->owner : ws_->parent);
  });
}

void CWnd::SetOwner(CWnd* owner) {
  OnUi([&] {
    if (ws_) ws_->owner = owner ? owner->m_hWnd : 0;
  });
}

CWnd* CWnd::GetTopLevelParent() const {
  return OnUi([&]() -> CWnd* {
    WindowState* p = ws_;
    while (p && p->IsChild() && p->parent) p = Lookup(p->parent);
    return p ? FromHandle(p->hwnd) : nullptr;
  });
}

CWnd* CWnd::GetTopLevelOwner() const {
  return OnUi([&]() -> CWnd* {
    CWnd* top = GetTopLevelParent();
    while (top && top->ws_ && top->ws_->owner) {
      CWnd* o = FromHandle(top->ws_->owner);
      if (!o) break;
      top = o->GetTopLevelParent();
    }
    return top;
  });
}

CWnd* CWnd::GetWindow(UINT cmd) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    if (cmd == GW_CHILD) return ws_->children.empty() ? nullptr : FromHandle(ws_->children.front());
    if (cmd == GW_OWNER) return FromHandle(ws_->owner);
    WindowState* p = Lookup(ws_->parent);
    if (!p) return nullptr;
    const auto& v = p->children;
    auto it = std::find(v.begin(), v.end(), m_hWnd);
    if (it == v.end()) return nullptr;
    switch (cmd) {
      case GW_HWNDFIRST: return FromHandle(v.front());
      case GW_HWNDLAST: return FromHandle(v.back());
      case GW_HWNDNEXT: return (it + 1) == v.end() ? nullptr : FromHandle(*(it + 1));
      case GW_HWNDPREV: return it == v.begin() ? nullptr : FromHandle(*(it - 1));
      default: return nullptr;
    }
  });
}

CWnd* CWnd::GetDescendantWindow(int id, bool) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    for (HWND c : ws_->children) {
      WindowState* cs = Lookup(c);
      if (cs && static_cast<int>(cs->id) == id) return FromHandle(c);
    }
    for (HWND c : ws_->children) {
      if (CWnd* w = FromHandle(c))
        if (CWnd* d = w->GetDescendantWindow(id)) return d;
    }
    return nullptr;
  });
}

bool CWnd::IsChild(const CWnd* wnd) const {
  return OnUi([&] {
    if (!ws_ || !wnd || !wnd->ws_) return false;
    for (WindowState* p = wnd->ws_; p && p->IsChild(); p = Lookup(p->parent))
      if (p->parent == m_hWnd) return true;
    return false;
  });
}

std::vector<CWnd*> CWnd::GetChildren() const {
  return OnUi([&] {
    std::vector<CWnd*> out;
    if (!ws_) return out;
    for (HWND c : ws_->children)
      if (CWnd* w = FromHandle(c)) out.push_back(w);
    return out;
  });
}

// ---- Focus, capture, activation

CWnd* CWnd::SetFocus() {
  return OnUi([&]() -> CWnd* {
    CWnd* old = FromHandle(detail::FocusWindow());
    if (m_hWnd) detail::SetFocusWindow(m_hWnd);
    return old;
  });
}
CWnd* CWnd::GetFocus() { return OnUi([] { return FromHandle(detail::FocusWindow()); }); }
CWnd* CWnd::SetCapture() {
  return OnUi([&]() -> CWnd* {
    CWnd* old = FromHandle(detail::CaptureWindow());
    detail::SetCaptureWindow(m_hWnd);
    return old;
  });
}
CWnd* CWnd::GetCapture() { return OnUi([] { return FromHandle(detail::CaptureWindow()); }); }
bool CWnd::ReleaseCapture() {
  OnUi([] { detail::SetCaptureWindow(0); });
  return true;
}
CWnd* CWnd::SetActiveWindow() {
  return OnUi([&]() -> CWnd* {
    CWnd* old = FromHandle(detail::ActiveWindow());
    detail::SetActiveWindowHandle(m_hWnd);
    return old;
  });
}
CWnd* CWnd::GetActiveWindow() { return OnUi([] { return FromHandle(detail::ActiveWindow()); }); }
bool CWnd::SetForegroundWindow() {
  SetActiveWindow();
  return true;
}
CWnd* CWnd::GetForegroundWindow() { return GetActiveWindow(); }

CWnd* CWnd::GetDesktopWindow() {
  return OnUi([]() -> CWnd* {
    if (g_desktop && detail::Exists(g_desktop)) return FromHandle(g_desktop);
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

// ---- Timers

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms, void*) {
  if (!m_hWnd) return 0;
  detail::SetTimer(m_hWnd, id, elapse_ms);
  // A window's timer 0 is set all the same; only the answer must not read as a failure.
  return id != 0 ? id : 1;
}

bool CWnd::KillTimer(UINT_PTR id) { return m_hWnd && detail::KillTimer(m_hWnd, id); }

// ---- Painting

void CWnd::Invalidate(bool erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const CRect*, bool) {
  OnUi([&] {
    if (!ws_) return;
    ws_->invalid = true;
    if (ws_->redraw) GetBackend().Invalidated(this);
  });
}

void CWnd::ValidateRect(const CRect*) {
  OnUi([&] {
    if (ws_) ws_->invalid = false;
  });
}

void CWnd::UpdateWindow() {
  OnUi([&] {
    if (ws_ && ws_->invalid && ws_->redraw) detail::PaintNow(m_hWnd);
  });
}

bool CWnd::RedrawWindow(const CRect* rect, void*, UINT flags) {
  if (flags & RDW_INVALIDATE) InvalidateRect(rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_UPDATENOW) UpdateWindow();
  return true;
}

bool CWnd::IsInvalid() const { return OnUi([&] { return ws_ && ws_->invalid; }); }

// ---- Scroll bars

namespace {

SCROLLINFO* BarOf(WindowState* ws, int bar) {
  if (!ws) return nullptr;
  if (bar == SB_CTL) {
    ScrollBarPart* c = detail::PartIf<ScrollBarPart>(ws);
    return c ? &c->info : nullptr;
  }
  return bar == SB_HORZ ? &ws->hscroll.info : &ws->vscroll.info;
}

void ClampBar(SCROLLINFO& si) {
  const int page = static_cast<int>(si.nPage);
  const int limit = si.nMax - std::max(page - 1, 0);
  si.nPos = std::max(si.nMin, std::min(si.nPos, std::max(si.nMin, limit)));
}

}  // namespace

bool CWnd::SetScrollInfo(int bar, SCROLLINFO* info, bool) {
  return OnUi([&] {
    SCROLLINFO* si = BarOf(ws_, bar);
    if (!si || !info) return false;
    if (info->fMask & SIF_RANGE) {
      si->nMin = info->nMin;
      si->nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) si->nPage = info->nPage;
    if (info->fMask & SIF_POS) si->nPos = info->nPos;
    ClampBar(*si);
    detail::Changed(ws_, bar == SB_CTL ? Change::kRange : Change::kScroll);
    return true;
  });
}

bool CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
  return OnUi([&] {
    SCROLLINFO* si = BarOf(ws_, bar);
    if (!si || !info) return false;
    const UINT m = mask ? mask : info->fMask;
    if (m & SIF_RANGE) {
      info->nMin = si->nMin;
      info->nMax = si->nMax;
    }
    if (m & SIF_PAGE) info->nPage = si->nPage;
    if (m & SIF_POS) info->nPos = si->nPos;
    if (m & SIF_TRACKPOS) info->nTrackPos = si->nTrackPos;
    return true;
  });
}

int CWnd::SetScrollPos(int bar, int pos, bool) {
  return OnUi([&] {
    SCROLLINFO* si = BarOf(ws_, bar);
    if (!si) return 0;
    const int old = si->nPos;
    si->nPos = pos;
    ClampBar(*si);
    detail::Changed(ws_, bar == SB_CTL ? Change::kValue : Change::kScroll);
    return old;
  });
}

int CWnd::GetScrollPos(int bar) const {
  return OnUi([&] {
    SCROLLINFO* si = BarOf(ws_, bar);
    return si ? si->nPos : 0;
  });
}

void CWnd::SetScrollRange(int bar, int min_pos, int max_pos, bool redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = min_pos;
  si.nMax = max_pos;
  SetScrollInfo(bar, &si, redraw);
}

void CWnd::GetScrollRange(int bar, int* min_pos, int* max_pos) const {
  SCROLLINFO si;
  GetScrollInfo(bar, &si, SIF_RANGE);
  if (min_pos) *min_pos = si.nMin;
  if (max_pos) *max_pos = si.nMax;
}

int CWnd::GetScrollLimit(int bar) const {
  SCROLLINFO si;
  GetScrollInfo(bar, &si, SIF_RANGE | SIF_PAGE);
  return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}

void CWnd::ShowScrollBar(UINT bar, bool show) {
  OnUi([&] {
    if (!ws_) return;
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
    const DWORD old = ws_->style;
    ws_->style = show ? (old | bits) : (old & ~bits);
    if (ws_->style != old) {
      // The client area changes with the bars.
      const CRect c_old = [&] {
        WindowState probe;
        probe.kind = ws_->kind;
        probe.style = old;
        probe.ex_style = ws_->ex_style;
        probe.menu = ws_->menu;
        probe.rect = ws_->rect;
        return detail::ClientRectOf(&probe);
      }();
      detail::Changed(ws_, Change::kScroll);
      const CRect c = detail::ClientRectOf(ws_);
      if (c.Size() != c_old.Size())
        detail::Dispatch(m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
    }
  });
}

bool CWnd::EnableScrollBar(int bar, UINT arrows) {
  return OnUi([&] {
    if (!ws_) return false;
    const bool on = arrows != ESB_DISABLE_BOTH;
    if (ScrollBarPart* c = detail::PartIf<ScrollBarPart>(ws_); c && bar == SB_CTL) c->enabled = on;
    if (bar == SB_HORZ || bar == SB_BOTH) ws_->hscroll.enabled = on;
    if (bar == SB_VERT || bar == SB_BOTH) ws_->vscroll.enabled = on;
    detail::Changed(ws_, bar == SB_CTL ? Change::kEnabled : Change::kScroll);
    return true;
  });
}

void CWnd::EnableScrollBarCtrl(int bar, bool enable) { EnableScrollBar(bar, enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH); }

void CWnd::ScrollWindow(int dx, int dy, const CRect*, const CRect*) {
  OnUi([&] {
    if (!ws_) return;
    for (HWND c : ws_->children) {
      WindowState* cs = Lookup(c);
      if (!cs) continue;
      CRect r = cs->rect;
      r.OffsetRect(dx, dy);
      detail::MoveState(cs, r, false);
    }
    Invalidate();
  });
}

// ---- Menus

CMenu* CWnd::GetMenu() const { return OnUi([&] { return ws_ ? ws_->menu : nullptr; }); }

bool CWnd::SetMenu(CMenu* menu) {
  return OnUi([&] {
    if (!ws_) return false;
    const CRect old_client = detail::ClientRectOf(ws_);
    ws_->menu = menu;
    detail::Changed(ws_, Change::kMenu);
    const CRect c = detail::ClientRectOf(ws_);
    if (c.Size() != old_client.Size()) detail::Dispatch(m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
    return true;
  });
}

void CWnd::DrawMenuBar() {
  OnUi([&] {
    if (ws_) detail::Changed(ws_, Change::kMenu);
  });
}

// ---- Modal loops

int CWnd::RunModalLoop(DWORD) {
  modal_running_ = true;
  modal_continue_ = true;
  auto alive = alive_;
  const HWND h = m_hWnd;
  GetBackend().ModalLoopStarting(this);
  while (*alive && modal_continue_ && detail::Exists(h)) {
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
    if (!*alive || !modal_continue_) break;
    if (!detail::WaitForWork()) {
      // Nothing can ever come: a loop that nobody drives ends as if cancelled.
      if (*alive) EndModalLoop(IDCANCEL);
      break;
    }
  }
  if (!*alive) return IDCANCEL;
  modal_running_ = false;
  GetBackend().ModalLoopEnded(this);
  return modal_result_;
}

bool CWnd::ContinueModal() { return modal_continue_; }

void CWnd::EndModalLoop(int result) {
  modal_result_ = result;
  modal_continue_ = false;
  detail::WakeUi();
}

// ---- Message boxes, outside controls

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  return ShowMessageBox(m_hWnd, text ? text : "", caption, type, 0);
}

OutsideControl* CWnd::GetOutsideControl() const { return ws_ ? ws_->outside.get() : nullptr; }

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

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: return GetBackend().ScreenSize().cx;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED: return GetBackend().ScreenSize().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CYMENU: return kMenuBar;
    default: return 0;
  }
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    default: return RGB(0, 0, 0);
  }
}

CSize GetDialogBaseUnits() { return GetBackend().DialogBaseUnits(GetDefaultGuiFont()->Info()); }

}  // namespace fw
