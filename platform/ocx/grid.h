#pragma once
// The grid control: rows and columns of texts with fixed rows and columns,
// a current cell and a selection, per-cell colours, alignment, bold and
// pictures, merging of equal neighbours, scrolling, and the events of
// grid_ids.h. Everything is reached by dispatch id (Invoke); the host
// window's input arrives through OnHostMessage. Rows and columns count from
// 0, fixed ones included; sizes are in twips at the screen's resolution.
//
// The current-cell members act on (Row, Col). Setting Row or Col collapses
// the selection to the current cell; RowSel and ColSel then widen it.
// LeaveCell fires before the current cell moves, RowColChange after it,
// SelChange after every change of the selection (a program's too), Scroll
// after TopRow or LeftCol changed. With Redraw off nothing is painted; turning
// it on paints once.
//
// Threads: the user-interface thread only (the host's calls come there).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fw/dispatch.h"
#include "platform/fw/wnd.h"
#include "platform/ocx/grid_ids.h"
#include "platform/ocx/grid_paint.h"

namespace ocx {

// Registers the control under grid::kClassName and grid::kClassId (once is enough; again does no harm).
void RegisterGridControl();

class GridControl : public fw::OutsideControl {
 public:
  GridControl();
  ~GridControl() override;

  fw::Variant Invoke(fw::DISPID dispid, fw::WORD flags, const std::vector<fw::Variant>& args) override;
  void Draw(fw::CDC& dc, const fw::CRect& bounds) override;
  void OnAttach(fw::CWnd* host) override;
  void OnHostSize(int cx, int cy) override;
  void OnDetach() override;
  // The control's own input: mouse, wheel, keys, focus, scroll bars.
  bool OnHostMessage(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam, fw::LRESULT* result) override;
  void LoadProperties(std::string_view properties) override;

  // What a paint of `bounds` shows: the visible cells only, none with Redraw off.
  GridPaint Plan(const fw::CRect& bounds) const;

 private:
  struct Cell;
  struct Row;
  struct Column;
  struct Layout;
  struct Member;

  // The member of a dispatch id (grid.cpp's table), or null.
  static const Member* FindMember(fw::DISPID id);

  // ---- State changes (each keeps the rules of the header comment)
  void SetRowCount(long n);
  void SetColCount(long n);
  void SetFixedRows(long n);
  void SetFixedCols(long n);
  // Moves the current cell (collapsing the selection) with its events.
  void MoveTo(long row, long col);
  // Sets the selection's other corner with its events.
  void SelectTo(long row_sel, long col_sel);
  // The current cell and the selection at once (a click in a fixed column).
  void Select(long row, long col, long row_sel, long col_sel);
  void SetTopRow(long row);
  void SetLeftCol(long col);
  void SetRedraw(bool on);
  void Clear();
  void Changed();            // contents changed: repaint
  void GeometryChanged();    // sizes changed: scroll bars, then repaint

  // ---- Input
  void OnButtonDown(fw::UINT msg, fw::WPARAM flags, fw::CPoint pt);
  void OnButtonUp(fw::UINT msg, fw::WPARAM flags, fw::CPoint pt);
  void OnMouseMove(fw::WPARAM flags, fw::CPoint pt);
  void OnWheel(fw::WPARAM wparam, fw::LPARAM lparam);
  void OnKeyDown(fw::UINT vk);
  void OnKeyUp(fw::UINT vk);
  void OnScroll(bool vertical, fw::UINT code, int pos);
  void DragTo(fw::CPoint pt);
  void EnsureVisible(long row, long col);

  // ---- Geometry (pixels of the host's client area)
  int Px(long twips) const;
  long Twips(int px) const;
  int RowHeightPx(long row) const;
  int ColWidthPx(long col) const;
  int RowTopPx(long row) const;   // with TopRow applied; negative above the scrolled area
  int ColLeftPx(long col) const;
  long RowAt(int y) const;        // -1 outside the rows
  long ColAt(int x) const;
  long LastTopRow() const;        // the TopRow that shows the last row at the bottom
  long LastLeftCol() const;
  long RowsPerPage() const;
  void UpdateScrollBars();

  // ---- Events (false when the control went away while its event ran)
  bool Fire(fw::DISPID event);
  void FireMouse(fw::DISPID event, short button, fw::WPARAM flags, fw::CPoint pt);

  // ---- Helpers
  Cell& At(long row, long col);
  const Cell& At(long row, long col) const;
  void CheckRow(long row) const;
  void CheckCol(long col) const;
  bool Merged(long row, long col) const;  // cells col - 1 and col of the row show as one
  bool Selected(long row, long col) const;
  short Shift() const;
  fw::COLORREF Color(fw::COLORREF value) const;  // a system colour (high bit) in RGB

  std::vector<Row> rows_;
  std::vector<Column> cols_;
  long fixed_rows_ = 1, fixed_cols_ = 1;
  long row_ = 1, col_ = 1, row_sel_ = 1, col_sel_ = 1;
  long top_row_ = 1, left_col_ = 1;
  bool redraw_ = true;
  long row_height_min_ = 0;
  int focus_rect_ = grid::kFocusLight;
  int selection_mode_ = grid::kSelectFree;
  int merge_cells_ = grid::kMergeNever;
  fw::COLORREF back_, fore_, back_sel_, fore_sel_, back_fixed_, fore_fixed_, back_bkg_, grid_color_, grid_color_fixed_;
  int dpi_ = 96;
  fw::CSize client_;
  bool focused_ = false;
  // A press of the left button in the grid, while the button is down.
  enum class Drag { kNone, kCells, kRows, kCols } drag_ = Drag::kNone;
  bool pressed_ = false;
  bool updating_bars_ = false;
  bool silent_ = false;  // no events: a template's properties are being set
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ocx
