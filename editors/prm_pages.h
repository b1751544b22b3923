#pragma once
// The pages of the parameter editor: one grid page per group of 99
// parameters (pages 1 to 7, in the view's sheet), and the filtered page that
// lists the parameters of one function group, or those changed from their
// initial values, across all groups, in a container with a single tab.
//
// A page shows one row per parameter and one value column per data set of
// its document. A value typed, spun or reset is pending in the page until a
// commit point (Enter in the value edit, a selection change, leaving the page
// or the tree branch, a refresh); the commit goes through the document's
// ChangeValue, whose hint the view routes back to the page that shows the
// parameter. A refused commit shows the status in a box (with the range, for
// a value outside it) and keeps the cell; every refused commit has its box,
// and a commit reached while that box stands (its loop runs posted work) is
// refused without a second one.
//
// The page finds its document through its parents (the first view above it)
// and its picture pane through its parent frame (CPrmChildFrame).
//
// User-interface thread only.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editors/gear_calc_dlg.h"
#include "editors/prm_data_set.h"
#include "platform/fw/controls.h"
#include "platform/fw/doc.h"
#include "platform/fw/menu.h"
#include "resources/mqd9/ids.h"
#include "uikit/dialog_bases.h"
#include "uikit/frames.h"
#include "uikit/ocx_grid.h"
#include "uikit/small_controls.h"

// What the pages need of the parameter document (CPrmNewEditDoc implements
// it): its data sets and the one operation that changes a value.
class IPrmPageDocument {
 public:
  virtual ~IPrmPageDocument() = default;
  virtual int GetDataSetCount() = 0;
  // The set of that index; no range check.
  virtual CPrmNewDataSet* GetDataSet(int index) = 0;
  // Changes value `number` of set `index` through the data services; on 0
  // marks the document modified and broadcasts the hint
  // ((number + hint_base) << 16) | index. The services' status (0, -1, -15).
  virtual int ChangeValue(int number, double value, int index, int hint_base) = 0;
  // Resets value `number` of set `index` to its initial value through the data
  // services, and on 0 marks and hints as ChangeValue does (-1, -6 otherwise).
  // The default does this for a document that is a fw::CDocument.
  virtual int ResetValue(int number, int index, int hint_base);
  // Marks the document modified (a comment changed); the default for a
  // fw::CDocument.
  virtual void MarkModified();
};

// Hint bases of the two kinds of page.
constexpr int kPrmHintBaseGroupPage = 1000;
constexpr int kPrmHintBaseFilterPage = 10000;
constexpr fw::LPARAM PrmChangeHint(int number, int index, int hint_base) {
  return static_cast<fw::LPARAM>((static_cast<std::uint32_t>(number + hint_base) << 16) |
                                 (static_cast<std::uint32_t>(index) & 0xFFFF));
}

// Grid rows 0..2 are fixed (row 1 the heading, row 2 the column titles);
// value columns begin at column 4. The row table holds the fixed rows, every
// parameter and a header row for each group but the first.
constexpr int kPrmFixedRows = 3;
constexpr int kPrmFirstValueCol = 4;
constexpr int kPrmRowTableSize = kPrmFixedRows + kPrdParaCount + kPrdParaGroupCount - 1;

// What the value edit holds against the record it was loaded from:
//   kNone      nothing to commit (a cell was just loaded, or its commit took)
//   kRejected  the last commit was refused; its box stands or has just closed
//   kPending   typed, spun, reset or calculated, and not committed yet
// An edit makes kNone pending; a commit that takes gives kNone, a refused one
// kRejected; the next Enter in the value edit makes a rejected value pending
// again without committing (the Enter after it commits); loading a cell gives
// kNone whatever the state was.
enum class PrmEditState { kNone, kRejected, kPending };

class CPrmChartEditPageBase : public CUieScalablePage {
  FW_DECLARE_DYNAMIC(CPrmChartEditPageBase)
 public:
  explicit CPrmChartEditPageBase(fw::UINT template_id);
  ~CPrmChartEditPageBase() override;

  // The page's range: first parameter number, count, group index (0..6).
  void SetRange(int first, int count, int group_index);

  // ---- What the view uses
  // Commits the pending value; false when it was refused (a box has told the
  // user and the page keeps editing).
  bool CommitPendingEdit();
  // The parameter of the current row; 0 when none.
  int GetCurrentParam();
  // The picture of parameter `number` in the frame's pane; 0 empties it.
  void ShowParamInfo(int number);
  // A change of parameter `number` in set `index` (the view's hint routing).
  void ApplyChangeHint(int number, int index);
  // Page commands the view posts (WM_COMMAND): mqd9::ID_PRM_PAGE_REFRESH,
  // ID_PRM_PAGE_COPY, ID_PRM_PAGE_PASTE, ID_PRM_PAGE_INITIAL; and the view
  // routes ID_PRM_PAGE_PASTED to RefreshPastedBlock.

  // ---- The page's virtual operations
  virtual void RefreshGrid();
  virtual void RefreshPastedBlock();
  virtual void FillRows(bool select_first, int filter_mask);
  virtual int GetDataSetIndex() = 0;
  virtual int GetRowParam(int row);
  virtual int CommitValue(IPrmPageDocument* doc);
  virtual void OnRowsFilled(int row_count);
  virtual bool IsRowIncluded(IPrmPageDocument* doc, int number, int filter_mask);
  virtual void BeforeRow(const SPrdParaItem_Data& record, int& next_row);
  virtual void ResetFill();
  virtual void EnableEditControls(int row);

  // ---- The clipboard, the reset to the initial values and the per-value
  // comments (the page's commands reach these)
  // The displayed texts of the selected value cells, TAB between cells, CR LF
  // after every row (also one without a parameter), to the clipboard.
  void Copy();
  // Such text from the clipboard into the cells right of and below the
  // current one: all of it, through the document's ChangeValue, or nothing
  // (a box says why).
  void Paste();
  // Every selected value reset to its initial value; the current cell's
  // initial value stays pending until the next commit point.
  void InitialValues();
  // The comment edit's text, with CR LF line ends and cut to 512 bytes, as
  // the comment of record (number, index).
  void StoreComment(int number, int index);

  // ---- Framework overrides
  bool PreTranslateMessage(fw::MSG* msg) override;
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;
  bool OnInitDialog() override;
  void OnCancel() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnSizeItems() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnPaint() override;

  // ---- The state the view and the tests read (plain members, as the page's
  // own operations use them)
  // The value edit: the cell (grid row, data set) it was loaded from, its value and state.
  PrmEditState editState = PrmEditState::kNone;
  int editRow = 0, editSet = 0;
  double editValue = 0;
  // The current cell and the selected block, normalised (first <= last);
  // rows are grid rows, sets data-set indices (grid column - kPrmFirstValueCol).
  int currentRow = 0, currentSet = 0;
  int selFirstRow = 0, selFirstSet = 0, selLastRow = 0, selLastSet = 0;
  // The size of the last pasted block.
  int pastedCols = 0, pastedRows = 0;
  // Grid row -> parameter number, 0 for a row without one (the fixed rows).
  std::array<int, kPrmRowTableSize> rowParam{};
  // Cleared while the page itself changes the grid or an edit (NotReady), so
  // that their notifications are not taken for the user's input.
  std::uint8_t ready = 0;
  // The grid's normal and selection colours, read from it when the page is set up.
  std::int32_t foreColor = 0, foreColorSel = 0, backColor = 0, backColorSel = 0;

  COcxGrid m_grid;
  CUieEditBox m_editValue;
  CUieEditBox m_editComment;
  fw::CSpinButtonCtrl m_spin;
  fw::CButton m_btnInitial;

 protected:
  // Keeps the page's ready flag cleared while the page itself changes the
  // grid or an edit box, and puts it back afterwards.
  class NotReady {
   public:
    explicit NotReady(std::uint8_t& ready) : ready_(ready), saved_(ready) { ready_ = 0; }
    ~NotReady() { ready_ = saved_; }
    NotReady(const NotReady&) = delete;
    NotReady& operator=(const NotReady&) = delete;

   private:
    std::uint8_t& ready_;
    std::uint8_t saved_;
  };

  // The document (looked up once), null while there is none.
  IPrmPageDocument* GetDoc();
  CPrmNewDataSet* DataSet(int set);
  // The record (number, set), null when the document or the set is missing.
  SPrdParaItem_Data* Record(int number, int set);
  int SetCount();
  bool IsFilterPage() const;
  CPrmChildFrame* Frame() const;
  // The first row that lists `number`, 0 when none.
  int FindRow(int number) const;

  // ---- Steps of the page's work
  void SetUpGrid();
  void SetUpValueColumns(int base_width);
  void MeasureNames(int rows);
  void FitColumns();
  void LoadFillTexts();
  void FillRow(int number, int row);
  void PaintInfoCells(int row, bool selected);
  void PaintValueCell(int row, int set, bool selected);
  void PaintSelectedCell(int row, int set);
  void PaintBlock(int row, int r1, int r2, int s1, int s2);
  void RepaintRows();
  void RestoreGridSelection(int row, int col, int row_sel, int col_sel);
  void UpdateGroupLabel();
  void EnableControls(bool enable);
  void SelectCurrentCell();
  void SelectionChanged();
  bool SelectCell(int row, int set);
  // The box of a refused commit: the status text, and for a value outside
  // the limits the parameter's range.
  void ShowRefusal(int status);
  std::string FormatEditValue();
  void ShowEditValue(bool also_edit);
  void ParseEditText();
  void Spin(int delta);
  void TypeToEdit(fw::UINT vk);
  void ShowComment();
  void OnCommentChanged();
  void OnUpdateButton();
  void OnValueEditKey(fw::WPARAM code);
  void OnWheel(short delta);
  // The grid's context menu at (x, y) pixels in the grid (a right click).
  void ContextMenu(int x, int y);
  // Columns 1 to 3 of the current row and the last pasted block from the
  // current cell in the selection colours.
  void PaintPastedBlock();
  int HintBase() const;

  // ---- The page's own state
  IPrmPageDocument* document = nullptr;  // looked up once (GetDoc)
  // The group code of the edited parameter (kPrdClassZZ: its valid values
  // are symmetric about zero).
  int groupCode = 0;
  // The page's range and group (SetRange).
  int firstNumber = 0, lastNumber = 0, groupIndex = 0;
  // Whether a selection shows its parameter in the information pane: always,
  // or from the second selection of the page on.
  std::uint8_t infoAlways = 0, infoSkipFirst = 1;
  // A refusal's box stands: the commits its loop reaches are refused silently.
  bool refusalBoxUp = false;
  fw::CMenu popupMenu;
  // Pages 2 to 7 fill themselves once created; page 1 and the filtered page
  // wait for the view's first refresh or filter.
  bool postRefreshOnInit = false;

 private:
  int value_width_ = 110;
  std::int32_t name_width_ = 0;   // the item column's own width (twips)
  std::int32_t names_need_ = 0;   // what its widest name needs (twips)
  std::string text_always_, text_power_on_;
};

// Page 1 adds the two calculators: the electronic gear (one per data-set
// column, kept for the page's life) and the vibration suppression. Their
// results go into the parameters through the page's value-edit path, each
// committed; a refused one stays pending as a refused typed value does.
class CPrmChartEditPage1 : public CPrmChartEditPageBase {
  FW_DECLARE_DYNAMIC(CPrmChartEditPage1)
 public:
  explicit CPrmChartEditPage1(int set_count = 1);
  ~CPrmChartEditPage1() override;
  int GetDataSetIndex() override { return currentSet; }
  bool OnInitDialog() override;
  void OnSizeItems() override;
  void RefreshGrid() override;
  // Commands 1090 and 1091.
  void ElectronicGear();
  void VibrationSuppression();
  int m_nSetCount = 1;
  std::vector<std::unique_ptr<CUieAbBaseDlg>> m_calculators;

 private:
  // `value` as the value of parameter `number` of the current set, shown and
  // committed as a typed one; false when the commit was refused.
  bool WriteCalculatorValue(int number, double value);
};

#define V9_PRM_GROUP_PAGE(n)                                  \
  class CPrmChartEditPage##n : public CPrmChartEditPageBase { \
    FW_DECLARE_DYNAMIC(CPrmChartEditPage##n)                  \
   public:                                                    \
    CPrmChartEditPage##n();                                   \
    int GetDataSetIndex() override { return currentSet; }     \
  };
V9_PRM_GROUP_PAGE(2)
V9_PRM_GROUP_PAGE(3)
V9_PRM_GROUP_PAGE(4)
V9_PRM_GROUP_PAGE(5)
V9_PRM_GROUP_PAGE(6)
V9_PRM_GROUP_PAGE(7)
#undef V9_PRM_GROUP_PAGE

// The filtered page: the parameters of all groups that match the filter, a
// header row where a new group begins.
class CPrmChartEditPageFil : public CPrmChartEditPageBase {
  FW_DECLARE_DYNAMIC(CPrmChartEditPageFil)
 public:
  CPrmChartEditPageFil();
  int GetDataSetIndex() override { return currentSet; }
  void RefreshGrid() override;
  void RefreshPastedBlock() override;
  void FillRows(bool select_first, int filter_mask) override;
  int CommitValue(IPrmPageDocument* doc) override;
  void OnRowsFilled(int row_count) override;
  bool IsRowIncluded(IPrmPageDocument* doc, int number, int filter_mask) override;
  void BeforeRow(const SPrdParaItem_Data& record, int& next_row) override;
  void ResetFill() override;
  virtual void RefreshCells();

 protected:
  int lastGroupIndex = 0;
  int filterMask = 0;  // 0: changed from the initial values
};

// The container of the filtered page (a child of the view's sheet area).
class CPrmChartEditPageFilTab : public fw::CPropertyPage {
  FW_DECLARE_DYNAMIC(CPrmChartEditPageFilTab)
 public:
  CPrmChartEditPageFilTab();
  ~CPrmChartEditPageFilTab() override;
  // Fills the page for the function-group mask (0: changed from the initial
  // values) and names the tab.
  void SetFilter(int mask, const char* title);
  CPrmChartEditPageFil* GetPage() { return page_.get(); }

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnSize(fw::UINT type, int cx, int cy) override;

  fw::CTabCtrl m_tab;

 private:
  void PlaceChildren(int cx, int cy);
  std::unique_ptr<CPrmChartEditPageFil> page_;
};
