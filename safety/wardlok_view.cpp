// The safety loader's form: set-up, the grids and their painting, the
// editing of the setting column, the picture hint, the frames, the layout,
// the keys, the UI states with the command guard, and the file and settings
// commands. The amplifier operations are in wardlok_ops.cpp.
#include "safety/wardlok_view.h"

#include <cstdlib>

#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/messages.h"
#include "platform/fw/resources.h"
#include "platform/ocx/grid_ids.h"
#include "platform/win/paths.h"
#include "resources/wdl/ids.h"
#include "safety/basic_settings.h"
#include "safety/image_view.h"
#include "safety/main_frame.h"
#include "safety/maintenance_code.h"
#include "safety/messages.h"
#include "safety/presentation.h"
#include "safety/wardlok_app.h"
#include "safety/wardlok_doc.h"

// Keeps the document's parameter entries, three grids and an amplifier link in step through one
// state number, 0 to 5. Start-up loads the table, builds the grids, enters state 0 and posts a
// message that starts the first read. An edit goes from the cell editor through the grid's hooks
// into the document, is validated there, and leads to state 2 or 3. That state decides both which
// controls are enabled and which commands the link may send. Much of the painting moves a grid's
// current cell, so it runs with gridEventsEnabled at 0 and the position is put back afterwards.
FW_IMPLEMENT_DYNCREATE(CWardlokView, fw::CFormView)

namespace {

namespace wlv_grid = ocx::grid;

// Widths are in twips, 1440 to the inch; ArrangeControls turns their sum into pixels. The six add
// up to 6780, which is 452 pixels at 96 dpi. Widths, headings and alignments share one column
// order, and FillGridRow lists its texts in the same order: number, item, initial, current, unit,
// setting.
constexpr int kWlvSettingsWidths[6] = {330, 2490, 1065, 1065, 765, 1065};
constexpr int kWlvSettingsHeadings[6] = {wdl::IDS_SFD_FILE_PREFIX,      wdl::IDS_FORM_COLUMN_ITEM,
                                         wdl::IDS_FORM_COLUMN_INITIAL,  wdl::IDS_FORM_COLUMN_CURRENT,
                                         wdl::IDS_FORM_COLUMN_UNIT,     wdl::IDS_FORM_COLUMN_VALUE};
constexpr short kWlvSettingsAlign[6] = {wlv_grid::kAlignCenterCenter, wlv_grid::kAlignLeftCenter,
                                        wlv_grid::kAlignRightCenter,  wlv_grid::kAlignRightCenter,
                                        wlv_grid::kAlignLeftCenter,   wlv_grid::kAlignRightCenter};
constexpr int kWlvConfirmWidth = 1065;
constexpr int kWlvGap = 10;  // pixels between the grids and the buttons below them

// Enable table: a row per control of kStateControls, a column per state.
constexpr bool kWlvEnabled[10][6] = {
    {0, 0, 1, 1, 1, 0},  // 1000 Import
    {0, 0, 1, 1, 1, 1},  // 1001 Export
    {0, 1, 1, 1, 1, 0},  // 1015 Basic settings
    {0, 1, 0, 0, 0, 0},  // 1002 password
    {0, 0, 1, 1, 1, 0},  // 1003 settings grid
    {0, 0, 0, 0, 0, 0},  // 1004 confirmation 1
    {0, 0, 0, 0, 0, 0},  // 1005 confirmation 2
    {0, 0, 1, 1, 1, 0},  // 1006 Read
    {0, 0, 1, 0, 0, 0},  // 1007 Change
    {0, 0, 0, 0, 1, 0},  // 1008 Save
};

// Virtual key codes, not characters: the number pad's digits arrive as 0x60 to 0x69 and would be
// missed by a test against '0' to '9' alone.
bool WlvIsDigitKey(short key) {
  return (key >= '0' && key <= '9') || (key >= 0x60 && key <= 0x69);  // the main row and the number pad
}

// Expects a key that WlvIsDigitKey accepted. A pad key 0x67 gives '0' + 7 = '7'; a main-row key
// already equals its character.
char WlvDigitOf(short key) { return static_cast<char>(key >= 0x60 ? '0' + (key - 0x60) : key); }

// Undoes the cast made in SetupGrids, where the view stores itself as the grid's owner data; the
// static hooks reach the view this way.
CWardlokView* WlvViewOf(fw::UINT_PTR data) { return reinterpret_cast<CWardlokView*>(data); }

}  // namespace

// The position in this list is the row number in kWlvEnabled, so the two must change together.
// Change, for instance, stands at index 8, and row 8 has a 1 for state 2 alone.
const int CWardlokView::kStateControls[10] = {
    wdl::IDC_FORM_IMPORT,        wdl::IDC_FORM_EXPORT,        wdl::IDC_FORM_BASIC_SETTINGS, wdl::IDC_FORM_PASSWORD,
    wdl::IDC_FORM_SETTINGS_GRID, wdl::IDC_FORM_CONFIRM1_GRID, wdl::IDC_FORM_CONFIRM2_GRID,  wdl::IDC_FORM_READ,
    wdl::IDC_FORM_CHANGE,        wdl::IDC_FORM_SAVE};

// The handlers capture this, so they belong to this one view. The start-up read is bound to a
// message of its own, which OnInitialUpdate posts.
CWardlokView::CWardlokView() : CFormView(wdl::IDD_FORM) {
  MapCommand(wdl::IDC_FORM_IMPORT, [this] { OnImport(); });
  MapCommand(wdl::IDC_FORM_EXPORT, [this] { OnExport(); });
  MapCommand(wdl::IDC_FORM_BASIC_SETTINGS, [this] { OnBasicSettings(); });
  MapCommand(wdl::IDC_FORM_READ, [this] { OnRead(); });
  MapCommand(wdl::IDC_FORM_CHANGE, [this] { OnChange(); });
  MapCommand(wdl::IDC_FORM_SAVE, [this] { OnSave(); });
  MapCommand(wdl::IDC_FORM_EXIT, [this] { OnExit(); });
  MapControl(fw::EN_KILLFOCUS, wdl::IDC_FORM_CELL_EDITOR, [this] { OnEditorKillFocus(); });
  MapEvent(wdl::IDC_FORM_SETTINGS_GRID, wlv_grid::kRowColChangeEvent, [this](fw::DispArgs&) { OnGridCellChanged(); });
  MapMessage(kStartReadMessage, [this](fw::WPARAM, fw::LPARAM) -> fw::LRESULT {
    OnStartRead();
    return 0;
  });
}

CWardlokView::~CWardlokView() = default;

CWardlokDoc* CWardlokView::GetDocument() const { return static_cast<CWardlokDoc*>(m_pDocument); }

// May attach fewer than three grids; the rest of the form then works without them, because the
// grid methods check gridsReady_ first.
void CWardlokView::DoDataExchange(fw::CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  fw::DDX_Control(dx, wdl::IDC_FORM_PASSWORD, m_edtPassword);
  fw::DDX_Control(dx, wdl::IDC_FORM_CELL_EDITOR, m_edtCell);
  // The grids only where their control could be made.
  const std::pair<int, CEditableGrid*> grids[] = {{wdl::IDC_FORM_SETTINGS_GRID, &m_grdSettings},
                                                  {wdl::IDC_FORM_CONFIRM1_GRID, &m_grdConfirm1},
                                                  {wdl::IDC_FORM_CONFIRM2_GRID, &m_grdConfirm2}};
  int ready = 0;
  for (const auto& [id, grid] : grids) {
    fw::CWnd* w = GetDlgItem(id);
    if (w && w->GetOutsideControl()) {
      fw::DDX_Control(dx, id, *grid);
      ++ready;
    }
  }
  // All or nothing: with even one grid absent the flag stays false, so code that walks the three
  // grids together need not test them singly.
  gridsReady_ = ready == 3;
}

// The document receives whatever list the loader filled, also when loading reports failure; the
// result tells the caller which it was. Without an application object the loader gets 0 in place
// of GetScp().
bool CWardlokView::LoadParameterTable() {
  CWardlokApp* app = CWardlokApp::Get();
  SfParamList entries;
  const bool loaded = LoadParameterTableFile(GetParameterTablePath(), app ? app->GetScp() : 0, entries);
  GetDocument()->SetEntries(std::move(entries));
  return loaded;
}

// The order counts: the guard is installed before anything can be exchanged, the table is loaded
// before SetupGrids takes its row count from it, and the grids are filled before ArrangeControls
// measures them.
void CWardlokView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  sender.callback = &CWardlokView::OnCommandExchanged;
  sender.callbackContext = this;
  LoadParameterTable();
  gridEventsEnabled = 0;
  SetupGrids();
  FillGrids();
  gridEventsEnabled = 1;
  // State 0 lets parameter reads through the guard and nothing else, which is what the posted
  // first read needs.
  SetUiState(0);
  ArrangeControls();
  // The frame fits its form row to the form as laid out (its width stays the frame's own).
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) frame->FitToForm();
  // OnPasswordEntered accepts exactly four characters, so the field takes no more than that.
  m_edtPassword.LimitText(4);
  m_edtPassword.SetPasswordChar('*');
  // Posted rather than called, so the form finishes its set-up before the read opens its progress
  // dialog.
  PostMessage(kStartReadMessage);
}

// ---- The grids

void CWardlokView::SetupGrids() {
  // Row and column counts come first, since the later calls address cells by them. The settings
  // grid gets the editing hooks; the two confirmation grids get none and serve for display.
  if (!gridsReady_) return;
  const int n = static_cast<int>(GetDocument()->EntryCount());
  CEditableGrid& s = m_grdSettings;
  s.m_dwOwnerData = reinterpret_cast<fw::UINT_PTR>(this);
  s.m_pfnEditKey = &CWardlokView::IsEditKeyHook;
  s.m_pfnEditor = &CWardlokView::GetEditorHook;
  s.m_pfnPrepare = &CWardlokView::PrepareEditorHook;
  s.m_pfnEditorText = &CWardlokView::GetEditorTextHook;
  s.m_pfnCommit = &CWardlokView::CommitHook;
  s.SetForeColorSel(kSelectedText);
  s.SetBackColorSel(kSelectedBack);
  s.SetCols(6);
  // Two heading rows come on top of the entries: 20 entries give 22 rows, with the data in rows 2
  // to 21.
  s.SetRows(n + 2);
  s.SetFixedCols(1);
  s.SetFixedRows(2);
  s.SetRowHeightMin(0);
  const std::string heading = fw::LoadString(wdl::IDS_FORM_PARAM_INFO);
  // The same text goes into four neighbouring cells because the grid's free merging joins equal
  // neighbours in a row marked for it; the result is one heading across columns 1 to 4.
  for (int c = 1; c <= 4; ++c) s.SetTextMatrix(0, c, heading);
  s.SetMergeRow(0, true);
  s.SetMergeCells(wlv_grid::kMergeFree);
  for (int c = 0; c < 6; ++c) {
    s.SetColWidth(c, kWlvSettingsWidths[c]);
    s.SetTextMatrix(1, c, fw::LoadString(kWlvSettingsHeadings[c]));
    s.SetColAlignment(c, kWlvSettingsAlign[c]);
  }
  // The edit mark set below applies to the current cell. The column is fixed here once, and the
  // loop then moves the row alone.
  s.SetCol(kSettingColumn);
  for (const SfParamEntry& e : GetDocument()->GetEntries()) {
    // An entry whose row lies in the headings or past the end gets no edit mark, so no heading
    // cell becomes editable.
    if (e.gridRow < 2 || e.gridRow >= n + 2) continue;
    s.SetRow(e.gridRow);
    s.ModifyCellKind(CEditableGrid::kEditBox, 0);
  }
  for (CEditableGrid* g : {&m_grdConfirm1, &m_grdConfirm2}) {
    g->SetForeColorSel(kSelectedText);
    g->SetBackColorSel(kSelectedBack);
    g->SetCols(1);
    g->SetRows(n + 2);
    g->SetFixedCols(0);
    g->SetFixedRows(2);
    g->SetRowHeightMin(0);
    g->SetColWidth(0, kWlvConfirmWidth);
    g->SetTextMatrix(1, 0, fw::LoadString(wdl::IDS_FORM_COLUMN_VALUE));
    g->SetColAlignment(0, wlv_grid::kAlignRightCenter);
  }
}

// Repainting is held back on all three grids at once, so that their rows change together on the
// screen. It is a plain switch, not a counter: an inner call with true ends an outer hold.
void CWardlokView::SetGridsRedraw(bool on) {
  if (!gridsReady_) return;
  for (CEditableGrid* g : {&m_grdSettings, &m_grdConfirm1, &m_grdConfirm2}) g->SetRedraw(on);
}

void CWardlokView::FillGrids() {
  if (!gridsReady_) return;
  SetGridsRedraw(false);
  for (const SfParamEntry& e : GetDocument()->GetEntries()) FillGridRow(e);
  SetGridsRedraw(true);
}

// Writes by row and column without moving the current cell, unlike SetGridCell. The range check
// keeps a badly placed entry from overwriting the headings.
void CWardlokView::FillGridRow(const SfParamEntry& e) {
  if (!gridsReady_ || e.gridRow < 2 || e.gridRow >= m_grdSettings.GetRows()) return;
  const std::string texts[6] = {e.number, e.item, e.initial, e.current, e.unit, e.setting};
  for (int c = 0; c < 6; ++c) m_grdSettings.SetTextMatrix(e.gridRow, c, texts[c]);
  m_grdConfirm1.SetTextMatrix(e.gridRow, 0, e.confirm1);
  m_grdConfirm2.SetTextMatrix(e.gridRow, 0, e.confirm2);
}

// Leaves the grid's current cell at row and col, because text, alignment and colour are set on the
// current cell. Callers have to save the position and switch the grid events off first.
void CWardlokView::SetGridCell(CEditableGrid& grid, int row, int col, const std::string& text, std::int32_t colour) {
  if (row >= grid.GetRows() || col >= grid.GetCols()) return;
  grid.SetRow(row);
  grid.SetCol(col);
  grid.SetText(text);
  grid.SetCellAlignment(wlv_grid::kAlignRightCenter);
  grid.SetCellForeColor(colour);
}

// Brings the setting and both confirmations of the entries up to date; the other columns are left
// to FillGrids. The return value is 1 in either case and carries no success or failure.
int CWardlokView::RefreshGridValues() {
  if (!gridsReady_) return 1;
  // The previous value is put back at the end instead of a plain 1, so a caller that had already
  // switched the events off keeps them off.
  const int events = gridEventsEnabled;
  gridEventsEnabled = 0;
  const int row = m_grdSettings.GetRow(), col = m_grdSettings.GetCol();
  SetGridsRedraw(false);
  for (const SfParamEntry& e : GetDocument()->GetEntries()) {
    // A flag outranks the selection: an entry with an error or mismatch keeps the flagged colour
    // even on the selected row. The one colour serves all three of its cells.
    const std::int32_t colour =
        e.error || e.mismatch ? kFlaggedText : e.gridRow == selectedRow ? kSelectedText : kNormalText;
    SetGridCell(m_grdSettings, e.gridRow, kSettingColumn, e.setting, colour);
    SetGridCell(m_grdConfirm1, e.gridRow, 0, e.confirm1, colour);
    SetGridCell(m_grdConfirm2, e.gridRow, 0, e.confirm2, colour);
  }
  m_grdSettings.SetRow(row);
  m_grdSettings.SetCol(col);
  SetGridsRedraw(true);
  gridEventsEnabled = events;
  return 1;
}

// Takes an index into the entry list, not a grid row; -1 recolours the list without singling out
// an entry. The colour goes to whichever column is current on entry. It reads the flags as they
// stand, so Validate has to run before it.
void CWardlokView::RecolourSettings(int entry_index) {
  if (!gridsReady_) return;
  const int events = gridEventsEnabled;
  gridEventsEnabled = 0;
  CEditableGrid& s = m_grdSettings;
  const int row = s.GetRow(), col = s.GetCol();
  const SfParamList entries = GetDocument()->GetEntries();
  SetGridsRedraw(false);
  const std::int32_t normal = s.GetForeColor();
  for (const SfParamEntry& e : entries) {
    if (e.gridRow >= s.GetRows()) continue;
    s.SetRow(e.gridRow);
    s.SetCol(col);
    s.SetCellForeColor(e.error || e.mismatch ? kFlaggedText : normal);
  }
  // The second pass repaints one entry, since the first gave unflagged rows the normal colour even
  // where the selection is painted.
  if (entry_index >= 0 && entry_index < static_cast<int>(entries.size())) {
    const SfParamEntry& e = entries[static_cast<std::size_t>(entry_index)];
    if (e.gridRow < s.GetRows()) {
      s.SetRow(e.gridRow);
      s.SetCol(col);
      // White only on the painted selection: elsewhere white text would vanish on the white cell.
      const std::int32_t plain = e.gridRow == selectedRow ? kSelectedText : normal;
      s.SetCellForeColor(e.error || e.mismatch ? kFlaggedText : plain);
    }
  }
  s.SetRow(row);
  s.SetCol(col);
  SetGridsRedraw(true);
  gridEventsEnabled = events;
}

// Paints or unpaints the row in selectedRow and does nothing when no entry belongs to it. It moves
// the current cell of all three grids, so SelectRow switches the events off around it and restores
// the position in the settings grid.
void CWardlokView::PaintSelectedRow(bool on) {
  if (!gridsReady_) return;
  const SfParamEntry* entry = nullptr;
  // The pointer found below points into this list, so the list must live as long as the pointer is
  // used.
  const SfParamList entries = GetDocument()->GetEntries();
  for (const SfParamEntry& e : entries)
    if (e.gridRow == selectedRow) entry = &e;
  if (!entry || selectedRow >= m_grdSettings.GetRows() || selectedRow < 2) return;
  const int r = selectedRow;
  for (CEditableGrid* g : {&m_grdConfirm1, &m_grdConfirm2}) {
    g->SetRow(r);
    g->SetCol(0);
    g->SetCellBackColor(on ? g->GetBackColorSel() : g->GetBackColor());
    // The confirmation cells turn to the flagged colour on a mismatch alone, while the setting
    // cell further down does so on an error too. Both keep it whether the row is selected or not.
    g->SetCellForeColor(entry->mismatch == 1 ? kFlaggedText : on ? g->GetForeColorSel() : g->GetForeColor());
  }
  CEditableGrid& s = m_grdSettings;
  const std::int32_t text = on ? s.GetForeColorSel() : s.GetForeColor();
  const std::int32_t back = on ? s.GetBackColorSel() : s.GetBackColor();
  for (int c = 1; c <= kSettingColumn; ++c) {
    s.SetRow(r);
    s.SetCol(c);
    s.SetCellBackColor(back);
    const bool red = c == kSettingColumn && (entry->error || entry->mismatch);
    s.SetCellForeColor(red ? kFlaggedText : text);
  }
}

// The old row is unpainted while selectedRow still names it; changing the member first would leave
// the old highlight standing.
void CWardlokView::SelectRow(int row) {
  if (!gridsReady_) return;
  const int events = gridEventsEnabled;
  gridEventsEnabled = 0;
  m_grdSettings.SetCol(kSettingColumn);
  PaintSelectedRow(false);
  selectedRow = row;
  PaintSelectedRow(true);
  // Painting has moved the current cell, so it is set again to the chosen row and the setting
  // column.
  m_grdSettings.SetRow(row);
  m_grdSettings.SetCol(kSettingColumn);
  gridEventsEnabled = events;
}

// Runs on the grid's cell change event. Code that moves the cell itself sets gridEventsEnabled to
// 0, and without that test each such move would count as a new selection and come back here.
void CWardlokView::OnGridCellChanged() {
  if (!gridsReady_ || gridEventsEnabled != 1 || !m_grdSettings.IsWindowEnabled()) return;
  const int row = m_grdSettings.GetRow();
  SetGridsRedraw(false);
  SelectRow(row);
  ShowParameterPicture(row);
  SetGridsRedraw(true);
}

// Sends the hint even when there is no picture or its file does not exist; the path is then empty,
// and views are not left with the previous parameter's picture unannounced.
void CWardlokView::ShowParameterPicture(int row) {
  std::string path;
  CWardlokApp* app = CWardlokApp::Get();
  const std::string folder = app ? app->GetProgramFolder() : win::ProgramFolder();
  const SfParamEntry entry = GetDocument()->GetEntryByRow(row);
  if (!folder.empty() && !entry.picture.empty()) {
    const std::string candidate =
        win::PathJoin(win::PathJoin(folder, fw::LoadString(wdl::IDS_FORM_PICTURE_FOLDER)), entry.picture);
    if (win::FileExists(candidate)) path = candidate;
  }
  // A local object: the hint is valid only during the UpdateAllViews call, so a view has to copy
  // what it wants to keep.
  CImagePath hint(path);
  GetDocument()->UpdateAllViews(this, kWardlokPictureHint, &hint);
}

// State 2, where Change is enabled, needs both no flagged entry and at least one difference from
// the current values. A flagged entry, or settings equal to what was read, gives 3.
int CWardlokView::StateAfterEdit() const {
  const CWardlokDoc* doc = GetDocument();
  return !doc->HasFlaggedEntries() && doc->SettingsDifferFromCurrent() ? 2 : 3;
}

// ---- Frames and layout

void CWardlokView::OnDraw(fw::CDC* dc) {
  CFormView::OnDraw(dc);
  const fw::CPoint scrolled = GetScrollPosition();
  const std::pair<int, std::int32_t> frames[] = {{wdl::IDC_FORM_SETTINGS_GRID, kSettingsFrame},
                                                 {wdl::IDC_FORM_CONFIRM1_GRID, kConfirm1Frame},
                                                 {wdl::IDC_FORM_CONFIRM2_GRID, kConfirm2Frame}};
  for (const auto& [id, colour] : frames) {
    fw::CWnd* grid = GetDlgItem(id);
    if (!grid) continue;
    // The window rectangle comes in screen coordinates. Converted to the client area it still
    // lacks the scroll offset that the drawing context works with, so that is added.
    fw::CRect r = grid->GetWindowRect();
    ScreenToClient(&r);
    r.OffsetRect(scrolled.x, scrolled.y);
    // The pen straddles the grid's edge: half of it shows outside, the grid covers the rest.
    r.InflateRect(kFrameWidth / 2, kFrameWidth / 2);
    fw::CPen pen(fw::PS_SOLID, kFrameWidth, static_cast<fw::COLORREF>(colour));
    fw::CPen* old_pen = dc->SelectObject(&pen);
    // With the null brush Rectangle draws the outline alone and does not fill the area of the
    // grid.
    fw::CGdiObject* old_brush = dc->SelectStockObject(fw::NULL_BRUSH);
    dc->Rectangle(&r);
    // The pen is a local and must be out of the context before it is destroyed at the end of the
    // loop body.
    dc->SelectObject(old_pen);
    if (auto* brush = dynamic_cast<fw::CBrush*>(old_brush)) dc->SelectObject(brush);
  }
}

// Works from the top down, each step measuring what the one before has moved: grid sizes, the
// middle column, the three buttons, Exit and the cell editor, and last the scroll range.
void CWardlokView::ArrangeControls() {
  const int dpi = fw::GetBackend().ScreenDpi();
  // One inch is 1440 twips: a confirmation grid of 1065 twips becomes 71 pixels at 96 dpi. The
  // division drops any fraction.
  auto px = [dpi](long twips) { return static_cast<int>(twips * dpi / 1440); };
  auto rect_of = [this](int id) {
    fw::CRect r;
    if (fw::CWnd* w = GetDlgItem(id)) {
      r = w->GetWindowRect();
      ScreenToClient(&r);
    }
    return r;
  };
  if (gridsReady_) {
    for (CEditableGrid* g : {&m_grdSettings, &m_grdConfirm1, &m_grdConfirm2}) {
      long w = 0, h = 0;
      for (int c = 0; c < g->GetCols(); ++c) w += g->GetColWidth(c);
      for (int r = 0; r < g->GetRows(); ++r) h += g->GetRowHeight(r);
      const fw::CRect at = rect_of(g->GetDlgCtrlID());
      g->MoveWindow(at.left, at.top, px(w), px(h));
    }
  }
  auto centre = [&](int id, int left_id, int right_id) {
    fw::CWnd* w = GetDlgItem(id);
    if (!w) return;
    const fw::CRect r = rect_of(id), left = rect_of(left_id), right = rect_of(right_id);
    // Splits the free space equally. With the left control ending at 460, the right one starting
    // at 620 and a width of 71, x is 460 + (160 - 71) / 2 = 504.
    const int x = left.right + (right.left - left.right - r.Width()) / 2;
    w->MoveWindow(x, r.top, r.Width(), r.Height());
  };
  centre(wdl::IDC_FORM_CONFIRM1_GRID, wdl::IDC_FORM_SETTINGS_GRID, wdl::IDC_FORM_CONFIRM2_GRID);
  centre(wdl::IDC_FORM_CONFIRM1_LABEL, wdl::IDC_FORM_SETTINGS_LABEL, wdl::IDC_FORM_CONFIRM2_LABEL);
  const int below_grid = rect_of(wdl::IDC_FORM_SETTINGS_GRID).bottom + kWlvGap;
  for (int id : {wdl::IDC_FORM_READ, wdl::IDC_FORM_CHANGE, wdl::IDC_FORM_SAVE}) {
    if (fw::CWnd* w = GetDlgItem(id)) {
      const fw::CRect r = rect_of(id);
      w->MoveWindow(r.left, below_grid, r.Width(), r.Height());
    }
  }
  const int below_read = rect_of(wdl::IDC_FORM_READ).bottom + kWlvGap;
  for (int id : {wdl::IDC_FORM_EXIT, wdl::IDC_FORM_CELL_EDITOR}) {
    if (fw::CWnd* w = GetDlgItem(id)) {
      const fw::CRect r = rect_of(id);
      w->MoveWindow(r.left, below_read, r.Width(), r.Height());
    }
  }
  const fw::CRect exit = rect_of(wdl::IDC_FORM_EXIT);
  // The bottom of Exit is measured in the scrolled client area, so the scroll position is added to
  // get the height of the whole form; the width stays as it was.
  SetScrollSizes(fw::MM_TEXT, fw::CSize(GetTotalSize().cx, exit.bottom + GetScrollPosition().y + 5));
  Invalidate(true);
}

// ---- Keys

bool CWardlokView::PreTranslateMessage(fw::MSG* msg) {
  if (msg->message == fw::WM_KEYDOWN) {
    const auto key = static_cast<fw::UINT>(msg->wParam);
    if (m_edtPassword.m_hWnd && msg->hwnd == m_edtPassword.m_hWnd && key == fw::VK_RETURN) {
      OnPasswordEntered();
    } else if (m_grdSettings.m_hWnd && msg->hwnd == m_grdSettings.m_hWnd &&
               (key == fw::VK_LEFT || key == fw::VK_RIGHT)) {
      return true;  // the current column stays the setting column
    } else if (m_edtCell.m_hWnd && msg->hwnd == m_edtCell.m_hWnd &&
               (key == fw::VK_TAB || key == fw::VK_RETURN || key == fw::VK_ESCAPE)) {
      // Escape drops the edit; Tab and Return both end it through EndEdit.
      if (key == fw::VK_ESCAPE) m_grdSettings.CancelEdit();
      else m_grdSettings.EndEdit();
      return true;
    }
  }
  return CFormView::PreTranslateMessage(msg);
}

// ---- Editing the setting column

bool CWardlokView::IsEditKeyHook(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::EditKeyDefault def,
                                 short key, short shift) {
  if (grid->GetCol() != kSettingColumn) return false;
  if (def()) return true;
  if (shift != 0 || !WlvIsDigitKey(key) || grid->GetCellKind() < 0 || !(grid->GetCellKind() & CEditableGrid::kEditBox))
    return false;
  WlvViewOf(data)->pendingEditText.assign(1, WlvDigitOf(key));
  return true;
}

bool CWardlokView::GetEditorHook(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::EditorDefault,
                                 fw::CWnd** editor) {
  // Only the cells made edit cells open the editor (a click elsewhere edits nothing).
  const std::int32_t kind = grid->GetCellKind();
  if (kind < 0 || !(kind & CEditableGrid::kEditBox)) return false;
  *editor = &WlvViewOf(data)->m_edtCell;
  return true;
}

// Runs when the editor is about to open. It insets the editor by one pixel at the left, top and
// bottom: a 71 by 17 rectangle at (100, 50) becomes 70 by 15 at (101, 51).
bool CWardlokView::PrepareEditorHook(CEditableGrid* grid, fw::UINT_PTR data, fw::CWnd* editor,
                                     CUnsignedSpinButtonCtrl*) {
  CWardlokView* view = WlvViewOf(data);
  fw::CRect r = editor->GetWindowRect();
  if (fw::CWnd* parent = editor->GetParent()) parent->ScreenToClient(&r);
  editor->MoveWindow(r.left + 1, r.top + 1, r.Width() - 1, r.Height() - 2);
  CNumericEdit& edit = view->m_edtCell;
  edit.LimitText(8);
  const SfParamEntry entry = view->GetDocument()->GetEntryByRow(grid->GetRow());
  // The limit follows the entry of the current row; a negative count is passed on as 0, since the
  // cast to unsigned would make it huge.
  edit.SetMaxDecimals(static_cast<std::uint32_t>(entry.decimals > 0 ? entry.decimals : 0));
  // The digit that opened the editor replaces its text, with the caret behind it so that typing
  // goes on from there. Clearing the pending text keeps it out of the next edit.
  if (!view->pendingEditText.empty()) {
    edit.SetWindowText(view->pendingEditText);
    const int end = static_cast<int>(view->pendingEditText.size());
    edit.SetSel(end, end);
    view->pendingEditText.clear();
  }
  return true;
}

bool CWardlokView::GetEditorTextHook(CEditableGrid*, fw::UINT_PTR data, CEditableGrid::EditorTextDefault,
                                     fw::CString* text) {
  *text = WlvViewOf(data)->m_edtCell.GetWindowText();
  return true;
}

// The grid's default runs first, so the cell read afterwards has been through the commit.
void CWardlokView::CommitHook(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def) {
  def();
  const int row = grid->GetRow();
  WlvViewOf(data)->OnSettingEdited(kSettingColumn, row, grid->GetTextMatrix(row, kSettingColumn));
}

// Leaving the editor, by a click on a button for instance, ends the edit as Return does. The
// m_bEditing test skips the call when no edit is running.
void CWardlokView::OnEditorKillFocus() {
  if (m_grdSettings.m_hWnd && m_grdSettings.m_bEditing) m_grdSettings.EndEdit();
}

// Normalises the typed text, stores it, validates the whole document and sets the state that
// follows. The early return comes before the events are switched off, so they are not left off by
// it.
void CWardlokView::OnSettingEdited(int column, int row, const std::string& text) {
  CWardlokDoc* doc = GetDocument();
  if (doc->EntryCount() == 0 || !gridsReady_) return;
  gridEventsEnabled = 0;
  int edited = -1;
  if (column == kSettingColumn) {
    // The cell itself is the source; the text argument counts only when the row lies outside the
    // grid.
    const std::string cell = row < m_grdSettings.GetRows() ? m_grdSettings.GetTextMatrix(row, kSettingColumn) : text;
    const SfParamList entries = doc->GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].gridRow != row) continue;
      SfParamEntry e = entries[i];
      // FormatSettingValue gets the number scaled by the decimals: "2.5" with one decimal is
      // passed as 25. Text that is empty or not a number reads as 0 through atof.
      e.setting = FormatSettingValue(e.decimals, std::atof(cell.c_str()) * PowerOfTen(e.decimals), e.bcd);
      // The mismatch belonged to the value written before; the new one has not been compared with
      // the amplifier yet.
      e.mismatch = 0;
      doc->UpdateEntry(e);
      m_grdSettings.SetTextMatrix(row, kSettingColumn, e.setting);
      edited = static_cast<int>(i);
      break;
    }
  }
  ShowMessage(doc->Validate(), fw::MB_ICONEXCLAMATION);
  RecolourSettings(edited >= 0 ? edited : 0);
  SetUiState(StateAfterEdit());
  m_grdSettings.SetCol(kSettingColumn);
  gridEventsEnabled = 1;
}

// ---- States and the command guard

bool CWardlokView::ControlEnabledInState(int control, int state) {
  if (control == wdl::IDC_FORM_EXIT) return true;
  if (state < 0 || state > 5) return false;
  for (int i = 0; i < 10; ++i)
    if (kStateControls[i] == control) return kWlvEnabled[i][state];
  return false;
}

void CWardlokView::SetUiState(int state) {
  CWardlokDoc* doc = GetDocument();
  // Tested before uiState is overwritten, because it is the state being left that matters.
  if (doc->uiState == 3 && state != 3) ShowMessage(0, 0);
  doc->uiState = state;
  // A state entered anew, even the same one, starts a fresh command sequence for IsCommandAllowed.
  exchangePhase = 0;
  for (int id : kStateControls)
    if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(ControlEnabledInState(id, state));
  wardlok::Trace("state " + std::to_string(state));
}

// Not a pure query: it records the progress of the sequence in exchangePhase, so asking twice can
// change a later answer.
bool CWardlokView::IsCommandAllowed(std::uint8_t command, std::uint8_t b) {
  const int state = GetDocument()->uiState;
  switch (state) {
    case 0:
    case 3: return command == kWdlRead && b == 1;
    case 1: return command == kWdlWrite && b == kWdlArgPassword;
    case 2:
      if (command == kWdlRead && b == 1) return true;
      // Writes may follow one another until the first read-back; after that a write is refused
      // until SetUiState resets the phase. Write, write, read-back, read-back passes; a further
      // write does not. A read-back needs no write before it.
      if (command == kWdlWrite && b == kWdlArgParameter && exchangePhase != 2) {
        exchangePhase = 1;
        return true;
      }
      if (command == kWdlReadBack && b == 1) {
        exchangePhase = 2;
        return true;
      }
      return false;
    case 4:
      // Reads stay open here because OnSave reads the parameters again after the store to compare
      // them with the settings.
      if (command == kWdlRead && b == 1) return true;
      if (command == kWdlStore && exchangePhase != 2) {
        exchangePhase = 1;
        return true;
      }
      return false;
    default: return false;
  }
}

// The answer tells the sender whether the command may go. The refusal is reported here, and
// SfFailureMessage has no text for kWdlGuardRefused, so the user is not told twice.
bool CWardlokView::OnCommandExchanged(void* view, CWDLComSender*, std::uint8_t command, std::uint8_t b,
                                      std::uint8_t) {
  auto* self = static_cast<CWardlokView*>(view);
  if (self->IsCommandAllowed(command, b)) return true;
  ShowMessage(wdl::IDS_FORM_PROGRAM_FAULT, fw::MB_ICONEXCLAMATION);
  return false;
}

// Differs from OnExit in the flag, set before the close is posted. Posting lets the running
// handler return first, so callers still have to leave on their own.
void CWardlokView::AbortApplication() {
  GetDocument()->abortFlag = 1;
  if (fw::CWnd* main = fw::AfxGetMainWnd()) main->PostMessage(fw::WM_CLOSE);
}

void CWardlokView::OnExit() {
  GetDocument()->abortFlag = 0;
  if (fw::CWnd* main = fw::AfxGetMainWnd()) main->PostMessage(fw::WM_CLOSE);
}

// ---- Files and basic settings

std::string CWardlokView::BuildFileFilter() {
  // "(*.CVS)" is the text the users know; the pattern is *.CSV.
  return fw::LoadString(wdl::IDS_FORM_FILTER_SFD) + "(*.SFD)|*.SFD|" + fw::LoadString(wdl::IDS_FORM_FILTER_CSV) +
         "(*.CVS)|*.CSV||";
}

// Each entry is a copy, so nothing changes until UpdateEntry. With last_written,
// WriteChangedParametersProc compares with the current value again: a setting of 2.5 last written
// as 2.5 would be skipped, but is written once that is cleared and the current value is 2.0.
void CWardlokView::ClearConfirmations(bool last_written) {
  CWardlokDoc* doc = GetDocument();
  for (SfParamEntry e : doc->GetEntries()) {
    e.confirm1.clear();
    e.confirm2.clear();
    if (last_written) e.lastWritten.clear();
    e.mismatch = 0;
    doc->UpdateEntry(e);
  }
}

void CWardlokView::OnImport() {
  const std::string filter = BuildFileFilter();
  fw::CFileDialog dlg(true, "SFD", nullptr, fw::OFN_HIDEREADONLY, filter.c_str(), this);
  if (dlg.DoModal() == fw::IDOK) {
    // The filter index counts from 1 and SFD is the first. The filter chosen, not the extension of
    // the name, decides the format handed to the document.
    const int csv = dlg.m_ofn.nFilterIndex == 1 ? 0 : 1;
    CWardlokDoc* doc = GetDocument();
    if (!doc->ImportFile(dlg.GetPathName(), csv)) {
      ShowMessage(wdl::IDS_SFD_IMPORT_FAILED, fw::MB_ICONEXCLAMATION);
    } else {
      gridEventsEnabled = 0;
      if (gridsReady_) {
        m_grdSettings.SetCol(kSettingColumn);
        m_grdConfirm1.SetCol(0);
      }
      // Old confirmations and mismatches go before the grids are filled and the state is worked
      // out, or they would be shown and judged against the imported settings.
      ClearConfirmations(true);
      FillGrids();
      ShowMessage(doc->Validate(), fw::MB_ICONEXCLAMATION);
      RecolourSettings(0);
      SetUiState(StateAfterEdit());
      gridEventsEnabled = 1;
    }
  }
  if (gridsReady_) m_grdSettings.SetFocus();
}

// Leaves entries and UI state alone; the filter index is read as in OnImport, since both use the
// same filter text.
void CWardlokView::OnExport() {
  const std::string filter = BuildFileFilter();
  fw::CFileDialog dlg(false, "SFD", nullptr, fw::OFN_HIDEREADONLY | fw::OFN_OVERWRITEPROMPT, filter.c_str(), this);
  if (dlg.DoModal() == fw::IDOK) {
    const int csv = dlg.m_ofn.nFilterIndex == 1 ? 0 : 1;
    if (!GetDocument()->ExportFile(dlg.GetPathName(), csv))
      ShowMessage(wdl::IDS_SFD_EXPORT_FAILED, fw::MB_ICONEXCLAMATION);
  }
  if (gridsReady_) m_grdSettings.SetFocus();
}

void CWardlokView::OnBasicSettings() {
  CWardlokApp* app = CWardlokApp::Get();
  CBackParam dlg(sender, loggedIn, app ? app->GetScp() : 0, ReadMaintenanceCode(), this);
  // The dialog's exchanges are its own: no guard while it runs.
  sender.callback = nullptr;
  const int result = dlg.DoModal();
  // Restored before the result is looked at, so the guard is back after Cancel as well and before
  // any further exchange.
  sender.callback = &CWardlokView::OnCommandExchanged;
  sender.callbackContext = this;
  if (result != fw::IDOK) return;
  // The amplifier wants a new login after either change. An initialisation
  // changed what it holds: read that again first, as at the start.
  if (dlg.selection != 0) {
    SetUiState(1);
    return;
  }
  // State 1 lets only the password through the guard, so the read has to start from state 0;
  // ReadAllFromAmp moves on to 1 once it succeeds. If it fails it has already asked the
  // application to close.
  SetUiState(0);
  if (ReadAllFromAmp(1)) m_edtPassword.SetFocus();
}
