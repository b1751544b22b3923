// CWnd's geometry and place (wnd.cpp has the rest of CWnd): the frame and
// client area of the model's windows, showing, moving and sizing, the window
// tree, focus, capture and activation, timers, invalidation, scroll bars and
// the menu, and the system metrics the frames are drawn with.
#include "platform/fw/wnd.h"

#include <algorithm>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/state.h"

namespace fw {

using detail::Lookup;
using detail::OnUi;
using detail::WindowState;

namespace {

// Window geometry is derived rather than stored: ClientRectOf works out the client area from a
// window's outer rect, styles, kind and menu, and ClientOriginOnScreen chains those results up the
// parents for the screen mappings. Moves, sizing, maximizing and scrolled children go through
// MoveState, which stores the rect, reports the change and then sends WM_MOVE and WM_SIZE. The
// public methods run their work through OnUi on the shared WindowState. A dispatched message can
// destroy the window, so code that continues after one checks ws_ or looks the handle up again.
constexpr int kCaption = 20, kMenuBar = 20, kFrame = 4, kDlgFrame = 3, kBorder = 1, kEdge = 2, kScrollBar = 17;

}  // namespace

// ---- Geometry of the model

namespace detail {

// The result is relative to the window's own top left corner, not to the screen or parent. A 400
// by 300 top-level window with WS_THICKFRAME, WS_CAPTION and a menu gets an edge of 4 and a top of
// 4 + 20 + 20 = 44, so its client area is (4, 44, 396, 296).
CRect ClientRectOf(const WindowState* ws) {
  int l = 0, t = 0, r = 0, b = 0;
  int edge = 0;
  const DWORD s = ws->style;
  // The first match decides the edge, so the widths never add up: a window with both WS_THICKFRAME
  // and WS_BORDER gets 4, not 5.
  if (s & WS_THICKFRAME) edge = kFrame;
  else if ((s & WS_DLGFRAME) || (ws->ex_style & WS_EX_DLGMODALFRAME) ||
           (ws->kind == WndKind::kDialog && (s & DS_MODALFRAME) && !(s & WS_CHILD)))
    edge = kDlgFrame;
  else if (s & WS_BORDER) edge = kBorder;
  l = t = r = b = edge;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Testing for nonzero would give a
  // caption to a window that has just one of them.
  if ((s & WS_CAPTION) == WS_CAPTION) t += kCaption;
  // A child's menu takes no room, since WS_CHILD windows have no menu bar in this model.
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
  // The max calls keep a window smaller than its own frame from getting a negative client size; it
  // becomes empty at (l, t) instead.
  CRect c(l, t, std::max(l, w - r), std::max(t, h - b));
  return c;
}

// A child's rect is relative to its parent's client area, so the parent's origin is found first,
// recursively. With a parent at (100, 50) whose client area starts at (4, 24), a child at (10, 10)
// with a border of 1 has its client origin at (115, 85).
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

// Takes the new outer rect in the window's own coordinates: the parent's client area for a child,
// the screen otherwise. With send_size false, WM_SIZE is held back even if the client area
// changes.
void MoveState(WindowState* ws, const CRect& in, bool send_size) {
  // The old client area and position must be read before the rect is replaced, because the
  // messages below are sent only on a difference.
  const CRect old_client = ClientRectOf(ws);
  const CPoint old_pos = ws->rect.TopLeft();
  CRect rect = in;
  if (ComboPart* combo = PartIf<ComboPart>(ws); combo && (ws->style & CBS_TYPEMASK) != CBS_SIMPLE) {
    // A combo box's height is its dropped list's; the box itself stays one line high.
    combo->dropped_height = rect.Height();
    // The list height is taken from the incoming rect before its bottom is cut. With a
    // selection_height of 16, a rect 120 high leaves dropped_height at 120 and the box at 22.
    rect.bottom = rect.top + combo->selection_height + 6;
  }
  ws->rect = rect;
  // A maximized or minimized rect must not get into normal_rect, or restoring the window would
  // have nothing to go back to.
  if (!ws->IsChild() && ws->show_state == SW_SHOWNORMAL) ws->normal_rect = rect;
  Changed(ws, Change::kGeometry);
  const HWND h = ws->hwnd;
  if (old_pos != rect.TopLeft()) Dispatch(h, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  // The WM_MOVE handler may have destroyed the window, so the old pointer can't be used; the
  // handle is looked up afresh.
  ws = Lookup(h);
  if (!ws) return;
  const CRect c = ClientRectOf(ws);
  // WM_SIZE follows the client size, not the outer one. A pure move sends none.
  if (send_size && (c.Width() != old_client.Width() || c.Height() != old_client.Height())) {
    const UINT type = ws->show_state == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED
                      : ws->show_state == SW_SHOWMINIMIZED ? SIZE_MINIMIZED
                                                           : SIZE_RESTORED;
    Dispatch(h, WM_SIZE, type, MAKELPARAM(c.Width(), c.Height()));
  }
}

}  // namespace detail

// ---- State and geometry

bool CWnd::EnableWindow(bool enable) {
  // The result is whether the window was disabled before the call, not whether the call succeeded.
  // Asking for the state it already has returns early, with no change report and no WM_ENABLE.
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

// Works in three steps: visibility, then the normal, minimized or maximized state, then
// activation. The result is whether WS_VISIBLE was set before the call; the parents' visibility
// doesn't count.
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
      // Commands such as SW_HIDE, SW_SHOW and SW_SHOWNA change no state, so a maximized window
      // that is hidden and shown again stays maximized.
      default: break;
    }
    if (show != was) {
      // WM_SHOWWINDOW goes out before the style bit changes, so a handler that asks for the style
      // still sees the old visibility.
      detail::Dispatch(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
      if (!ws_) return was;
      if (show) ws_->style |= WS_VISIBLE;
      else ws_->style &= ~WS_VISIBLE;
      detail::Changed(ws_, Change::kVisibility);
      // A window of its own opening over another that holds the mouse ends
      // that press, as a box does: a button held down comes up.
      if (show && !ws_->IsChild()) {
        // The press is left alone when the capture belongs to this window or to something inside
        // it, which is why the top-level windows are compared and not the handles themselves.
        const HWND capture = detail::CaptureWindow();
        if (capture && detail::Exists(capture) && detail::TopLevelOf(capture) != h) detail::CancelModesForOutsideWindow();
        if (!ws_) return was;
      }
    }
    if (state != ws_->show_state) {
      const int old_state = ws_->show_state;
      if (old_state == SW_SHOWNORMAL) ws_->normal_rect = ws_->rect;
      // The state has to change before MoveState runs. It picks the WM_SIZE type from show_state
      // and would otherwise also store the maximized rect as the normal one.
      ws_->show_state = state;
      CRect target = ws_->rect;
      if (state == SW_SHOWMAXIMIZED) {
        if (ws_->IsChild()) {
          if (WindowState* p = Lookup(ws_->parent)) {
            const CRect pc = detail::ClientRectOf(p);
            target = CRect(0, 0, pc.Width(), pc.Height());
            // The frame's borders stay outside the parent's client area.
            CRect frame = target;
            // The frame's thickness on each side is read from the current rect: left and top
            // directly, right and bottom as outer size minus client edge. Added around the
            // parent's client area, it makes the child's client area cover the parent's exactly.
            const CRect c = detail::ClientRectOf(ws_);
            frame.left -= c.left;
            frame.top -= c.top;
            frame.right += ws_->rect.Width() - c.right;
            frame.bottom += ws_->rect.Height() - c.bottom;
            target = frame;
          }
        } else {
          // The sizing borders lie outside the screen, as the platform does:
          // the caption and the client area fill it, with no strip of the
          // desktop under the status bar.
          const CSize s = GetBackend().ScreenSize();
          const CRect c = detail::ClientRectOf(ws_);
          // The top uses c.left on purpose: c.top would include the caption and menu and push them
          // off the screen. On a 1024 by 768 screen, a frame of 4 gives (-4, -4, 1028, 772), so
          // the caption starts at 0.
          target = CRect(-c.left, -c.left, s.cx + ws_->rect.Width() - c.right, s.cy + ws_->rect.Height() - c.bottom);
        }
      } else if (state == SW_SHOWNORMAL) {
        target = ws_->normal_rect;
      }
      detail::Changed(ws_, Change::kVisibility);
      detail::MoveState(ws_, target, true);
      if (!detail::Exists(h)) return was;
      // Minimizing keeps the current rect as its target, so MoveState sees no new client size and
      // sends no WM_SIZE. It is sent here so that the window still learns of the change.
      if (state == SW_SHOWMINIMIZED) {
        const CRect c = detail::ClientRectOf(ws_);
        detail::Dispatch(h, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(c.Width(), c.Height()));
      }
    }
    if (!detail::Exists(h)) return was;
    if (!ws_->IsChild()) {
      // The commands that must not take activation are left out here. Child windows don't get this
      // far, as activation belongs to top-level windows.
      const bool activate = show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE;
      if (activate) detail::SetActiveWindowHandle(h);
      else if (!show && detail::ActiveWindow() == h) {
        // Hiding the active window passes activation to its owner if that still exists, and
        // otherwise leaves no window active.
        detail::SetActiveWindowHandle(ws_->owner && detail::Exists(ws_->owner) ? ws_->owner : 0);
      }
    }
    return was;
  });
}

// A child counts as visible only if its whole chain of parents has WS_VISIBLE. The climb ends at
// the first window that isn't a child, so a hidden owner doesn't matter.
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
    // Negative sizes are raised to 0, so the rect never turns inside out.
    if (ws_) detail::MoveState(ws_, CRect(x, y, x + std::max(cx, 0), y + std::max(cy, 0)), true);
  });
}

bool CWnd::SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags) {
  return SetWindowPos(insert_after ? insert_after->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

// Applies z-order, then position and size, then visibility, then activation. The SWP_NO flags
// switch steps off, and the arguments of a step switched off are ignored.
bool CWnd::SetWindowPos(HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  return OnUi([&]() -> bool {
    if (!ws_) return false;
    const HWND h = m_hWnd;
    if (!(flags & SWP_NOZORDER) && ws_->parent) {
      if (WindowState* p = Lookup(ws_->parent)) {
        auto& v = p->children;
        // A parent's children run from top to bottom, so the front of the list is the topmost
        // window. The handle is taken out before it is inserted again, or it would be listed
        // twice.
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
        if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
          v.insert(v.begin(), h);
        } else if (insert_after == HWND_BOTTOM) {
          v.push_back(h);
        } else {
          auto it = std::find(v.begin(), v.end(), insert_after);
          // The window goes directly below insert_after, hence it + 1. In a list A, B, C, placing
          // C after A gives A, C, B. An insert_after that isn't a sibling puts the window at the
          // bottom.
          v.insert(it == v.end() ? v.end() : it + 1, h);
        }
        detail::Changed(ws_, Change::kZOrder);
      }
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)) {
      CRect r = ws_->rect;
      if (!(flags & SWP_NOMOVE)) r = CRect(x, y, x + r.Width(), y + r.Height());
      // Right and bottom are counted from r.left and r.top after the move above, so a call that
      // moves and sizes gets both.
      if (!(flags & SWP_NOSIZE)) r.right = r.left + std::max(cx, 0), r.bottom = r.top + std::max(cy, 0);
      if (flags & SWP_FRAMECHANGED) detail::Changed(ws_, Change::kStyle);
      detail::MoveState(ws_, r, true);
      if (!detail::Exists(h)) return false;
    }
    // SW_SHOWNA carries SWP_NOACTIVATE over to ShowWindow, which would otherwise activate the
    // window itself.
    if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !(flags & SWP_NOZORDER) && ws_ && !ws_->IsChild() &&
        (ws_->style & WS_VISIBLE))
      detail::SetActiveWindowHandle(h);
    return true;
  });
}

// The answer is in screen coordinates: a child's rect is shifted by its parent's client origin,
// while a top-level rect already is on the screen. Without a window the rect is cleared.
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

// Moves the client area so that it starts at (0, 0); its offset inside the frame is dropped, and
// ClientToScreen puts it back.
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

// Goes by way of the screen. A null target leaves the points in screen coordinates.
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
    // The probe is large so that the clamping in ClientRectOf can't take part, and what lies
    // outside its client area is exactly the frame. With WS_THICKFRAME and WS_CAPTION the client
    // area is (4, 24, 9996, 9996), so a wanted (0, 0, 200, 100) becomes (-4, -24, 204, 104).
    probe.rect = CRect(0, 0, 10000, 10000);
    const CRect c = detail::ClientRectOf(&probe);
    client_rect->left -= c.left;
    client_rect->top -= c.top;
    client_rect->right += 10000 - c.right;
    client_rect->bottom += 10000 - c.bottom;
  });
}

// A child is centred in its parent's client area, whatever alternate_owner says, because its rect
// is in those coordinates. Other windows are centred over a visible owner, or on the screen if
// there is none.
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
    // Half of the spare room goes on each side. In an area 800 wide starting at 100, a window 300
    // wide gets x = 100 + 250 = 350. A window larger than the area sticks out on both sides.
    const int x = area.left + (area.Width() - r.Width()) / 2;
    const int y = area.top + (area.Height() - r.Height()) / 2;
    MoveWindow(x, y, r.Width(), r.Height());
  });
}

// With SWP_NOACTIVATE absent, this also activates a visible top-level window.
bool CWnd::BringWindowToTop() { return SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

bool CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
  return OnUi([&] {
    if (!ws_) return false;
    wp->showCmd = static_cast<UINT>(ws_->show_state);
    // While the window is in its normal state its live rect is the answer; normal_rect is what it
    // will return to from the other states.
    wp->rcNormalPosition = ws_->show_state == SW_SHOWNORMAL ? ws_->rect : ws_->normal_rect;
    return true;
  });
}

bool CWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp) {
  return OnUi([&] {
    if (!ws_) return false;
    // For a maximized or minimized window the new rect is just stored, and ShowWindow uses it when
    // the window is restored. A window in its normal state moves at once.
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

// WS_CHILD decides which link changes and stays as it is: a child moves from one children list to
// another, any other window gets a new owner. Returns the former parent or owner.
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
      // The child joins at the back of the list, so it starts at the bottom of its new parent's
      // z-order.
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
    // The reverse preference of GetParent: an owner that has been set wins even for a child, and
    // the parent is the fallback.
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

// Climbs in turns, first to the top of the current window tree and then across to that window's
// owner, until a top-level window has no owner that can be found.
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
    // The remaining commands walk the siblings in the parent's list, where GW_HWNDNEXT is one
    // lower in z-order and GW_HWNDPREV one higher. Either end gives null; nothing wraps.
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

// All direct children are compared before any of them is searched inside, so with duplicate ids a
// direct child wins over a deeper one.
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

// True at any depth, but never for the window itself. The climb stops at a window without
// WS_CHILD, so a popup owned by this window isn't its child.
bool CWnd::IsChild(const CWnd* wnd) const {
  return OnUi([&] {
    if (!ws_ || !wnd || !wnd->ws_) return false;
    for (WindowState* p = wnd->ws_; p && p->IsChild(); p = Lookup(p->parent))
      if (p->parent == m_hWnd) return true;
    return false;
  });
}

// Returns a list of its own, topmost first, so the caller may create or destroy children while
// going through it.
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
    // Without a window the focus stays where it is; SetCapture, in contrast, passes a zero handle
    // on, which is also how ReleaseCapture ends a capture.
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

// The rect is ignored: the model keeps one flag for the whole window. It is set even while redraw
// is off, when the backend isn't told, so the need to paint isn't lost.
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
    // Paints only if something is invalid and redraw is on; otherwise the call does nothing and
    // the flag stays as it was.
    if (ws_ && ws_->invalid && ws_->redraw) detail::PaintNow(m_hWnd);
  });
}

bool CWnd::RedrawWindow(const CRect* rect, void*, UINT flags) {
  // Invalidating comes first, so that RDW_UPDATENOW in the same call finds something to paint.
  if (flags & RDW_INVALIDATE) InvalidateRect(rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_UPDATENOW) UpdateWindow();
  return true;
}

bool CWnd::IsInvalid() const { return OnUi([&] { return ws_ && ws_->invalid; }); }

// ---- Scroll bars

namespace {

// Returns a pointer into the live window state, so writing through it changes the bar. Null means
// there is no window, or SB_CTL was asked of one that isn't a scroll bar control. Other values
// than SB_CTL and SB_HORZ mean the vertical bar.
SCROLLINFO* BarOf(WindowState* ws, int bar) {
  if (!ws) return nullptr;
  if (bar == SB_CTL) {
    ScrollBarPart* c = detail::PartIf<ScrollBarPart>(ws);
    return c ? &c->info : nullptr;
  }
  return bar == SB_HORZ ? &ws->hscroll.info : &ws->vscroll.info;
}

// The last position is the one where the final page just fits. With a range of 0 to 99 and a page
// of 10 the limit is 99 - 9 = 90, so 95 becomes 90. A page larger than the range would put the
// limit below nMin; the position is then nMin.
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
    // Clamping waits until the masked fields are all in, so a new position is judged by the range
    // and page set with it. A smaller range alone can also pull the old position in.
    ClampBar(*si);
    detail::Changed(ws_, bar == SB_CTL ? Change::kRange : Change::kScroll);
    return true;
  });
}

bool CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
  return OnUi([&] {
    SCROLLINFO* si = BarOf(ws_, bar);
    if (!si || !info) return false;
    // A zero mask means the caller has put the wanted fields in info->fMask.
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

// Returns the position from before the call, or 0 without a bar; the new one may end up clamped.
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
  // The same limit ClampBar applies: 0 to 99 with a page of 10 gives 90, and never less than nMin.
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
    // The style already holds the new bits here, so the former client area is worked out from a
    // probe with the old style. WM_SIZE is sent only if the two sizes differ, which they don't for
    // controls that draw their bars inside.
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
    // Each bar has a single enabled flag, so only ESB_DISABLE_BOTH turns it off; disabling one
    // arrow leaves the bar on.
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
      // The children move along with the scrolled content and get WM_MOVE but no WM_SIZE. The two
      // rect arguments are ignored, and the whole window is repainted.
      detail::MoveState(cs, r, false);
    }
    Invalidate();
  });
}

// ---- Menus

CMenu* CWnd::GetMenu() const { return OnUi([&] { return ws_ ? ws_->menu : nullptr; }); }

// Adding or removing a menu moves the client area of a top-level window by the 20 of the menu bar
// and so sends WM_SIZE. Swapping one menu for another keeps the size and sends none.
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

// ---- Metrics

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

}  // namespace fw
