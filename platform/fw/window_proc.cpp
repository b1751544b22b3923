// The default behaviour of plain windows (text, font, redraw, closing,
// system commands, activation) and of dialog windows (Cancel on close, the
// default button, the focus they keep while inactive, the next control).
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/paint.h"

namespace fw::detail {

// ---- Plain windows

LRESULT GenericProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  // DialogProc also ends up in this switch for messages it does not take itself.
  switch (msg) {
    case WM_SETTEXT:
      ws->text = TextOf(lp);
      Changed(ws, Change::kText);
      return 1;
    case WM_GETTEXT: return CopyText(ws->text, wp, lp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ws->text.size());
    case WM_SETFONT:
      ws->font = reinterpret_cast<CFont*>(wp);
      Changed(ws, Change::kFont);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ws->font);
    case WM_SETREDRAW:
      ws->redraw = wp != 0;
      // Only switching redraw on reports an invalidation; switching it off just stores the flag.
      if (ws->redraw && ws->object) GetBackend().Invalidated(ws->object);
      return 0;
    case WM_CLOSE: DestroyWindowTree(ws->hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    // Draws nothing itself, but flags the running session, so the caller of PaintWindow learns
    // that the paint reached the default behaviour.
    case WM_PAINT: MarkNativePaint(ws->hwnd); return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefaultCtlColor(reinterpret_cast<CDC*>(wp), msg);
    case WM_NCHITTEST: return HTCLIENT;
    // The climb ends with 0 at a top-level window. A context menu that names no window gets this
    // child's handle filled in, so the parent can tell where it came from.
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Passed up to the parent, as the platform does.
      if (ws->IsChild() && ws->parent) return Dispatch(ws->parent, msg, msg == WM_CONTEXTMENU && wp == 0 ? ws->hwnd : wp, lp);
      return 0;
    case WM_SYSCOMMAND: {
      CWnd* w = CWnd::FromHandle(ws->hwnd);
      // The platform uses the low four bits internally, so they are masked off: 0xF063 still
      // counts as SC_CLOSE, 0xF060.
      switch (wp & 0xFFF0) {
        // Sent as a message rather than destroying directly, so a WM_CLOSE handler can still keep
        // the window open.
        case SC_CLOSE: Dispatch(ws->hwnd, WM_CLOSE, 0, 0); break;
        case SC_MAXIMIZE: if (w) w->ShowWindow(SW_SHOWMAXIMIZED); break;
        case SC_MINIMIZE: if (w) w->ShowWindow(SW_SHOWMINIMIZED); break;
        case SC_RESTORE: if (w) w->ShowWindow(SW_RESTORE); break;
        default: break;
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !ws->IsChild()) {
        // Focus comes to the activated window unless it is inside already.
        HWND f = FocusWindow();
        for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
          if (p->hwnd == ws->hwnd) return 0;
        SetFocusWindow(ws->hwnd);
      }
      return 0;
    case WM_CANCELMODE:
      if (CaptureWindow() == ws->hwnd) SetCaptureWindow(0);
      return 0;
    default: return 0;
  }
}

// ---- Dialogs

LRESULT DialogProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE: {
      // Closing a dialog is its Cancel button (when that can be pressed).
      HWND cancel = 0;
      // Without such a child, cancel stays 0 and the command below goes out with no control, which
      // OnCommand treats like a menu command.
      for (HWND c : ws->children)
        if (WindowState* cs = Lookup(c); cs && cs->id == static_cast<UINT>(IDCANCEL)) cancel = c;
      if (WindowState* cs = Lookup(cancel); cs && (cs->style & WS_DISABLED)) {
        GetBackend().Beep(0);
        return 0;
      }
      Dispatch(ws->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(ws->def_id), DC_HASDEFID));
    case DM_SETDEFID: {
      const int old = ws->def_id;
      ws->def_id = static_cast<int>(wp);
      // Moves the default look along with the id: going from 1 to 2, button 1 becomes a plain push
      // button and button 2 the default one. Other button types, such as check boxes, keep their
      // style.
      for (HWND c : ws->children) {
        WindowState* cs = Lookup(c);
        if (!cs || cs->kind != WndKind::kButton) continue;
        const DWORD t = cs->style & BS_TYPEMASK;
        if (static_cast<int>(cs->id) == old && t == BS_DEFPUSHBUTTON) Dispatch(c, BM_SETSTYLE, BS_PUSHBUTTON, 1);
        if (static_cast<int>(cs->id) == ws->def_id && t == BS_PUSHBUTTON) Dispatch(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
      }
      return 1;
    }
    case WM_ACTIVATE: {
      if (LOWORD(wp) == WA_INACTIVE) {
        // Remembers which control had the focus when the dialog goes inactive. The dialog itself
        // is not recorded, so a later activation falls through to the first tab stop instead.
        HWND f = FocusWindow();
        for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
          if (p->hwnd == ws->hwnd && f != ws->hwnd) ws->last_focus = f;
        return 0;
      }
      HWND f = FocusWindow();
      // Focus already inside the dialog stays where it is; otherwise the remembered control, the
      // first tab stop and the dialog itself are tried in that order.
      for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
        if (p->hwnd == ws->hwnd) return 0;
      // The remembered control may have been destroyed while the dialog was inactive.
      if (ws->last_focus && Exists(ws->last_focus)) {
        SetFocusWindow(ws->last_focus);
      } else if (CWnd* w = CWnd::FromHandle(ws->hwnd)) {
        if (CWnd* first = w->GetNextDlgTabItem(nullptr)) {
          SetFocusWindow(first->m_hWnd);
          // An edit that gets the focus this way has its text selected.
          if (Exists(first->m_hWnd) && (Dispatch(first->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
            Dispatch(first->m_hWnd, EM_SETSEL, 0, -1);
        } else {
          SetFocusWindow(ws->hwnd);
        }
      }
      return 0;
    }
    // A dialog hands the focus on to its first tab stop and keeps it only when there is none.
    case WM_SETFOCUS:
      if (CWnd* w = CWnd::FromHandle(ws->hwnd))
        if (CWnd* first = w->GetNextDlgTabItem(nullptr)) SetFocusWindow(first->m_hWnd);
      return 0;
    case WM_NEXTDLGCTL: {
      CWnd* w = CWnd::FromHandle(ws->hwnd);
      if (!w) return 0;
      CWnd* target = nullptr;
      // A nonzero lp makes wp the handle of the target. Otherwise wp gives the direction from the
      // focused control: zero goes forward, nonzero backward.
      if (lp) target = CWnd::FromHandle(static_cast<HWND>(wp));
      else target = w->GetNextDlgTabItem(CWnd::FromHandle(FocusWindow()), wp != 0);
      if (target) {
        SetFocusWindow(target->m_hWnd);
        // The range 0 to -1 selects the whole text, so typing replaces it.
        if (WindowState* ts = Lookup(target->m_hWnd); ts && ts->kind == WndKind::kEdit) Dispatch(target->m_hWnd, EM_SETSEL, 0, -1);
      }
      return 0;
    }
    case WM_GETDLGCODE: return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace fw::detail
