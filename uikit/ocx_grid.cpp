// The grid wrapper's members: each one dispatch call on the hosted control.
#include "uikit/ocx_grid.h"

#include <algorithm>

#include "platform/fw/dc.h"

using namespace fw;
namespace g = ocx::grid;

FW_IMPLEMENT_DYNCREATE(COcxGrid, CWnd)

namespace {
// Fixes the variant's type at 32 bits for indexes, counts, sizes and colours. Alignments and flags
// do not pass through here: they are wrapped as 16-bit and boolean variants where they are used.
Variant L(std::int32_t v) { return Variant(v); }
// Twips the columns leave free of the width inside the window: the cells'
// rounding to pixels never makes them overflow into a horizontal scroll bar.
constexpr std::int32_t kFitSlackTwips = 30;
}  // namespace

// The class name and the create context stay unnamed because neither is used: the control comes
// from g::kClassId. The shorter overload in the header passes a null class name and ends up here.
bool COcxGrid::Create(const char*, const char* window_name, DWORD style, const CRect& rect, CWnd* parent, UINT id,
                      CCreateContext*) {
  return CreateControl(g::kClassId, window_name, style, rect, parent, id);
}

// GetLong and PutLong carry 32-bit properties that take no index. A property with a row or a
// column needs arguments beside its value, so those members call InvokeHelper themselves.
std::int32_t COcxGrid::GetLong(DISPID id) { return GetProperty(id).ToLong(); }
void COcxGrid::PutLong(DISPID id, std::int32_t value) { SetProperty(id, L(value)); }

void COcxGrid::Clear() { InvokeHelper(g::kClear, DISPATCH_METHOD); }
std::int32_t COcxGrid::GetBackColor() { return GetLong(g::kBackColor); }
std::int32_t COcxGrid::GetBackColorSel() { return GetLong(g::kBackColorSel); }
std::int16_t COcxGrid::GetCellAlignment() { return GetProperty(g::kCellAlignment).ToShort(); }
std::int32_t COcxGrid::GetCellBackColor() { return GetLong(g::kCellBackColor); }
std::int32_t COcxGrid::GetCellForeColor() { return GetLong(g::kCellForeColor); }
std::int32_t COcxGrid::GetCellHeight() { return GetLong(g::kCellHeight); }
std::int32_t COcxGrid::GetCellLeft() { return GetLong(g::kCellLeft); }
std::int32_t COcxGrid::GetCellTop() { return GetLong(g::kCellTop); }
std::int32_t COcxGrid::GetCellWidth() { return GetLong(g::kCellWidth); }
std::int32_t COcxGrid::GetCol() { return GetLong(g::kCol); }
std::int32_t COcxGrid::GetColSel() { return GetLong(g::kColSel); }
std::int32_t COcxGrid::GetCols() { return GetLong(g::kCols); }
std::int32_t COcxGrid::GetFixedRows() { return GetLong(g::kFixedRows); }
std::int32_t COcxGrid::GetForeColor() { return GetLong(g::kForeColor); }
std::int32_t COcxGrid::GetForeColorSel() { return GetLong(g::kForeColorSel); }
std::int32_t COcxGrid::GetLeftCol() { return GetLong(g::kLeftCol); }
std::int32_t COcxGrid::GetRow() { return GetLong(g::kRow); }
// A property with an index is read like a function: the row goes in as the argument of a property
// get.
std::int32_t COcxGrid::GetRowData(std::int32_t row) { return InvokeHelper(g::kRowData, DISPATCH_PROPERTYGET, {L(row)}).ToLong(); }
std::int32_t COcxGrid::GetRowHeight(std::int32_t row) {
  return InvokeHelper(g::kRowHeight, DISPATCH_PROPERTYGET, {L(row)}).ToLong();
}
std::int32_t COcxGrid::GetRowSel() { return GetLong(g::kRowSel); }
std::int32_t COcxGrid::GetRows() { return GetLong(g::kRows); }
std::string COcxGrid::GetText() { return GetProperty(g::kText).ToString(); }
std::string COcxGrid::GetTextMatrix(std::int32_t row, std::int32_t col) {
  return InvokeHelper(g::kTextMatrix, DISPATCH_PROPERTYGET, {L(row), L(col)}).ToString();
}
std::int32_t COcxGrid::GetTopRow() { return GetLong(g::kTopRow); }
void COcxGrid::SetBackColorBkg(std::int32_t color) { PutLong(g::kBackColorBkg, color); }
void COcxGrid::SetBackColorSel(std::int32_t color) { PutLong(g::kBackColorSel, color); }
void COcxGrid::SetCellAlignment(std::int16_t alignment) { SetProperty(g::kCellAlignment, Variant(alignment)); }
void COcxGrid::SetCellBackColor(std::int32_t color) { PutLong(g::kCellBackColor, color); }
void COcxGrid::SetCellFontBold(bool bold) { SetProperty(g::kCellFontBold, Variant(bold)); }
void COcxGrid::SetCellForeColor(std::int32_t color) { PutLong(g::kCellForeColor, color); }
void COcxGrid::SetCellPictureAlignment(std::int16_t alignment) { SetProperty(g::kCellPictureAlignment, Variant(alignment)); }
void COcxGrid::SetCol(std::int32_t col) { PutLong(g::kCol, col); }
// In an indexed put the new value comes last, after the indexes: here the column, then the
// alignment. Swapped, the alignment would be taken for the column.
void COcxGrid::SetColAlignment(std::int32_t col, std::int16_t alignment) {
  InvokeHelper(g::kColAlignment, DISPATCH_PROPERTYPUT, {L(col), Variant(alignment)});
}
void COcxGrid::SetColSel(std::int32_t col) { PutLong(g::kColSel, col); }
void COcxGrid::SetColWidth(std::int32_t col, std::int32_t twips) {
  InvokeHelper(g::kColWidth, DISPATCH_PROPERTYPUT, {L(col), L(twips)});
}
void COcxGrid::SetCols(std::int32_t count) { PutLong(g::kCols, count); }
void COcxGrid::SetFixedCols(std::int32_t count) { PutLong(g::kFixedCols, count); }
void COcxGrid::SetFixedRows(std::int32_t count) { PutLong(g::kFixedRows, count); }
void COcxGrid::SetFocusRect(std::int32_t style) { PutLong(g::kFocusRect, style); }
void COcxGrid::SetForeColor(std::int32_t color) { PutLong(g::kForeColor, color); }
void COcxGrid::SetForeColorSel(std::int32_t color) { PutLong(g::kForeColorSel, color); }
void COcxGrid::SetGridColor(std::int32_t color) { PutLong(g::kGridColor, color); }
void COcxGrid::SetGridColorFixed(std::int32_t color) { PutLong(g::kGridColorFixed, color); }
void COcxGrid::SetLeftCol(std::int32_t col) { PutLong(g::kLeftCol, col); }
void COcxGrid::SetMergeCells(std::int32_t mode) { PutLong(g::kMergeCells, mode); }
void COcxGrid::SetMergeRow(std::int32_t row, bool merge) {
  InvokeHelper(g::kMergeRow, DISPATCH_PROPERTYPUT, {L(row), Variant(merge)});
}
void COcxGrid::SetRedraw(bool redraw) { SetProperty(g::kRedraw, Variant(redraw)); }
// A picture is an object, so it is put by reference (DISPATCH_PROPERTYPUTREF), not by value. A
// null pointer goes as a default Variant rather than as a Variant made from a null object.
void COcxGrid::SetRefCellPicture(const std::shared_ptr<DispObject>& picture) {
  InvokeHelper(g::kCellPicture, DISPATCH_PROPERTYPUTREF, {picture ? Variant(picture) : Variant()});
}
void COcxGrid::SetRow(std::int32_t row) { PutLong(g::kRow, row); }
void COcxGrid::SetRowData(std::int32_t row, std::int32_t data) {
  InvokeHelper(g::kRowData, DISPATCH_PROPERTYPUT, {L(row), L(data)});
}
void COcxGrid::SetRowHeight(std::int32_t row, std::int32_t twips) {
  InvokeHelper(g::kRowHeight, DISPATCH_PROPERTYPUT, {L(row), L(twips)});
}
void COcxGrid::SetRowHeightMin(std::int32_t twips) { PutLong(g::kRowHeightMin, twips); }
void COcxGrid::SetRowSel(std::int32_t row) { PutLong(g::kRowSel, row); }
void COcxGrid::SetRows(std::int32_t count) { PutLong(g::kRows, count); }
void COcxGrid::SetSelectionMode(std::int32_t mode) { PutLong(g::kSelectionMode, mode); }
void COcxGrid::SetText(const std::string& text) { SetProperty(g::kText, Variant(text)); }
void COcxGrid::SetTextMatrix(std::int32_t row, std::int32_t col, const std::string& text) {
  InvokeHelper(g::kTextMatrix, DISPATCH_PROPERTYPUT, {L(row), L(col), Variant(text)});
}
void COcxGrid::SetTopRow(std::int32_t row) { PutLong(g::kTopRow, row); }

std::int32_t COcxGrid::GetColWidth(std::int32_t col) {
  return InvokeHelper(g::kColWidth, DISPATCH_PROPERTYGET, {L(col)}).ToLong();
}

// Client pixels become twips at 1440 to the inch: 400 pixels at 96 pixels per inch give 400 * 1440
// / 96 = 6000, at 120 they give 4800. Multiplying first keeps the loss of the integer division
// below one twip. Without a window there is nothing to measure and the answer is 0.
std::int32_t COcxGrid::GetClientWidthTwips() {
  if (!m_hWnd) return 0;
  CClientDC dc(this);
  int ppi = dc.GetDeviceCaps(LOGPIXELSX);
  // Keeps a zero or negative divisor out of the division below.
  if (ppi <= 0) ppi = 96;
  return GetClientRect().Width() * 1440 / ppi;
}

// Gives the last column what the others leave. With 6000 twips of client width and other columns
// of 1000 and 2000, it gets 6000 - 3000 - 30 = 2970; with a min_twips of 3500 it gets 3500, and
// the columns then run past the window.
void COcxGrid::FitLastColumn(std::int32_t min_twips) {
  const std::int32_t cols = GetCols();
  // Without columns the last index would be -1; without a window the width would read as 0 and the
  // column would shrink to min_twips.
  if (cols <= 0 || !m_hWnd) return;
  std::int32_t used = 0;
  // Stops before the last column; with a single column nothing is added, and it may take the whole
  // width less the slack.
  for (std::int32_t c = 0; c + 1 < cols; ++c) used += GetColWidth(c);
  const std::int32_t want = std::max(min_twips, GetClientWidthTwips() - used - kFitSlackTwips);
  // Writes only a changed width, so repeated calls at an unchanged size put nothing into the
  // control.
  if (GetColWidth(cols - 1) != want) SetColWidth(cols - 1, want);
}
