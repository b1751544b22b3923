// The grid control's model: its members by dispatch id, the current cell and
// the selection with their events, and the changes of its size and contents.
#include "platform/ocx/grid.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "platform/fw/backend.h"
#include "platform/fw/picture.h"
#include "platform/ocx/detail/grid_cells.h"

namespace ocx {

using namespace fw;
using namespace grid;

namespace {

[[noreturn]] void BadIndex(const char* what) { throw DispatchException(DISP_E_BADINDEX, std::string(what) + " outside the grid"); }
[[noreturn]] void BadValue(const char* what) { throw DispatchException(kErrorInvalidValue, std::string("invalid value of ") + what); }

}  // namespace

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
  rows_.resize(2);
  cols_.resize(2);
  for (Row& r : rows_) r.cells.resize(2);
}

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
  if (updating_bars_) return;
  GeometryChanged();
}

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
  const bool was = silent_;
  silent_ = true;
  std::size_t at = 0;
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
      if (strcasecmp(n.name, name.c_str()) != 0) continue;
      try {
        Invoke(n.id, DISPATCH_PROPERTYPUT, {Variant(static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 0)))});
      } catch (const DispatchException&) {
        // A template value the control refuses keeps the default.
      }
    }
  }
  silent_ = was;
}

// ---- Dispatch

Variant GridControl::Invoke(DISPID id, WORD flags, const std::vector<Variant>& a) {
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  auto need = [&](std::size_t n) {
    if (a.size() != n) throw DispatchException(DISP_E_BADPARAMCOUNT, "wrong number of arguments");
  };
  // A property without index: get takes nothing, put one value.
  auto plain = [&]() { need(put ? 1 : 0); };
  auto value = [&]() -> const Variant& { return a.back(); };
  auto read_only = [&]() {
    if (put) throw DispatchException(DISP_E_MEMBERNOTFOUND, "read-only property");
  };
  auto colour = [&](COLORREF& field) -> Variant {
    plain();
    if (!put) return Variant(static_cast<std::int32_t>(field));
    field = static_cast<COLORREF>(value().ToLong());
    Changed();
    return {};
  };
  // A property of a few codes.
  auto choice = [&](int& field, int lowest, int highest, const char* name) -> Variant {
    plain();
    if (!put) return Variant(static_cast<std::int32_t>(field));
    const long v = value().ToLong();
    if (v < lowest || v > highest) BadValue(name);
    field = static_cast<int>(v);
    Changed();
    return {};
  };
  auto current = [&]() -> Cell& {
    CheckRow(row_);
    CheckCol(col_);
    return At(row_, col_);
  };

  switch (id) {
    case kClear:
      need(0);
      Clear();
      return {};
    case kText: {
      plain();
      Cell& c = current();
      if (!put) return Variant(c.text);
      c.text = value().ToString();
      Changed();
      return {};
    }
    case kTextMatrix: {
      need(put ? 3 : 2);
      const long r = a[0].ToLong(), c = a[1].ToLong();
      CheckRow(r);
      CheckCol(c);
      if (!put) return Variant(At(r, c).text);
      At(r, c).text = a[2].ToString();
      Changed();
      return {};
    }
    case kRows:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(rows_.size()));
      SetRowCount(value().ToLong());
      return {};
    case kCols:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(cols_.size()));
      SetColCount(value().ToLong());
      return {};
    case kFixedRows:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(fixed_rows_));
      SetFixedRows(value().ToLong());
      return {};
    case kFixedCols:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(fixed_cols_));
      SetFixedCols(value().ToLong());
      return {};
    case kRow:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(row_));
      MoveTo(value().ToLong(), col_);
      return {};
    case kCol:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(col_));
      MoveTo(row_, value().ToLong());
      return {};
    case kRowSel:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(row_sel_));
      SelectTo(value().ToLong(), col_sel_);
      return {};
    case kColSel:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(col_sel_));
      SelectTo(row_sel_, value().ToLong());
      return {};
    case kTopRow:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(top_row_));
      SetTopRow(value().ToLong());
      return {};
    case kLeftCol:
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(left_col_));
      SetLeftCol(value().ToLong());
      return {};
    case kRedraw:
      plain();
      if (!put) return Variant(redraw_);
      SetRedraw(value().ToBool());
      return {};
    case grid::kBackColor: return colour(back_);
    case kForeColor: return colour(fore_);
    case kBackColorSel: return colour(back_sel_);
    case kForeColorSel: return colour(fore_sel_);
    case kBackColorBkg: return colour(back_bkg_);
    case kGridColor: return colour(grid_color_);
    case kGridColorFixed: return colour(grid_color_fixed_);
    case kFocusRect: return choice(focus_rect_, kFocusNone, kFocusHeavy, "FocusRect");
    case kSelectionMode: return choice(selection_mode_, kSelectFree, kSelectByColumn, "SelectionMode");
    case kMergeCells: return choice(merge_cells_, kMergeNever, kMergeRestrictAll, "MergeCells");
    case kRowHeightMin: {
      plain();
      if (!put) return Variant(static_cast<std::int32_t>(row_height_min_));
      const long v = value().ToLong();
      if (v < 0) BadValue("RowHeightMin");
      row_height_min_ = v;
      GeometryChanged();
      return {};
    }
    case kCellLeft:
    case kCellTop:
    case kCellWidth:
    case kCellHeight: {
      read_only();
      need(0);
      CheckRow(row_);
      CheckCol(col_);
      switch (id) {
        case kCellLeft: return Variant(static_cast<std::int32_t>(Twips(ColLeftPx(col_))));
        case kCellTop: return Variant(static_cast<std::int32_t>(Twips(RowTopPx(row_))));
        case kCellWidth: return Variant(static_cast<std::int32_t>(Twips(std::max(ColWidthPx(col_) - 1, 0))));
        default: return Variant(static_cast<std::int32_t>(Twips(std::max(RowHeightPx(row_) - 1, 0))));
      }
    }
    case kCellBackColor:
    case kCellForeColor: {
      plain();
      Cell& c = current();
      COLORREF& field = id == kCellBackColor ? c.back : c.fore;
      if (!put) return Variant(static_cast<std::int32_t>(field));
      field = static_cast<COLORREF>(value().ToLong());
      Changed();
      return {};
    }
    case kCellAlignment: {
      plain();
      Cell& c = current();
      if (!put) return Variant(static_cast<std::int16_t>(c.alignment >= 0 ? c.alignment : cols_[col_].alignment));
      const long v = value().ToLong();
      if (v < kAlignLeftTop || v > kAlignGeneral) BadValue("CellAlignment");
      c.alignment = static_cast<short>(v);
      Changed();
      return {};
    }
    case kCellPictureAlignment: {
      plain();
      Cell& c = current();
      if (!put) return Variant(static_cast<std::int16_t>(c.picture_alignment));
      const long v = value().ToLong();
      if (v < kAlignLeftTop || v > kPictureTile) BadValue("CellPictureAlignment");
      c.picture_alignment = static_cast<short>(v);
      Changed();
      return {};
    }
    case kCellFontBold: {
      plain();
      Cell& c = current();
      if (!put) return Variant(c.bold);
      c.bold = value().ToBool();
      Changed();
      return {};
    }
    case kCellPicture: {
      plain();
      Cell& c = current();
      if (!put) return c.picture ? Variant(std::const_pointer_cast<DispObject>(
                                       std::static_pointer_cast<const DispObject>(c.picture)))
                                 : Variant();
      if (!value().IsEmpty() && !value().IsObject()) throw DispatchException(DISP_E_TYPEMISMATCH, "not a picture");
      std::shared_ptr<const Picture> picture = PictureOf(value());
      if (value().IsObject() && value().ToObject() && !picture) throw DispatchException(DISP_E_TYPEMISMATCH, "not a picture");
      c.picture = std::move(picture);
      Changed();
      return {};
    }
    case kColAlignment: {
      need(put ? 2 : 1);
      const long col = a[0].ToLong();
      CheckCol(col);
      if (!put) return Variant(static_cast<std::int16_t>(cols_[col].alignment));
      const long v = a[1].ToLong();
      if (v < kAlignLeftTop || v > kAlignGeneral) BadValue("ColAlignment");
      cols_[col].alignment = static_cast<short>(v);
      Changed();
      return {};
    }
    case kColWidth: {
      need(put ? 2 : 1);
      const long col = a[0].ToLong();
      CheckCol(col);
      if (!put) return Variant(static_cast<std::int32_t>(cols_[col].width >= 0 ? cols_[col].width : kDefaultColTwips));
      const long v = a[1].ToLong();
      if (v < -1) BadValue("ColWidth");
      cols_[col].width = v;
      GeometryChanged();
      return {};
    }
    case kRowHeight: {
      need(put ? 2 : 1);
      const long row = a[0].ToLong();
      CheckRow(row);
      if (!put) return Variant(static_cast<std::int32_t>(Twips(RowHeightPx(row))));
      const long v = a[1].ToLong();
      if (v < -1) BadValue("RowHeight");
      rows_[row].height = v;
      GeometryChanged();
      return {};
    }
    case kMergeRow: {
      need(put ? 2 : 1);
      const long row = a[0].ToLong();
      CheckRow(row);
      if (!put) return Variant(rows_[row].merge);
      rows_[row].merge = a[1].ToBool();
      Changed();
      return {};
    }
    case kRowData: {
      need(put ? 2 : 1);
      const long row = a[0].ToLong();
      CheckRow(row);
      if (!put) return Variant(rows_[row].data);
      rows_[row].data = a[1].ToLong();
      return {};
    }
    default: throw DispatchException(DISP_E_MEMBERNOTFOUND, "no member " + std::to_string(id));
  }
}

// ---- State changes

bool GridControl::Fire(DISPID event) {
  if (silent_) return true;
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

GridControl::Cell& GridControl::At(long row, long col) { return rows_[row].cells[col]; }
const GridControl::Cell& GridControl::At(long row, long col) const { return rows_[row].cells[col]; }

void GridControl::Select(long row, long col, long row_sel, long col_sel) {
  CheckRow(row);
  CheckCol(col);
  CheckRow(row_sel);
  CheckCol(col_sel);
  const bool moves = row != row_ || col != col_;
  const bool widens = row_sel != row_sel_ || col_sel != col_sel_ || moves;
  if (moves && !Fire(kLeaveCellEvent)) return;
  row_ = row;
  col_ = col;
  row_sel_ = row_sel;
  col_sel_ = col_sel;
  Changed();
  if (moves && !Fire(kRowColChangeEvent)) return;
  if (widens) Fire(kSelChangeEvent);
}

void GridControl::MoveTo(long row, long col) { Select(row, col, row, col); }

void GridControl::SelectTo(long row_sel, long col_sel) {
  CheckRow(row_sel);
  CheckCol(col_sel);
  if (row_sel == row_sel_ && col_sel == col_sel_) return;
  row_sel_ = row_sel;
  col_sel_ = col_sel;
  Changed();
  Fire(kSelChangeEvent);
}

void GridControl::SetRowCount(long n) {
  if (n < 0 || n < fixed_rows_) BadValue("Rows");
  const long last = std::max(n - 1, 0L);
  const long row = std::min(row_, last), row_sel = std::min(row_sel_, last);
  const bool moves = row != row_;
  const bool widens = moves || row_sel != row_sel_;
  if (moves && !Fire(kLeaveCellEvent)) return;
  const bool fewer = n < static_cast<long>(rows_.size());
  Row fresh;
  fresh.cells.resize(cols_.size());
  rows_.resize(static_cast<std::size_t>(n), fresh);
  row_ = row;
  row_sel_ = row_sel;
  // Fewer rows scroll back as far as the rest needs.
  top_row_ = std::clamp(top_row_, fixed_rows_, std::max(fixed_rows_, fewer ? std::min(last, LastTopRow()) : last));
  GeometryChanged();
  if (moves && !Fire(kRowColChangeEvent)) return;
  if (widens) Fire(kSelChangeEvent);
}

void GridControl::SetColCount(long n) {
  if (n < 0 || n < fixed_cols_) BadValue("Cols");
  const long last = std::max(n - 1, 0L);
  const long col = std::min(col_, last), col_sel = std::min(col_sel_, last);
  const bool moves = col != col_;
  const bool widens = moves || col_sel != col_sel_;
  if (moves && !Fire(kLeaveCellEvent)) return;
  const bool fewer = n < static_cast<long>(cols_.size());
  cols_.resize(static_cast<std::size_t>(n));
  for (Row& r : rows_) r.cells.resize(static_cast<std::size_t>(n));
  col_ = col;
  col_sel_ = col_sel;
  left_col_ = std::clamp(left_col_, fixed_cols_, std::max(fixed_cols_, fewer ? std::min(last, LastLeftCol()) : last));
  GeometryChanged();
  if (moves && !Fire(kRowColChangeEvent)) return;
  if (widens) Fire(kSelChangeEvent);
}

void GridControl::SetFixedRows(long n) {
  if (n < 0 || n > static_cast<long>(rows_.size())) BadValue("FixedRows");
  fixed_rows_ = n;
  top_row_ = std::clamp(top_row_, n, std::max(n, static_cast<long>(rows_.size()) - 1));
  GeometryChanged();
}

void GridControl::SetFixedCols(long n) {
  if (n < 0 || n > static_cast<long>(cols_.size())) BadValue("FixedCols");
  fixed_cols_ = n;
  left_col_ = std::clamp(left_col_, n, std::max(n, static_cast<long>(cols_.size()) - 1));
  GeometryChanged();
}

void GridControl::SetTopRow(long row) {
  row = std::clamp(row, fixed_rows_, std::max(fixed_rows_, static_cast<long>(rows_.size()) - 1));
  if (row == top_row_) return;
  top_row_ = row;
  UpdateScrollBars();
  Changed();
  Fire(kScrollEvent);
}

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
  if (on) GeometryChanged();
}

void GridControl::Clear() {
  for (Row& r : rows_)
    for (Cell& c : r.cells) c = Cell();
  Changed();
}

void GridControl::Changed() {
  if (redraw_) Invalidate();
}

void GridControl::GeometryChanged() {
  if (!redraw_) return;
  UpdateScrollBars();
  Invalidate();
}

}  // namespace ocx
