// The host's input as the grid takes it: clicks and drags select, keys move
// the current cell, the wheel and the scroll bars scroll; each fires its events.
#include <algorithm>

#include "platform/fw/input.h"
#include "platform/ocx/detail/grid_cells.h"
#include "platform/ocx/grid.h"

namespace ocx {

using namespace fw;
using namespace grid;

namespace {
// Rows moved by one wheel message; the size of the delta is not used, just its sign.
constexpr int kWheelRows = 3;
}  // namespace

// ---- Input

short GridControl::Shift() const {
  // GetKeyState is negative while the key is held, so the mask describes the keyboard as of the
  // message being handled. Alt is not reported.
  short s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= kShiftMask;
  if (GetKeyState(VK_CONTROL) < 0) s |= kCtrlMask;
  return s;
}

bool GridControl::OnHostMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // The halves are signed: with the mouse captured, a drag above or left of the client area gives
  // negative coordinates, which would otherwise read as values near 65535. Messages that carry no
  // client point ignore pt.
  const CPoint pt(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
  *result = 0;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: OnButtonDown(msg, wp, pt); return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: OnButtonUp(msg, wp, pt); return true;
    case WM_MOUSEMOVE: OnMouseMove(wp, pt); return true;
    case WM_MOUSEWHEEL: OnWheel(wp, lp); return true;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wp)); return true;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wp)); return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      focused_ = msg == WM_SETFOCUS;
      Changed();
      return true;
    case WM_VSCROLL:
    case WM_HSCROLL: OnScroll(msg == WM_VSCROLL, LOWORD(wp), static_cast<short>(HIWORD(wp))); return true;
    // Losing the capture ends the drag and forgets the press, so a later button-up selects nothing
    // and fires no Click.
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      drag_ = Drag::kNone;
      pressed_ = false;
      return false;
    // Inside a dialog the arrow keys would otherwise move the focus to another control and never
    // reach OnKeyDown.
    case WM_GETDLGCODE: *result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
    default: return false;
  }
}

// The selection changes before MouseDown fires, so a handler already finds the new current cell.
// The right button fires its event without moving the cell. A double-click message counts as
// another press. A press in the corner where fixed rows and columns meet selects nothing.
void GridControl::OnButtonDown(UINT msg, WPARAM flags, CPoint pt) {
  const bool left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
  const long r = RowAt(pt.y), c = ColAt(pt.x);
  const long nrows = static_cast<long>(rows_.size()), ncols = static_cast<long>(cols_.size());
  if (left && r >= 0 && c >= 0) {
    const bool shift = (flags & MK_SHIFT) != 0;
    if (r >= fixed_rows_ && c >= fixed_cols_) {
      drag_ = Drag::kCells;
      if (shift) SelectTo(r, c);
      else MoveTo(r, c);
      EnsureVisible(r, c);
    } else if (c < fixed_cols_ && r >= fixed_rows_ && ncols > fixed_cols_) {
      // The fixed column selects whole rows.
      drag_ = Drag::kRows;
      // With 10 columns, 1 of them fixed, a press at row 4 makes (4, 1) current and puts the other
      // corner at (4, 9). With Shift the current cell stays and just that corner moves.
      if (shift) SelectTo(r, ncols - 1);
      else Select(r, fixed_cols_, r, ncols - 1);
      EnsureVisible(r, -1);
    } else if (r < fixed_rows_ && c >= fixed_cols_ && nrows > fixed_rows_) {
      drag_ = Drag::kCols;
      if (shift) SelectTo(nrows - 1, c);
      else Select(fixed_rows_, c, nrows - 1, c);
      EnsureVisible(-1, c);
    }
    if (!*alive_) return;
  }
  if (left) {
    // A press anywhere in the control clicks it when the button comes up.
    pressed_ = true;
    // The capture keeps moves and the button-up coming here after the pointer leaves the window; a
    // drag and the Click both depend on it.
    if (CWnd* host = Host()) host->SetCapture();
  }
  const std::shared_ptr<bool> alive = alive_;
  FireMouse(grid::kMouseDownEvent, left ? kLeftButton : kRightButton, flags, pt);
  if (!*alive) return;
}

void GridControl::OnButtonUp(UINT msg, WPARAM flags, CPoint pt) {
  const bool left = msg == WM_LBUTTONUP;
  // Taken before the release below, because pressed_ is cleared there, and ReleaseCapture also
  // sends WM_CAPTURECHANGED, which clears it too.
  const bool click = left && pressed_;
  if (left) {
    drag_ = Drag::kNone;
    pressed_ = false;
    // A capture that has since passed to another window is left alone.
    if (CWnd::GetCapture() == Host()) CWnd::ReleaseCapture();
  }
  // The local copy keeps the flag readable even if a handler destroys the control; Click must not
  // fire after that.
  const std::shared_ptr<bool> alive = alive_;
  FireMouse(grid::kMouseUpEvent, left ? kLeftButton : kRightButton, flags, pt);
  if (!*alive) return;
  if (click) Fire(kClickEvent);
}

void GridControl::OnMouseMove(WPARAM flags, CPoint pt) {
  // The button state is tested as well, so a leftover drag_ does not extend the selection once the
  // button is up.
  if (drag_ != Drag::kNone && (flags & MK_LBUTTON)) DragTo(pt);
  if (!*alive_) return;
  FireMouse(grid::kMouseMoveEvent, mouse::Buttons(flags), flags, pt);
}

void GridControl::DragTo(CPoint pt) {
  const long nrows = static_cast<long>(rows_.size()), ncols = static_cast<long>(cols_.size());
  // Beyond the edge the selection stops at the last row or column shown.
  long r = RowAt(std::clamp(pt.y, 0, std::max(client_.cy - 1, 0)));
  long c = ColAt(std::clamp(pt.x, 0, std::max(client_.cx - 1, 0)));
  // -1 here means the cells end before the client area does, so the drag reaches the last row. A
  // point over the fixed cells is raised to the first unfixed row or column.
  if (r < 0) r = nrows - 1;
  if (c < 0) c = ncols - 1;
  r = std::max(r, fixed_rows_);
  c = std::max(c, fixed_cols_);
  // Reached when all rows or columns are fixed: with 1 row, fixed, r becomes 1 and equals nrows.
  if (r >= nrows || c >= ncols) return;
  switch (drag_) {
    case Drag::kCells: SelectTo(r, c); break;
    case Drag::kRows: SelectTo(r, ncols - 1); break;
    case Drag::kCols: SelectTo(nrows - 1, c); break;
    case Drag::kNone: break;
  }
}

void GridControl::FireMouse(DISPID event, short button, WPARAM flags, CPoint pt) {
  if (silent_) return;
  FireEvent(event, mouse::EventArgs(button, flags, pt));
}

void GridControl::OnWheel(WPARAM wp, LPARAM lp) {
  // The host's parents see the wheel first, as a control that leaves it to
  // them would let them; when none of them scrolled the grid, it scrolls itself.
  const long before = top_row_;
  const std::shared_ptr<bool> alive = alive_;
  if (CWnd* host = Host(); host && host->GetParent()) host->GetParent()->SendMessage(WM_MOUSEWHEEL, wp, lp);
  if (!*alive || top_row_ != before) return;
  const short delta = static_cast<short>(HIWORD(wp));
  // With limit 11, wheeling down from 10 gives min(13, 11) = 11. A top row already past the limit
  // stays, since taking the minimum would scroll backwards.
  const long limit = std::max(LastTopRow(), fixed_rows_);
  if (delta > 0) SetTopRow(std::max(top_row_ - kWheelRows, fixed_rows_));
  else if (delta < 0 && top_row_ < limit) SetTopRow(std::min(top_row_ + kWheelRows, limit));
}

void GridControl::OnKeyDown(UINT vk) {
  DispArgs args{{Variant(static_cast<std::int16_t>(vk)), Variant(Shift())}};
  if (!silent_) {
    const std::shared_ptr<bool> alive = alive_;
    FireEvent(kKeyDownEvent, args);
    if (!*alive) return;
  }
  // The key is read back from the arguments, so a handler can replace it as well as zero it.
  const UINT key = static_cast<UINT>(args[0].ToShort() & 0xFFFF);
  if (key == 0) return;  // a handler took the key
  const long nrows = static_cast<long>(rows_.size()), ncols = static_cast<long>(cols_.size());
  if (nrows <= fixed_rows_ || ncols <= fixed_cols_) return;
  const bool extend = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Shift moves the selection's other corner, otherwise the current cell.
  long r = extend ? row_sel_ : row_, c = extend ? col_sel_ : col_;
  switch (key) {
    case VK_UP: --r; break;
    case VK_DOWN: ++r; break;
    case VK_LEFT: --c; break;
    case VK_RIGHT: ++c; break;
    case VK_PRIOR: r -= RowsPerPage(); break;
    case VK_NEXT: r += RowsPerPage(); break;
    case VK_HOME:
      c = fixed_cols_;
      if (ctrl) r = fixed_rows_;
      break;
    case VK_END:
      c = ncols - 1;
      if (ctrl) r = nrows - 1;
      break;
    default: return;
  }
  // With 20 rows, 1 fixed, and a page of 5, Page Down from row 18 gives 23, held to 19.
  r = std::clamp(r, fixed_rows_, nrows - 1);
  c = std::clamp(c, fixed_cols_, ncols - 1);
  if (extend) SelectTo(r, c);
  else MoveTo(r, c);
  if (*alive_) EnsureVisible(r, c);
}

void GridControl::OnKeyUp(UINT vk) {
  if (silent_) return;
  DispArgs args{{Variant(static_cast<std::int16_t>(vk)), Variant(Shift())}};
  FireEvent(kKeyUpEvent, args);
}

void GridControl::OnScroll(bool vertical, UINT code, int pos) {
  const long first = vertical ? fixed_rows_ : fixed_cols_;
  const long at = vertical ? top_row_ : left_col_;
  const long last = vertical ? LastTopRow() : LastLeftCol();
  // A horizontal page is one column, the same as a line step.
  const long page = vertical ? RowsPerPage() : 1;
  long to = at;
  switch (code) {
    case SB_LINEUP: to = at - 1; break;
    case SB_LINEDOWN: to = at + 1; break;
    case SB_PAGEUP: to = at - page; break;
    case SB_PAGEDOWN: to = at + page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = pos; break;
    case SB_TOP: to = first; break;
    case SB_BOTTOM: to = last; break;
    default: return;
  }
  // The upper bound includes the present position, which may lie past last. From 15 with last 12,
  // a line up goes to 14 instead of jumping to 12.
  to = std::clamp(to, first, std::max(first, std::max(last, at)));
  if (code == SB_LINEDOWN || code == SB_PAGEDOWN) to = std::min(to, std::max(last, at));
  if (vertical) SetTopRow(to);
  else SetLeftCol(to);
}

}  // namespace ocx
