// The slider: range, position, page and line steps, its keys and a drag,
// and its class.
#include <algorithm>
#include <cstdint>

#include "platform/fw/ctrl_slider.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/input.h"

namespace fw::detail {

namespace {

// Answers the slider's messages on the SliderPart kept for the window. Each message that changes a
// limit or the position passes the position through Clamp before calling Changed, so a new range
// can move the thumb without any scroll message to the parent.
LRESULT SliderProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  SliderPart& c = PartOf<SliderPart>(ws);
  switch (msg) {
    case TBM_GETPOS: return c.pos;
    case TBM_GETRANGEMIN: return c.range_min;
    case TBM_GETRANGEMAX: return c.range_max;
    case TBM_SETPOS:
      c.pos = c.Clamp(static_cast<int>(lp));
      Changed(ws, Change::kValue);
      return 0;
    // Both limits come packed in lp, the minimum in the low word and the maximum in the high word.
    // The int16 casts bring back the sign: 0x0064FFF6 gives -10 to 100. Limits beyond 16 bits need
    // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
    case TBM_SETRANGE:
      c.range_min = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)));
      c.range_max = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp)));
      c.pos = c.Clamp(c.pos);
      Changed(ws, Change::kRange);
      return 0;
    case TBM_SETRANGEMIN:
      c.range_min = static_cast<int>(lp);
      c.pos = c.Clamp(c.pos);
      Changed(ws, Change::kRange);
      return 0;
    case TBM_SETRANGEMAX:
      c.range_max = static_cast<int>(lp);
      c.pos = c.Clamp(c.pos);
      Changed(ws, Change::kRange);
      return 0;
    case TBM_SETTICFREQ: c.tic_freq = static_cast<int>(wp); Changed(ws, Change::kRange); return 0;
    // Only the step is stored and the old one returned; the position stays, so there is no Changed
    // call.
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
    // Works out the wanted position first and clamps it once at the end. In a range of 0 to 100,
    // Page Down at 95 with the default page of 20 asks for 115 and stops at 100. Keys outside the
    // switch return before anything is sent, which is also why code is set in every case that goes
    // on.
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
        case VK_HOME: p = c.Lo(); code = TB_TOP; break;
        case VK_END: p = c.Hi(); code = TB_BOTTOM; break;
        default: return 0;
      }
      c.pos = c.Clamp(p);
      Changed(ws, Change::kValue);
      // The handle and the direction are taken before the first message, because the parent's
      // handler may destroy the slider. After it, ws can only be trusted once Lookup has found the
      // window again.
      const HWND h = ws->hwnd;
      const bool vertical = (ws->style & TBS_VERT) != 0;
      // The new position is already stored here, but key codes carry 0 in its place; the parent
      // has to ask the slider for it.
      SendScroll(ws, vertical, code, 0);
      if ((ws = Lookup(h))) SendScroll(ws, vertical, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

// Moves the thumb as a drag would and reports it to the parent, unlike TBM_SETPOS, which sends no
// scroll message. A handle that is no slider, or a disabled slider, is ignored.
void SliderTrack(HWND hwnd, int pos) {
  WindowState* ws = Lookup(hwnd);
  SliderPart* c = PartIf<SliderPart>(ws);
  if (!c || (ws->style & WS_DISABLED)) return;
  c->pos = c->Clamp(pos);
  Changed(ws, Change::kValue);
  const bool vertical = (ws->style & TBS_VERT) != 0;
  // The parent sees a whole drag: tracking, the final position, then the end. Each message may
  // destroy the window, hence the lookup on every turn. c->pos is read anew each time, so a
  // position the parent sets in one handler is the one sent next.
  for (UINT code : {TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}) {
    if (!(ws = Lookup(hwnd))) return;
    SendScroll(ws, vertical, code, code == TB_ENDTRACK ? 0 : c->pos);
  }
}

// Ties the class name to its procedure and factories. SliderProc takes the window's part to be a
// SliderPart, so make_part must go on producing that type.
constinit const KindDescriptor kSliderKind{.kind = WndKind::kSlider, .name = "Slider",
                                           .class_name = "msctls_trackbar32", .proc = &SliderProc,
                                           .make_part = &NewPart<SliderPart>, .make_object = &NewObject<CSliderCtrl>};

}  // namespace fw::detail

namespace fw {

FW_IMPLEMENT_DYNCREATE(CSliderCtrl, CWnd)

bool CSliderCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kSlider, 0, "", style, rect, parent, id);
}
// Sends two messages because the packed TBM_SETRANGE would cut the limits to 16 bits. The position
// is clamped after each one, the first time against the new minimum and the old maximum. Only the
// second message carries the redraw flag.
void CSliderCtrl::SetRange(int min_pos, int max_pos, bool redraw) {
  SendMessage(TBM_SETRANGEMIN, 0, min_pos);
  SendMessage(TBM_SETRANGEMAX, redraw ? 1 : 0, max_pos);
}
void CSliderCtrl::SetRangeMin(int min_pos, bool redraw) { SendMessage(TBM_SETRANGEMIN, redraw ? 1 : 0, min_pos); }
void CSliderCtrl::SetRangeMax(int max_pos, bool redraw) { SendMessage(TBM_SETRANGEMAX, redraw ? 1 : 0, max_pos); }
// SendMessage is not const, so the getters cast constness away; the messages they send only read
// the part.
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMAX)); }
void CSliderCtrl::GetRange(int& min_pos, int& max_pos) const {
  min_pos = GetRangeMin();
  max_pos = GetRangeMax();
}
// The 1 is the redraw flag, which SliderProc does not look at.
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, 1, pos); }
int CSliderCtrl::GetPos() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(freq)); }
int CSliderCtrl::SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPAGESIZE)); }
int CSliderCtrl::SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETLINESIZE)); }

}  // namespace fw
