#pragma once
// The plug-in's window class for a grid control: a thin, typed front over the
// control's dispatch interface (platform/ocx/grid_ids.h), one member per
// property or method, each one dispatch call. It keeps nothing of its own;
// the control keeps rows, columns, texts, colours and pictures.
//
// A dialog binds it to a grid its template places (DDX_Control), or
// COcxGrid::Create makes one. Rows and columns count from 0, fixed ones
// included; sizes are twips; colours are RGB with red in the low byte. The
// current-cell members act on (Row, Col). A call the control refuses throws
// fw::DispatchException (an index outside the grid, say).
//
// The control's events reach the owner's sinks by the grid's control id
// (fw::CWnd::MapEvent with the event ids of grid_ids.h); a derived grid may
// take them first (OnEventReflect). The grid's scroll bars are the window's
// own: GetStyle() & WS_VSCROLL tells whether the vertical one shows. Its
// input comes to the control through the window's default handling, so a
// derived grid that handles a message itself (the wheel, say) keeps it from
// the control. User-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fw/dispatch.h"
#include "platform/fw/wnd.h"
#include "platform/ocx/grid_ids.h"

class COcxGrid : public fw::CWnd {
  FW_DECLARE_DYNCREATE(COcxGrid)
 public:
  COcxGrid() = default;
  ~COcxGrid() override = default;

  // Creates the control as a child window by its class id, without initial
  // properties; the window class named is the grid's whatever it says.
  bool Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context = nullptr) override;
  bool Create(const char* window_name, fw::DWORD style, const fw::CRect& rect, fw::CWnd* parent, fw::UINT id) {
    return Create(nullptr, window_name, style, rect, parent, id);
  }

  void Clear();
  std::int32_t GetBackColor();
  std::int32_t GetBackColorSel();
  std::int16_t GetCellAlignment();
  std::int32_t GetCellBackColor();
  std::int32_t GetCellForeColor();
  std::int32_t GetCellHeight();
  std::int32_t GetCellLeft();
  std::int32_t GetCellTop();
  std::int32_t GetCellWidth();
  std::int32_t GetCol();
  std::int32_t GetColSel();
  std::int32_t GetCols();
  std::int32_t GetFixedRows();
  std::int32_t GetForeColor();
  std::int32_t GetForeColorSel();
  std::int32_t GetLeftCol();
  std::int32_t GetRow();
  std::int32_t GetRowData(std::int32_t row);
  std::int32_t GetRowHeight(std::int32_t row);
  std::int32_t GetRowSel();
  std::int32_t GetRows();
  std::string GetText();
  std::string GetTextMatrix(std::int32_t row, std::int32_t col);
  std::int32_t GetTopRow();
  void SetBackColorBkg(std::int32_t color);
  void SetBackColorSel(std::int32_t color);
  void SetCellAlignment(std::int16_t alignment);
  void SetCellBackColor(std::int32_t color);
  void SetCellFontBold(bool bold);
  void SetCellForeColor(std::int32_t color);
  void SetCellPictureAlignment(std::int16_t alignment);
  void SetCol(std::int32_t col);
  void SetColAlignment(std::int32_t col, std::int16_t alignment);
  void SetColSel(std::int32_t col);
  void SetColWidth(std::int32_t col, std::int32_t twips);
  void SetCols(std::int32_t count);
  void SetFixedCols(std::int32_t count);
  void SetFixedRows(std::int32_t count);
  void SetFocusRect(std::int32_t style);
  void SetForeColor(std::int32_t color);
  void SetForeColorSel(std::int32_t color);
  void SetGridColor(std::int32_t color);
  void SetGridColorFixed(std::int32_t color);
  void SetLeftCol(std::int32_t col);
  void SetMergeCells(std::int32_t mode);
  void SetMergeRow(std::int32_t row, bool merge);
  void SetRedraw(bool redraw);
  // A picture object (fw::CPictureHolder::GetPictureDispatch), passed by reference; null: none.
  void SetRefCellPicture(const std::shared_ptr<fw::DispObject>& picture);
  void SetRow(std::int32_t row);
  void SetRowData(std::int32_t row, std::int32_t data);
  void SetRowHeight(std::int32_t row, std::int32_t twips);
  void SetRowHeightMin(std::int32_t twips);
  void SetRowSel(std::int32_t row);
  void SetRows(std::int32_t count);
  void SetSelectionMode(std::int32_t mode);
  void SetText(const std::string& text);
  void SetTextMatrix(std::int32_t row, std::int32_t col, const std::string& text);
  void SetTopRow(std::int32_t row);
  std::int32_t GetColWidth(std::int32_t col);

  // The width inside the grid's window (its own vertical scroll bar left
  // out), in twips.
  std::int32_t GetClientWidthTwips();
  // Widens the last column so that the columns fill the grid's width, or
  // narrows it to that width but not below `min_twips`; a grid that grew
  // shows its last column whole instead of an empty strip beside it.
  void FitLastColumn(std::int32_t min_twips);

 private:
  std::int32_t GetLong(fw::DISPID id);
  void PutLong(fw::DISPID id, std::int32_t value);
};
