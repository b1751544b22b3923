// The default behaviour of the range controls (up-down, slider, progress
// bar, scroll bar), tab controls, list views and tree views, and the dispatch
// of a window kind to its procedure.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/input.h"
#include "platform/fw/detail/state.h"

namespace fw::detail {

namespace {

// Answers window messages for the range, tab and list controls by reading and changing the control
// data in WindowState, then announcing the change through Changed. ClassProc picks the procedure
// from the window's kind, and the procedures here hand what they don't handle to GenericProc. User
// input goes further than plain set messages: it also tells the parent, by notification or scroll
// message, and some notifications let the parent refuse. A parent's handler may destroy the
// window, which is why the user-input functions look the state up again by HWND after notifying.
// Bounds are compared through Lo and Hi because a range may be inverted, as the up-down's default
// of 100 to 0 is.
int Lo(const ControlData& c) { return std::min(c.range_min, c.range_max); }
int Hi(const ControlData& c) { return std::max(c.range_min, c.range_max); }
// Works for inverted ranges too: with a range of 100 to 0, a value of 120 gives 100 and -5 gives
// 0.
int Clamp(const ControlData& c, int v) { return std::max(Lo(c), std::min(Hi(c), v)); }

// Pushes the position into the buddy's text, and does nothing unless the style asks for it and the
// buddy still exists. SpinReadBuddy must be able to parse whatever format is written here.
void SpinWriteBuddy(WindowState* ws) {
  if (!(ws->style & UDS_SETBUDDYINT) || !ws->ctl.buddy || !Exists(ws->ctl.buddy)) return;
  char buf[32];
  // The cast prints a negative position as its 32-bit pattern, so 255 becomes 0x00FF and -1
  // becomes 0xFFFFFFFF.
  if (ws->ctl.base == 16) std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(ws->ctl.pos));
  else std::snprintf(buf, sizeof buf, "%d", ws->ctl.pos);
  // The text goes through the buddy's own message handling; buf is a local, so the pointer is good
  // for the duration of this call.
  Dispatch(ws->ctl.buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(buf));
}

// The buddy's text as a number in the control's base; false when it is none.
bool SpinReadBuddy(WindowState* ws, int* out) {
  // A missing buddy or a control without the style counts as "no number", and *out is left
  // untouched on this and the other failure paths.
  if (!(ws->style & UDS_SETBUDDYINT) || !ws->ctl.buddy || !Exists(ws->ctl.buddy)) return false;
  char buf[64] = {};
  Dispatch(ws->ctl.buddy, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  const char* p = buf;
  while (*p == ' ') ++p;
  long long v = 0;
  bool any = false;
  if (ws->ctl.base == 16) {
    // The prefix is optional, so "0x1F" and "1F" both read as 31.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    for (; *p; ++p) {
      int d;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      else break;
      v = v * 16 + d;
      any = true;
      // Checked after each digit, so v stays small enough that the next multiplication cannot
      // overflow, however long the text is.
      if (v > 0xFFFFFFFFll) return false;
    }
    // Reads the 32 bits back as a signed number, the reverse of the cast in SpinWriteBuddy:
    // 0xFFFFFFFF returns to -1.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  } else {
    bool neg = false;
    if (*p == '-') {
      neg = true;
      ++p;
    }
    for (; *p; ++p) {
      // "1,234" reads as 1234; the position of the commas is not checked.
      if (*p == ',') continue;  // a thousands separator
      if (*p < '0' || *p > '9') break;
      v = v * 10 + (*p - '0');
      any = true;
      // The limit is one above the largest int so that -2147483648 can be read, as the sign is
      // applied after the loop.
      if (v > 0x80000000ll) return false;
    }
    if (neg) v = -v;
  }
  while (*p == ' ') ++p;
  // Rejects text with no digits and text with something other than spaces after them, so "12 " is
  // accepted while "12a" and an empty buddy are not.
  if (!any || *p) return false;
  *out = static_cast<int>(v);
  return true;
}

// Fits the control to its buddy by splitting the buddy's rectangle between them. Without an
// alignment style, or when the buddy's handle finds no window, both stay where they are.
void SpinAlign(WindowState* ws) {
  WindowState* b = Lookup(ws->ctl.buddy);
  if (!b || !(ws->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  const int w = ws->rect.Width();
  // Both new rectangles are worked out from this copy before either window moves. A right-aligned
  // control 16 wide on a buddy spanning 10 to 110 takes 94 to 110 and leaves the buddy 10 to 94.
  CRect br = b->rect;
  CRect sr;
  // The control sits inside the buddy's edge and the buddy gives up that room.
  if (ws->style & UDS_ALIGNRIGHT) {
    sr = CRect(br.right - w, br.top, br.right, br.bottom);
    br.right -= w;
  } else {
    sr = CRect(br.left, br.top, br.left + w, br.bottom);
    br.left += w;
  }
  MoveState(b, br, true);
  if ((ws = Lookup(ws->hwnd))) MoveState(ws, sr, true);
}

// Reports a scroll action of a control to its parent. The control's handle in lParam tells the
// parent which control sent it. The position has only 16 bits in the message, so 70000 arrives as
// 4464; a parent with larger ranges has to ask the control for its position.
void SendScroll(WindowState* ws, bool vertical, UINT code, int pos) {
  if (!ws->parent) return;
  Dispatch(ws->parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<unsigned>(pos) & 0xFFFF),
           static_cast<LPARAM>(ws->hwnd));
}

}  // namespace

// ---- Up-down

LRESULT SpinProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  auto& c = ws->ctl;
  switch (msg) {
    case UDM_SETRANGE:
      // The low word holds the maximum and the high word the minimum, the opposite of the slider's
      // TBM_SETRANGE. The sign extension keeps negative bounds intact.
      c.range_max = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)));
      c.range_min = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp)));
      // The position is not clamped on a range change here, unlike in the slider and the progress
      // bar.
      Changed(ws, Change::kRange);
      return 0;
    case UDM_SETRANGE32:
      c.range_min = static_cast<int>(static_cast<std::intptr_t>(wp));
      c.range_max = static_cast<int>(lp);
      Changed(ws, Change::kRange);
      return 0;
    case UDM_GETRANGE:
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.range_max), static_cast<unsigned>(c.range_min)));
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = c.range_min;
      if (lp) *reinterpret_cast<int*>(lp) = c.range_max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = c.pos;
      const int v = msg == UDM_SETPOS ? static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))) : static_cast<int>(lp);
      // An out-of-range request is pulled to the nearest bound, and the buddy is then given the
      // clamped value rather than the requested one.
      c.pos = Clamp(c, v);
      Changed(ws, Change::kValue);
      SpinWriteBuddy(ws);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      // The user may have typed into the buddy since the last step, so its text is taken as the
      // newer value.
      if ((ws->style & UDS_SETBUDDYINT) && c.buddy) {
        int v = 0;
        // Typed text outside the range is reported as an error and the stored position kept;
        // SpinStep, by contrast, clamps such text and carries on.
        if (SpinReadBuddy(ws, &v) && v >= Lo(c) && v <= Hi(c)) c.pos = v;
        else error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<int*>(lp) = error ? 1 : 0;
        return c.pos;
      }
      // The low word carries the position and the high word the error flag, so a caller must split
      // the result before using it as a number.
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.pos) & 0xFFFF, error ? 1 : 0));
    }
    case UDM_SETBUDDY: {
      const HWND old = c.buddy;
      c.buddy = static_cast<HWND>(wp);
      Changed(ws, Change::kRange);
      // The new buddy is resized at once to make room, if an alignment style is set.
      SpinAlign(ws);
      return static_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return static_cast<LRESULT>(c.buddy);
    case UDM_SETBASE: {
      // Zero means the base was refused, which cannot be confused with an old base.
      if (wp != 10 && wp != 16) return 0;
      const int old = c.base;
      c.base = static_cast<int>(wp);
      Changed(ws, Change::kRange);
      // Rewrites the buddy at once, so 255 changes from "255" to "0x00FF" and a later read in the
      // new base finds matching text.
      SpinWriteBuddy(ws);
      return old;
    }
    case UDM_GETBASE: return c.base;
    case UDM_SETACCEL: {
      const auto* a = reinterpret_cast<const UDACCEL*>(lp);
      if (!a || wp == 0) return 0;
      // Copies the caller's table, which may be freed afterwards. Entries should come in rising
      // nSec, because SpinStep takes the last one that applies.
      c.accel.assign(a, a + wp);
      return 1;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lp);
      const std::size_t n = std::min<std::size_t>(wp, c.accel.size());
      for (std::size_t i = 0; out && i < n; ++i) out[i] = c.accel[i];
      // Returns the full table size even if fewer entries were copied, so a caller can pass a null
      // pointer to learn how much room it needs.
      return static_cast<LRESULT>(c.accel.size());
    }
    case WM_CREATE:
      if (ws->style & UDS_AUTOBUDDY) {
        // The buddy is the window made just before it.
        if (WindowState* p = Lookup(ws->parent)) {
          auto it = std::find(p->children.begin(), p->children.end(), ws->hwnd);
          // The control must already be in the parent's child list for this to work. If it is the
          // first child there is nothing before it, and the buddy stays as it was.
          if (it != p->children.begin() && it != p->children.end()) c.buddy = *(it - 1);
        }
        SpinAlign(ws);
      }
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// Performs one arrow step: sync with the buddy, choose the increment, ask the parent, move, then
// send the scroll messages. held_ms is how long the arrow has been held and selects the
// acceleration.
void SpinStep(HWND hwnd, bool up, std::uint32_t held_ms) {
  WindowState* ws = Lookup(hwnd);
  if (!ws || (ws->style & WS_DISABLED)) return;
  auto& c = ws->ctl;
  int v = 0;
  // A step starts from what the user typed: with a range of 0 to 100, "250" counts as 100.
  // Unreadable text leaves the stored position as the start.
  if (SpinReadBuddy(ws, &v)) c.pos = Clamp(c, v);
  int inc = 1;
  // The last matching entry wins. With the default table a hold of 3000 ms passes the entries for
  // 0 and 2 seconds but not 5, giving a step of 5.
  for (const UDACCEL& a : c.accel)
    if (a.nSec * 1000u <= held_ms) inc = static_cast<int>(a.nInc);
  // "Up" moves toward the maximum, which is below the minimum in an inverted range.
  int delta = up ? inc : -inc;
  // With the default range of 100 to 0, "up" from 10 therefore gives 9.
  if (c.range_min > c.range_max) delta = -delta;
  NMUPDOWN nm;
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = c.pos;
  nm.iDelta = delta;
  if (NotifyParent(ws, &nm.hdr) != 0) return;  // the owner took the step itself
  if (!(ws = Lookup(hwnd))) return;
  auto& cc = ws->ctl;
  // The delta is read back from nm, so the parent can change the step size as well as refuse it.
  // The sum is done in 64 bits because position plus delta may not fit in an int.
  long long np = static_cast<long long>(cc.pos) + nm.iDelta;
  if (np < Lo(cc) || np > Hi(cc)) {
    // Wrapping lands on the opposite bound without carrying the excess: in 0 to 100, 98 plus 5
    // becomes 0, not 2.
    if (ws->style & UDS_WRAP) np = np < Lo(cc) ? Hi(cc) : Lo(cc);
    else np = std::max<long long>(Lo(cc), std::min<long long>(Hi(cc), np));
  }
  if (np != cc.pos) {
    cc.pos = static_cast<int>(np);
    Changed(ws, Change::kValue);
    SpinWriteBuddy(ws);
  }
  if (!(ws = Lookup(hwnd))) return;
  const bool vertical = !(ws->style & UDS_HORZ);
  // Sent even when the position did not move, for instance at a bound without wrapping.
  SendScroll(ws, vertical, SB_THUMBPOSITION, ws->ctl.pos);
  if ((ws = Lookup(hwnd))) SendScroll(ws, vertical, SB_ENDSCROLL, ws->ctl.pos);
}

// ---- Slider

LRESULT SliderProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  auto& c = ws->ctl;
  switch (msg) {
    case TBM_GETPOS: return c.pos;
    case TBM_GETRANGEMIN: return c.range_min;
    case TBM_GETRANGEMAX: return c.range_max;
    case TBM_SETPOS:
      c.pos = Clamp(c, static_cast<int>(lp));
      Changed(ws, Change::kValue);
      return 0;
    case TBM_SETRANGE:
      c.range_min = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)));
      c.range_max = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp)));
      // Keeps the position inside the new range: at 80, a change to 0 to 50 moves it to 50.
      c.pos = Clamp(c, c.pos);
      Changed(ws, Change::kRange);
      return 0;
    case TBM_SETRANGEMIN:
      c.range_min = static_cast<int>(lp);
      c.pos = Clamp(c, c.pos);
      Changed(ws, Change::kRange);
      return 0;
    case TBM_SETRANGEMAX:
      c.range_max = static_cast<int>(lp);
      c.pos = Clamp(c, c.pos);
      Changed(ws, Change::kRange);
      return 0;
    case TBM_SETTICFREQ: c.tic_freq = static_cast<int>(wp); Changed(ws, Change::kRange); return 0;
    case TBM_SETPAGESIZE: {
      const int old = c.page_size;
      c.page_size = static_cast<int>(lp);
      return old;
    }
    case TBM_GETPAGESIZE: return c.page_size;
    case TBM_SETLINESIZE: {
      const int old = c.line_size;
      c.line_size = static_cast<int>(lp);
      return old;
    }
    case TBM_GETLINESIZE: return c.line_size;
    // Keys move the position first and tell the parent afterwards, so a handler that asks for
    // TBM_GETPOS sees the new value.
    case WM_KEYDOWN: {
      int p = c.pos;
      UINT code;
      switch (wp) {
        case VK_LEFT:
        case VK_UP: p -= c.line_size; code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: p += c.line_size; code = TB_LINEDOWN; break;
        case VK_PRIOR: p -= c.page_size; code = TB_PAGEUP; break;
        case VK_NEXT: p += c.page_size; code = TB_PAGEDOWN; break;
        case VK_HOME: p = Lo(c); code = TB_TOP; break;
        case VK_END: p = Hi(c); code = TB_BOTTOM; break;
        // Other keys return before any state is touched, which also means code is set on each path
        // that reaches the send.
        default: return 0;
      }
      c.pos = Clamp(c, p);
      Changed(ws, Change::kValue);
      const HWND h = ws->hwnd;
      const bool vertical = (ws->style & TBS_VERT) != 0;
      // The position is sent as 0 for line, page and end codes. The handle and orientation were
      // saved above because the parent's handler may destroy the slider.
      SendScroll(ws, vertical, code, 0);
      if ((ws = Lookup(h))) SendScroll(ws, vertical, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// Sets the slider as a user's drag would and sends the parent the whole sequence: track, final
// position, end.
void SliderTrack(HWND hwnd, int pos) {
  WindowState* ws = Lookup(hwnd);
  if (!ws || (ws->style & WS_DISABLED)) return;
  ws->ctl.pos = Clamp(ws->ctl, pos);
  Changed(ws, Change::kValue);
  const bool vertical = (ws->style & TBS_VERT) != 0;
  for (UINT code : {TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}) {
    if (!(ws = Lookup(hwnd))) return;
    // The position is read again for each message, so if the parent moves the slider while
    // handling the first, the second carries the corrected value.
    SendScroll(ws, vertical, code, code == TB_ENDTRACK ? 0 : ws->ctl.pos);
  }
}

// ---- Progress bar

LRESULT ProgressProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  auto& c = ws->ctl;
  switch (msg) {
    case PBM_SETRANGE: {
      const LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.range_min), static_cast<unsigned>(c.range_max)));
      c.range_min = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)));
      c.range_max = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp)));
      c.pos = Clamp(c, c.pos);
      Changed(ws, Change::kRange);
      return old;
    }
    case PBM_SETRANGE32: {
      // The old range is packed into two 16-bit halves, minimum low and maximum high, so bounds
      // beyond 16 bits are cut short in this result. PBM_GETRANGE returns them whole.
      const LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.range_min), static_cast<unsigned>(c.range_max)));
      c.range_min = static_cast<int>(static_cast<std::intptr_t>(wp));
      c.range_max = static_cast<int>(lp);
      c.pos = Clamp(c, c.pos);
      Changed(ws, Change::kRange);
      return old;
    }
    case PBM_GETRANGE: {
      if (lp) {
        auto* r = reinterpret_cast<int*>(lp);
        r[0] = c.range_min;
        r[1] = c.range_max;
      }
      // A nonzero wParam selects the minimum as the result and zero the maximum, whether or not a
      // structure was supplied.
      return wp ? c.range_min : c.range_max;
    }
    case PBM_SETPOS: {
      const int old = c.pos;
      c.pos = Clamp(c, static_cast<int>(static_cast<std::intptr_t>(wp)));
      // Setting the same position again is not announced, which spares needless change handling
      // when progress is reported often.
      if (c.pos != old) Changed(ws, Change::kValue);
      return old;
    }
    case PBM_GETPOS: return c.pos;
    case PBM_DELTAPOS: {
      const int old = c.pos;
      c.pos = Clamp(c, c.pos + static_cast<int>(static_cast<std::intptr_t>(wp)));
      if (c.pos != old) Changed(ws, Change::kValue);
      return old;
    }
    case PBM_SETSTEP: {
      const int old = c.step;
      c.step = static_cast<int>(static_cast<std::intptr_t>(wp));
      return old;
    }
    case PBM_STEPIT: {
      const int old = c.pos;
      int p = c.pos + c.step;
      // Past the end the bar starts again from the beginning.
      if (p > c.range_max) p = c.range_min + (p - c.range_max);
      // With a range of 0 to 100, position 95 and step 10, the sum 105 wraps to 5. The clamp then
      // deals with a negative step that falls below the start.
      c.pos = Clamp(c, p);
      Changed(ws, Change::kValue);
      return old;
    }
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// ---- Scroll bar control

LRESULT ScrollBarProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  CWnd* w = CWnd::FromHandle(ws->hwnd);
  switch (msg) {
    // On success the result is the position after the update, which may have been adjusted from
    // the one asked for.
    case SBM_SETSCROLLINFO: return w->CWnd::SetScrollInfo(SB_CTL, reinterpret_cast<SCROLLINFO*>(lp), wp != 0) ? ws->ctl.bar.nPos : 0;
    case SBM_GETSCROLLINFO: return w->CWnd::GetScrollInfo(SB_CTL, reinterpret_cast<SCROLLINFO*>(lp), 0) ? 1 : 0;
    case SBM_SETPOS: return w->CWnd::SetScrollPos(SB_CTL, static_cast<int>(wp), lp != 0);
    case SBM_GETPOS: return ws->ctl.bar.nPos;
    case SBM_SETRANGE: w->CWnd::SetScrollRange(SB_CTL, static_cast<int>(wp), static_cast<int>(lp)); return 0;
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = ws->ctl.bar.nMin;
      if (lp) *reinterpret_cast<int*>(lp) = ws->ctl.bar.nMax;
      return 0;
    case SBM_ENABLE_ARROWS: return w->CWnd::EnableScrollBar(SB_CTL, static_cast<UINT>(wp)) ? 1 : 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// Handles a user's scroll action for both scroll bar controls and the bars on a window's own
// frame. It does not move nPos; that is left to whoever handles the message.
void ScrollUser(HWND hwnd, int bar, UINT code, int pos) {
  WindowState* ws = Lookup(hwnd);
  if (!ws) return;
  if (ws->kind == WndKind::kScrollBar) {
    if ((ws->style & WS_DISABLED) || !ws->ctl.bar_enabled) return;
    // Keeps the drag position at full width, since the message carries just 16 bits of it.
    if (code == SB_THUMBTRACK) ws->ctl.bar.nTrackPos = pos;
    // A scroll bar control reports to its parent, and its style rather than the bar argument
    // decides the direction.
    SendScroll(ws, (ws->style & SBS_VERT) != 0, code, pos);
    return;
  }
  WindowScroll& s = bar == SB_HORZ ? ws->hscroll : ws->vscroll;
  if (!s.enabled) return;
  if (code == SB_THUMBTRACK) s.info.nTrackPos = pos;
  // A window's own bar reports to the window itself, and the zero lParam marks it as not coming
  // from a control.
  Dispatch(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<unsigned>(pos) & 0xFFFF), 0);
}

// ---- Tab control

LRESULT TabProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  auto& c = ws->ctl;
  const int n = static_cast<int>(c.tabs.size());
  switch (msg) {
    case TCM_GETITEMCOUNT: return n;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: return c.tab_sel;
    // Changes the tab without notifying the parent; TabUserSelect is the route that does.
    case TCM_SETCURSEL: {
      const int old = c.tab_sel;
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= n) return -1;
      c.tab_sel = i;
      Changed(ws, Change::kSelection);
      return old;
    }
    case TCM_DELETEITEM: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= n) return 0;
      c.tabs.erase(c.tabs.begin() + i);
      // Keeps the selection on the same tab as indexes shift: with tab 3 selected, deleting tab 1
      // makes it 2. Deleting the selected tab leaves none selected, shown as -1.
      if (c.tab_sel == i) c.tab_sel = -1;
      else if (c.tab_sel > i) --c.tab_sel;
      Changed(ws, Change::kItems);
      return 1;
    }
    case TCM_DELETEALLITEMS:
      c.tabs.clear();
      c.tab_sel = -1;
      Changed(ws, Change::kItems);
      return 1;
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<CRect*>(lp);
      if (!r) return 0;
      // A nonzero wParam turns a display area into the outer rectangle that holds it, so the
      // negative amounts grow it. Zero goes the other way, taking off the tab strip on top and a
      // margin of 2 elsewhere.
      if (wp) r->DeflateRect(-2, -CTabCtrl::kTabHeight, -2, -2);
      else r->DeflateRect(2, CTabCtrl::kTabHeight, 2, 2);
      return 0;
    }
    case WM_KEYDOWN: {
      const HWND h = ws->hwnd;
      NMTCKEYDOWN nm;
      nm.hdr.code = TCN_KEYDOWN;
      nm.wVKey = static_cast<WORD>(wp);
      NotifyParent(ws, &nm.hdr);
      // The parent may have closed the window or changed its tabs, so selection and count are read
      // afresh below.
      if (!(ws = Lookup(h))) return 0;
      if (wp == VK_LEFT && ws->ctl.tab_sel > 0) TabUserSelect(h, ws->ctl.tab_sel - 1);
      else if (wp == VK_RIGHT && ws->ctl.tab_sel + 1 < static_cast<int>(ws->ctl.tabs.size())) TabUserSelect(h, ws->ctl.tab_sel + 1);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!(ws->style & WS_DISABLED) && FocusWindow() != ws->hwnd) SetFocusWindow(ws->hwnd);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// Switches tabs on the user's behalf, letting the parent refuse before and telling it after. False
// means nothing changed: disabled, bad index, already selected, refused, or the window went away.
bool TabUserSelect(HWND hwnd, int index) {
  WindowState* ws = Lookup(hwnd);
  if (!ws || (ws->style & WS_DISABLED)) return false;
  if (index < 0 || index >= static_cast<int>(ws->ctl.tabs.size()) || index == ws->ctl.tab_sel) return false;
  NMHDR changing;
  changing.code = TCN_SELCHANGING;
  if (NotifyParent(ws, &changing) != 0) return false;  // refused
  if (!(ws = Lookup(hwnd))) return false;
  ws->ctl.tab_sel = index;
  Changed(ws, Change::kSelection);
  NMHDR change;
  change.code = TCN_SELCHANGE;
  NotifyParent(ws, &change);
  return true;
}

// ---- List view

bool ListViewSetState(WindowState* ws, int index, UINT state, UINT mask) {
  auto& items = ws->ctl.lv_items;
  const HWND h = ws->hwnd;
  auto one = [&](int i) -> bool {
    // Looked up per item because an earlier item's notification may have destroyed the window or
    // removed items.
    WindowState* w = Lookup(h);
    if (!w || i < 0 || i >= static_cast<int>(w->ctl.lv_items.size())) return false;
    ListViewItem& it = w->ctl.lv_items[static_cast<std::size_t>(i)];
    const UINT old = it.state;
    // Bits outside mask survive: an old state of 3 with state 0 and mask 2 becomes 1, clearing the
    // selection but keeping the focus.
    const UINT now = (old & ~mask) | (state & mask);
    // No change counts as success and sends no notification.
    if (now == old) return true;
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGING;
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = it.param;
    if (NotifyParent(w, &nm.hdr) != 0) return false;
    if (!(w = Lookup(h)) || i >= static_cast<int>(w->ctl.lv_items.size())) return false;
    // Indexes the list again instead of using the reference from before, which may no longer be
    // valid once the parent has run.
    w->ctl.lv_items[static_cast<std::size_t>(i)].state = now;
    Changed(w, Change::kSelection);
    nm.hdr.code = LVN_ITEMCHANGED;
    NotifyParent(w, &nm.hdr);
    return true;
  };
  if (index >= 0) return one(index);
  const int n = static_cast<int>(items.size());
  for (int i = 0; i < n; ++i) one(i);
  return true;
}

LRESULT ListViewProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN: {
      const HWND h = ws->hwnd;
      NMHDR nm;
      nm.code = LVN_KEYDOWN;
      NotifyParent(ws, &nm);
      if (!(ws = Lookup(h))) return 0;
      const int n = static_cast<int>(ws->ctl.lv_items.size());
      // -1 stands for no focused item; Down then goes to item 0, since cur + 1 is 0, and Up is
      // held at 0.
      int cur = -1;
      for (int i = 0; i < n; ++i)
        if (ws->ctl.lv_items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) cur = i;
      int next = cur;
      if (wp == VK_DOWN) next = std::min(n - 1, cur + 1);
      else if (wp == VK_UP) next = std::max(0, cur - 1);
      else if (wp == VK_HOME) next = 0;
      else if (wp == VK_END) next = n - 1;
      if (next != cur && next >= 0) ListViewUserSelect(h, next, false);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!(ws->style & WS_DISABLED) && FocusWindow() != ws->hwnd) SetFocusWindow(ws->hwnd);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// Makes one item the sole selected and focused one and reports the click. An index outside the
// list leaves the selection alone but still sends NM_CLICK with that index.
void ListViewUserSelect(HWND hwnd, int index, bool double_click) {
  WindowState* ws = Lookup(hwnd);
  if (!ws || (ws->style & WS_DISABLED)) return;
  const int n = static_cast<int>(ws->ctl.lv_items.size());
  if (index >= 0 && index < n) {
    for (int i = 0; i < n; ++i) {
      if (!(ws = Lookup(hwnd))) return;
      // The old selection is cleared before the new one is set, so the parent hears of the loss
      // first. Items with neither bit are skipped.
      if (i != index && (ws->ctl.lv_items[static_cast<std::size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
        ListViewSetState(ws, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (!(ws = Lookup(hwnd))) return;
    ListViewSetState(ws, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if (!(ws = Lookup(hwnd))) return;
  NMITEMACTIVATE nm;
  nm.hdr.code = NM_CLICK;
  nm.iItem = index;
  NotifyParent(ws, &nm.hdr);
  if (double_click && (ws = Lookup(hwnd))) {
    nm.hdr.code = NM_DBLCLK;
    NotifyParent(ws, &nm.hdr);
  }
}

// ---- Tree view

bool TreeSelect(HWND hwnd, std::uintptr_t item, UINT action) {
  WindowState* ws = Lookup(hwnd);
  if (!ws) return false;
  auto find = [&](std::uintptr_t hitem) -> TreeItem* {
    for (auto& t : ws->ctl.tree)
      if (t.handle == hitem) return &t;
    return nullptr;
  };
  if (item && !find(item)) return false;
  // Selecting the current item again succeeds without notifications.
  if (item == ws->ctl.tree_sel) return true;
  NMTREEVIEW nm;
  nm.action = action;
  nm.itemOld.hItem = ws->ctl.tree_sel;
  // The old item may be absent, for example when nothing was selected; its lParam then keeps the
  // structure's initial value.
  if (TreeItem* o = find(ws->ctl.tree_sel)) nm.itemOld.lParam = o->param;
  nm.itemNew.hItem = item;
  if (TreeItem* t = find(item)) nm.itemNew.lParam = t->param;
  nm.hdr.code = TVN_SELCHANGING;
  if (NotifyParent(ws, &nm.hdr) != 0) return false;
  if (!(ws = Lookup(hwnd))) return false;
  ws->ctl.tree_sel = item;
  Changed(ws, Change::kSelection);
  nm.hdr.code = TVN_SELCHANGED;
  NotifyParent(ws, &nm.hdr);
  return true;
}

// ---- Outside controls

namespace {
// Connects a hosted control object to its window: size and paint go to the object, if there is
// one, and a click takes the focus.
LRESULT OutsideProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (ws->outside) ws->outside->OnHostSize(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_PAINT:
      if (CDC* dc = CurrentPaintDC(ws->hwnd); dc && ws->outside) {
        const CRect c = ClientRectOf(ws);
        // The object draws in client coordinates, so the rectangle starts at 0,0 whatever origin
        // ClientRectOf gives.
        ws->outside->Draw(*dc, CRect(0, 0, c.Width(), c.Height()));
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (!(ws->style & WS_DISABLED) && FocusWindow() != ws->hwnd) SetFocusWindow(ws->hwnd);
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}
}  // namespace

// ---- Dispatch and defaults

LRESULT ClassProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (ws->kind) {
    case WndKind::kStatic: return StaticProc(ws, msg, wp, lp);
    case WndKind::kButton: return ButtonProc(ws, msg, wp, lp);
    case WndKind::kEdit: return EditProc(ws, msg, wp, lp);
    case WndKind::kComboBox: return ComboProc(ws, msg, wp, lp);
    case WndKind::kListBox: return ListBoxProc(ws, msg, wp, lp);
    case WndKind::kSpin: return SpinProc(ws, msg, wp, lp);
    case WndKind::kSlider: return SliderProc(ws, msg, wp, lp);
    case WndKind::kProgress: return ProgressProc(ws, msg, wp, lp);
    case WndKind::kScrollBar: return ScrollBarProc(ws, msg, wp, lp);
    case WndKind::kTabControl: return TabProc(ws, msg, wp, lp);
    case WndKind::kListView: return ListViewProc(ws, msg, wp, lp);
    case WndKind::kDialog: return DialogProc(ws, msg, wp, lp);
    case WndKind::kOutside: return OutsideProc(ws, msg, wp, lp);
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// Fills in starting values by kind. Style and rectangle must already be set, since the edit and
// combo box cases derive their data from them.
void InitControlData(WindowState* ws) {
  auto& c = ws->ctl;
  switch (ws->kind) {
    case WndKind::kSpin:
      // The platform's defaults: 100 down to 0, faster after 2 and 5 seconds.
      c.range_min = 100;
      // The range is inverted on purpose of the default, so "up" counts down until the owner sets
      // another range.
      c.range_max = 0;
      c.accel = {{0, 1}, {2, 5}, {5, 20}};
      break;
    case WndKind::kSlider:
      c.range_min = 0;
      c.range_max = 100;
      c.page_size = 20;
      c.line_size = 1;
      break;
    case WndKind::kProgress:
      c.range_min = 0;
      c.range_max = 100;
      c.step = 10;
      break;
    case WndKind::kEdit:
      c.read_only = (ws->style & ES_READONLY) != 0;
      if (ws->style & ES_PASSWORD) c.password_char = '*';
      break;
    case WndKind::kComboBox:
      if ((ws->style & CBS_TYPEMASK) == CBS_DROPDOWNLIST) ws->text.clear();
      if ((ws->style & CBS_TYPEMASK) != CBS_SIMPLE) {
        // The height given is the dropped list's; the closed box is one line.
        c.dropped_height = ws->rect.Height();
        // The full height has to be saved first, as this overwrites it: a height of 100 with a
        // selection_height of 15 leaves a box 21 high and a dropped height of 100.
        ws->rect.bottom = ws->rect.top + c.selection_height + 6;
      }
      break;
    default: break;
  }
}

}  // namespace fw::detail
