/*
 * Plays the part of the user's mouse and keyboard: calls in the input namespace become window
 * messages, sent through the same pre-translation and dispatch as the message loop uses. Key and
 * button state and the pointer's place are kept in shared variables, set before the message goes
 * out so that handlers asking for them get a matching answer. Mouse messages go to the capture
 * window if there is one, keys to the focus window or an enabled parent of it. Handlers run within
 * these calls and may destroy windows, which is why handles are looked up again between steps.
 */
#include "platform/fw/input.h"

#include "platform/fw/backend.h"
#include "platform/fw/clock.h"
#include "platform/fw/detail/input.h"
#include "platform/fw/detail/state.h"
#include "platform/win/codepage.h"

namespace fw {

namespace detail {
extern bool g_shift_down;
}

namespace {

// Indexed by virtual key, mouse buttons included; true while down. GetKeyState and the default
// backend read it.
bool g_keys[256] = {};
// Where the model's own mouse input last put the pointer (screen coordinates).
CPoint g_pointer{-100000, -100000};

// The default point (-1, -1) is the middle of the client area; any other,
// also one left of or above it (a button let go outside), is taken as it is.
CPoint PointIn(CWnd* wnd, CPoint pt) {
  if (pt.x != -1 || pt.y != -1) return pt;
  const CRect c = wnd->GetClientRect();
  return c.CenterPoint();
}

// A point of `wnd`'s client area in the client coordinates of the window
// that takes the mouse message (the capture window, when another has it).
CPoint PointFor(CWnd* wnd, CPoint p, HWND target) {
  if (target == wnd->m_hWnd) return p;
  if (CWnd* to = CWnd::FromHandle(target)) wnd->MapWindowPoints(to, &p, 1);
  return p;
}

// Each coordinate keeps its low 16 bits, so the receiver must extend the sign: (-5, 10) becomes
// 0x000AFFFB.
LPARAM Pack(CPoint p) { return MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)); }

// Delivers an input message as the loop would: pre-translation first. False when eaten.
bool Deliver(HWND target, UINT msg, WPARAM wp, LPARAM lp) {
  // A window that is gone counts like an eaten message, so callers can use the result to decide
  // whether a follow-up is due.
  if (!target || !detail::Exists(target)) return false;
  MSG m{target, msg, wp, lp, GetTickCount(), {}};
  if (detail::PreTranslate(m)) return false;
  detail::Dispatch(m.hwnd, m.message, m.wParam, m.lParam);
  return true;
}

// A control disabled while it had the focus takes no keys; the nearest of
// its parents that takes input does (a dialog's Esc still closes it).
bool EnabledUpToTop(HWND h) {
  // The climb ends at the first window that is not a child: a popup's disabled owner does not
  // matter.
  for (CWnd* w = CWnd::FromHandle(h); w && w->m_hWnd; w = (w->GetStyle() & WS_CHILD) ? w->GetParent() : nullptr)
    if (!w->IsWindowEnabled()) return false;
  return true;
}

// With a disabled button focused in an enabled dialog, this gives the dialog. If no parent is
// enabled either, the focus window itself is returned; the active window serves only when nothing
// has the focus.
HWND KeyTarget() {
  HWND f = detail::FocusWindow();
  if (f && detail::Exists(f) && !EnabledUpToTop(f)) {
    for (CWnd* w = CWnd::FromHandle(f); w && w->m_hWnd; w = (w->GetStyle() & WS_CHILD) ? w->GetParent() : nullptr)
      if (EnabledUpToTop(w->m_hWnd)) return w->m_hWnd;
  }
  return f ? f : detail::ActiveWindow();
}

// Both cases of a letter share one key, so 'a' (97) gives 65; the character is passed along
// separately and keeps its case. 0 means no key is known.
UINT VkOfChar(UINT ch) {
  if (ch >= '0' && ch <= '9') return ch;
  if (ch >= 'A' && ch <= 'Z') return ch;
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  switch (ch) {
    case ' ': return VK_SPACE;
    case '.': return VK_OEM_PERIOD;
    case '-': return VK_OEM_MINUS;
    case '\r': return VK_RETURN;
    case '\t': return VK_TAB;
    case 27: return VK_ESCAPE;
    case 8: return VK_BACK;
    default: return 0;
  }
}

UINT CharOfVk(UINT vk) {
  switch (vk) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    case VK_TAB: return '\t';
    case VK_BACK: return 8;
    case VK_SPACE: return ' ';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_MINUS: return '-';
    default:
      // Letter keys give capitals whatever the modifiers; KeyDownChar lets the caller name another
      // character.
      if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
      return 0;
  }
}

// Holds Shift and Control for the length of one delivery. At the end both keys read as up, while
// g_shift_down goes back to what it was before.
struct Modifiers {
  explicit Modifiers(UINT m) : shift_(detail::g_shift_down) {
    g_keys[VK_SHIFT] = (m & MK_SHIFT) != 0;
    g_keys[VK_CONTROL] = (m & MK_CONTROL) != 0;
    detail::g_shift_down = (m & MK_SHIFT) != 0;
  }
  ~Modifiers() {
    detail::g_shift_down = shift_;
    g_keys[VK_SHIFT] = false;
    g_keys[VK_CONTROL] = false;
  }
  bool shift_;
};

// F1 asks for help about the focus window (it passes the request up to its parents).
void HelpRequest() {
  // Asked afresh, since handling the F1 key-down may have moved the focus.
  const HWND f = KeyTarget();
  detail::WindowState* ws = detail::Lookup(f);
  if (!ws) return;
  HELPINFO info;
  info.iContextType = 1;  // a window
  info.iCtrlId = static_cast<int>(ws->id);
  info.hItemHandle = f;
  // The message carries the address of a local, valid only until the dispatch returns; a handler
  // must not keep it.
  detail::Dispatch(f, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

// A key going down, or its repeat (`flags` the key-down's long parameter).
void KeyGoesDown(UINT vk, UINT ch, UINT modifiers, LPARAM flags) {
  Modifiers mods(modifiers);
  // Stays set after this call, as for a key held down, until KeyUp clears it.
  g_keys[vk & 0xFF] = true;
  // The character goes where the key went, even when the key moved the focus.
  const HWND target = KeyTarget();
  // If pre-translation eats the key-down, as for an accelerator or dialog key, neither the
  // character nor the help request follows.
  if (Deliver(target, WM_KEYDOWN, vk, flags)) {
    if (ch) Deliver(target, WM_CHAR, ch, flags);
    if (vk == VK_F1) HelpRequest();
  }
}

// One key stroke producing `ch` (0: none).
void Stroke(UINT vk, UINT ch, UINT modifiers) {
  // A character without a known key, such as '!', arrives as WM_CHAR alone, with no key-down or
  // key-up around it.
  if (!vk) {
    Modifiers mods(modifiers);
    if (ch) Deliver(KeyTarget(), WM_CHAR, ch, 1);
    return;
  }
  KeyGoesDown(vk, ch, modifiers, 1);
  // KeyUp finds its own target, so if the key moved the focus, the release goes to the new window.
  input::KeyUp(vk, modifiers);
}

void NotePointer(CWnd* wnd, CPoint client) {
  wnd->ClientToScreen(&client);
  g_pointer = client;
}

void ActivateTopOf(CWnd* wnd, UINT state = WA_ACTIVE) {
  // A disabled top-level window, such as an owner behind its modal dialog, is not brought forward.
  if (CWnd* top = wnd->GetTopLevelParent())
    if (detail::ActiveWindow() != top->m_hWnd && top->IsWindowEnabled()) detail::SetActiveWindowHandle(top->m_hWnd, state);
}

}  // namespace

// -128 is 0xFF80 in 16 bits: negative and with the high bit set, so both usual tests for a held
// key work, and with the toggle bit clear.
short GetKeyState(int vk) { return g_keys[vk & 0xFF] ? static_cast<short>(-128) : 0; }

bool Backend::LeftButtonDownOver(HWND hwnd) {
  CWnd* w = hwnd && detail::Exists(hwnd) ? CWnd::FromHandle(hwnd) : nullptr;
  // Both the rectangle and the pointer are in screen coordinates, and the rectangle is the whole
  // window with its frame.
  return w && g_keys[VK_LBUTTON] && w->GetWindowRect().PtInRect(g_pointer);
}

bool IsLeftButtonDownOver(const CWnd* wnd) {
  return wnd && wnd->m_hWnd && GetBackend().LeftButtonDownOver(wnd->m_hWnd);
}

bool Backend::KeyDownNow(UINT vk) { return g_keys[vk & 0xFF]; }

bool Backend::KeyboardFocusIn(HWND hwnd) {
  const HWND focus = detail::FocusWindow();
  CWnd* f = focus && detail::Exists(focus) ? CWnd::FromHandle(focus) : nullptr;
  CWnd* w = hwnd && detail::Exists(hwnd) ? CWnd::FromHandle(hwnd) : nullptr;
  // Any focus within the same top-level window counts, not just hwnd itself.
  return f && w && f->GetTopLevelParent() == w->GetTopLevelParent();
}

bool IsKeyDownOn(const CWnd* wnd, UINT vk) {
  if (!wnd || !wnd->m_hWnd || detail::FocusWindow() != wnd->m_hWnd) return false;
  // The backend has a say beyond the model's own state, because a key release or loss of focus may
  // not have reached the model yet.
  return GetBackend().KeyDownNow(vk) && GetBackend().KeyboardFocusIn(wnd->m_hWnd);
}

namespace input {

short KeyState(UINT vk) { return fw::GetKeyState(static_cast<int>(vk)); }

void MouseDown(CWnd* wnd, CPoint pt, UINT button) {
  if (!wnd || !wnd->m_hWnd || !wnd->IsWindowEnabled() || !wnd->IsWindowVisible()) return;
  ActivateTopOf(wnd, WA_CLICKACTIVE);
  // Read after the activation, whose handlers may take or release the capture.
  const HWND capture = detail::CaptureWindow();
  const HWND target = capture ? capture : wnd->m_hWnd;
  const CPoint p = PointFor(wnd, PointIn(wnd, pt), target);
  // The pointer is noted in wnd's own coordinates; p may already be converted to the capture
  // window's.
  NotePointer(wnd, PointIn(wnd, pt));
  g_keys[button == MK_RBUTTON ? VK_RBUTTON : VK_LBUTTON] = true;
  Deliver(target, button == MK_RBUTTON ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, button, Pack(p));
}

void MouseUp(CWnd* wnd, CPoint pt, UINT button) {
  // Unlike MouseDown this does not ask whether the window is enabled or visible: the press may
  // have changed that, and the button must still come up.
  if (!wnd || !wnd->m_hWnd) return;
  const HWND capture = detail::CaptureWindow();
  const HWND target = capture ? capture : wnd->m_hWnd;
  const CPoint p = PointFor(wnd, PointIn(wnd, pt), target);
  NotePointer(wnd, PointIn(wnd, pt));
  g_keys[button == MK_RBUTTON ? VK_RBUTTON : VK_LBUTTON] = false;
  Deliver(target, button == MK_RBUTTON ? WM_RBUTTONUP : WM_LBUTTONUP, 0, Pack(p));
}

void MouseMove(CWnd* wnd, CPoint pt, UINT buttons) {
  if (!wnd || !wnd->m_hWnd) return;
  const HWND capture = detail::CaptureWindow();
  const HWND target = capture ? capture : wnd->m_hWnd;
  // Here (-1, -1) is an ordinary point, not the middle of the client area.
  NotePointer(wnd, pt);
  Deliver(target, WM_MOUSEMOVE, buttons, Pack(PointFor(wnd, pt, target)));
}

void Click(CWnd* wnd) {
  if (!wnd) return;
  MouseDown(wnd);
  MouseUp(wnd);
}

void Click(CWnd* dialog, int id) {
  if (dialog) Click(dialog->GetDlgItem(id));
}

void DoubleClick(CWnd* wnd, CPoint pt) {
  if (!wnd || !wnd->m_hWnd) return;
  MouseDown(wnd, pt);
  MouseUp(wnd, pt);
  // The first click may have closed the window, for instance through a button's handler.
  if (!wnd->m_hWnd) return;
  const CPoint p = PointIn(wnd, pt);
  Deliver(wnd->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, Pack(p));
  MouseUp(wnd, pt);
}

void RightClick(CWnd* wnd, CPoint pt) {
  if (!wnd || !wnd->m_hWnd) return;
  MouseDown(wnd, pt, MK_RBUTTON);
  MouseUp(wnd, pt, MK_RBUTTON);
  if (!wnd->m_hWnd) return;
  CPoint p = PointIn(wnd, pt);
  // WM_CONTEXTMENU carries screen coordinates, unlike the button messages before it.
  wnd->ClientToScreen(&p);
  Deliver(wnd->m_hWnd, WM_CONTEXTMENU, wnd->m_hWnd, Pack(p));
}

void Wheel(CWnd* wnd, int delta, CPoint pt) {
  if (!wnd || !wnd->m_hWnd) return;
  CPoint p = PointIn(wnd, pt);
  wnd->ClientToScreen(&p);
  // The wheel goes to the focus window, as on the platform.
  HWND target = detail::FocusWindow();
  if (!target) target = wnd->m_hWnd;
  // The turn travels in the high word as 16 bits, so -120 becomes 0xFF88, and the point is in
  // screen coordinates.
  Deliver(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<unsigned>(delta) & 0xFFFF), Pack(p));
}

void KeyDown(UINT vk, UINT modifiers) { KeyDownChar(vk, CharOfVk(vk), modifiers); }

void KeyDownChar(UINT vk, UINT ch, UINT modifiers) { KeyGoesDown(vk, ch, modifiers, 1); }

void KeyRepeat(UINT vk, UINT ch, UINT modifiers) {
  // KF_REPEAT in the high word makes 0x40000001: a count of 1 and bit 30, the key was already
  // down.
  KeyGoesDown(vk, ch, modifiers, MAKELPARAM(1, KF_REPEAT));
}

void KeyUp(UINT vk, UINT modifiers) {
  Modifiers mods(modifiers);
  g_keys[vk & 0xFF] = false;
  // Count 1 with bits 30 and 31 set: the key was down and is now being released.
  Deliver(KeyTarget(), WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

void Key(UINT vk, UINT modifiers) { Stroke(vk, CharOfVk(vk), modifiers); }

void Char(UINT code) { Deliver(KeyTarget(), WM_CHAR, code, 1); }

void Type(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (win::IsDbcsLeadByte(c) && i + 1 < text.size()) {
      // A double-byte character goes as one message, lead byte high: 0x82 0xA0 becomes 0x82A0. A
      // lead byte that ends the text has no partner and is sent as a plain stroke.
      const UINT code = (static_cast<UINT>(c) << 8) | static_cast<unsigned char>(text[i + 1]);
      ++i;
      Deliver(KeyTarget(), WM_CHAR, code, 1);
      continue;
    }
    Stroke(VkOfChar(c), c, 0);
  }
}

void Type(CWnd* wnd, const std::string& text) {
  SetFocus(wnd);
  // Selecting everything first makes the typed text replace what an edit field held.
  if (wnd && wnd->m_hWnd && (wnd->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL)) wnd->SendMessage(EM_SETSEL, 0, -1);
  Type(text);
}

void SetFocus(CWnd* wnd) {
  if (!wnd || !wnd->m_hWnd || !wnd->IsWindowEnabled()) return;
  // Activation comes first, so that whatever focus it sets itself, the requested window has the
  // last word.
  ActivateTopOf(wnd);
  detail::SetFocusWindow(wnd->m_hWnd);
}

void Activate(CWnd* top_level) {
  if (top_level && top_level->m_hWnd) detail::SetActiveWindowHandle(top_level->m_hWnd);
}

void Deactivate(CWnd* top_level) {
  if (!top_level || !top_level->m_hWnd || detail::ActiveWindow() != top_level->m_hWnd) return;
  detail::CancelModesForOutsideWindow();
  // Ending the modes can run handlers that activate another window; that one must not be
  // deactivated here.
  if (detail::ActiveWindow() == top_level->m_hWnd) detail::SetActiveWindowHandle(0);
}

void CancelModes() { detail::CancelModesForOutsideWindow(); }

void AccessKey(CWnd* control) {
  if (!control || !control->m_hWnd || !control->IsWindowEnabled() || !control->IsWindowVisible()) return;
  ActivateTopOf(control);
  if (control->m_hWnd) detail::Dispatch(control->m_hWnd, BM_CLICK, 0, 0);
}

void KeyWithAlt(UINT letter) {
  const UINT vk = VkOfChar(letter);
  g_keys[VK_MENU] = true;
  const HWND target = KeyTarget();
  if (vk) g_keys[vk & 0xFF] = true;
  // 0x20000001 is a count of 1 with bit 29, Alt held. The character follows only if the key-down
  // was not eaten.
  if (Deliver(target, WM_SYSKEYDOWN, vk, 0x20000001)) Deliver(target, WM_SYSCHAR, letter, 0x20000001);
  if (vk) g_keys[vk & 0xFF] = false;
  g_keys[VK_MENU] = false;
  // Alt and the letter already read as up, while the parameter's bits 29 to 31 describe the
  // release of a key pressed with Alt.
  Deliver(KeyTarget(), WM_SYSKEYUP, vk, static_cast<LPARAM>(0xE0000001u));
}

void Close(CWnd* top_level) {
  // Sent as the title bar's system command, so a handler for WM_SYSCOMMAND can step in before the
  // window closes.
  if (top_level && top_level->m_hWnd) Deliver(top_level->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Resize(CWnd* wnd, int cx, int cy) {
  if (wnd && wnd->m_hWnd) wnd->SetWindowPos(static_cast<HWND>(0), 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Move(CWnd* wnd, int x, int y) {
  if (wnd && wnd->m_hWnd) wnd->SetWindowPos(static_cast<HWND>(0), x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Maximize(CWnd* wnd) {
  if (wnd && wnd->m_hWnd) Deliver(wnd->m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void Restore(CWnd* wnd) {
  if (wnd && wnd->m_hWnd) Deliver(wnd->m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

// Imitates a user's choice, notifications included. Setting a selection by message does not tell
// the parent on the platform, so the notices are sent here. ws is fetched again after each step
// whose handlers could destroy the control.
void SelectItem(CWnd* ctl, int index) {
  if (!ctl || !ctl->m_hWnd || !ctl->IsWindowEnabled()) return;
  const HWND h = ctl->m_hWnd;
  SetFocus(ctl);
  detail::WindowState* ws = detail::Lookup(h);
  if (!ws) return;
  if (ws->kind == WndKind::kComboBox) {
    // A simple combo box has its list always in view, so there is nothing to drop down or close.
    if ((ws->style & CBS_TYPEMASK) != CBS_SIMPLE) detail::Dispatch(h, CB_SHOWDROPDOWN, 1, 0);
    if (!(ws = detail::Lookup(h))) return;
    const ItemList* list = detail::PartIf<ItemList>(ws);
    const bool changed = !list || list->cur_sel != index;
    detail::Dispatch(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (!(ws = detail::Lookup(h))) return;
    // Choosing the current item again sends no CBN_SELCHANGE, but CBN_SELENDOK below still tells
    // that the choice was made.
    if (changed) detail::NotifyParent(ws, CBN_SELCHANGE);
    if (!(ws = detail::Lookup(h))) return;
    detail::NotifyParent(ws, CBN_SELENDOK);
    if (!(ws = detail::Lookup(h))) return;
    if ((ws->style & CBS_TYPEMASK) != CBS_SIMPLE) detail::Dispatch(h, CB_SHOWDROPDOWN, 0, 0);
    return;
  }
  if (ws->kind == WndKind::kListBox) {
    const bool multi = (ws->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    if (multi) {
      // In a multiple-selection list a click toggles the item; an error result is negative and
      // counts as not selected.
      const bool now = detail::Dispatch(h, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
      detail::Dispatch(h, LB_SETSEL, now ? 0 : 1, index);
    } else {
      if (const ItemList* list = detail::PartIf<ItemList>(ws); list && list->cur_sel == index) return;
      detail::Dispatch(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    if ((ws = detail::Lookup(h)) && (ws->style & LBS_NOTIFY)) detail::NotifyParent(ws, LBN_SELCHANGE);
  }
}

void CancelDropDown(CWnd* combo) {
  if (!combo || !combo->m_hWnd) return;
  const HWND h = combo->m_hWnd;
  SetFocus(combo);
  detail::Dispatch(h, CB_SHOWDROPDOWN, 1, 0);
  // Sent while the list is still down, and the selection is left as it was.
  if (detail::WindowState* ws = detail::Lookup(h)) detail::NotifyParent(ws, CBN_SELENDCANCEL);
  if (detail::Exists(h)) detail::Dispatch(h, CB_SHOWDROPDOWN, 0, 0);
}

void DoubleClickItem(CWnd* list, int index) {
  if (!list || !list->m_hWnd) return;
  // Stands for the first click, so in a multiple-selection list it also toggles the item.
  SelectItem(list, index);
  detail::WindowState* ws = detail::Lookup(list->m_hWnd);
  if (!ws) return;
  if (ws->kind == WndKind::kListBox && (ws->style & LBS_NOTIFY)) detail::NotifyParent(ws, LBN_DBLCLK);
  if (ws->kind == WndKind::kComboBox) detail::NotifyParent(ws, CBN_DBLCLK);
}

void SpinStep(CWnd* spin, bool up, std::uint32_t held_ms) {
  if (spin && spin->m_hWnd) detail::SpinStep(spin->m_hWnd, up, held_ms);
}

void SliderMove(CWnd* slider, int pos) {
  if (slider && slider->m_hWnd) detail::SliderTrack(slider->m_hWnd, pos);
}

void Scroll(CWnd* wnd, UINT code, int pos, int bar) {
  if (wnd && wnd->m_hWnd) detail::ScrollUser(wnd->m_hWnd, bar, code, pos);
}

bool SelectTab(CWnd* tab, int index) {
  if (!tab || !tab->m_hWnd) return false;
  SetFocus(tab);
  return detail::TabUserSelect(tab->m_hWnd, index);
}

void ClickListItem(CWnd* list, int index, bool double_click) {
  if (!list || !list->m_hWnd) return;
  SetFocus(list);
  detail::ListViewUserSelect(list->m_hWnd, index, double_click);
}

bool SelectTreeItem(CWnd* tree, HTREEITEM item) {
  if (!tree || !tree->m_hWnd) return false;
  SetFocus(tree);
  // TVC_BYMOUSE gives the mouse as the cause of the change.
  return detail::TreeSelect(tree->m_hWnd, item, TVC_BYMOUSE);
}

bool ExpandTreeItem(CWnd* tree, HTREEITEM item, bool expand) {
  // The cast gives null for a null pointer or another kind of window, and the result is then
  // false.
  auto* t = dynamic_cast<CTreeCtrl*>(tree);
  return t && t->Expand(item, expand ? TVE_EXPAND : TVE_COLLAPSE);
}

void DoubleClickTreeItem(CWnd* tree, HTREEITEM item) {
  if (!tree || !tree->m_hWnd) return;
  const HWND h = tree->m_hWnd;
  detail::WindowState* ws = detail::Lookup(h);
  if (!ws) return;
  NMHDR nm;
  nm.code = NM_DBLCLK;
  // A non-zero answer means the parent has dealt with the double click, so the item is not opened
  // or closed.
  if (detail::NotifyParent(ws, &nm) != 0 || !(ws = detail::Lookup(h))) return;
  const auto* part = detail::PartIf<TreePart>(ws);
  if (!part) return;
  // An item not found in the list counts as collapsed, so an expansion is tried.
  bool expanded = false;
  for (const auto& it : part->items)
    if (it.handle == item) expanded = it.expanded;
  ExpandTreeItem(tree, item, !expanded);
}

void RightClickItem(CWnd* ctl, int index) {
  if (!ctl || !ctl->m_hWnd) return;
  detail::WindowState* ws = detail::Lookup(ctl->m_hWnd);
  if (!ws) return;
  if (ws->kind == WndKind::kListView) {
    // A list view's notice also names the item; its header is the first member, so a handler can
    // get from one to the other.
    NMITEMACTIVATE nm;
    nm.hdr.code = NM_RCLICK;
    nm.iItem = index;
    detail::NotifyParent(ws, &nm.hdr);
  } else {
    NMHDR nm;
    nm.code = NM_RCLICK;
    detail::NotifyParent(ws, &nm);
  }
}

bool Command(CWnd* target, UINT id) {
  if (!target || !target->m_hWnd) return false;
  // The state is asked first, as a user cannot choose a greyed command. True then means the
  // message was dispatched, not that a handler took it.
  const CommandState s = QueryCommandState(target, id);
  if (!s.enabled) return false;
  return Deliver(target->m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace input
}  // namespace fw
