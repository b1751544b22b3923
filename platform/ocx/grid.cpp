// The grid control's model: its members by dispatch id, the current cell and
// the selection with their events, and the changes of its size and contents.
#include "platform/ocx/grid.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <strings.h>

#include "platform/fw/backend.h"
#include "platform/fw/picture.h"
#include "platform/ocx/detail/grid_cells.h"

namespace ocx {

using namespace fw;
using namespace grid;

namespace {

// Holds a grid of rows, columns and cells and serves it through numeric member ids. Invoke finds
// the id in a single table, checks argument count, indexes and value range, and then runs the
// entry's get or put. Puts that move the current cell or change the size go through Select,
// SelectTo and the Set methods, which adjust the selection and scroll position and fire events. A
// handler may destroy the control, so Fire reports whether its members may still be touched.
// Repainting goes through Changed and GeometryChanged, which do nothing while redraw is off.
[[noreturn]] void BadIndex(const char* what) { throw DispatchException(DISP_E_BADINDEX, std::string(what) + " outside the grid"); }
[[noreturn]] void BadValue(const char* what) { throw DispatchException(kErrorInvalidValue, std::string("invalid value of ") + what); }

}  // namespace

// Registers the same factory under the class name and the class id, so a host can create the
// control by either.
void RegisterGridControl() {
  auto make = [] { return std::make_unique<GridControl>(); };
  RegisterOutsideControl(grid::kClassName, make);
  RegisterOutsideControl(grid::kClassId, make);
}

GridControl::GridControl()
    : back_(GetSysColor(COLOR_WINDOW)),
      fore_(GetSysColor(COLOR_WINDOWTEXT)),
      back_sel_(GetSysColor(COLOR_HIGHLIGHT)),
      fore_sel_(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      back_fixed_(GetSysColor(COLOR_BTNFACE)),
      fore_fixed_(GetSysColor(COLOR_BTNTEXT)),
      back_bkg_(RGB(128, 128, 128)),
      grid_color_(RGB(192, 192, 192)),
      grid_color_fixed_(RGB(0, 0, 0)) {
  // Starts as a 2 by 2 grid. Each row must hold as many cells as cols_ has entries, because At
  // indexes without a check; whatever resizes one must resize the other.
  rows_.resize(2);
  cols_.resize(2);
  for (Row& r : rows_) r.cells.resize(2);
}

// Fire holds a share of this flag, so it can still read it after the control itself is gone.
GridControl::~GridControl() { *alive_ = false; }

// ---- Hosting

void GridControl::OnAttach(CWnd* host) {
  dpi_ = GetBackend().ScreenDpi();
  if (dpi_ <= 0) dpi_ = 96;
  const CRect c = host->GetClientRect();
  client_ = c.Size();
}

void GridControl::OnHostSize(int cx, int cy) {
  client_ = CSize(cx, cy);
  // The new size is kept even while updating_bars_ is set; just the geometry pass, which would
  // call UpdateScrollBars again, is left out.
  if (updating_bars_) return;
  GeometryChanged();
}

// A drag in progress does not outlive the host window.
void GridControl::OnDetach() { drag_ = Drag::kNone; }

void GridControl::LoadProperties(std::string_view properties) {
  // "Name=value;..." with the names of the members; unknown names are left alone.
  static const struct {
    const char* name;
    DISPID id;
  } kNames[] = {{"Rows", kRows},
                {"Cols", kCols},
                {"FixedRows", kFixedRows},
                {"FixedCols", kFixedCols},
                {"FocusRect", kFocusRect},
                {"SelectionMode", kSelectionMode},
                {"MergeCells", kMergeCells},
                {"RowHeightMin", kRowHeightMin},
                {"GridColor", kGridColor},
                {"GridColorFixed", kGridColorFixed},
                {"BackColor", grid::kBackColor},
                {"BackColorSel", kBackColorSel},
                {"BackColorBkg", kBackColorBkg},
                {"ForeColor", kForeColor},
                {"ForeColorSel", kForeColorSel}};
  // The puts below go through Invoke and would fire events, so these are silenced meanwhile. The
  // former value is put back at the end, which leaves a control that was already silent as it was.
  const bool was = silent_;
  silent_ = true;
  std::size_t at = 0;
  // For "Rows=5;Cols=3" the items end at 6 and 13; `at` becomes 7 and then 14, past the size of
  // 13, which ends the loop. An empty item, as after a closing semicolon, has no equals sign and
  // is skipped.
  while (at <= properties.size()) {
    std::size_t end = properties.find(';', at);
    if (end == std::string_view::npos) end = properties.size();
    const std::string_view item = properties.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string name(item.substr(0, eq));
    const std::string value(item.substr(eq + 1));
    for (const auto& n : kNames) {
      // Names match in any case. Items take effect in the order of the text, and a later one sees
      // the grid the earlier ones left: in a new grid "FixedRows=3;Rows=10" has its 3 refused,
      // since there are just two rows at that point.
      if (strcasecmp(n.name, name.c_str()) != 0) continue;
      try {
        // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal; text that is no
        // number gives 0.
        Invoke(n.id, DISPATCH_PROPERTYPUT, {Variant(static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 0)))});
      } catch (const DispatchException&) {
        // A template value the control refuses keeps the default.
      }
    }
  }
  silent_ = was;
}

// ---- Dispatch

// One member of the dispatch interface: the indexes it takes (a put adds its
// value last), the range a put's value must keep, and how it is got and put.
// A member without put is read-only; a method has only `get`, which runs it.
struct GridControl::Member {
  // kCurrentCell takes no index from the caller, but Invoke fills in and checks row_ and col_, so
  // its entries get a valid position just as kCell entries do.
  enum class Takes { kNothing, kCurrentCell, kCol, kRow, kCell, kMethod };
  struct Where {
    long row = 0, col = 0;
  };
  using Get = Variant (*)(GridControl& g, Where at);
  using Put = void (*)(GridControl& g, Where at, const Variant& value);

  DISPID id;
  const char* name;
  Takes takes;
  // Plain function pointers: the table's lambdas capture nothing and get the grid as an argument.
  Get get;
  Put put = nullptr;
  // Both ends belong to the range. Left at these defaults, the value is handed to put without
  // being converted to a number first.
  long lowest = LONG_MIN, highest = LONG_MAX;

  // The count for a get; a put brings one argument more, its value.
  std::size_t Indexes() const {
    switch (takes) {
      case Takes::kCol:
      case Takes::kRow: return 1;
      case Takes::kCell: return 2;
      default: return 0;
    }
  }

  // A colour of the whole grid.
  template <COLORREF GridControl::*F>
  static Member Colour(DISPID id, const char* name) {
    // The field is a template argument rather than a captured variable, since a lambda with
    // captures would not convert to the function pointers of Get and Put.
    return {id, name, Takes::kNothing, [](GridControl& g, Where) { return Variant(static_cast<std::int32_t>(g.*F)); },
            [](GridControl& g, Where, const Variant& v) {
              g.*F = static_cast<COLORREF>(v.ToLong());
              g.Changed();
            }};
  }
  // One of a few codes.
  template <int GridControl::*F>
  static Member Code(DISPID id, const char* name, int lowest, int highest) {
    return {id,
            name,
            Takes::kNothing,
            [](GridControl& g, Where) { return Variant(static_cast<std::int32_t>(g.*F)); },
            [](GridControl& g, Where, const Variant& v) {
              // Invoke has already refused codes outside lowest and highest.
              g.*F = static_cast<int>(v.ToLong());
              g.Changed();
            },
            lowest,
            highest};
  }
};

// Returns null for an unknown id. The entries index rows_, cols_ and At directly and rely on
// Invoke having checked the position first, so they must not be called around it.
const GridControl::Member* GridControl::FindMember(DISPID id) {
  using M = Member;
  using T = M::Takes;
  using W = M::Where;
  // Built on the first call and kept for good, so the pointers returned here and stored in kById
  // stay valid.
  static const Member kMembers[] = {
      {kText, "Text", T::kCurrentCell, [](GridControl& g, W at) { return Variant(g.At(at.row, at.col).text); },
       [](GridControl& g, W at, const Variant& v) {
         g.At(at.row, at.col).text = v.ToString();
         g.Changed();
       }},
      {kRows, "Rows", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.rows_.size())); },
       [](GridControl& g, W, const Variant& v) { g.SetRowCount(v.ToLong()); }},
      {kCols, "Cols", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.cols_.size())); },
       [](GridControl& g, W, const Variant& v) { g.SetColCount(v.ToLong()); }},
      {kFixedRows, "FixedRows", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.fixed_rows_)); },
       [](GridControl& g, W, const Variant& v) { g.SetFixedRows(v.ToLong()); }},
      {kFixedCols, "FixedCols", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.fixed_cols_)); },
       [](GridControl& g, W, const Variant& v) { g.SetFixedCols(v.ToLong()); }},
      {kTopRow, "TopRow", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.top_row_)); },
       [](GridControl& g, W, const Variant& v) { g.SetTopRow(v.ToLong()); }},
      {kLeftCol, "LeftCol", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.left_col_)); },
       [](GridControl& g, W, const Variant& v) { g.SetLeftCol(v.ToLong()); }},
      {kRow, "Row", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.row_)); },
       [](GridControl& g, W, const Variant& v) { g.MoveTo(v.ToLong(), g.col_); }},
      {kCol, "Col", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.col_)); },
       [](GridControl& g, W, const Variant& v) { g.MoveTo(g.row_, v.ToLong()); }},
      {kRowSel, "RowSel", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.row_sel_)); },
       [](GridControl& g, W, const Variant& v) { g.SelectTo(v.ToLong(), g.col_sel_); }},
      {kColSel, "ColSel", T::kNothing, [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.col_sel_)); },
       [](GridControl& g, W, const Variant& v) { g.SelectTo(g.row_sel_, v.ToLong()); }},
      M::Colour<&GridControl::back_sel_>(kBackColorSel, "BackColorSel"),
      M::Colour<&GridControl::fore_sel_>(kForeColorSel, "ForeColorSel"),
      M::Colour<&GridControl::back_bkg_>(kBackColorBkg, "BackColorBkg"),
      M::Code<&GridControl::focus_rect_>(kFocusRect, "FocusRect", kFocusNone, kFocusHeavy),
      {kRedraw, "Redraw", T::kNothing, [](GridControl& g, W) { return Variant(g.redraw_); },
       [](GridControl& g, W, const Variant& v) { g.SetRedraw(v.ToBool()); }},
      {kCellLeft, "CellLeft", T::kCurrentCell,
       [](GridControl& g, W at) { return Variant(static_cast<std::int32_t>(g.Twips(g.ColLeftPx(at.col)))); }},
      {kCellTop, "CellTop", T::kCurrentCell,
       [](GridControl& g, W at) { return Variant(static_cast<std::int32_t>(g.Twips(g.RowTopPx(at.row)))); }},
      {kCellWidth, "CellWidth", T::kCurrentCell,
       [](GridControl& g, W at) { return Variant(static_cast<std::int32_t>(g.Twips(std::max(g.ColWidthPx(at.col) - 1, 0)))); }},
      {kCellHeight, "CellHeight", T::kCurrentCell,
       [](GridControl& g, W at) { return Variant(static_cast<std::int32_t>(g.Twips(std::max(g.RowHeightPx(at.row) - 1, 0)))); }},
      {kRowHeightMin, "RowHeightMin", T::kNothing,
       [](GridControl& g, W) { return Variant(static_cast<std::int32_t>(g.row_height_min_)); },
       [](GridControl& g, W, const Variant& v) {
         // Row heights may change with the minimum, so this needs the scroll bars brought up to
         // date, not just a repaint.
         g.row_height_min_ = v.ToLong();
         g.GeometryChanged();
       },
       0},
      M::Colour<&GridControl::grid_color_>(kGridColor, "GridColor"),
      M::Colour<&GridControl::grid_color_fixed_>(kGridColorFixed, "GridColorFixed"),
      {kCellBackColor, "CellBackColor", T::kCurrentCell,
       [](GridControl& g, W at) { return Variant(static_cast<std::int32_t>(g.At(at.row, at.col).back)); },
       [](GridControl& g, W at, const Variant& v) {
         g.At(at.row, at.col).back = static_cast<COLORREF>(v.ToLong());
         g.Changed();
       }},
      {kCellForeColor, "CellForeColor", T::kCurrentCell,
       [](GridControl& g, W at) { return Variant(static_cast<std::int32_t>(g.At(at.row, at.col).fore)); },
       [](GridControl& g, W at, const Variant& v) {
         g.At(at.row, at.col).fore = static_cast<COLORREF>(v.ToLong());
         g.Changed();
       }},
      {kCellAlignment, "CellAlignment", T::kCurrentCell,
       [](GridControl& g, W at) {
         // A negative alignment means the cell has none of its own, and the column's is reported
         // instead.
         const short own = g.At(at.row, at.col).alignment;
         return Variant(static_cast<std::int16_t>(own >= 0 ? own : g.cols_[at.col].alignment));
       },
       [](GridControl& g, W at, const Variant& v) {
         g.At(at.row, at.col).alignment = static_cast<short>(v.ToLong());
         g.Changed();
       },
       kAlignLeftTop, kAlignGeneral},
      {kCellPicture, "CellPicture", T::kCurrentCell,
       [](GridControl& g, W at) {
         // The cell keeps its picture as const while a Variant takes a plain object pointer, hence
         // the casts. A cell without a picture gives an empty Variant.
         const Cell& c = g.At(at.row, at.col);
         return c.picture ? Variant(std::const_pointer_cast<DispObject>(std::static_pointer_cast<const DispObject>(c.picture)))
                          : Variant();
       },
       [](GridControl& g, W at, const Variant& v) {
         // An empty value passes this test and the next, while a number or a text is refused.
         if (!v.IsEmpty() && !v.IsObject()) throw DispatchException(DISP_E_TYPEMISMATCH, "not a picture");
         std::shared_ptr<const Picture> picture = PictureOf(v);
         // An object that yields no picture is refused, but a null object is let through. Both
         // tests come before the cell is touched, so a refused put leaves the old picture in
         // place.
         if (v.IsObject() && v.ToObject() && !picture) throw DispatchException(DISP_E_TYPEMISMATCH, "not a picture");
         g.At(at.row, at.col).picture = std::move(picture);
         g.Changed();
       }},
      {kCellPictureAlignment, "CellPictureAlignment", T::kCurrentCell,
       [](GridControl& g, W at) { return Variant(static_cast<std::int16_t>(g.At(at.row, at.col).picture_alignment)); },
       [](GridControl& g, W at, const Variant& v) {
         g.At(at.row, at.col).picture_alignment = static_cast<short>(v.ToLong());
         g.Changed();
       },
       kAlignLeftTop, kPictureTile},
      M::Code<&GridControl::selection_mode_>(kSelectionMode, "SelectionMode", kSelectFree, kSelectByColumn),
      M::Code<&GridControl::merge_cells_>(kMergeCells, "MergeCells", kMergeNever, kMergeRestrictAll),
      {kColAlignment, "ColAlignment", T::kCol,
       [](GridControl& g, W at) { return Variant(static_cast<std::int16_t>(g.cols_[at.col].alignment)); },
       [](GridControl& g, W at, const Variant& v) {
         g.cols_[at.col].alignment = static_cast<short>(v.ToLong());
         g.Changed();
       },
       kAlignLeftTop, kAlignGeneral},
      {kColWidth, "ColWidth", T::kCol,
       [](GridControl& g, W at) {
         // A negative width stands for the default one and is reported as kDefaultColTwips; -1 is
         // the lowest value a put may give.
         const long w = g.cols_[at.col].width;
         return Variant(static_cast<std::int32_t>(w >= 0 ? w : kDefaultColTwips));
       },
       [](GridControl& g, W at, const Variant& v) {
         g.cols_[at.col].width = v.ToLong();
         g.GeometryChanged();
       },
       -1},
      {kRowHeight, "RowHeight", T::kRow,
       [](GridControl& g, W at) { return Variant(static_cast<std::int32_t>(g.Twips(g.RowHeightPx(at.row)))); },
       [](GridControl& g, W at, const Variant& v) {
         // The get works from the height in pixels and converts it to twips, so what is read back
         // can differ from the number stored here.
         g.rows_[at.row].height = v.ToLong();
         g.GeometryChanged();
       },
       -1},
      {kMergeRow, "MergeRow", T::kRow, [](GridControl& g, W at) { return Variant(g.rows_[at.row].merge); },
       [](GridControl& g, W at, const Variant& v) {
         g.rows_[at.row].merge = v.ToBool();
         g.Changed();
       }},
      {kRowData, "RowData", T::kRow, [](GridControl& g, W at) { return Variant(g.rows_[at.row].data); },
       [](GridControl& g, W at, const Variant& v) { g.rows_[at.row].data = v.ToLong(); }},
      {kTextMatrix, "TextMatrix", T::kCell, [](GridControl& g, W at) { return Variant(g.At(at.row, at.col).text); },
       [](GridControl& g, W at, const Variant& v) {
         g.At(at.row, at.col).text = v.ToString();
         g.Changed();
       }},
      {kClear, "Clear", T::kMethod,
       [](GridControl& g, W) {
         g.Clear();
         return Variant();
       }},
      {kCellFontBold, "CellFontBold", T::kCurrentCell, [](GridControl& g, W at) { return Variant(g.At(at.row, at.col).bold); },
       [](GridControl& g, W at, const Variant& v) {
         g.At(at.row, at.col).bold = v.ToBool();
         g.Changed();
       }},
      M::Colour<&GridControl::back_>(grid::kBackColor, "BackColor"),
      M::Colour<&GridControl::fore_>(kForeColor, "ForeColor"),
  };
  // By id for the ids from 0 up, which a grid's filling looks up thousands of times.
  static const auto kById = [] {
    // Covers ids 0 to 127. The first entry with an id wins, as it would in the search further
    // down.
    std::array<const Member*, 128> by{};
    for (const Member& m : kMembers)
      if (m.id >= 0 && m.id < static_cast<DISPID>(by.size()) && !by[static_cast<std::size_t>(m.id)])
        by[static_cast<std::size_t>(m.id)] = &m;
    return by;
  }();
  // An id in this range without an entry gives null at once; the search below serves negative ids
  // and those from 128 up.
  if (id >= 0 && id < static_cast<DISPID>(kById.size())) return kById[static_cast<std::size_t>(id)];
  for (const Member& m : kMembers)
    if (m.id == id) return &m;
  return nullptr;
}

// The single way in for gets, puts and methods. Each check throws before get or put runs, so a
// refused call changes nothing in the grid.
Variant GridControl::Invoke(DISPID id, WORD flags, const std::vector<Variant>& a) {
  const Member* m = FindMember(id);
  if (!m) throw DispatchException(DISP_E_MEMBERNOTFOUND, "no member " + std::to_string(id));
  // For a method the put flags are ignored and its get runs whatever the flags say.
  const bool put = m->takes != Member::Takes::kMethod && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (put && !m->put) throw DispatchException(DISP_E_MEMBERNOTFOUND, "read-only property");
  // TextMatrix, for example, takes row and column in a get and three arguments, the text last, in
  // a put.
  if (a.size() != m->Indexes() + (put ? 1 : 0)) throw DispatchException(DISP_E_BADPARAMCOUNT, "wrong number of arguments");
  Member::Where at;
  switch (m->takes) {
    case Member::Takes::kCurrentCell:
      // The current cell needs the check as well: after Rows is set to 0, row_ is 0 but there is
      // no row 0.
      at = {row_, col_};
      CheckRow(at.row);
      CheckCol(at.col);
      break;
    case Member::Takes::kCol:
      at.col = a[0].ToLong();
      CheckCol(at.col);
      break;
    case Member::Takes::kRow:
      at.row = a[0].ToLong();
      CheckRow(at.row);
      break;
    case Member::Takes::kCell:
      at = {a[0].ToLong(), a[1].ToLong()};
      CheckRow(at.row);
      CheckCol(at.col);
      break;
    case Member::Takes::kNothing:
    case Member::Takes::kMethod: break;
  }
  if (!put) return m->get(*this, at);
  const Variant& value = a.back();
  // Converted to a number just for members with a range, so a text put to Text or TextMatrix is
  // never forced through ToLong.
  if (m->lowest != LONG_MIN || m->highest != LONG_MAX) {
    const long v = value.ToLong();
    if (v < m->lowest || v > m->highest) BadValue(m->name);
  }
  m->put(*this, at, value);
  return {};
}

// ---- State changes

bool GridControl::Fire(DISPID event) {
  // True tells the caller that the control still exists, which holds when no event is sent.
  if (silent_) return true;
  // The share must be taken before the event. A handler may destroy the control, and from then on
  // this local copy is all that can be read.
  std::shared_ptr<bool> alive = alive_;
  FireEvent(event);
  return *alive;
}

void GridControl::CheckRow(long row) const {
  if (row < 0 || row >= static_cast<long>(rows_.size())) BadIndex("row");
}
void GridControl::CheckCol(long col) const {
  if (col < 0 || col >= static_cast<long>(cols_.size())) BadIndex("column");
}

// Does not check its indexes; callers pass positions that CheckRow and CheckCol have accepted.
GridControl::Cell& GridControl::At(long row, long col) { return rows_[row].cells[col]; }
const GridControl::Cell& GridControl::At(long row, long col) const { return rows_[row].cells[col]; }

// Sets the current cell and the selection's other corner together. A move fires leave-cell,
// row-col-change and selection-change in that order; a change of the far corner alone fires just
// the last.
void GridControl::Select(long row, long col, long row_sel, long col_sel) {
  // All four indexes are checked before the first event or assignment, so a bad one leaves the
  // state whole.
  CheckRow(row);
  CheckCol(col);
  CheckRow(row_sel);
  CheckCol(col_sel);
  // Compared with the old position, so this has to be worked out before the fields are assigned.
  const bool moves = row != row_ || col != col_;
  const bool widens = row_sel != row_sel_ || col_sel != col_sel_ || moves;
  // Fired while row_ and col_ still name the old cell, so a handler can read the cell being left.
  // If the handler destroyed the control, nothing more may be touched.
  if (moves && !Fire(kLeaveCellEvent)) return;
  row_ = row;
  col_ = col;
  row_sel_ = row_sel;
  col_sel_ = col_sel;
  Changed();
  if (moves && !Fire(kRowColChangeEvent)) return;
  if (widens) Fire(kSelChangeEvent);
}

// Draws the selection in to the one new cell.
void GridControl::MoveTo(long row, long col) { Select(row, col, row, col); }

// The current cell stays where it is, so no leave-cell or row-col-change event is due.
void GridControl::SelectTo(long row_sel, long col_sel) {
  CheckRow(row_sel);
  CheckCol(col_sel);
  if (row_sel == row_sel_ && col_sel == col_sel_) return;
  row_sel_ = row_sel;
  col_sel_ = col_sel;
  Changed();
  // The last step, so the result of Fire need not be looked at; a statement added after it would
  // have to test it.
  Fire(kSelChangeEvent);
}

void GridControl::SetRowCount(long n) {
  // The fixed rows must still fit, so 0 is accepted only when there are none.
  if (n < 0 || n < fixed_rows_) BadValue("Rows");
  const long last = std::max(n - 1, 0L);
  // Going from 10 rows to 4 with the current row at 7 moves it to 3, the new last row. With no
  // rows left both indexes become 0.
  const long row = std::min(row_, last), row_sel = std::min(row_sel_, last);
  const bool moves = row != row_;
  const bool widens = moves || row_sel != row_sel_;
  // Fired before the rows are cut, so a handler can still read the cell that is about to go.
  if (moves && !Fire(kLeaveCellEvent)) return;
  const bool fewer = n < static_cast<long>(rows_.size());
  // Added rows are copies of this one, which already has a cell for each column.
  Row fresh;
  fresh.cells.resize(cols_.size());
  rows_.resize(static_cast<std::size_t>(n), fresh);
  // Assigned before the repaint and the events below, so both find indexes that suit the new size.
  row_ = row;
  row_sel_ = row_sel;
  // Fewer rows scroll back as far as the rest needs.
  top_row_ = std::clamp(top_row_, fixed_rows_, std::max(fixed_rows_, fewer ? std::min(last, LastTopRow()) : last));
  GeometryChanged();
  if (moves && !Fire(kRowColChangeEvent)) return;
  if (widens) Fire(kSelChangeEvent);
}

// The counterpart of SetRowCount for columns, with the same order of events and assignments.
void GridControl::SetColCount(long n) {
  if (n < 0 || n < fixed_cols_) BadValue("Cols");
  const long last = std::max(n - 1, 0L);
  const long col = std::min(col_, last), col_sel = std::min(col_sel_, last);
  const bool moves = col != col_;
  const bool widens = moves || col_sel != col_sel_;
  if (moves && !Fire(kLeaveCellEvent)) return;
  const bool fewer = n < static_cast<long>(cols_.size());
  cols_.resize(static_cast<std::size_t>(n));
  // Each row follows the new column count, as At relies on.
  for (Row& r : rows_) r.cells.resize(static_cast<std::size_t>(n));
  col_ = col;
  col_sel_ = col_sel;
  // When columns go, the view is pulled back to LastLeftCol at the furthest, which is asked after
  // cols_ has its new size. When columns are added, the first scrolled one stays put.
  left_col_ = std::clamp(left_col_, fixed_cols_, std::max(fixed_cols_, fewer ? std::min(last, LastLeftCol()) : last));
  GeometryChanged();
  if (moves && !Fire(kRowColChangeEvent)) return;
  if (widens) Fire(kSelChangeEvent);
}

void GridControl::SetFixedRows(long n) {
  // n may equal the number of rows, which makes them all fixed.
  if (n < 0 || n > static_cast<long>(rows_.size())) BadValue("FixedRows");
  // A grid not scrolled stays so: its first scrollable row is the new first.
  const bool unscrolled = top_row_ <= fixed_rows_;
  fixed_rows_ = n;
  // The inner max keeps the upper limit from dropping below the lower one, which std::clamp does
  // not allow: with all 5 rows fixed n is 5, but the last index is 4.
  top_row_ = unscrolled ? n : std::clamp(top_row_, n, std::max(n, static_cast<long>(rows_.size()) - 1));
  GeometryChanged();
}

void GridControl::SetFixedCols(long n) {
  if (n < 0 || n > static_cast<long>(cols_.size())) BadValue("FixedCols");
  // As with rows: a grid at its leftmost position stays there when the number of fixed columns
  // changes.
  const bool unscrolled = left_col_ <= fixed_cols_;
  fixed_cols_ = n;
  left_col_ = unscrolled ? n : std::clamp(left_col_, n, std::max(n, static_cast<long>(cols_.size()) - 1));
  GeometryChanged();
}

// Unlike a put to Row, a row out of range is not refused but moved to the nearest scrollable one.
// If that is already the top row, neither a repaint nor a scroll event follows.
void GridControl::SetTopRow(long row) {
  row = std::clamp(row, fixed_rows_, std::max(fixed_rows_, static_cast<long>(rows_.size()) - 1));
  if (row == top_row_) return;
  top_row_ = row;
  UpdateScrollBars();
  Changed();
  Fire(kScrollEvent);
}

// Limits and skips in the same way as SetTopRow.
void GridControl::SetLeftCol(long col) {
  col = std::clamp(col, fixed_cols_, std::max(fixed_cols_, static_cast<long>(cols_.size()) - 1));
  if (col == left_col_) return;
  left_col_ = col;
  UpdateScrollBars();
  Changed();
  Fire(kScrollEvent);
}

void GridControl::SetRedraw(bool on) {
  if (on == redraw_) return;
  redraw_ = on;
  // Makes up for the scroll bar updates and repaints that Changed and GeometryChanged skipped
  // while redraw was off.
  if (on) GeometryChanged();
}

// Resets the cells to their defaults: text, colours, alignment, font and picture. The number of
// rows and columns, their sizes, the merge flags and the row data stay.
void GridControl::Clear() {
  for (Row& r : rows_)
    for (Cell& c : r.cells) c = Cell();
  Changed();
}

// For changes that affect neither sizes nor counts; those that do need GeometryChanged, or the
// scroll bars go stale.
void GridControl::Changed() {
  if (redraw_) Invalidate();
}

void GridControl::GeometryChanged() {
  if (!redraw_) return;
  UpdateScrollBars();
  Invalidate();
}

}  // namespace ocx
