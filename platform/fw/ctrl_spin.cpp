// The up-down control: range, position, its buddy (the number shown and
// read back in base 10 or 16), acceleration while held, and its class.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/fw/ctrl_spin.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/input.h"

namespace fw::detail {

namespace {

// Shows the position in the buddy, in the control's base. Without UDS_SETBUDDYINT or a living
// buddy it does nothing, so callers need not test first.
void SpinWriteBuddy(WindowState* ws) {
  const SpinPart& c = PartOf<SpinPart>(ws);
  if (!(ws->style & UDS_SETBUDDYINT) || !c.buddy || !Exists(c.buddy)) return;
  char buf[32];
  // The cast prints a negative position as its 32-bit pattern: 255 becomes 0x00FF and -1 becomes
  // 0xFFFFFFFF. SpinReadBuddy turns that pattern back into -1.
  if (c.base == 16) std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(c.pos));
  else std::snprintf(buf, sizeof buf, "%d", c.pos);
  Dispatch(c.buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(buf));
}

// The buddy's text as a number in the control's base; false when it is none.
bool SpinReadBuddy(WindowState* ws, int* out) {
  const SpinPart& c = PartOf<SpinPart>(ws);
  if (!(ws->style & UDS_SETBUDDYINT) || !c.buddy || !Exists(c.buddy)) return false;
  // Zeroed so that a buddy that writes nothing leaves an empty string, which is then refused for
  // having no digit.
  char buf[64] = {};
  Dispatch(c.buddy, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  const char* p = buf;
  while (*p == ' ') ++p;
  long long v = 0;
  bool any = false;
  // The 0x prefix is optional. A prefix with no digit after it leaves any false and is refused
  // below.
  if (c.base == 16) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    for (; *p; ++p) {
      int d;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      else break;
      v = v * 16 + d;
      any = true;
      // Testing after every digit keeps v far from overflow however long the text is. Eight hex
      // digits always pass; 100000000 is refused at its ninth.
      if (v > 0xFFFFFFFFll) return false;
    }
    // Takes the 32 bits as a signed number, the reverse of the cast in SpinWriteBuddy.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  } else {
    bool neg = false;
    if (*p == '-') {
      neg = true;
      ++p;
    }
    for (; *p; ++p) {
      if (*p == ',') continue;  // a thousands separator
      if (*p < '0' || *p > '9') break;
      v = v * 10 + (*p - '0');
      any = true;
      if (v > 0x80000000ll) return false;
    }
    if (neg) v = -v;
  }
  while (*p == ' ') ++p;
  // At least one digit is needed and nothing but spaces may follow. In base 10 "1,200 " reads as
  // 1200, while "12a" and an empty text are refused, and *out is then left alone.
  if (!any || *p) return false;
  *out = static_cast<int>(v);
  return true;
}

// Places the control against its buddy when an align style is set. Without a living buddy or such
// a style neither window moves.
void SpinAlign(WindowState* ws) {
  const SpinPart& c = PartOf<SpinPart>(ws);
  WindowState* b = Lookup(c.buddy);
  if (!b || !(ws->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  // Made without a width, it takes the platform's arrow width.
  const int w = ws->rect.Width() > 0 ? ws->rect.Width() : GetSystemMetrics(SM_CXVSCROLL);
  CRect br = b->rect;
  CRect sr;
  // The control sits inside the buddy's edge and the buddy gives up that room.
  if (ws->style & UDS_ALIGNRIGHT) {
    // With a buddy from 10 to 110 and a width of 16, the control takes 94 to 110 and the buddy
    // keeps 10 to 94. The control's edge must be worked out before br.right is changed.
    sr = CRect(br.right - w, br.top, br.right, br.bottom);
    br.right -= w;
  } else {
    sr = CRect(br.left, br.top, br.left + w, br.bottom);
    br.left += w;
  }
  MoveState(b, br, true);
  if ((ws = Lookup(ws->hwnd))) MoveState(ws, sr, true);
}

// Answers the up-down messages on the SpinPart. The minimum may lie above the maximum, so limits
// are tested with Lo() and Hi() and not with range_min and range_max. A new range does not touch
// the position; it is brought into range when next set or stepped.
LRESULT SpinProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  SpinPart& c = PartOf<SpinPart>(ws);
  switch (msg) {
    // Here the low word is the maximum and the high word the minimum, the other way round from the
    // slider's TBM_SETRANGE. The int16 casts keep negative limits.
    case UDM_SETRANGE:
      c.range_max = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)));
      c.range_min = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp)));
      Changed(ws, Change::kRange);
      return 0;
    case UDM_SETRANGE32:
      c.range_min = static_cast<int>(static_cast<std::intptr_t>(wp));
      c.range_max = static_cast<int>(lp);
      Changed(ws, Change::kRange);
      return 0;
    // Each limit is cut to 16 bits; UDM_GETRANGE32 gives them whole.
    case UDM_GETRANGE:
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.range_max), static_cast<unsigned>(c.range_min)));
    case UDM_GETRANGE32:
      // Either pointer may be null when the caller wants just one limit.
      if (wp) *reinterpret_cast<int*>(wp) = c.range_min;
      if (lp) *reinterpret_cast<int*>(lp) = c.range_max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = c.pos;
      // The short form uses only the low word, with its sign, so 0xFFFF means -1; the 32-bit form
      // takes lp as it is.
      const int v = msg == UDM_SETPOS ? static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))) : static_cast<int>(lp);
      c.pos = c.Clamp(v);
      Changed(ws, Change::kValue);
      SpinWriteBuddy(ws);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      // With UDS_SETBUDDYINT the buddy's text decides: a typed number within the range becomes the
      // position. Text that is no number or lies outside the range raises the error flag, and the
      // last good position is returned.
      if ((ws->style & UDS_SETBUDDYINT) && c.buddy) {
        int v = 0;
        if (SpinReadBuddy(ws, &v) && v >= c.Lo() && v <= c.Hi()) c.pos = v;
        else error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<int*>(lp) = error ? 1 : 0;
        return c.pos;
      }
      // A position of 5 beside unreadable text gives 0x00010005. The mask keeps a negative
      // position out of the error word: -1 gives 0x0000FFFF.
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.pos) & 0xFFFF, error ? 1 : 0));
    }
    // Aligns to the new buddy but does not write the position into it; that waits for the next
    // change of position or base.
    case UDM_SETBUDDY: {
      const HWND old = c.buddy;
      c.buddy = static_cast<HWND>(wp);
      Changed(ws, Change::kRange);
      SpinAlign(ws);
      return static_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return static_cast<LRESULT>(c.buddy);
    case UDM_SETBASE: {
      // Other bases are refused with 0, which cannot be mistaken for an old base, since that is 10
      // or 16.
      if (wp != 10 && wp != 16) return 0;
      const int old = c.base;
      c.base = static_cast<int>(wp);
      Changed(ws, Change::kRange);
      SpinWriteBuddy(ws);
      return old;
    }
    case UDM_GETBASE: return c.base;
    // wp counts the entries at lp. They are copied, so the caller's array may go away afterwards.
    // A null array or a count of 0 is refused and the old table stays.
    case UDM_SETACCEL: {
      const auto* a = reinterpret_cast<const UDACCEL*>(lp);
      if (!a || wp == 0) return 0;
      c.accel.assign(a, a + wp);
      return 1;
    }
    // Copies no more than wp entries but returns the full count, so a call with a null array can
    // ask how large a buffer is needed.
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lp);
      const std::size_t n = std::min<std::size_t>(wp, c.accel.size());
      for (std::size_t i = 0; out && i < n; ++i) out[i] = c.accel[i];
      return static_cast<LRESULT>(c.accel.size());
    }
    case WM_CREATE:
      if (ws->style & UDS_AUTOBUDDY) {
        // The buddy is the window made just before it.
        if (WindowState* p = Lookup(ws->parent)) {
          auto it = std::find(p->children.begin(), p->children.end(), ws->hwnd);
          // A control that is its parent's first child has nothing before it and keeps the buddy
          // it had. The test against end() covers a window not found in the parent's list.
          if (it != p->children.begin() && it != p->children.end()) c.buddy = *(it - 1);
        }
        SpinAlign(ws);
      }
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

// Takes one step as if an arrow were pressed or held for held_ms: reads the buddy, picks the
// increment, asks the parent, then moves and reports. Disabled controls do not step.
void SpinStep(HWND hwnd, bool up, std::uint32_t held_ms) {
  WindowState* ws = Lookup(hwnd);
  if (!PartIf<SpinPart>(ws) || (ws->style & WS_DISABLED)) return;
  SpinPart& c = PartOf<SpinPart>(ws);
  int v = 0;
  // The step starts from what was typed. Unlike UDM_GETPOS, which flags a number outside the
  // range, this pulls it to the nearest limit.
  if (SpinReadBuddy(ws, &v)) c.pos = c.Clamp(v);
  // The last entry whose time has passed wins, so the table must be in order of rising nSec. With
  // the default table, 3000 ms passes the entries for 0 and 2 seconds but not 5, and the step is
  // 5.
  int inc = 1;
  for (const UDACCEL& a : c.accel)
    if (a.nSec * 1000u <= held_ms) inc = static_cast<int>(a.nInc);
  // "Up" moves toward the maximum, which is below the minimum in an inverted range.
  int delta = up ? inc : -inc;
  // In the default range of 100 to 0, one step "up" is therefore -1.
  if (c.range_min > c.range_max) delta = -delta;
  NMUPDOWN nm;
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = c.pos;
  nm.iDelta = delta;
  if (NotifyParent(ws, &nm.hdr) != 0) return;  // the owner took the step itself
  if (!(ws = Lookup(hwnd))) return;
  SpinPart& cc = PartOf<SpinPart>(ws);
  // The delta is read back from nm because the parent may have changed it in its handler. The sum
  // is made in long long, so a position near the limits of int cannot overflow before it is
  // tested.
  long long np = static_cast<long long>(cc.pos) + nm.iDelta;
  if (np < cc.Lo() || np > cc.Hi()) {
    // Wrapping lands on the opposite limit and drops the excess: in a range of 0 to 10, 9 plus 5
    // gives 0, not 3.
    if (ws->style & UDS_WRAP) np = np < cc.Lo() ? cc.Hi() : cc.Lo();
    else np = std::max<long long>(cc.Lo(), std::min<long long>(cc.Hi(), np));
  }
  // At a limit without wrap nothing changes and the buddy is not rewritten, yet the scroll
  // messages below are still sent.
  if (np != cc.pos) {
    cc.pos = static_cast<int>(np);
    Changed(ws, Change::kValue);
    SpinWriteBuddy(ws);
  }
  // Setting the buddy's text can run handlers that destroy this control, so it is looked up again
  // before the parent is told.
  if (!(ws = Lookup(hwnd))) return;
  const bool vertical = !(ws->style & UDS_HORZ);
  // Both messages read the position at the moment of sending, so the second carries any value the
  // parent set while handling the first.
  SendScroll(ws, vertical, SB_THUMBPOSITION, PartOf<SpinPart>(ws).pos);
  if ((ws = Lookup(hwnd))) SendScroll(ws, vertical, SB_ENDSCROLL, PartOf<SpinPart>(ws).pos);
}

constinit const KindDescriptor kSpinKind{.kind = WndKind::kSpin, .name = "Spin", .class_name = "msctls_updown32",
                                         .proc = &SpinProc, .make_part = &NewPart<SpinPart>,
                                         .make_object = &NewObject<CSpinButtonCtrl>};

}  // namespace fw::detail

namespace fw {

FW_IMPLEMENT_DYNCREATE(CSpinButtonCtrl, CWnd)

bool CSpinButtonCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kSpin, 0, "", style, rect, parent, id);
}
// The upper limit goes in the low word, as SpinProc unpacks it.
void CSpinButtonCtrl::SetRange(short lower, short upper) {
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<unsigned>(upper), static_cast<unsigned>(lower)));
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(static_cast<std::intptr_t>(lower)), upper);
}
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
// Only the low 16 bits travel, so 70000 arrives as 4464. SetPos32 is the one for larger values.
int CSpinButtonCtrl::SetPos(int pos) {
  return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<unsigned>(pos), 0)));
}
int CSpinButtonCtrl::SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS)); }
// The message writes its error flag into a local, so a caller may pass null when only the position
// matters.
int CSpinButtonCtrl::GetPos32(bool* error) const {
  int e = 0;
  const int p = static_cast<int>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&e)));
  if (error) *error = e != 0;
  return p;
}
// A null buddy sends handle 0, which detaches the current one. The return value is the previous
// buddy.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  return FromHandle(static_cast<HWND>(SendMessage(UDM_SETBUDDY, buddy ? buddy->m_hWnd : 0)));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  return FromHandle(static_cast<HWND>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETBUDDY)));
}
int CSpinButtonCtrl::SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETBASE)); }
bool CSpinButtonCtrl::SetAccel(int count, const UDACCEL* accel) {
  return SendMessage(UDM_SETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)) != 0;
}
UINT CSpinButtonCtrl::GetAccel(int count, UDACCEL* accel) const {
  return static_cast<UINT>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
}

}  // namespace fw
