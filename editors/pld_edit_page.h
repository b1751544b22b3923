#pragma once
// The positioning data edit page, one class for both record layouts: a grid
// of the points (one row a point, one column an item) over a detail area
// with the radio groups and the numeric boxes of the current row. Every
// change is written at once into the document's record for all selected
// rows and marked per item; the block operations copy, paste, insert, cut,
// delete and reset whole rows or column ranges through the clipboard text.
//
// The layout's differences (points, items, controls, widths, clipboard tag)
// come from the data set's PldLayout and the page's own table of columns.
//
// User-interface thread only.
#include <memory>
#include <string>
#include <vector>

#include "editors/pld_data_set.h"
#include "platform/fw/controls.h"
#include "platform/fw/menu.h"
#include "resources/mqd9/ids.h"
#include "uikit/dialog_bases.h"
#include "uikit/ocx_grid.h"
#include "uikit/small_controls.h"

class CPldEditDocBase;

class CPldChartEditPageBase : public CUieScalablePage {
  FW_DECLARE_DYNAMIC(CPldChartEditPageBase)
 public:
  explicit CPldChartEditPageBase(fw::UINT template_id);
  ~CPldChartEditPageBase() override;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnSizeItems() override;

  // ---- What the view uses
  void RefreshAll();
  // Clears the marks of the points whose Edit is 0, then recolours every row.
  void UpdateCellColors();

  // ---- The page's operations (public for the view and the tests)
  void BeginGridUpdate();
  void EndGridUpdate();
  void RefreshRow(int n);
  void UpdateRowColors(int n);
  void LoadRow(int n);
  void FocusItemControl(int col);
  void EnableMCodeControls(int valid);
  // A numeric field of the selected rows (absolute, or a step when relative).
  void SetNumeric(PldField field, double value, bool relative);
  void SetStopPos(double v, bool relative) { SetNumeric(PldField::kStopPos, v, relative); }
  void SetSpeed(double v, bool relative) { SetNumeric(PldField::kSpeed, v, relative); }
  void SetStopTimer(double v, bool relative) { SetNumeric(PldField::kStopTimer, v, relative); }
  void SetMCode(double v, bool relative) { SetNumeric(PldField::kMCode, v, relative); }
  void SetAccelTime(double v, bool relative) { SetNumeric(PldField::kAccelTime, v, relative); }
  void SetDecelTime(double v, bool relative) { SetNumeric(PldField::kDecelTime, v, relative); }
  void ChangeDecimals();

  // Block operations.
  bool CheckWholeRows();
  void CopyRows();
  void CutRows();
  bool PasteRows(bool insert);
  void DeleteRows();
  void SetInitialRows();
  // The clipboard text of the selected block (what CopyRows puts there).
  std::string BuildCopyText();

  CPldDataSetBase* DataSet();
  CPldEditDocBase* Document();
  COcxGrid& Grid() { return m_grid; }
  int GetCurRow() const { return CurRow; }
  int GetSelTop() const { return SelTop; }
  int GetSelBottom() const { return SelBottom; }
  int GetEditMarks(int n) const;
  int Points() const { return layout_.points; }
  int Columns() const { return layout_.items; }  // the grid's columns: "No." and the items but MEnable
  const PldLayout& Layout() const { return layout_; }

 protected:
  const PldLayout& layout_;

 private:
  struct Detail {
    PldField field;
    fw::UINT edit, spin;
    int limit;  // characters, 0 none
  };
  // The detail box of a numeric field, null when the layout has none.
  const Detail* DetailOf(PldField f) const;
  CUieEditBox* EditOf(PldField f);
  std::string& TextOf(PldField f);
  int ItemOf(PldField f) const { return layout_.ItemOf(f); }
  int ColOf(PldField f) const { return ItemOf(f) + 1; }
  fw::COLORREF CellColor(int n, int item);
  void PaintModified(int n, int item);
  void MoveTextsToControls();
  void OnRadio(PldField field);
  void OnEditChanged(PldField field);
  void OnSpin(PldField field, fw::NMHDR* hdr, fw::LRESULT* result);
  void OnKeyDown(short key, short shift);
  void TypeIntoDetail(short key);
  void ContextMenu(int x, int y);
  void OnWheel(short delta);
  void OnUserCode(fw::WPARAM code);
  void SetDocumentModified();
  // The field's range for the page's edits.
  void Range(PldField f, double& lo, double& hi);

  std::vector<Detail> details_;
  std::vector<std::unique_ptr<CUieEditBox>> edits_;
  std::vector<std::string> texts_;
  std::vector<std::unique_ptr<CUieRadio>> radios_;
  COcxGrid m_grid;
  CPldDataSetBase* DataSetPtr = nullptr;
  int RedrawDepth = 1;
  int SavedCol = 0, SavedRow = 0, SavedColSel = 0, SavedRowSel = 0, SavedTopRow = 1;
  int CurRow = 1, SelBottom = 1, SelTop = 1;
  std::unique_ptr<fw::CMenu> PopupMenu;
  std::vector<int> EditMarks;
  std::int32_t last_col_width_ = 0;  // the last column's own width (twips)
};

class CPldChartEditPage : public CPldChartEditPageBase {
  FW_DECLARE_DYNCREATE(CPldChartEditPage)
 public:
  CPldChartEditPage();
};

class CPldTqChartEditPage : public CPldChartEditPageBase {
  FW_DECLARE_DYNCREATE(CPldTqChartEditPage)
 public:
  CPldTqChartEditPage();
};
