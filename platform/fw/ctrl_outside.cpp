// The window that hosts an outside control (dispatch.h): it passes its size
// and its input on, lets the control draw itself when it paints, and takes
// the focus when clicked. The control's own class makes the handler object.
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/paint.h"

namespace fw::detail {

namespace {

LRESULT OutsideProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (ws->outside) ws->outside->OnHostSize(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_PAINT:
      if (CDC* dc = CurrentPaintDC(ws->hwnd); dc && ws->outside) {
        const CRect c = ClientRectOf(ws);
        ws->outside->Draw(*dc, CRect(0, 0, c.Width(), c.Height()));
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!(ws->style & WS_DISABLED) && FocusWindow() != ws->hwnd) SetFocusWindow(ws->hwnd);
      if (!Exists(ws->hwnd)) return 0;
      [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
    case WM_GETDLGCODE: {
      LRESULT result = 0;
      if (ws->outside && ws->outside->OnHostMessage(msg, wp, lp, &result)) return result;
      if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) return 0;
      return GenericProc(ws, msg, wp, lp);
    }
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

constinit const KindDescriptor kOutsideKind{.kind = WndKind::kOutside, .name = "Outside", .class_name = nullptr, .proc = &OutsideProc};

}  // namespace fw::detail
