// Buttons: clicks with the mouse and the space bar, check states, radio groups,
// the pushed look, owner drawing, and the class.
#include <algorithm>

#include "platform/fw/ctrl_button.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"

namespace fw::detail {

namespace {

bool InGroupRadio(const WindowState* w) {
  if (!w || w->kind != WndKind::kButton) return false;
  const DWORD t = w->style & BS_TYPEMASK;
  return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

// The auto radio button `ws` was chosen: the others of its group lose their mark.
void CheckRadioInGroup(WindowState* ws) {
  WindowState* parent = Lookup(ws->parent);
  Dispatch(ws->hwnd, BM_SETCHECK, BST_CHECKED, 0);
  if (!parent) return;
  const std::vector<HWND> sib = parent->children;
  auto it = std::find(sib.begin(), sib.end(), ws->hwnd);
  if (it == sib.end()) return;
  int idx = static_cast<int>(it - sib.begin());
  int first = idx;
  while (first > 0) {
    WindowState* w = Lookup(sib[static_cast<std::size_t>(first)]);
    if (w && (w->style & WS_GROUP)) break;
    --first;
  }
  for (int i = first; i < static_cast<int>(sib.size()); ++i) {
    WindowState* w = Lookup(sib[static_cast<std::size_t>(i)]);
    if (!w) continue;
    if (i > first && (w->style & WS_GROUP)) break;
    if (i != idx && InGroupRadio(w) && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      Dispatch(w->hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed click of a button: its automatic state change, then BN_CLICKED.
void ButtonClicked(HWND h) {
  WindowState* ws = Lookup(h);
  if (!ws) return;
  const DWORD type = ws->style & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX) {
    Dispatch(h, BM_SETCHECK, PartOf<ButtonPart>(ws).check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTO3STATE) {
    Dispatch(h, BM_SETCHECK, static_cast<WPARAM>((PartOf<ButtonPart>(ws).check + 1) % 3), 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    CheckRadioInGroup(ws);
  }
  ws = Lookup(h);
  if (ws) NotifyParent(ws, BN_CLICKED);
}

LRESULT ButtonProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  ButtonPart& part = PartOf<ButtonPart>(ws);
  const HWND h = ws->hwnd;
  const DWORD type = ws->style & BS_TYPEMASK;
  switch (msg) {
    case BM_GETCHECK: return part.check;
    case BM_SETCHECK:
      if (part.check != static_cast<int>(wp)) {
        part.check = static_cast<int>(wp);
        Changed(ws, Change::kValue);
      }
      // A radio button has the tab stop while it is checked, as on the
      // platform: Tab enters a group at its chosen button, once per group.
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        const DWORD style = wp == BST_CHECKED ? ws->style | WS_TABSTOP : ws->style & ~WS_TABSTOP;
        if (style != ws->style) {
          ws->style = style;
          Changed(ws, Change::kStyle);
        }
      }
      return 0;
    case BM_GETSTATE:
      return part.check | (part.pushed ? BST_PUSHED : 0) | (FocusWindow() == h ? BST_FOCUS : 0);
    case BM_SETSTATE: {
      const bool on = wp != 0;
      if (part.pushed != on) {
        part.pushed = on;
        Changed(ws, Change::kValue);
        if (ws->object) GetBackend().Invalidated(ws->object);
      }
      return 0;
    }
    case BM_SETSTYLE:
      ws->style = (ws->style & ~0xFFFFu) | (static_cast<DWORD>(wp) & 0xFFFFu);
      Changed(ws, Change::kStyle);
      return 0;
    case BM_CLICK: {
      if (IsDisabled(ws)) return 0;
      Dispatch(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      Dispatch(h, WM_LBUTTONUP, 0, 0);
      return 0;
    }
    case BM_SETIMAGE: {
      CBitmap* old = part.image;
      part.image = reinterpret_cast<CBitmap*>(lp);
      Changed(ws, Change::kImage);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(part.image);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (IsDisabled(ws) || type == BS_GROUPBOX) return 0;
      part.tracking = true;
      SetCaptureWindow(h);
      if (Lookup(h) && FocusWindow() != h) SetFocusWindow(h);
      if (Lookup(h)) Dispatch(h, BM_SETSTATE, 1, 0);
      return 0;
    case WM_LBUTTONUP: {
      if (CaptureWindow() != h || !part.tracking) return 0;
      const bool was_pushed = part.pushed;
      part.tracking = false;
      // The highlight goes off before the capture, as on the platform: one state change.
      if (was_pushed) Dispatch(h, BM_SETSTATE, 0, 0);
      SetCaptureWindow(0);
      // Let go outside the button: the press is taken back, no click.
      const CRect client = ClientRectOf(ws);
      const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
      const bool inside = x >= 0 && y >= 0 && x < client.Width() && y < client.Height();
      if (was_pushed && inside && Lookup(h)) ButtonClicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (part.tracking && static_cast<HWND>(lp) != h) {
        part.tracking = false;
        if (part.pushed) Dispatch(h, BM_SETSTATE, 0, 0);
      }
      return 0;
    case WM_KEYDOWN:
      // Only the space bar going down presses: its repeats do not, so a
      // press that ended while the key stayed down (the focus went and came
      // back) is not taken up again by the next repeat.
      if (wp == VK_SPACE && !(HIWORD(lp) & KF_REPEAT) && !IsDisabled(ws) && type != BS_GROUPBOX)
        Dispatch(h, BM_SETSTATE, 1, 0);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && part.pushed) {
        Dispatch(h, BM_SETSTATE, 0, 0);
        if (Lookup(h)) ButtonClicked(h);
      }
      return 0;
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_SETFOCUS:
      if (ws->style & BS_NOTIFY) NotifyParent(ws, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (ws->style & BS_NOTIFY) NotifyParent(ws, BN_KILLFOCUS);
      // A button held down with the mouse lets the mouse go when the focus
      // leaves it, as the platform's buttons do: its press has ended.
      if (Lookup(h) && part.tracking && CaptureWindow() == h) SetCaptureWindow(0);
      if (Lookup(h) && part.pushed && CaptureWindow() != h) Dispatch(h, BM_SETSTATE, 0, 0);
      return 0;
    case WM_PAINT:
      if (type == BS_OWNERDRAW) {
        UINT state = 0;
        if (part.pushed) state |= ODS_SELECTED;
        if (FocusWindow() == h) state |= ODS_FOCUS;
        if (IsDisabled(ws)) state |= ODS_DISABLED;
        const CRect c = ClientRectOf(ws);
        OwnerDraw(ws, ODT_BUTTON, 0, state, CRect(0, 0, c.Width(), c.Height()), 0);
      } else {
        QueryCtlColor(ws, (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
        MarkNativePaint(h);
      }
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

constinit const KindDescriptor kButtonKind{.kind = WndKind::kButton, .name = "Button", .class_name = "BUTTON",
                                           .proc = &ButtonProc, .make_part = &NewPart<ButtonPart>,
                                           .make_object = &NewObject<CButton>};

}  // namespace fw::detail

namespace fw {

FW_IMPLEMENT_DYNCREATE(CButton, CWnd)

bool CButton::Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kButton, 0, caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE)); }
void CButton::SetState(bool highlight) { SendMessage(BM_SETSTATE, highlight ? 1 : 0); }
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
void CButton::SetButtonStyle(UINT style, bool redraw) { SendMessage(BM_SETSTYLE, style, redraw ? 1 : 0); }
CBitmap* CButton::SetBitmap(CBitmap* bitmap) {
  return reinterpret_cast<CBitmap*>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
CBitmap* CButton::GetBitmap() const {
  return reinterpret_cast<CBitmap*>(const_cast<CButton*>(this)->SendMessage(BM_GETIMAGE, IMAGE_BITMAP));
}
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
bool CButton::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (ReflectDrawMeasure(this, msg, lp, result, [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CButton*>(w)->DrawItem(d); }, nullptr))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

}  // namespace fw
