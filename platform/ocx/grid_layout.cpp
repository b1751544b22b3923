// The grid's geometry in pixels of the host's client area: sizes, places,
// scrolling and the scroll bars, the selection and merging as they show, and
// the plan of a paint.
#include <algorithm>
#include <cstdlib>

#include "platform/ocx/detail/grid_cells.h"
#include "platform/ocx/grid.h"

namespace ocx {

using namespace fw;
using namespace grid;

namespace {

// Plan uses this to choose the side for general alignment. The whole text must parse, with
// trailing spaces let through: "12.5 " counts as a number, while "12a" stops at the "a" and does
// not.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  while (end && *end == ' ') ++end;
  return end && *end == '\0' && end != text.c_str();
}

}  // namespace

// ---- Geometry

int GridControl::Px(long twips) const { return static_cast<int>(static_cast<long long>(twips) * dpi_ / 1440); }
// The product is taken in 64 bits so that a large size cannot overflow a 32-bit long. Both
// conversions truncate, so a round trip may lose a little: at 96 dpi, 20 twips become 1 pixel, and
// that pixel becomes 15 twips.
long GridControl::Twips(int px) const { return static_cast<long>(static_cast<long long>(px) * 1440 / dpi_); }

// A negative height stands for the default, and any height but zero is raised to the row minimum.
// Zero is tested first, or the minimum would bring a hidden row back into view. The row must be a
// valid index.
int GridControl::RowHeightPx(long row) const {
  const long h = rows_[row].height;
  if (h == 0) return 0;  // a hidden row
  return Px(std::max(h < 0 ? kDefaultRowTwips : h, row_height_min_));
}

// Columns have no minimum width, so zero needs no case of its own: it comes out as 0 pixels.
int GridControl::ColWidthPx(long col) const {
  const long w = cols_[col].width;
  return Px(w < 0 ? kDefaultColTwips : w);
}

// Rows and columns are placed alike: `fixed` items first, then the scrolled
// ones from `first`; `size` gives an item's pixels.
namespace {

// An item scrolled out of sight gets a place before the end of the fixed ones, possibly negative.
// With 20-pixel items, one fixed and `first` 5, item 3 starts from 20 and loses items 3 and 4,
// giving -20.
template <class Size>
int Place(long item, long fixed, long first, Size size) {
  int at = 0;
  if (item < fixed) {
    for (long i = 0; i < item; ++i) at += size(i);
    return at;
  }
  for (long i = 0; i < fixed; ++i) at += size(i);
  if (item >= first) {
    for (long i = first; i < item; ++i) at += size(i);
  } else {
    for (long i = item; i < first; ++i) at -= size(i);
  }
  return at;
}

// The inverse of Place for what shows: items between `fixed` and `first` are never returned. A
// hidden item adds nothing to `at`, so no position falls on it. A position before the start or
// past the last item gives -1.
template <class Size>
long ItemAt(int pos, long fixed, long first, long count, int room, Size size) {
  if (pos < 0) return -1;
  int at = 0;
  for (long i = 0; i < fixed; ++i) {
    at += size(i);
    if (pos < at) return i;
  }
  // Stopping once `at` passes the room keeps the cost to the items in view, however many the grid
  // has.
  for (long i = first; i < count && at <= room; ++i) {
    at += size(i);
    if (pos < at) return i;
  }
  return -1;
}

// The first scrolled item that shows the last one at the far edge.
template <class Size>
long LastFirst(long fixed, long count, int room, Size size) {
  // The fixed items always take their room, so only the rest is shared out, from the last item
  // backwards. With ten 20-pixel rows, one fixed, and 100 pixels, 80 remain, four rows fit and the
  // result is 6.
  for (long i = 0; i < fixed; ++i) room -= size(i);
  long first = count;
  while (first > fixed && room - size(first - 1) >= 0) room -= size(--first);
  // When not even the last item fits, `first` is still `count`, one past the end, and is brought
  // back to the last item. With no scrolled items at all the result is `fixed`.
  return std::min(std::max(first, fixed), std::max(fixed, count - 1));
}

}  // namespace

int GridControl::RowTopPx(long row) const {
  return Place(row, fixed_rows_, top_row_, [this](long r) { return RowHeightPx(r); });
}
int GridControl::ColLeftPx(long col) const {
  return Place(col, fixed_cols_, left_col_, [this](long c) { return ColWidthPx(c); });
}
long GridControl::RowAt(int y) const {
  return ItemAt(y, fixed_rows_, top_row_, static_cast<long>(rows_.size()), client_.cy,
                [this](long r) { return RowHeightPx(r); });
}
long GridControl::ColAt(int x) const {
  return ItemAt(x, fixed_cols_, left_col_, static_cast<long>(cols_.size()), client_.cx,
                [this](long c) { return ColWidthPx(c); });
}
// The scroll bar's range and the test for needing one both rest on this value, which follows
// client_ and so changes when a bar appears.
long GridControl::LastTopRow() const {
  return LastFirst(fixed_rows_, static_cast<long>(rows_.size()), client_.cy, [this](long r) { return RowHeightPx(r); });
}
long GridControl::LastLeftCol() const {
  return LastFirst(fixed_cols_, static_cast<long>(cols_.size()), client_.cx, [this](long c) { return ColWidthPx(c); });
}

// Counts the whole rows that fit from the current top row; hidden rows count too, as they take no
// room. The result is at least 1, even when the top row is taller than the room.
long GridControl::RowsPerPage() const {
  int room = client_.cy;
  for (long r = 0; r < fixed_rows_; ++r) room -= RowHeightPx(r);
  long n = 0;
  for (long r = top_row_; r < static_cast<long>(rows_.size()) && room - RowHeightPx(r) >= 0; ++r, ++n) room -= RowHeightPx(r);
  return std::max(n, 1L);
}

void GridControl::UpdateScrollBars() {
  CWnd* host = Host();
  // Showing a bar changes the client area and may lead back here through the host's size handling;
  // the flag stops that inner call.
  if (!host || !host->m_hWnd || updating_bars_) return;
  updating_bars_ = true;
  // Showing one bar narrows the room for the other: a few rounds settle it.
  for (int round = 0; round < 3; ++round) {
    // A bar is also kept while the grid is scrolled, even if everything would now fit, so that the
    // user can still scroll back.
    const bool v = LastTopRow() > fixed_rows_ || (top_row_ > fixed_rows_);
    const bool h = LastLeftCol() > fixed_cols_ || (left_col_ > fixed_cols_);
    const DWORD style = host->GetStyle();
    const bool has_v = (style & WS_VSCROLL) != 0, has_h = (style & WS_HSCROLL) != 0;
    if (v == has_v && h == has_h) break;
    if (v != has_v) host->ShowScrollBar(SB_VERT, v);
    if (h != has_h) host->ShowScrollBar(SB_HORZ, h);
    // LastTopRow and LastLeftCol measure against client_, so the next round needs the size left
    // after the bars changed.
    client_ = host->GetClientRect().Size();
  }
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = static_cast<int>(fixed_rows_);
  si.nMax = static_cast<int>(std::max<long>(static_cast<long>(rows_.size()) - 1, fixed_rows_));
  // Windows lets the thumb go no further than nMax - nPage + 1, and this page size makes that
  // LastTopRow. With ten rows and a last top row of 6, the page is 4 and the limit is 9 - 4 + 1 =
  // 6.
  si.nPage = static_cast<UINT>(static_cast<long>(rows_.size()) - LastTopRow());
  si.nPos = static_cast<int>(top_row_);
  host->SetScrollInfo(SB_VERT, &si);
  si.nMin = static_cast<int>(fixed_cols_);
  si.nMax = static_cast<int>(std::max<long>(static_cast<long>(cols_.size()) - 1, fixed_cols_));
  si.nPage = static_cast<UINT>(static_cast<long>(cols_.size()) - LastLeftCol());
  si.nPos = static_cast<int>(left_col_);
  host->SetScrollInfo(SB_HORZ, &si);
  updating_bars_ = false;
}

// Scrolls each axis by itself and only as far as needed. A fixed row or column is always in place,
// so it leaves its axis alone.
void GridControl::EnsureVisible(long row, long col) {
  if (row >= fixed_rows_) {
    long top = top_row_;
    if (row < top) {
      top = row;
    } else {
      int room = client_.cy;
      for (long r = 0; r < fixed_rows_; ++r) room -= RowHeightPx(r);
      int used = 0;
      // Rows are dropped from the top until the target fits whole. With 80 pixels of room,
      // 20-pixel rows, top 1 and target 6, 120 are used, so two rows go and the top becomes 3. A
      // target taller than the room ends up as the top row.
      for (long r = top; r <= row; ++r) used += RowHeightPx(r);
      while (used > room && top < row) used -= RowHeightPx(top++);
    }
    SetTopRow(top);
  }
  if (col >= fixed_cols_) {
    long left = left_col_;
    if (col < left) {
      left = col;
    } else {
      int room = client_.cx;
      for (long c = 0; c < fixed_cols_; ++c) room -= ColWidthPx(c);
      int used = 0;
      for (long c = left; c <= col; ++c) used += ColWidthPx(c);
      while (used > room && left < col) used -= ColWidthPx(left++);
    }
    SetLeftCol(left);
  }
}

// ---- Selection and merging

bool GridControl::Selected(long row, long col) const {
  if (row < fixed_rows_ || col < fixed_cols_) return false;
  // The selection may have been extended up or left from the current cell, so the corners are put
  // in order first.
  long r1 = std::min(row_, row_sel_), r2 = std::max(row_, row_sel_);
  long c1 = std::min(col_, col_sel_), c2 = std::max(col_, col_sel_);
  // Whole-row selection widens the columns to all scrolled ones, and whole-column selection does
  // the same for rows; the other axis keeps its range.
  if (selection_mode_ == kSelectByRow) c1 = fixed_cols_, c2 = static_cast<long>(cols_.size()) - 1;
  if (selection_mode_ == kSelectByColumn) r1 = fixed_rows_, r2 = static_cast<long>(rows_.size()) - 1;
  return row >= r1 && row <= r2 && col >= c1 && col <= c2;
}

// Tells whether a cell joins its left neighbour. Plan finds a whole span by asking this cell after
// cell in both directions, so column 0 must answer false to end the walk to the left.
bool GridControl::Merged(long row, long col) const {
  if (merge_cells_ == kMergeNever || col <= 0 || !rows_[row].merge) return false;
  // Fixed and scrolled columns never share a cell.
  if ((col - 1 < fixed_cols_) != (col < fixed_cols_)) return false;
  if (At(row, col - 1).text != At(row, col).text) return false;
  // Restricted to columns: the row above must join the same two cells.
  if (merge_cells_ == kMergeRestrictColumns || merge_cells_ == kMergeRestrictAll) return row > 0 && Merged(row - 1, col);
  return true;
}

COLORREF GridControl::Color(COLORREF value) const {
  // A system colour: the high byte 0x80 and the index below.
  if ((value & 0xFF000000) == 0x80000000) return GetSysColor(static_cast<int>(value & 0xFF));
  // The high byte is dropped, leaving the plain 24-bit colour.
  return value & 0xFFFFFF;
}

// ---- Painting

GridPaint GridControl::Plan(const CRect& bounds) const {
  GridPaint plan;
  plan.bounds = bounds;
  plan.draw = redraw_;
  if (!redraw_) return plan;
  plan.background = Color(back_bkg_);
  plan.highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  if (CWnd* host = Host(); host && host->GetFont()) plan.font = host->GetFont()->Info();
  else plan.font = GetDefaultGuiFont()->Info();
  // A positive lfHeight means the height of the line cell, a negative one that of the characters;
  // renderers get the second form only.
  if (plan.font.lfHeight > 0) plan.font.lfHeight = -plan.font.lfHeight;

  const long nrows = static_cast<long>(rows_.size()), ncols = static_cast<long>(cols_.size());
  // The visible rows and columns with their places.
  struct Span {
    long index;
    int at, size;
  };
  std::vector<Span> vrows, vcols;
  // Places count from the corner of `bounds`, not from the client origin, and the walk ends at its
  // far edge, so only rows that show are planned.
  int y = bounds.top;
  for (long r = 0; r < std::min(fixed_rows_, nrows) && y < bounds.bottom; ++r) {
    vrows.push_back({r, y, RowHeightPx(r)});
    y += RowHeightPx(r);
  }
  for (long r = top_row_; r < nrows && y < bounds.bottom; ++r) {
    vrows.push_back({r, y, RowHeightPx(r)});
    y += RowHeightPx(r);
  }
  int x = bounds.left;
  for (long c = 0; c < std::min(fixed_cols_, ncols) && x < bounds.right; ++c) {
    vcols.push_back({c, x, ColWidthPx(c)});
    x += ColWidthPx(c);
  }
  for (long c = left_col_; c < ncols && x < bounds.right; ++c) {
    vcols.push_back({c, x, ColWidthPx(c)});
    x += ColWidthPx(c);
  }
  plan.cells.reserve(vrows.size() * vcols.size());

  for (const Span& vr : vrows) {
    if (vr.size <= 0) continue;
    const long r = vr.index;
    for (std::size_t k = 0; k < vcols.size(); ++k) {
      const Span& vc = vcols[k];
      const long c = vc.index;
      if (vc.size <= 0) continue;
      // A merged span is drawn once, from its first visible cell; its parts
      // scrolled out of sight still count for its rectangle.
      if (k > 0 && vcols[k - 1].index == c - 1 && Merged(r, c)) continue;
      long first = c, last = c;
      // A span that began out of sight gets a left edge before its visible part. If columns 2 and
      // 3 are joined, 3 shows at 40 and 2 is 60 wide, `left` becomes -20. The text is then placed
      // as if the whole span showed.
      int left = vc.at;
      while (Merged(r, first)) left -= ColWidthPx(--first);
      std::size_t j = k;
      int right_edge = vc.at + vc.size;
      while (j + 1 < vcols.size() && vcols[j + 1].index == last + 1 && Merged(r, last + 1)) {
        ++j;
        ++last;
        right_edge = vcols[j].at + vcols[j].size;
      }
      // Only a span that reaches the last visible column can go on beyond the view; any other has
      // already met its real end.
      if (j + 1 == vcols.size())
        while (last + 1 < ncols && Merged(r, last + 1)) right_edge += ColWidthPx(++last);
      const int width = right_edge - left;

      const Cell& cell = At(r, first);
      const bool fixed = r < fixed_rows_ || c < fixed_cols_;
      bool selected = false;
      // One selected part marks the whole span as selected.
      for (long m = first; m <= last && !selected; ++m) selected = Selected(r, m);
      const bool current = r == row_ && first <= col_ && col_ <= last;
      // The current cell keeps its normal colours when a focus style is set, whether or not the
      // grid has the focus.
      if (current && focus_rect_ != kFocusNone) selected = false;

      GridPaintCell pc;
      // One pixel is left off at the right and bottom for the lines: a cell at 40 that is 60 wide
      // covers 40 to 98, and its line stands at 99.
      pc.rect = CRect(left, vr.at, left + width - 1, vr.at + vr.size - 1);
      pc.clip = CRect(std::max(left, vc.at), vr.at, std::min(left + width - 1, bounds.right), std::min(vr.at + vr.size - 1, bounds.bottom));
      pc.fixed = fixed;
      // The selection colour wins, then the cell's own, then the grid's. A cell colour of 0 means
      // none is set, so it falls through to the grid's.
      pc.back = selected ? Color(back_sel_) : cell.back ? Color(cell.back) : Color(fixed ? back_fixed_ : back_);
      pc.fore = selected ? Color(fore_sel_) : cell.fore ? Color(cell.fore) : Color(fixed ? fore_fixed_ : fore_);
      pc.text = cell.text;
      // A negative cell alignment defers to the column of the span's first cell. General is
      // settled here, so renderers see only a definite code.
      short align = cell.alignment >= 0 ? cell.alignment : cols_[first].alignment;
      if (align == kAlignGeneral) align = IsNumber(cell.text) ? kAlignRightCenter : kAlignLeftCenter;
      pc.alignment = align;
      pc.bold = cell.bold;
      if (cell.picture) pc.picture = cell.picture->Bitmap();
      pc.picture_alignment = cell.picture_alignment;
      plan.cells.push_back(std::move(pc));

      // The lines at the right and bottom of the cell (inside its rectangle's last pixels).
      const COLORREF line = Color(fixed ? grid_color_fixed_ : grid_color_);
      const int rx = left + width - 1, by = vr.at + vr.size - 1;
      // The line starts at the visible part, so a span running under the fixed columns draws
      // nothing across them.
      plan.lines.push_back({CPoint(std::max(left, vc.at), by), CPoint(rx, by), line});
      plan.lines.push_back({CPoint(rx, vr.at), CPoint(rx, by), line});
      if (current && focused_ && focus_rect_ != kFocusNone) {
        plan.focus = true;
        plan.focus_heavy = focus_rect_ == kFocusHeavy;
        plan.focus_rect = CRect(left, vr.at, rx, by);
      }
    }
  }
  return plan;
}

void GridControl::Draw(CDC& dc, const CRect& bounds) { DrawGrid(dc, Plan(bounds)); }

}  // namespace ocx
