// The scroll bar control, a person's scrolling of it or of a window's own
// bars, and its class.
#include "platform/fw/ctrl_scrollbar.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/input.h"

namespace fw::detail {

namespace {

// Answers the SBM messages from the stored scroll info. The calls name CWnd:: outright, so an
// override in a derived class is not entered from here.
LRESULT ScrollBarProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  CWnd* w = CWnd::FromHandle(ws->hwnd);
  const ScrollBarPart& c = PartOf<ScrollBarPart>(ws);
  switch (msg) {
    // c refers to the live part, so nPos is read after the call and is the new position.
    case SBM_SETSCROLLINFO: return w->CWnd::SetScrollInfo(SB_CTL, reinterpret_cast<SCROLLINFO*>(lp), wp != 0) ? c.info.nPos : 0;
    case SBM_GETSCROLLINFO: return w->CWnd::GetScrollInfo(SB_CTL, reinterpret_cast<SCROLLINFO*>(lp), 0) ? 1 : 0;
    case SBM_SETPOS: return w->CWnd::SetScrollPos(SB_CTL, static_cast<int>(wp), lp != 0);
    case SBM_GETPOS: return c.info.nPos;
    case SBM_SETRANGE: w->CWnd::SetScrollRange(SB_CTL, static_cast<int>(wp), static_cast<int>(lp)); return 0;
    // Either pointer may be null when only one limit is wanted.
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = c.info.nMin;
      if (lp) *reinterpret_cast<int*>(lp) = c.info.nMax;
      return 0;
    case SBM_ENABLE_ARROWS: return w->CWnd::EnableScrollBar(SB_CTL, static_cast<UINT>(wp)) ? 1 : 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

// Reports a person's scrolling but does not move nPos here; that is left to whoever handles the
// message. For a scroll bar control, bar is ignored and SBS_VERT decides the direction; otherwise
// bar picks one of the window's own bars.
void ScrollUser(HWND hwnd, int bar, UINT code, int pos) {
  WindowState* ws = Lookup(hwnd);
  if (!ws) return;
  if (ScrollBarPart* c = PartIf<ScrollBarPart>(ws)) {
    if ((ws->style & WS_DISABLED) || !c->enabled) return;
    // Stored before the message goes out, so its handler can read the full position from
    // nTrackPos.
    if (code == SB_THUMBTRACK) c->info.nTrackPos = pos;
    SendScroll(ws, (ws->style & SBS_VERT) != 0, code, pos);
    return;
  }
  WindowScroll& s = bar == SB_HORZ ? ws->hscroll : ws->vscroll;
  if (!s.enabled) return;
  if (code == SB_THUMBTRACK) s.info.nTrackPos = pos;
  // The message has room for 16 bits only: position 70000 arrives as 4464. The zero lparam tells
  // the handler that no control sent it.
  Dispatch(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<unsigned>(pos) & 0xFFFF), 0);
}

constinit const KindDescriptor kScrollBarKind{.kind = WndKind::kScrollBar, .name = "ScrollBar",
                                              .class_name = "SCROLLBAR", .proc = &ScrollBarProc,
                                              .make_part = &NewPart<ScrollBarPart>,
                                              .make_object = &NewObject<CScrollBar>};

}  // namespace fw::detail

namespace fw {

using detail::OnUi;

FW_IMPLEMENT_DYNCREATE(CScrollBar, CWnd)

bool CScrollBar::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kScrollBar, 0, "", style, rect, parent, id);
}
// Tells only the part's own flag; WS_DISABLED, which also stops ScrollUser, is not looked at.
// Without a part it is false.
bool CScrollBar::IsScrollBarEnabled() const {
  return OnUi([&] {
    const ScrollBarPart* c = detail::PartIf<ScrollBarPart>(State());
    return c && c->enabled;
  });
}

}  // namespace fw
