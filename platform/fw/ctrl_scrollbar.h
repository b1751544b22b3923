/*
 * Gives a scroll bar that is a window of its own the scroll calls a window has for its bars. The
 * inline range, position, info and enable calls pass straight to the CWnd function of the same
 * name with SB_CTL, so CScrollBar declares no data, and ScrollBarPart holds the info and the
 * enabled flag.
 */
#pragma once
// The scroll bar control (a window's own scroll bars are the window's, see CWnd).
#include "platform/fw/wnd.h"

namespace fw {

struct ScrollBarPart : ControlPart {
  SCROLLINFO info{};
  bool enabled = true;
};

class CScrollBar : public CWnd {
  FW_DECLARE_DYNCREATE(CScrollBar)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // SB_CTL names the control itself instead of a window's horizontal or vertical bar. These
  // members hide the CWnd functions of the same name, so callers leave the bar argument out.
  bool SetScrollInfo(SCROLLINFO* info, bool redraw = true) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
  bool GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
  int SetScrollPos(int pos, bool redraw = true) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
  int GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
  void SetScrollRange(int min_pos, int max_pos, bool redraw = true) { CWnd::SetScrollRange(SB_CTL, min_pos, max_pos, redraw); }
  void GetScrollRange(int* min_pos, int* max_pos) const { CWnd::GetScrollRange(SB_CTL, min_pos, max_pos); }
  int GetScrollLimit() const { return CWnd::GetScrollLimit(SB_CTL); }
  bool EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return CWnd::EnableScrollBar(SB_CTL, arrows); }
  bool IsScrollBarEnabled() const;
};

}  // namespace fw
