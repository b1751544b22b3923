/*
 * Runs the parameter pages: a grid with one row per parameter and one value column per data set,
 * plus edit boxes for the selected value and its comment. rowParam ties grid rows to parameter
 * numbers, with 0 for a row that has none, and FillRows rebuilds it together with the grid. Typing
 * or spinning changes editValue and marks it pending; CommitPendingEdit hands it to the document
 * when the selection moves, the page is refilled or left, or Enter is pressed. The ready flag
 * tells the handlers to ignore changes the code itself makes to the controls. The group pages
 * differ in their number range, while the filter page picks rows by mask, inserts group headings
 * and sits inside a container page of its own.
 */
#include "editors/prm_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/core/bcd.h"
#include "link/core/status.h"
#include "link/parameters/parameter_edit.h"
#include "link/texts/status_texts.h"
#include "link/texts/languages.h"
#include "platform/fw/app.h"
#include "platform/fw/dc.h"
#include "platform/fw/ddx.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "platform/loader/motiqif.h"
#include "uikit/frames.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(CPrmChartEditPageBase, CUieScalablePage)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage1, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage2, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage3, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage4, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage5, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage6, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage7, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPageFil, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPageFilTab, fw::CPropertyPage)

using namespace fw;

namespace {

constexpr int kFixed = kPrmFixedRows;
constexpr int kValueCol = kPrmFirstValueCol;
constexpr int kGroupZZ = kPrdClassZZ;  // valid values symmetric about zero
constexpr std::int32_t kLineColor = 0xA0A0A0;
// Turns a base width into twips: a name column of 170 becomes 2380.
constexpr int kTwipsPerBase = 14;
constexpr UINT kVkNumpad0 = 0x60, kVkSubtract = 0x6D;
constexpr std::uint32_t kAttrAlways = 0x0008;  // effective at once (else at the next power-on)
constexpr std::uint8_t kAnchorStretchBoth = kAnchorStretchRight | kAnchorStretchBottom;
constexpr int kNameMarginPx = 8;  // a cell's text margins

// Base widths of columns 0..3 and of a value column, by the UI language.
struct ColumnWidths {
  int no, timing, name, initial, value;
};
constexpr ColumnWidths kWidthsJapanese{30, 45, 170, 79, 110};
constexpr ColumnWidths kWidthsOther{40, 55, 175, 82, 112};

// Label of group index g: "PA1".."PA5", then the two hidden groups.
std::string GroupLabel(int g) {
  // Group indexes count from 0, so index 0 gives "PA1"; an index outside 0 to 6 gives an empty
  // label.
  if (g >= 0 && g < 5) return "PA" + std::to_string(g + 1);
  if (g == 5) return LoadString(mqd9::IDS_PRM_PAGE_HIDDEN1);
  if (g == 6) return LoadString(mqd9::IDS_PRM_PAGE_HIDDEN2);
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// CPrmChartEditPageBase

CPrmChartEditPageBase::CPrmChartEditPageBase(UINT template_id) : CUieScalablePage(template_id) {
  // Several of these commands are posted by the page itself, so that the work runs after the
  // handler that asked for it has finished.
  MapCommand(mqd9::ID_PRM_PAGE_REFRESH, [this] { RefreshGrid(); });
  MapCommand(mqd9::IDC_PRM_SHOW_COMMENT, [this] { ShowComment(); });
  MapCommand(mqd9::ID_PRM_PAGE_INITIAL, [this] { InitialValues(); });
  MapCommand(mqd9::ID_PRM_PAGE_COPY, [this] { Copy(); });
  MapCommand(mqd9::ID_PRM_PAGE_PASTE, [this] { Paste(); });
  MapCommand(mqd9::ID_PRM_PAGE_PASTED, [this] { RefreshPastedBlock(); });
  MapCommand(mqd9::IDC_PRM_UPDATE, [this] { OnUpdateButton(); });
  MapControl(EN_CHANGE, mqd9::IDC_PRM_VALUE, [this] {
    // A change made while ready is 0 comes from the page's own SetWindowText and must not become a
    // pending edit.
    if (!ready) return;
    ParseEditText();
    // The edit box is left alone here; rewriting it while the user types would replace the text
    // and move the caret.
    ShowEditValue(false);
  });
  MapControl(EN_CHANGE, mqd9::IDC_PRM_COMMENT, [this] { OnCommentChanged(); });
  MapNotify(UDN_DELTAPOS, mqd9::IDC_PRM_SPIN, [this](NMHDR* hdr, LRESULT* result) {
    Spin(reinterpret_cast<NMUPDOWN*>(hdr)->iDelta);
    *result = 1;  // the control's own position stays
  });
  MapEvent(mqd9::IDC_PRM_GRID, ocx::grid::kKeyDownEvent, [this](DispArgs& a) {
    const int vk = a[0].ToShort();
    const short shift = a.size() > 1 ? a[1].ToShort() : 0;
    // Key combinations with Ctrl end here, so Ctrl+C copies and does not reach TypeToEdit as the
    // hex digit C.
    if (shift & ocx::grid::kCtrlMask) {
      if (vk == 'C') PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_COPY);
      else if (vk == 'V') PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_PASTE);
      return;
    }
    TypeToEdit(static_cast<UINT>(vk));
  });
  MapEvent(mqd9::IDC_PRM_GRID, ocx::grid::kKeyUpEvent, [this](DispArgs& a) {
    if (a[0].ToShort() != VK_RETURN) return;
    m_editValue.SetFocus();
    m_editValue.SetSel(0, -1);
  });
  MapEvent(mqd9::IDC_PRM_GRID, ocx::grid::kMouseUpEvent, [this](DispArgs& a) {
    // The position is in the third and fourth arguments, so an event with fewer opens no menu.
    if (a[0].ToShort() == ocx::grid::kRightButton && a.size() > 3) ContextMenu(a[2].ToLong(), a[3].ToLong());
  });
  MapEvent(mqd9::IDC_PRM_GRID, ocx::grid::kScrollEvent, [this](DispArgs&) { UpdateGroupLabel(); });
  MapEvent(mqd9::IDC_PRM_GRID, ocx::grid::kSelChangeEvent, [this](DispArgs&) { SelectionChanged(); });
}

CPrmChartEditPageBase::~CPrmChartEditPageBase() = default;

void CPrmChartEditPageBase::SetRange(int first, int count, int group_index) {
  firstNumber = first;
  // Both ends are inclusive: first 1 with a count of 99 gives 1 to 99.
  lastNumber = first + count - 1;
  groupIndex = group_index;
}

IPrmPageDocument* CPrmChartEditPageBase::GetDoc() {
  // The document is looked up once and then kept; a failed lookup stores null, so the next call
  // tries again.
  if (document) return document;
  // The page's parents lead to the view (the sheet's parent, or the
  // container's); without one, the frame's active document.
  for (CWnd* w = GetParent(); w; w = w->GetParent()) {
    if (auto* view = dynamic_cast<CView*>(w)) {
      document = dynamic_cast<IPrmPageDocument*>(view->GetDocument());
      return document;
    }
  }
  if (CFrameWnd* frame = GetParentFrame()) document = dynamic_cast<IPrmPageDocument*>(frame->GetActiveDocument());
  return document;
}

CPrmNewDataSet* CPrmChartEditPageBase::DataSet(int set) {
  IPrmPageDocument* doc = GetDoc();
  // A column number outside the document's sets gives null, which callers treat as no data.
  if (!doc || set < 0 || set >= doc->GetDataSetCount()) return nullptr;
  return doc->GetDataSet(set);
}

SPrdParaItem_Data* CPrmChartEditPageBase::Record(int number, int set) {
  // Parameter numbers start at 1, so the 0 that GetRowParam returns for a row without a parameter
  // ends here as null. The record belongs to the data set, and writes through the pointer change
  // it.
  if (number < 1 || number > kPrdParaCount) return nullptr;
  CPrmNewDataSet* ds = DataSet(set);
  return ds ? &ds->GetParam(number) : nullptr;
}

int CPrmChartEditPageBase::SetCount() {
  IPrmPageDocument* doc = GetDoc();
  return doc ? std::max(doc->GetDataSetCount(), 0) : 0;
}

bool CPrmChartEditPageBase::IsFilterPage() const { return dynamic_cast<const CPrmChartEditPageFil*>(this) != nullptr; }

CPrmChildFrame* CPrmChartEditPageBase::Frame() const { return dynamic_cast<CPrmChildFrame*>(GetParentFrame()); }

int CPrmChartEditPageBase::GetRowParam(int row) {
  // Title rows, the filter page's heading rows and rows outside the table all give 0, and callers
  // test for that instead of checking the row first.
  return row >= 0 && row < kPrmRowTableSize ? rowParam[static_cast<std::size_t>(row)] : 0;
}

int CPrmChartEditPageBase::GetCurrentParam() { return GetRowParam(currentRow); }

int CPrmChartEditPageBase::FindRow(int number) const {
  for (int r = 0; r < kPrmRowTableSize; ++r)
    if (rowParam[static_cast<std::size_t>(r)] == number) return r;
  // Row 0 is a fixed row that holds no parameter, so it can stand for "not on this page".
  return 0;
}

// ---- Set-up

void CPrmChartEditPageBase::DoDataExchange(CDataExchange* dx) {
  CUieScalablePage::DoDataExchange(dx);
  DDX_Control(dx, mqd9::IDC_PRM_VALUE, m_editValue);
  DDX_Control(dx, mqd9::IDC_PRM_COMMENT, m_editComment);
  DDX_Control(dx, mqd9::IDC_PRM_SPIN, m_spin);
  DDX_Control(dx, mqd9::IDC_PRM_GRID, m_grid);
  DDX_Control(dx, mqd9::IDC_PRM_INITIAL, m_btnInitial);
}

bool CPrmChartEditPageBase::OnInitDialog() {
  ready = 0;
  CUieScalablePage::OnInitDialog();
  SetUpGrid();
  m_editValue.LimitText(12);
  m_editComment.LimitText(512);
  m_editComment.m_bPassTabEsc = 1;
  // Enter in the dialog acts as the update button.
  SetDefID(mqd9::IDC_PRM_UPDATE);
  currentSet = std::max(m_grid.GetCol() - kValueCol, 0);
  // Row 0 means nothing is selected yet, and OnSetActive then skips its refresh.
  selFirstRow = 0;
  ready = 1;
  // The colours are read after SetUpGrid, which sets the text colour; the paint methods use them
  // to tell plain cells from selected ones.
  foreColor = m_grid.GetForeColor();
  foreColorSel = m_grid.GetForeColorSel();
  backColor = m_grid.GetBackColor();
  backColorSel = m_grid.GetBackColorSel();
  // Posted, so that the first fill runs after the dialog's creation has finished.
  if (postRefreshOnInit) PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  return true;
}

void CPrmChartEditPageBase::SetUpGrid() {
  const int lang = CICMCountry().GetLangID();
  const ColumnWidths& w = lang == kLangIdJapanese ? kWidthsJapanese : kWidthsOther;
  // One value column is kept even without a data set, so that the grid has a column for its
  // current cell.
  const int sets = std::max(SetCount(), 1);
  m_grid.SetRedraw(false);
  m_grid.SetCols(kValueCol + sets);
  m_grid.SetRows(kFixed);
  m_grid.SetFixedRows(kFixed);
  // Row 0 is hidden; row 1 holds the merged headings and the group label, row 2 the column titles.
  m_grid.SetRowHeight(0, 0);
  m_grid.SetMergeCells(ocx::grid::kMergeFree);
  m_grid.SetMergeRow(1, true);
  m_grid.SetForeColor(0x000000);
  m_grid.SetBackColorBkg(static_cast<std::int32_t>(dwDlgBackColor));
  m_grid.SetGridColor(kLineColor);
  m_grid.SetGridColorFixed(kLineColor);
  const int widths[kValueCol] = {w.no, w.timing, w.name, w.initial};
  const short aligns[kValueCol] = {ocx::grid::kAlignRightCenter, ocx::grid::kAlignCenterCenter,
                                   ocx::grid::kAlignLeftCenter, ocx::grid::kAlignRightCenter};
  for (int c = 0; c < kValueCol; ++c) {
    m_grid.SetColWidth(c, kTwipsPerBase * widths[c]);
    m_grid.SetColAlignment(c, aligns[c]);
  }
  // The base width is remembered as the least the name column may shrink to in FitColumns.
  name_width_ = kTwipsPerBase * w.name;
  m_grid.SetTextMatrix(2, 0, LoadString(mqd9::IDS_PRM_COLUMN_NO));
  m_grid.SetTextMatrix(2, 1, LoadString(mqd9::IDS_PRM_COLUMN_CHANGED));
  m_grid.SetTextMatrix(2, 2, LoadString(mqd9::IDS_PRM_COLUMN_ITEM));
  m_grid.SetTextMatrix(2, 3, LoadString(mqd9::IDS_PRM_COLUMN_INITIAL));
  SetUpValueColumns(w.value);
  m_grid.SetRow(2);
  m_grid.SetCol(kValueCol);
  m_grid.SetRedraw(true);
}

// One value column per data set, titled with the set's title; row 1 heads them.
void CPrmChartEditPageBase::SetUpValueColumns(int base_width) {
  const int sets = std::max(SetCount(), 1);
  // A width of 0, as FillRows passes, keeps the one set before; the number of columns still
  // follows the document's sets.
  if (base_width > 0) value_width_ = base_width;
  if (m_grid.GetCols() != kValueCol + sets) m_grid.SetCols(kValueCol + sets);
  const std::string info = LoadString(mqd9::IDS_PRM_HEADER_INFO);
  const std::string values = LoadString(mqd9::IDS_PRM_HEADER_VALUES);
  for (int c = 1; c < kValueCol + sets; ++c) {
    // Neighbouring cells with the same text merge in this row, giving one heading over the
    // information columns and one over the values.
    m_grid.SetTextMatrix(1, c, c < kValueCol ? info : values);
    m_grid.SetRow(1);
    m_grid.SetCol(c);
    m_grid.SetCellAlignment(ocx::grid::kAlignCenterCenter);
  }
  for (int k = 0; k < sets; ++k) {
    const int c = kValueCol + k;
    m_grid.SetColWidth(c, kTwipsPerBase * value_width_);
    m_grid.SetColAlignment(c, ocx::grid::kAlignRightCenter);
    CPrmNewDataSet* ds = DataSet(k);
    m_grid.SetTextMatrix(2, c, ds ? PrdGetText(ds->Title) : std::string());
  }
}

void CPrmChartEditPageBase::OnSizeItems() {
  if (!m_grid.m_hWnd) return;
  // The grid takes up the change in size while the controls below it follow the bottom edge. The
  // columns are fitted last, because they depend on the grid's new width.
  MoveDlgItem(mqd9::IDC_PRM_GRID, kAnchorStretchBoth);
  for (int id : {mqd9::IDC_PRM_VALUE_LABEL, mqd9::IDC_PRM_VALUE, mqd9::IDC_PRM_SPIN, mqd9::IDC_PRM_INITIAL,
                 mqd9::IDC_PRM_COMMENT_LABEL, mqd9::IDC_PRM_LEGEND_EDITED, mqd9::IDC_PRM_LEGEND_BOLD,
                 mqd9::IDC_PRM_LEGEND_COMMENT, mqd9::IDC_PRM_COMMENT, mqd9::IDC_PRM_UPDATE})
    MoveDlgItem(id, kAnchorMoveBottom);
  FitColumns();
}

// The widest item name of the rows filled, with the cell's margins (twips).
void CPrmChartEditPageBase::MeasureNames(int rows) {
  names_need_ = 0;
  CClientDC dc(&m_grid);
  // The names are measured in the grid's own font when it has one, and the earlier font goes back
  // into the device context afterwards.
  CFont* old = m_grid.GetFont() ? dc.SelectObject(m_grid.GetFont()) : nullptr;
  int ppi = dc.GetDeviceCaps(LOGPIXELSX);
  if (ppi <= 0) ppi = 96;
  int widest = 0;
  for (int r = kFixed; r < rows; ++r)
    if (GetRowParam(r)) widest = std::max(widest, dc.GetTextExtent(m_grid.GetTextMatrix(r, 2)).cx);
  if (old) dc.SelectObject(old);
  // Pixels become twips at 1440 to the inch: a name of 172 pixels at 96 per inch needs (172 + 8) *
  // 1440 / 96 = 2700. Without names the need is 0, and the column keeps its base width.
  names_need_ = widest > 0 ? (widest + kNameMarginPx) * 1440 / ppi : 0;
}

// The columns over the grid's width: the item names first get what they
// need of the room beyond the columns' own widths (long names were cut),
// then the last value column takes the rest.
void CPrmChartEditPageBase::FitColumns() {
  if (!m_grid.m_hWnd || m_grid.GetCols() <= kValueCol) return;
  const NotReady guard(ready);
  const int cols = m_grid.GetCols();
  // The item column and the last one at their own widths, the others as they are.
  std::int32_t used = name_width_ + kTwipsPerBase * value_width_;
  // The last column is left out here as well as column 2, since both are already counted at their
  // base widths.
  for (int c = 0; c + 1 < cols; ++c)
    if (c != 2) used += m_grid.GetColWidth(c);
  const std::int32_t room = std::max(m_grid.GetClientWidthTwips() - used, 0);
  // With base 2380, a need of 2700 and 924 twips of room, the column grows by min(924, 320) to
  // 2700. Without room it stays at 2380.
  const std::int32_t names = name_width_ + std::min(room, std::max(names_need_ - name_width_, 0));
  if (m_grid.GetColWidth(2) != names) m_grid.SetColWidth(2, names);
  m_grid.FitLastColumn(kTwipsPerBase * value_width_);
}

// ---- Filling

void CPrmChartEditPageBase::FillRows(bool select_first, int filter_mask) {
  // Rebuilds the rows from the records. Data set 0 supplies the parameter columns, IsRowIncluded
  // decides which parameters get a row, and BeforeRow may put a heading first. A pending value is
  // not committed here, so callers that must keep one commit it before the call.
  IPrmPageDocument* doc = GetDoc();
  if (!doc || !m_grid.m_hWnd || SetCount() == 0) return;
  CWaitCursor wait;
  if (CPrmChildFrame* frame = Frame()) frame->ClearParamInfo();
  ready = 0;
  m_grid.SetRedraw(false);
  SetUpValueColumns(0);
  // The grid is cut back to its title rows first, so the fill does not start among the old
  // parameter rows.
  m_grid.SetRows(kFixed);
  m_grid.SetRows(kPrmRowTableSize);
  rowParam.fill(0);
  int next = kFixed;
  ResetFill();
  LoadFillTexts();
  const bool scp = PrmIsSupportScp();
  for (int n = 1; n <= kPrdParaCount; ++n) {
    // Numbers above the shown count belong to the hidden groups and need Scp support.
    if (n > kPrdParaShownCount && !scp) continue;
    const SPrdParaItem_Data* rec = Record(n, 0);
    if (!rec || !IsRowIncluded(doc, n, filter_mask)) continue;
    BeforeRow(*rec, next);
    // Tested after BeforeRow, because a heading may have taken the last free row of the table.
    if (next >= kPrmRowTableSize) break;
    rowParam[static_cast<std::size_t>(next)] = n;
    FillRow(n, next);
    ++next;
  }
  // The rows reserved but not filled are cut off again.
  m_grid.SetRows(next);
  MeasureNames(next);
  // When nothing matches, the row after the titles has no parameter, so the edit boxes are emptied
  // and disabled.
  if (next == kFixed) EnableEditControls(next);
  UpdateGroupLabel();
  if (select_first) OnRowsFilled(next);
  m_grid.SetCol(kValueCol);
  // Set to 1 outright, not to what it was on entry: a caller that held the page not ready finds it
  // ready after a fill.
  ready = 1;
  m_grid.SetRedraw(true);
  FitColumns();  // with the rows' scroll bar shown
}

bool CPrmChartEditPageBase::IsRowIncluded(IPrmPageDocument*, int number, int) {
  // A group page goes by its number range alone and ignores the mask.
  return number >= firstNumber && number <= lastNumber;
}

// Called before each included row; a page may use the row for a heading and move the counter on.
// The base page needs none.
void CPrmChartEditPageBase::BeforeRow(const SPrdParaItem_Data&, int&) {}
void CPrmChartEditPageBase::ResetFill() {}

void CPrmChartEditPageBase::LoadFillTexts() {
  // Loaded once per fill instead of once per row.
  text_always_ = LoadString(mqd9::IDS_PRM_EFFECT_ALWAYS);
  text_power_on_ = LoadString(mqd9::IDS_PRM_EFFECT_POWER_ON);
}

void CPrmChartEditPageBase::FillRow(int number, int row) {
  const SPrdParaItem_Data* rec = Record(number, 0);
  if (!rec) return;
  char no[8];
  std::snprintf(no, sizeof no, "%02d", PrdParaNoInGroup(number));
  m_grid.SetTextMatrix(row, 0, no);
  // An attribute of 0 counts as effective at once, just as bit 0x0008 does.
  const bool always = rec->Attr == 0 || (rec->Attr & kAttrAlways) != 0;
  m_grid.SetTextMatrix(row, 1, always ? text_always_ : text_power_on_);
  m_grid.SetTextMatrix(row, 2, PrdGetText(rec->Name));
  m_grid.SetTextMatrix(row, 3, rec->GetValueText(4));
  PaintInfoCells(row, false);
  const int sets = SetCount();
  for (int k = 0; k < sets; ++k) PaintValueCell(row, k, false);
}

void CPrmChartEditPageBase::PaintInfoCells(int row, bool selected) {
  // Column 0 keeps its own look. Painting works through the grid's current cell, so a caller that
  // needs the old cell must save it and set it again.
  for (int c = 1; c < kValueCol; ++c) {
    m_grid.SetRow(row);
    m_grid.SetCol(c);
    m_grid.SetCellForeColor(selected ? foreColorSel : foreColor);
    m_grid.SetCellBackColor(selected ? backColorSel : backColor);
  }
}

void CPrmChartEditPageBase::PaintValueCell(int row, int set, bool selected) {
  // Writes the record's value, not a pending one, and leaves the grid's current cell on the
  // painted cell.
  const SPrdParaItem_Data* rec = Record(GetRowParam(row), set);
  if (!rec) return;
  m_grid.SetRow(row);
  m_grid.SetCol(set + kValueCol);
  m_grid.SetText(rec->GetValueText(0));
  m_grid.SetCellForeColor(static_cast<std::int32_t>(selected ? foreColorSel : PrmTextColor(*rec)));
  m_grid.SetCellBackColor(static_cast<std::int32_t>(selected ? backColorSel : PrmBackColor(*rec)));
  // Bold marks a value that differs from its initial value.
  m_grid.SetCellFontBold(rec->DiffersFromInitial() != 0);
}

// Paints the selection colours on a cell without changing its text.
void CPrmChartEditPageBase::PaintSelectedCell(int row, int set) {
  if (!GetRowParam(row)) return;
  m_grid.SetRow(row);
  m_grid.SetCol(set + kValueCol);
  m_grid.SetCellForeColor(foreColorSel);
  m_grid.SetCellBackColor(backColorSel);
}

void CPrmChartEditPageBase::RepaintRows() {
  // Takes the selection colours off the parameter rows and brings back the records' texts. That
  // also overwrites a pending value's cell, so SelectionChanged shows a refused value again
  // afterwards.
  const int rows = m_grid.GetRows(), sets = SetCount();
  for (int r = kFixed; r < rows; ++r) {
    if (!GetRowParam(r)) continue;
    PaintInfoCells(r, false);
    for (int k = 0; k < sets; ++k) PaintValueCell(r, k, false);
  }
}

void CPrmChartEditPageBase::PaintBlock(int row, int r1, int r2, int s1, int s2) {
  // Only the current row has its information cells highlighted, however many rows the block spans.
  // The row and set limits are inclusive, and rows without a parameter are passed over.
  if (GetRowParam(row)) PaintInfoCells(row, true);
  for (int r = r1; r <= r2; ++r)
    for (int k = s1; k <= s2; ++k) PaintSelectedCell(r, k);
}

void CPrmChartEditPageBase::UpdateGroupLabel() {
  if (!m_grid.m_hWnd) return;
  const NotReady guard(ready);
  if (m_grid.GetRows() <= kFixed) {
    m_grid.SetTextMatrix(1, 0, "");
    return;
  }
  const int top = m_grid.GetTopRow();
  int n = GetRowParam(top);
  // When a heading row is at the top, the row above it decides; if that has no parameter either,
  // the label stays as it was.
  if (!n) n = GetRowParam(top - 1);
  if (!n) return;
  // Subtracting 1 keeps the last number of a group in that group.
  m_grid.SetTextMatrix(1, 0, GroupLabel((n - 1) / kPrdParaGroupSize));
}

void CPrmChartEditPageBase::OnRowsFilled(int row_count) {
  EnableControls(row_count != kFixed);
  if (row_count == kFixed) return;
  // Only a page without an edit row moves to the first parameter; a later refill keeps the user's
  // cell.
  if (editRow < kFixed) {
    editRow = currentRow = kFixed;
    editSet = currentSet = 0;
  }
  SelectCurrentCell();
}

void CPrmChartEditPageBase::EnableControls(bool enable) {
  // The grid is switched too, unlike in EnableEditControls, because here the whole page has no
  // rows.
  for (CWnd* w : {static_cast<CWnd*>(&m_editValue), static_cast<CWnd*>(&m_spin), static_cast<CWnd*>(&m_btnInitial),
                  static_cast<CWnd*>(&m_editComment), static_cast<CWnd*>(&m_grid)})
    if (w->m_hWnd) w->EnableWindow(enable);
}

void CPrmChartEditPageBase::SelectCurrentCell() {
  const int sets = SetCount();
  // The document may have fewer sets, or the page fewer rows, than when the cell was chosen; such
  // a position falls back to the first.
  if (currentSet >= sets) currentSet = 0;
  if (currentRow >= m_grid.GetRows()) currentRow = kFixed;
  SelectCell(currentRow, currentSet);
  if (currentRow == 0) currentRow = kFixed;
  const NotReady guard(ready);
  selFirstRow = selLastRow = currentRow;
  selFirstSet = selLastSet = currentSet;
  m_grid.SetRow(currentRow);
  m_grid.SetCol(currentSet + kValueCol);
  // Scrolls to the first row; RefreshGrid puts the earlier scroll position back.
  m_grid.SetTopRow(kFixed);
  PaintBlock(currentRow, currentRow, currentRow, currentSet, currentSet);
  // Painting has moved the grid's current cell, so it is set a second time.
  m_grid.SetRow(currentRow);
  m_grid.SetCol(currentSet + kValueCol);
  EnableEditControls(currentRow);
}

void CPrmChartEditPageBase::EnableEditControls(int row) {
  const bool has = GetRowParam(row) != 0;
  if (!has) {
    // Without the guard, emptying the boxes would count as an edit and could store an empty
    // comment.
    const NotReady guard(ready);
    if (m_editValue.m_hWnd) m_editValue.SetWindowText("");
    if (m_editComment.m_hWnd) m_editComment.SetWindowText("");
  }
  for (CWnd* w : {static_cast<CWnd*>(&m_editValue), static_cast<CWnd*>(&m_spin), static_cast<CWnd*>(&m_btnInitial),
                  static_cast<CWnd*>(&m_editComment)})
    if (w->m_hWnd) w->EnableWindow(has);
}

void CPrmChartEditPageBase::RefreshGrid() {
  if (!GetDoc() || !m_grid.m_hWnd) return;
  // The refill reloads every cell: a pending value is committed first, and a
  // refused one keeps the page as it is.
  if (!CommitPendingEdit()) return;
  // Taken before the fill, which goes through SelectCurrentCell and scrolls to the first row.
  const int top = m_grid.GetTopRow();
  const int row = m_grid.GetRow(), col = m_grid.GetCol();
  const int row_sel = m_grid.GetRowSel(), col_sel = m_grid.GetColSel();
  FillRows(true, 0);
  RestoreGridSelection(row, col, row_sel, col_sel);
  const NotReady guard(ready);
  m_grid.SetTopRow(top);
}

// Puts the grid's current cell and selection back after a refill, as far as
// they still lie in the grid, and takes the block as the page's selection.
void CPrmChartEditPageBase::RestoreGridSelection(int row, int col, int row_sel, int col_sel) {
  const NotReady guard(ready);
  const int rows = m_grid.GetRows(), cols = m_grid.GetCols();
  if (rows <= kFixed) return;
  // If the starting cell is gone, the selection made by the fill stands.
  if (row < kFixed || row >= rows || col < kValueCol || col >= cols) return;
  m_grid.SetRow(row);
  m_grid.SetCol(col);
  // The far corner is pulled into the grid instead: a block of rows 20 to 40 in a grid of 30 rows
  // now ends at row 29.
  row_sel = std::clamp(row_sel, kFixed, rows - 1);
  col_sel = std::clamp(col_sel, kValueCol, cols - 1);
  m_grid.SetRowSel(row_sel);
  m_grid.SetColSel(col_sel);
  // A block can be dragged upwards or to the left, so the page keeps its corners in sorted order.
  selFirstRow = std::min(row, row_sel);
  selLastRow = std::max(row, row_sel);
  selFirstSet = std::min(col, col_sel) - kValueCol;
  selLastSet = std::max(col, col_sel) - kValueCol;
}

void CPrmChartEditPageBase::RefreshPastedBlock() {
  if (!GetDoc() || !m_grid.m_hWnd) return;
  const int row = m_grid.GetRow(), col = m_grid.GetCol();
  const int row_sel = m_grid.GetRowSel(), col_sel = m_grid.GetColSel();
  // The fill makes no new selection; the pasted block is painted and then the user's own selection
  // is put back.
  FillRows(false, 0);
  PaintPastedBlock();
  RestoreGridSelection(row, col, row_sel, col_sel);
}

// ---- Selection and editing

void CPrmChartEditPageBase::SelectionChanged() {
  // Takes over a new cell or block from the grid. The old cell's value must be committed first; if
  // it is refused, the selection returns to the old cell. The page's row and set change only after
  // the commit, because that uses currentRow to find the parameter.
  if (!ready || !m_grid.m_hWnd) return;
  ready = 0;
  const int top = m_grid.GetTopRow(), left = m_grid.GetLeftCol();
  int c = m_grid.GetCol();
  const int r = m_grid.GetRow();
  const int rs = m_grid.GetRowSel(), cs = m_grid.GetColSel();
  const int r1 = std::min(r, rs), r2 = std::max(r, rs);
  // A click in the information columns counts as one in the first value column of the same row.
  const int c1 = std::max(std::min(c, cs), kValueCol), c2 = std::max(std::max(c, cs), kValueCol);
  c = std::max(c, kValueCol);
  // The same block as before needs neither a commit nor a repaint.
  if (c1 == selFirstSet + kValueCol && r1 == selFirstRow && c2 == selLastSet + kValueCol && r2 == selLastRow) {
    ready = 1;
    return;
  }
  // The pending value is committed while the grid still draws: a refusal's
  // box stands over the grid, not over an empty area.
  const bool committed = CommitPendingEdit();
  m_grid.SetRedraw(false);
  if (committed && SelectCell(r, c - kValueCol)) {
    // All rows lose their old highlight before the new block is painted.
    RepaintRows();
    PaintBlock(r, r1, r2, c1 - kValueCol, c2 - kValueCol);
    currentSet = c - kValueCol;
    currentRow = r;
    selFirstRow = r1;
    selLastRow = r2;
    selFirstSet = c1 - kValueCol;
    selLastSet = c2 - kValueCol;
    // Row and column come first and the far corner after them, so the user's block is rebuilt from
    // its starting cell.
    m_grid.SetRow(r);
    m_grid.SetCol(c);
    m_grid.SetRowSel(rs);
    m_grid.SetColSel(std::max(cs, kValueCol));
  } else {
    RepaintRows();
    PaintBlock(currentRow, currentRow, currentRow, currentSet, currentSet);
    // The refused value stays pending: its cell shows it as the edit does.
    if (editState != PrmEditState::kNone) ShowEditValue(false);
    // The page's block shrinks to the old cell, matching what is highlighted.
    selFirstRow = selLastRow = currentRow;
    selFirstSet = selLastSet = currentSet;
    m_grid.SetRow(currentRow);
    m_grid.SetCol(currentSet + kValueCol);
  }
  EnableEditControls(m_grid.GetRow());
  m_grid.SetFocusRect(ocx::grid::kFocusHeavy);
  m_grid.SetRedraw(true);
  // Painting and setting cells may scroll the grid, so the user's view is put back last.
  m_grid.SetTopRow(top);
  m_grid.SetLeftCol(left);
  ready = 1;
}

bool CPrmChartEditPageBase::SelectCell(int row, int set) {
  // Loads a cell's value into the edit box and makes it the edit target; false means that a
  // pending value was refused and nothing changed target. currentRow and currentSet are left to
  // the caller.
  if (!CommitPendingEdit()) return false;
  const int n = GetRowParam(row);
  const SPrdParaItem_Data* rec = n ? Record(n, set) : nullptr;
  if (rec) {
    editSet = set;
    editRow = row;
    editState = PrmEditState::kNone;
    editValue = rec->Value;
    int group = kPrdClassNone;
    // Spin needs the class to know whether the range is symmetric about zero.
    srvPrd_NewPara_No_Skubun_Rd(DataSet(set), n, &group);
    groupCode = group;
    {
      const NotReady guard(ready);
      m_editValue.SetWindowText(FormatEditValue());
    }
    // Posted, because ShowComment reads currentRow, which the caller may set only after this
    // method returns.
    PostMessage(WM_COMMAND, mqd9::IDC_PRM_SHOW_COMMENT);
    // Unless infoAlways is set, a non-zero infoSkipFirst uses up one selection without showing its
    // information.
    if (infoAlways || !infoSkipFirst) ShowParamInfo(n);
    else infoSkipFirst = 0;
  } else {
    {
      const NotReady guard(ready);
      m_editValue.SetWindowText("");
      m_editComment.SetWindowText("");
    }
    if (CPrmChildFrame* frame = Frame()) frame->ShowParamInfo("");
  }
  return true;
}

bool CPrmChartEditPageBase::CommitPendingEdit() {
  // True means nothing stands in the way, including when there is nothing to commit. An edit row
  // above the first data row also passes, and the Escape key relies on this to drop a value.
  if (!GetRowParam(currentRow) || editRow < kFixed || editState == PrmEditState::kNone) return true;
  IPrmPageDocument* doc = GetDoc();
  if (!doc) return true;
  const int rc = CommitValue(doc);
  if (rc == 0) {
    editState = PrmEditState::kNone;
    return true;
  }
  {
    const NotReady guard(ready);
    m_grid.SetRow(currentRow);
    m_grid.SetCol(currentSet + kValueCol);
  }
  // One box per refused commit: the box's own loop runs the page's posted
  // work (a refresh the same key posted, a change hint), which may commit
  // again while the box stands; that is the same refusal, told once.
  if (!refusalBoxUp) {
    refusalBoxUp = true;
    ShowRefusal(rc);
    refusalBoxUp = false;
  }
  // The value is not lost: a state other than kNone makes the next commit try it again.
  editState = PrmEditState::kRejected;
  m_editValue.SetFocus();
  m_editValue.SetSel(0, -1);
  // Posted so that the grid's cell is set again after the event that caused the commit has run its
  // course.
  PostMessage(WM_USER, kPrmReselectCell, 0);
  return false;
}

void CPrmChartEditPageBase::ShowRefusal(int status) {
  std::string range;
  // A value out of range gets a box that names the permitted range; any other status, or a missing
  // range, gets the general error box.
  if (status == OncSigned(kOncOutOfRange))
    if (const CPrmNewDataSet* ds = DataSet(editSet)) range = ds->GetRangeText(GetRowParam(editRow));
  if (range.empty()) {
    srvUieErrorBox(status);
    return;
  }
  char text[600];
  srvPrd_ErrMsg_Rd(kOncOutOfRange, static_cast<int>(sizeof text), text);
  std::string line = LoadString(mqd9::IDS_PRM_INFO_RANGE);
  if (const std::size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, range);
  IF::updateStatusBar();
  srvUieMsgBox((std::string(text) + "\n" + line).c_str(), MB_OK | MB_ICONWARNING);
}

int CPrmChartEditPageBase::CommitValue(IPrmPageDocument* doc) {
  // The parameter comes from the current row but the set from the edit target. The filter page
  // overrides this to name itself in the change hint.
  return doc->ChangeValue(GetRowParam(currentRow), editValue, editSet, kPrmHintBaseGroupPage);
}

std::string CPrmChartEditPageBase::FormatEditValue() {
  SPrdParaItem_Data* rec = Record(GetRowParam(editRow), editSet);
  if (!rec) return {};
  char buf[96];
  if (rec->IsHex()) {
    // Converting a double that is not finite or does not fit 64 bits is undefined in C++, so such
    // a value is shown as 0.
    const std::int64_t i = std::isfinite(editValue) && std::fabs(editValue) < 9.2e18
                               ? static_cast<std::int64_t>(editValue)
                               : 0;
    // Four digits are the least, not the most: 10 gives "000A", while -1 gives "FFFFFFFF".
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(static_cast<std::uint32_t>(i)));
    return buf;
  }
  // Rounding changes editValue itself, so the value committed is the one displayed. A value above
  // the maximum is not rounded.
  if (editValue <= rec->Max) {
    std::string rounded;
    if (srvPrd_Double_to_Str(editValue, rec->Attr, 10, rounded) == 0) editValue = std::atof(rounded.c_str());
  }
  std::snprintf(buf, sizeof buf, rec->GetValueFormat(), editValue);
  std::string text(buf);
  if ((rec->Attr2 & kPrdParaAttr2ZeroPad) && PrdParaAttrDecimals(rec->Attr) == 0) {
    // Zeros go in after a minus sign: with 4 pad digits, "7" becomes "0007" and "-12" becomes
    // "-0012".
    const std::size_t s = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = static_cast<std::size_t>(PrdParaAttrPadDigits(rec->Attr));
    if (text.size() - s < digits) text.insert(s, digits - (text.size() - s), '0');
  }
  return text;
}

void CPrmChartEditPageBase::ShowEditValue(bool also_edit) {
  if (!Record(GetRowParam(currentRow), currentSet)) return;
  const std::string text = FormatEditValue();
  const NotReady guard(ready);
  m_grid.SetTextMatrix(currentRow, currentSet + kValueCol, text);
  // Only a clean state becomes pending; a refused value stays marked as refused.
  if (editState == PrmEditState::kNone) editState = PrmEditState::kPending;
  if (also_edit) m_editValue.SetWindowText(text);
}

void CPrmChartEditPageBase::ParseEditText() {
  const SPrdParaItem_Data* rec = Record(GetRowParam(editRow), editSet);
  std::string text = m_editValue.GetWindowText().substr(0, 40);
  if (rec && rec->IsHex()) {
    if (text.empty()) {
      // An empty hex box counts as 0, but text that does not parse as hex leaves the earlier value
      // in place.
      editValue = 0;
      return;
    }
    unsigned v = 0;
    if (std::sscanf(text.c_str(), "%x", &v) == 1) editValue = v;
    return;
  }
  // Reads as far as the text is a number: "12abc" gives 12, and text without a number gives 0.
  editValue = std::atof(text.c_str());
}

void CPrmChartEditPageBase::Spin(int delta) {
  const SPrdParaItem_Data* rec = Record(GetRowParam(currentRow), currentSet);
  if (!rec) return;
  // A parameter whose attribute is 0 cannot be stepped.
  if (rec->Attr == 0) {
    MessageBeep(MB_OK);
    return;
  }
  // The up arrow reports a negative delta: -1 with a step of 1 moves the value by +1.
  const double move = -delta * rec->Step;
  double v = editValue + move;
  const double lo = rec->Min, hi = rec->Max;
  bool beep = false;
  // An ordinary range is clamped with a beep. A symmetric class allows lo to hi and -hi to -lo and
  // jumps the gap between: with lo 10 and hi 100, one step down from 10 gives 9, which becomes
  // -10, and one step up from -10 goes to 10. Below -100 it stops with a beep.
  if (groupCode != kGroupZZ) {
    if (v > hi) v = hi, beep = true;
    else if (v < lo) v = lo, beep = true;
  } else if (v > hi) {
    v = hi, beep = true;
  } else if (v >= lo) {
  } else if (v > -lo) {
    v = move >= 0 ? lo : -lo;
  } else if (v >= -hi) {
  } else {
    v = -hi, beep = true;
  }
  if (beep) MessageBeep(MB_OK);
  editValue = v;
  // The new value is only pending; it reaches the document at the next commit.
  ShowEditValue(true);
}

void CPrmChartEditPageBase::TypeToEdit(UINT vk) {
  if (!m_editValue.m_hWnd || !m_editValue.IsWindowEnabled()) return;
  char ch = 0;
  // Virtual-key codes of digits and letters equal their ASCII codes; number-pad keys are shifted,
  // so 0x65 becomes '5'.
  if (vk >= '0' && vk <= '9') ch = static_cast<char>(vk);
  else if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) ch = static_cast<char>('0' + (vk - kVkNumpad0));
  else if (vk >= 'A' && vk <= 'F') ch = static_cast<char>(vk);
  else if (vk == kVkSubtract || vk == VK_OEM_MINUS) ch = '-';
  if (!ch) return;
  // Commits what was pending and reloads the cell, so the typed character starts a new value.
  SelectCell(editRow, editSet);
  m_editValue.SetFocus();
  // With the whole text selected, the character replaces the old value, and the box's change event
  // makes it pending.
  m_editValue.SetSel(0, -1);
  const char text[2] = {ch, 0};
  m_editValue.ReplaceSel(text);
}

void CPrmChartEditPageBase::ShowComment() {
  const SPrdParaItem_Data* rec = Record(GetRowParam(currentRow), editSet);
  if (!rec || !m_editComment.m_hWnd) return;
  // Loading the text must not run the change handler, which would store it as if the user had
  // typed it.
  const NotReady guard(ready);
  m_editComment.SetWindowText(PrdGetText(rec->Comment));
}

void CPrmChartEditPageBase::OnCommentChanged() {
  if (!ready) return;
  // A comment has no pending state: each change goes straight to the record.
  if (const int n = GetRowParam(currentRow)) StoreComment(n, editSet);
  const NotReady guard(ready);
  m_grid.SetRow(selFirstRow);
  m_grid.SetCol(currentSet + kValueCol);
}

void CPrmChartEditPageBase::OnUpdateButton() {
  // The refresh is only posted, so the comment is stored before it runs. The refresh then commits
  // the pending value.
  m_grid.SetFocus();
  PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  if (const int n = GetRowParam(currentRow)) StoreComment(n, editSet);
}

void CPrmChartEditPageBase::ShowParamInfo(int number) {
  CPrmChildFrame* frame = Frame();
  if (!frame) return;
  const SPrdParaItem_Data* rec = number ? Record(number, currentSet) : nullptr;
  // Number 0 or a missing record clears the picture instead of leaving the last parameter's.
  frame->ShowParamInfo(rec ? PrdGetText(rec->PictureKey).c_str() : "");
}

void CPrmChartEditPageBase::ApplyChangeHint(int number, int set) {
  CWnd* parent = GetParent();
  const auto* sheet = dynamic_cast<CPropertySheet*>(parent);
  // The filter page is never the sheet's active page itself; its container as parent marks it as
  // shown.
  const bool active = (sheet && sheet->GetActivePage() == this) ||
                      dynamic_cast<CPrmChartEditPageFilTab*>(parent) != nullptr;
  CPrmNewDataSet* ds = DataSet(set);
  if (!ds) return;
  int decimals_param = 0;
  // Asks which parameter holds the decimal position, since a change to it affects more than its
  // own cell.
  if (srvPrd_NewPara_Skubun_No_Rd(ds, kPrdClassSS, 0, &decimals_param) == 0 && decimals_param == number &&
      ds->Kind == kPrmKindSdp) {
    // The decimal position changed the other values' texts too.
    PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
    if (active) PostMessage(WM_USER, kPrmReselectCell, 0);
    return;
  }
  // A shown page is left alone, its cell having been written during editing; only a page in the
  // background repaints the changed cell.
  if (active || !m_grid.m_hWnd) return;
  const int row = FindRow(number);
  if (row < kFixed || row >= m_grid.GetRows()) return;
  const NotReady guard(ready);
  // PaintValueCell moves the grid's current cell, so the selection is saved around it.
  const int r = m_grid.GetRow(), c = m_grid.GetCol(), rs = m_grid.GetRowSel(), cs = m_grid.GetColSel();
  PaintValueCell(row, set, false);
  m_grid.SetRow(r);
  m_grid.SetCol(c);
  m_grid.SetRowSel(rs);
  m_grid.SetColSel(cs);
}

// ---- Messages

LRESULT CPrmChartEditPageBase::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_USER) {
    // The value edit's keys, and the page's own request to select its current cell again.
    if (lparam == mqd9::IDC_PRM_VALUE) {
      OnValueEditKey(wparam);
      return 0;
    }
    if (wparam == kPrmReselectCell && lparam == 0) {
      // The cell is set only if its row still has a parameter, since a refill may have run since
      // the message was posted.
      if (m_grid.m_hWnd && GetRowParam(selFirstRow)) {
        const NotReady guard(ready);
        m_grid.SetRow(selFirstRow);
        m_grid.SetCol(currentSet + kValueCol);
      }
      return 0;
    }
  }
  if (msg == WM_MOUSEWHEEL) {
    // The wheel scrolls the grid wherever the focus is within the page, and the message goes no
    // further. The cast keeps the sign of the delta.
    OnWheel(static_cast<short>(HIWORD(wparam)));
    return 0;
  }
  return CUieScalablePage::WindowProc(msg, wparam, lparam);
}

void CPrmChartEditPageBase::OnValueEditKey(WPARAM code) {
  switch (code) {
    case kUieEditEnter:
      // Enter after a refusal only makes the value pending again, so the box does not come
      // straight back; the next Enter commits it.
      if (editState == PrmEditState::kRejected) {
        editState = PrmEditState::kPending;
      } else if (editState == PrmEditState::kPending) {
        // SelectCell commits the value and reloads the box from the record. The repaint after it
        // refreshes colours and bold type for what was stored.
        SelectCell(editRow, editSet);
        const NotReady guard(ready);
        m_grid.SetRedraw(false);
        const int r = m_grid.GetRow(), c = m_grid.GetCol();
        RepaintRows();
        PaintBlock(editRow, editRow, editRow, editSet, editSet);
        m_grid.SetRow(r);
        m_grid.SetCol(c);
        m_grid.SetRedraw(true);
      }
      break;
    case kUieEditUp:
    // The arrow keys hand over to the grid, where they move the selection.
    case kUieEditDown: m_grid.SetFocus(); break;
    case kUieEditEscape: {
      if (const SPrdParaItem_Data* rec = Record(GetRowParam(currentRow), currentSet)) {
        const NotReady guard(ready);
        m_grid.SetTextMatrix(currentRow, currentSet + kValueCol, rec->GetValueText(0));
        m_grid.SetRow(currentRow);
        m_grid.SetCol(currentSet + kValueCol);
      }
      // Clearing the edit row skips the commit: the pending value is dropped
      // and the record's value comes back into the edit box.
      const int row = editRow;
      editRow = 0;
      SelectCell(row, editSet);
      break;
    }
    default: break;
  }
}

void CPrmChartEditPageBase::OnWheel(short delta) {
  // Without a vertical scroll bar all rows are in view and there is nothing to scroll.
  if (!m_grid.m_hWnd || !(m_grid.GetStyle() & WS_VSCROLL)) return;
  const int top = m_grid.GetTopRow(), rows = m_grid.GetRows();
  int next;
  if (delta > 0) {
    // One notch moves three rows, from top row 10 to 7 or 13. Up stops at the first data row; down
    // past the last row goes round to it.
    next = std::max(top - 3, kFixed);
  } else {
    next = top + 3;
    if (next >= rows) next = kFixed;
  }
  m_grid.SetTopRow(next);
}

bool CPrmChartEditPageBase::PreTranslateMessage(MSG* msg) {
  // Swallows the page-changing shortcuts of a property sheet on the filter page, whichever of the
  // two keys goes down first.
  if (msg && msg->message == WM_KEYDOWN && IsFilterPage()) {
    const auto down = [](UINT vk) { return GetKeyState(static_cast<int>(vk)) < 0; };
    const UINT k = static_cast<UINT>(msg->wParam);
    const bool nav = k == VK_TAB || k == VK_PRIOR || k == VK_NEXT;
    if ((nav && down(VK_CONTROL)) || (k == VK_CONTROL && (down(VK_TAB) || down(VK_PRIOR) || down(VK_NEXT))))
      return true;
  }
  return CUieScalablePage::PreTranslateMessage(msg);
}

void CPrmChartEditPageBase::OnCancel() {
  // Esc in a page's value edit drops the pending value (on its key
  // release); elsewhere it closes the window. (The sheet tells every page.)
  if (CWnd* focus = CWnd::GetFocus();
      focus && focus->GetDlgCtrlID() == mqd9::IDC_PRM_VALUE && dynamic_cast<CPrmChartEditPageBase*>(focus->GetParent()))
    return;
  // Posted, so the frame closes only after this handler has returned.
  if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
}

bool CPrmChartEditPageBase::OnSetActive() {
  const bool ok = CUieScalablePage::OnSetActive();
  // A page on which nothing has been selected yet has row 0 here and is not refreshed.
  if (selFirstRow >= 1 && selFirstRow <= lastNumber) {
    RefreshGrid();
    const NotReady guard(ready);
    if (selFirstRow < m_grid.GetRows()) {
      m_grid.SetRow(selFirstRow);
      m_grid.SetCol(currentSet + kValueCol);
      if (const SPrdParaItem_Data* rec = Record(GetRowParam(selFirstRow), currentSet)) {
        editValue = rec->Value;
        m_editValue.SetWindowText(FormatEditValue());
      }
    }
    ShowComment();
  }
  // The data set remembers which group and number range is on view.
  if (CPrmNewDataSet* ds = DataSet(currentSet)) {
    ds->PageGroup = groupIndex;
    ds->PageFirst = firstNumber;
    ds->PageLast = lastNumber;
  }
  // Places the page just behind the tab control in the window order, without moving, sizing or
  // activating it.
  if (CPropertySheet* sheet = GetSheet())
    if (CTabCtrl* tab = sheet->GetTabControl()) SetWindowPos(tab, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return ok;
}

// A refused value returns false, which keeps the sheet on this page until it is corrected or
// dropped.
bool CPrmChartEditPageBase::OnKillActive() { return CommitPendingEdit(); }

void CPrmChartEditPageBase::OnPaint() {
  CPaintDC dc(this);
  // Draws a legend label's text on the page at the label's own place, in the look the grid uses
  // for such cells. The old font returns before the draw ends, so the local bold font is no longer
  // selected when it is destroyed.
  const auto draw = [&](int id, COLORREF color, CFont* font, bool back) {
    CWnd* label = GetDlgItem(id);
    if (!label) return;
    CRect r = label->GetWindowRect();
    ScreenToClient(&r);
    const std::string text = label->GetWindowText();
    CFont* old = font ? dc.SelectObject(font) : dc.SelectObject(GetFont());
    if (back) dc.FillSolidRect(&r, kPrdParaCommentBack);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(color);
    dc.DrawText(text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
  };
  CFont bold;
  if (CFont* page_font = GetFont()) {
    LOGFONT lf{};
    page_font->GetLogFont(&lf);
    lf.lfWeight = 600;
    bold.CreateFontIndirect(&lf);
  }
  draw(mqd9::IDC_PRM_LEGEND_EDITED, kPrdParaEditedFore, nullptr, false);
  draw(mqd9::IDC_PRM_LEGEND_BOLD, kPrdParaPlainFore, &bold, false);
  draw(mqd9::IDC_PRM_LEGEND_COMMENT, kPrdParaPlainFore, nullptr, true);
}

// ---------------------------------------------------------------------------
// The group pages

CPrmChartEditPage1::CPrmChartEditPage1(int set_count)
    : CPrmChartEditPageBase(mqd9::IDD_PRM_PAGE1), m_nSetCount(set_count) {
  // Unlike the other group pages, this one posts no refresh from its initialisation.
  SetRange(1, kPrdParaGroupSize, 0);
  MapCommand(mqd9::IDC_PRM_GEAR, [this] { ElectronicGear(); });
  MapCommand(mqd9::IDC_PRM_VIBSUP, [this] { VibrationSuppression(); });
}

void CPrmChartEditPage1::OnSizeItems() {
  CPrmChartEditPageBase::OnSizeItems();
  if (!m_grid.m_hWnd) return;
  MoveDlgItem(mqd9::IDC_PRM_GEAR, kAnchorMoveBottom);
  MoveDlgItem(mqd9::IDC_PRM_VIBSUP, kAnchorMoveBottom);
}

// The page number serves as both class suffix and 1-based group number, so the group index is one
// less. Each of these pages fills itself by a posted refresh once its window is made.
#define V9_PRM_GROUP_PAGE(n, id)                                             \
  CPrmChartEditPage##n::CPrmChartEditPage##n() : CPrmChartEditPageBase(id) { \
    SetRange(PrdParaNumber(n, 1), kPrdParaGroupSize, n - 1);                 \
    postRefreshOnInit = true;                                                \
  }
V9_PRM_GROUP_PAGE(2, mqd9::IDD_PRM_PAGE2)
V9_PRM_GROUP_PAGE(3, mqd9::IDD_PRM_PAGE3)
V9_PRM_GROUP_PAGE(4, mqd9::IDD_PRM_PAGE4)
V9_PRM_GROUP_PAGE(5, mqd9::IDD_PRM_PAGE5)
V9_PRM_GROUP_PAGE(6, mqd9::IDD_PRM_PAGE6)
V9_PRM_GROUP_PAGE(7, mqd9::IDD_PRM_PAGE7)
#undef V9_PRM_GROUP_PAGE

// ---------------------------------------------------------------------------
// The filtered page

// Every selection shows its parameter in the information pane, the first too.
CPrmChartEditPageFil::CPrmChartEditPageFil() : CPrmChartEditPageBase(mqd9::IDD_PRM_FILTER_PAGE) { infoAlways = 1; }

void CPrmChartEditPageFil::FillRows(bool select_first, int filter_mask) {
  // The rows change under a pending value: commit it now, and never let it
  // reach the parameter that takes its row.
  CommitPendingEdit();
  editState = PrmEditState::kNone;
  // Kept so that RefreshGrid can fill again with the same filter.
  filterMask = filter_mask;
  CPrmChartEditPageBase::FillRows(select_first, filter_mask);
}

bool CPrmChartEditPageFil::IsRowIncluded(IPrmPageDocument* doc, int number, int filter_mask) {
  const int sets = doc->GetDataSetCount();
  for (int k = 0; k < sets; ++k) {
    const SPrdParaItem_Data& rec = doc->GetDataSet(k)->GetParam(number);
    // One matching set is enough to show the row for all sets. A mask picks records sharing at
    // least one bit (0x05 matches 0x04); mask 0 picks those not at their initial value.
    if (filter_mask != 0 ? (rec.GroupMask & filter_mask) != 0 : !rec.IsInitial()) return true;
  }
  return false;
}

// Starting at 0 gives the first group no heading row; the label in the title row names it instead.
void CPrmChartEditPageFil::ResetFill() { lastGroupIndex = 0; }

void CPrmChartEditPageFil::BeforeRow(const SPrdParaItem_Data& record, int& next_row) {
  const int g = (record.No - 1) / kPrdParaGroupSize;
  if (g == lastGroupIndex || next_row >= kPrmRowTableSize) return;
  // The 0 marks a heading, so selection, painting and pasting find no parameter in the row.
  rowParam[static_cast<std::size_t>(next_row)] = 0;
  PaintInfoCells(next_row, false);
  m_grid.SetTextMatrix(next_row, 0, GroupLabel(g));
  const int cols = m_grid.GetCols();
  for (int c = 1; c < cols; ++c) {
    m_grid.SetRow(next_row);
    m_grid.SetCol(c);
    m_grid.SetCellBackColor(backColor);
    m_grid.SetText("");
  }
  // The caller's counter moves on, and the parameter goes into the row below the heading.
  ++next_row;
  lastGroupIndex = g;
}

void CPrmChartEditPageFil::OnRowsFilled(int row_count) {
  EnableControls(row_count != kFixed);
  if (row_count == kFixed) return;
  // The old row may now hold another parameter, so the cell always goes back to the first row. If
  // that is a heading, the edit controls stay disabled.
  editRow = currentRow = kFixed;
  editSet = currentSet = 0;
  SelectCurrentCell();
}

int CPrmChartEditPageFil::CommitValue(IPrmPageDocument* doc) {
  return doc->ChangeValue(GetRowParam(currentRow), editValue, editSet, kPrmHintBaseFilterPage);
}

void CPrmChartEditPageFil::RefreshGrid() {
  if (!GetDoc() || !m_grid.m_hWnd) return;
  if (!CommitPendingEdit()) return;
  const int row = m_grid.GetRow(), col = m_grid.GetCol();
  const int row_sel = m_grid.GetRowSel(), col_sel = m_grid.GetColSel();
  // No first cell is selected, so the position survives. A parameter set back to its initial value
  // can lose its row here when the mask is 0.
  FillRows(false, filterMask);
  RestoreGridSelection(row, col, row_sel, col_sel);
}

void CPrmChartEditPageFil::RefreshPastedBlock() {
  if (!GetDoc() || !m_grid.m_hWnd) return;
  const int row = m_grid.GetRow(), col = m_grid.GetCol();
  const int row_sel = m_grid.GetRowSel(), col_sel = m_grid.GetColSel();
  // The rows stay as they are: a new filter pass could drop or add parameters and shift the block
  // just pasted.
  RefreshCells();
  PaintPastedBlock();
  RestoreGridSelection(row, col, row_sel, col_sel);
}

void CPrmChartEditPageFil::RefreshCells() {
  if (!GetDoc() || !m_grid.m_hWnd) return;
  CWaitCursor wait;
  if (CPrmChildFrame* frame = Frame()) frame->ClearParamInfo();
  const NotReady guard(ready);
  m_grid.SetRedraw(false);
  LoadFillTexts();
  const int rows = m_grid.GetRows();
  for (int r = kFixed; r < rows; ++r)
    if (const int n = GetRowParam(r)) FillRow(n, r);
  m_grid.SetRedraw(true);
}

// ---------------------------------------------------------------------------
// The container

CPrmChartEditPageFilTab::CPrmChartEditPageFilTab() : CPropertyPage(mqd9::IDD_PRM_FILTER_TAB) {}
CPrmChartEditPageFilTab::~CPrmChartEditPageFilTab() {
  // The page's window goes before the page object it belongs to.
  if (page_ && page_->m_hWnd) page_->DestroyWindow();
}

void CPrmChartEditPageFilTab::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, mqd9::IDC_PRM_FILTER_TABS, m_tab);
}

bool CPrmChartEditPageFilTab::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_tab.InsertItem(0, "hogehoge");
  page_ = std::make_unique<CPrmChartEditPageFil>();
  // The filter page is a plain child dialog of this container, not a page of the sheet.
  page_->Create(mqd9::IDD_PRM_FILTER_PAGE, this);
  const CRect r = GetClientRect();
  // Called directly, because a size message may have come before the page existed.
  PlaceChildren(r.Width(), r.Height());
  return true;
}

void CPrmChartEditPageFilTab::OnSize(UINT type, int cx, int cy) {
  CPropertyPage::OnSize(type, cx, cy);
  PlaceChildren(cx, cy);
}

void CPrmChartEditPageFilTab::PlaceChildren(int cx, int cy) {
  // Size messages can arrive before the controls are attached.
  if (!m_tab.m_hWnd) return;
  m_tab.MoveWindow(0, 0, cx, cy);
  // Leaves room for the tab's label and border: 300 x 200 gives a page of 290 x 175 at (5, 21).
  if (page_ && page_->m_hWnd) page_->MoveWindow(5, 21, cx - 10, cy - 25);
}

void CPrmChartEditPageFilTab::SetFilter(int mask, const char* title) {
  // A new filter starts at its first row. Before the page's window exists the call has no effect
  // on it, and the mask is not remembered.
  if (page_ && page_->m_hWnd) page_->FillRows(true, mask);
  if (m_tab.m_hWnd) m_tab.SetItemText(0, title ? title : "");
}
