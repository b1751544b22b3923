/*
 * Shows the object table in a large grid with a one-line edit grid below it, and moves values to
 * and from the amplifier. Setting up loads the table, fills both grids and reads the entries; a
 * failure there closes the window. Selecting a row copies its entry to the edit grid, a committed
 * edit is range-checked and stays there, and Write sends it. Both directions go through
 * RunTransfer, whose job body works on link and entries while the grids wait to be redrawn
 * afterwards. painting_ mutes OnSelChange while the code moves a grid's cursor.
 */
#include "monitor/omn_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/amplifier/connected_amplifier.h"
#include "link/amplifier/session.h"
#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "platform/fw/dc.h"
#include "platform/fw/ddx.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/ocx/grid_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/amp_job.h"
#include "uikit/fit_frame.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CObjectMonitorView, fw::CFormView)

namespace {

namespace grid = ocx::grid;

// The titles come as one text with commas between them, so a title cannot contain a comma itself.
std::vector<std::string> OmnCommaFields(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// The initial value of a Visible String: its bytes as characters, lowest first, up to a zero.
std::string OmnInitialText(const CObjectMonitorData& e) {
  if (e.typeIndex != kObjMonVisibleString) return e.FormatNumber(e.initialValue);
  if (e.initialValue == 0) return "-";
  std::string text;
  const auto u = static_cast<std::uint32_t>(e.initialValue);
  // For example 0x00434241 gives "ABC"; a value without a zero byte gives four characters.
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((u >> (8 * i)) & 0xFF);
    if (c == 0) break;
    text += c;
  }
  return text;
}

// Twips; the index columns a little wider than 700, so that "0x1000" shows whole in the grid's font.
constexpr int OmnkObjectWidths[CObjectMonitorView::kObjectColumns] = {400, 800, 700, 3250, 2250, 700, 1500, 1500, 700};
constexpr int OmnkEditWidths[CObjectMonitorView::kEditColumns] = {800, 700, 3250, 1500};
constexpr int OmnkCellMarginPx = 6;  // a cell's text margins and its grid line

}  // namespace

CObjectMonitorView::CObjectMonitorView() : fw::CFormView(mqd9::IDD_OBJMON_VIEW) {
  MapCommand(mqd9::IDC_OBJMON_READ, [this] { OnRead(); });
  MapCommand(mqd9::IDC_OBJMON_WRITE, [this] { OnWrite(); });
  MapCommand(mqd9::IDC_OBJMON_CSV, [this] { OnCsv(); });
  MapEvent(mqd9::IDC_OBJMON_GRID, grid::kSelChangeEvent, [this](fw::DispArgs&) { OnSelChange(); });
  MapEvent(mqd9::IDC_OBJMON_GRID, grid::kClickEvent, [this](fw::DispArgs&) { OnGridClick(); });
}

CObjectMonitorView::~CObjectMonitorView() = default;

CObjectMonitorDoc* CObjectMonitorView::GetDocument() const {
  // The result is null without a document or with one of another class, and the callers test for
  // that.
  return dynamic_cast<CObjectMonitorDoc*>(fw::CFormView::GetDocument());
}

void CObjectMonitorView::DoDataExchange(fw::CDataExchange* dx) {
  fw::CFormView::DoDataExchange(dx);
  auto hosted = [this](int id) {
    fw::CWnd* w = GetDlgItem(id);
    return w && w->GetOutsideControl();
  };
  // A grid is bound once its outside control exists. Until then GridsReady stays false and the
  // grid code leaves early.
  if (hosted(mqd9::IDC_OBJMON_GRID)) fw::DDX_Control(dx, mqd9::IDC_OBJMON_GRID, m_wndObjectGrid);
  if (hosted(mqd9::IDC_OBJMON_EDIT_GRID)) fw::DDX_Control(dx, mqd9::IDC_OBJMON_EDIT_GRID, m_wndEditGrid);
}

bool CObjectMonitorView::GridsReady() const {
  return m_wndObjectGrid.m_hWnd && m_wndObjectGrid.GetOutsideControl() && m_wndEditGrid.m_hWnd &&
         m_wndEditGrid.GetOutsideControl();
}

// ---- Setting up ---------------------------------------------------------------------------

void CObjectMonitorView::OnInitialUpdate() {
  fw::CFormView::OnInitialUpdate();
  UieFitParentFrame(this);
  const fw::CRect client = GetClientRect();
  LayoutControls(client.Width(), client.Height());
  CObjectMonitorDoc* doc = GetDocument();
  fw::CFrameWnd* frame = GetParentFrame();
  if (!doc || !doc->LoadTable()) {
    // The close is posted, not sent, so that the window is not destroyed inside its own setting
    // up. LoadTable has already shown the reason.
    if (frame) frame->PostMessage(fw::WM_CLOSE, 0, 0);
    return;
  }
  SetupGrids();
  // No row is selected yet, so this shows the first entry, or blanks when that is a heading.
  ShowInEditGrid(CurrentEntry());
  if (fw::CWnd* write = GetDlgItem(mqd9::IDC_OBJMON_WRITE)) write->EnableWindow(false);
  // A table without objects has nothing to read.
  if (doc->m_Entries.empty()) return;
  // A cancelled first read also returns a status other than 0 and closes the window.
  if (RunTransfer(false) != 0 && frame) frame->PostMessage(fw::WM_CLOSE, 0, 0);
}

void CObjectMonitorView::OnSize(fw::UINT type, int cx, int cy) {
  fw::CFormView::OnSize(type, cx, cy);
  LayoutControls(cx, cy);
}

void CObjectMonitorView::LayoutControls(int cx, int cy) {
  fw::CWnd* read = GetDlgItem(mqd9::IDC_OBJMON_READ);
  fw::CWnd* write = GetDlgItem(mqd9::IDC_OBJMON_WRITE);
  fw::CWnd* objects = GetDlgItem(mqd9::IDC_OBJMON_GRID);
  fw::CWnd* edit = GetDlgItem(mqd9::IDC_OBJMON_EDIT_GRID);
  // A resize may arrive while a control is absent; nothing is moved then.
  if (!read || !write || !objects || !edit) return;
  const auto place = [this](fw::CWnd* w) {
    // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
    // parent's client area.
    fw::CRect r = w->GetWindowRect();
    ScreenToClient(&r);
    return r;
  };
  const fw::CRect o = place(objects), e = place(edit), b = place(write);
  // With cy 400, an edit grid 40 high and the object grid's top at 30, the edit grid starts at 350
  // and the object grid is 310 high. It ends at 340, which leaves a gap of 10.
  const int edit_top = cy - 10 - e.Height();
  edit->MoveWindow(e.left, edit_top, std::max(cx - 10 - e.left, 0), e.Height());
  objects->MoveWindow(o.left, o.top, std::max(cx - 10 - o.left, 0), std::max(cy - e.Height() - 20 - o.top, 0));
  write->MoveWindow(b.left, cy - 15 - b.Height(), b.Width(), b.Height());
}

void CObjectMonitorView::SetupGrids() {
  if (!GridsReady()) return;
  CObjectMonitorDoc* doc = GetDocument();
  const int entries = doc ? static_cast<int>(doc->m_Entries.size()) : 0;
  painting_ = true;
  CEditableGrid& g = m_wndObjectGrid;
  g.SetCols(kObjectColumns);
  // The extra row holds the titles, so an entry's running number from 1 is also its grid row.
  g.SetRows(entries + 1);
  g.SetFixedRows(1);
  g.SetFixedCols(0);
  // A minimum of 0 is what lets ShowRow hide the rows of a collapsed group by giving them height
  // 0.
  g.SetRowHeightMin(0);
  g.SetSelectionMode(grid::kSelectFree);
  g.SetFocusRect(grid::kFocusNone);
  g.SetForeColorSel(kSelectionFore);
  g.SetBackColorSel(kSelectionBack);
  g.SetMergeCells(grid::kMergeFree);
  const auto titles = OmnCommaFields(fw::LoadString(mqd9::IDS_OBJMON_GRID_TITLES));
  for (int c = 0; c < kObjectColumns; ++c) {
    if (static_cast<std::size_t>(c) < titles.size()) g.SetTextMatrix(0, c, titles[static_cast<std::size_t>(c)]);
    g.SetColWidth(c, OmnkObjectWidths[c]);
  }

  CEditableGrid& eg = m_wndEditGrid;
  // The callbacks are static and find the view again through this pointer. The grid is a member of
  // the view, so the pointer stays valid for the grid's life.
  eg.m_dwOwnerData = reinterpret_cast<fw::UINT_PTR>(this);
  eg.m_pfnCommit = &CObjectMonitorView::EditCommit;
  eg.m_pfnCancel = &CObjectMonitorView::EditCancel;
  eg.SetCols(kEditColumns);
  eg.SetRows(2);
  eg.SetFixedRows(1);
  // Three fixed columns leave the value column as the one that can be edited.
  eg.SetFixedCols(3);
  eg.SetRowHeightMin(0);
  eg.SetForeColorSel(fw::RGB(255, 0, 0));
  eg.SetBackColorSel(kSelectionBack);
  const auto edit_titles = OmnCommaFields(fw::LoadString(mqd9::IDS_OBJMON_SETTING_GRID_TITLES));
  for (int c = 0; c < kEditColumns; ++c) {
    if (static_cast<std::size_t>(c) < edit_titles.size()) eg.SetTextMatrix(0, c, edit_titles[static_cast<std::size_t>(c)]);
    eg.SetColWidth(c, OmnkEditWidths[c]);
  }
  painting_ = false;

  g.SetRedraw(false);
  if (doc)
    for (const auto& e : doc->m_Entries) ShowRow(*e);
  // This measures the texts in the grid, so it has to follow the filling of the rows.
  WidenColumnsToTexts();
  g.SetRedraw(true);
  painting_ = true;
  // The cursor rests on the title rows, so that no entry looks selected while selectedRow still
  // names none.
  g.SetRow(0);
  eg.SetRow(0);
  painting_ = false;
}

// ---- Rows ----------------------------------------------------------------------------------

void CObjectMonitorView::PaintCells(int row, int first, int last, std::int32_t fore, std::int32_t back) {
  CEditableGrid& g = m_wndObjectGrid;
  const bool was = painting_;
  painting_ = true;
  // Cell colours apply to the grid's current cell, so the cursor has to travel over the cells and
  // the user's position is put back afterwards. Row and column are restored before the selection's
  // end, because setting them resets the selection.
  const std::int32_t r = g.GetRow(), c = g.GetCol(), rs = g.GetRowSel(), cs = g.GetColSel();
  for (int col = first; col <= last; ++col) {
    g.SetRow(row);
    g.SetCol(col);
    g.SetCellForeColor(fore);
    g.SetCellBackColor(back);
  }
  g.SetRow(r);
  g.SetCol(c);
  g.SetRowSel(rs);
  g.SetColSel(cs);
  // The earlier state is restored rather than false, since a caller may be painting already.
  painting_ = was;
}

// Writes the texts of one entry to its row and resets the row to its plain colours. That wipes the
// selection highlight, so callers that redraw the selected row follow up with PaintSelected.
void CObjectMonitorView::ShowRow(const CObjectMonitorData& e) {
  CEditableGrid& g = m_wndObjectGrid;
  if (!GridsReady() || e.row < 1 || e.row >= g.GetRows()) return;
  const int r = e.row;
  if (e.IsGroup()) {
    g.SetTextMatrix(r, 0, e.expanded ? "-" : "+");
    g.SetTextMatrix(r, 1, ObjMonHex("0x%04X", e.index));
    // Neighbouring cells with equal text merge in this mode, so repeating the name makes it span
    // columns 2 to 8.
    for (int c = 2; c < kObjectColumns; ++c) g.SetTextMatrix(r, c, e.name);
    g.SetMergeRow(r, true);
    g.SetRowHeight(r, -1);
    PaintCells(r, 0, kObjectColumns - 1, kBlack, kGroupBack);
    return;
  }
  g.SetTextMatrix(r, 0, "");
  g.SetTextMatrix(r, 1, "");
  g.SetTextMatrix(r, 2, ObjMonHex("0x%02X", e.subIndex));
  g.SetTextMatrix(r, 3, e.name);
  g.SetTextMatrix(r, 4, e.minimum == 0 && e.maximum == 0 ? std::string("-")
                                                         : e.FormatNumber(e.minimum) + " - " + e.FormatNumber(e.maximum));
  g.SetTextMatrix(r, 5, e.unit);
  g.SetTextMatrix(r, 6, e.ValueText());
  g.SetTextMatrix(r, 7, OmnInitialText(e));
  g.SetTextMatrix(r, 8, e.attribute);
  // Height -1 is the grid's default height; 0 hides the entry of a collapsed group without
  // removing its row, so row numbers stay fixed.
  g.SetRowHeight(r, e.expanded ? -1 : 0);
  PaintCells(r, 0, kObjectColumns - 1, kBlack, kWhite);
}

// A column narrower than its widest object text grows to it (the range of a
// double word, "-2147483648 - 2147483647", is wider than the range column);
// a group's name spans its row and does not count.
void CObjectMonitorView::WidenColumnsToTexts() {
  CEditableGrid& g = m_wndObjectGrid;
  CObjectMonitorDoc* doc = GetDocument();
  if (!GridsReady() || !doc) return;
  fw::CClientDC dc(&g);
  fw::CFont* old = g.GetFont() ? dc.SelectObject(g.GetFont()) : nullptr;
  int ppi = dc.GetDeviceCaps(fw::LOGPIXELSX);
  if (ppi <= 0) ppi = 96;
  for (int c = 1; c < kObjectColumns; ++c) {
    // The title counts too, so a column does not get narrower than its heading.
    int widest = dc.GetTextExtent(g.GetTextMatrix(0, c)).cx;
    for (const auto& e : doc->m_Entries)
      if (!e->IsGroup() && e->row >= 1 && e->row < g.GetRows())
        widest = std::max(widest, dc.GetTextExtent(g.GetTextMatrix(e->row, c)).cx);
    // Pixels become twips, 1440 to the inch: a text of 100 pixels at 96 per inch needs (100 + 6) *
    // 1440 / 96 = 1590.
    const int need = (widest + OmnkCellMarginPx) * 1440 / ppi;
    // Starting from the design width rather than the present one lets a column shrink again when
    // its texts get shorter.
    const int width = std::max(OmnkObjectWidths[c], need);
    if (g.GetColWidth(c) != width) g.SetColWidth(c, width);
  }
  // The old font goes back before the device context is released, so the grid's font is not left
  // selected in it.
  if (old) dc.SelectObject(old);
}

void CObjectMonitorView::PaintSelected() {
  if (selectedRow < 1 || selectedRow >= m_wndObjectGrid.GetRows()) return;
  PaintCells(selectedRow, 0, kObjectColumns - 1, kSelectionFore, kSelectionBack);
}

void CObjectMonitorView::ShowInEditGrid(const CObjectMonitorData* e) {
  if (!GridsReady()) return;
  CEditableGrid& g = m_wndEditGrid;
  // Headings carry no attribute, so they leave the edit grid blank, as does a null entry.
  const bool shown = e && !e->attribute.empty();
  g.SetTextMatrix(1, 0, shown ? ObjMonHex("0x%04X", e->index) : "");
  g.SetTextMatrix(1, 1, shown ? ObjMonHex("0x%02X", e->subIndex) : "");
  g.SetTextMatrix(1, 2, shown ? e->name : "");
  g.SetTextMatrix(1, 3, shown ? e->ValueText() : "");
  // The row data holds the last accepted number; ValidateEdit falls back to it when an input is
  // refused.
  if (shown) g.SetRowData(1, e->value);
  const bool writable = e && e->attribute == "rw";
  const bool was = painting_;
  painting_ = true;
  const std::int32_t r = g.GetRow(), c = g.GetCol();
  for (int col = 0; col < kEditColumns; ++col) {
    g.SetRow(1);
    g.SetCol(col);
    // A cell colour of 0 stands for the grid's standard colour, not for black.
    g.SetCellForeColor(writable ? 0 : kLockedFore);
    g.SetCellBackColor(writable ? 0 : kLockedBack);
  }
  g.SetRow(1);
  g.SetCol(kEditValueColumn);
  // The old kind is cleared first, so an edit box left from a writable entry does not survive on a
  // locked one.
  g.ModifyCellKind(0, ~0);
  if (writable) g.ModifyCellKind(CEditableGrid::kEditBox, 0);
  else g.m_Kinds[1][kEditValueColumn] = -1;
  g.SetRow(r);
  g.SetCol(c);
  painting_ = was;
}

void CObjectMonitorView::UpdateWriteButton(const CObjectMonitorData* e) {
  if (fw::CWnd* write = GetDlgItem(mqd9::IDC_OBJMON_WRITE)) write->EnableWindow(e && e->attribute == "rw");
}

// Rows count from 1 and the list from 0. The null for a row outside the list also ends the loop in
// ToggleGroup.
CObjectMonitorData* CObjectMonitorView::EntryOfRow(int row) const {
  CObjectMonitorDoc* doc = GetDocument();
  if (!doc || row < 1 || row > static_cast<int>(doc->m_Entries.size())) return nullptr;
  return doc->m_Entries[static_cast<std::size_t>(row - 1)].get();
}

// Before any selection the first entry stands in, so display, input check and write agree on the
// same entry.
CObjectMonitorData* CObjectMonitorView::CurrentEntry() const {
  return selectedRow > 0 ? EntryOfRow(selectedRow) : EntryOfRow(1);
}

// ---- Selection and groups ----------------------------------------------------------------------

bool CObjectMonitorView::ToggleGroup(int col, int row) {
  if (col != 0 || row < 1 || row >= m_wndObjectGrid.GetRows() || toggleGuard) return false;
  // One click may raise several selection changes; the guard lets the first one in column 0 act
  // and ignores the rest until OnGridClick clears it. Without it a group could open and close
  // again at once.
  toggleGuard = true;
  CObjectMonitorData* group = EntryOfRow(row);
  if (!group || !group->IsGroup()) return false;
  const int expanded = group->expanded ? 0 : 1;
  if (CObjectMonitorDoc* doc = GetDocument()) doc->SaveExpand(group->index, expanded != 0);
  m_wndObjectGrid.SetRedraw(false);
  // The group is the run of rows with the heading's index. For a heading in row 5 with three
  // entries, rows 5 to 8 change and row 9, with another index, ends the loop. The entries of a
  // group must therefore stay adjacent.
  for (int r = row; CObjectMonitorData* e = EntryOfRow(r); ++r) {
    if (r > row && e->index != group->index) break;
    e->expanded = expanded;
    ShowRow(*e);
  }
  // The rows from the heading down may have lost their highlight in ShowRow; a selected row above
  // it was not touched.
  if (selectedRow >= row) PaintSelected();
  m_wndObjectGrid.SetRedraw(true);
  return true;
}

void CObjectMonitorView::OnGridClick() { toggleGuard = false; }

void CObjectMonitorView::OnSelChange() {
  if (painting_ || !GridsReady()) return;
  CEditableGrid& g = m_wndObjectGrid;
  const int col = g.GetColSel(), row = g.GetRowSel();
  // The toggle comes before the comparison of rows, so that a second click on the sign of the
  // selected heading still works.
  const bool toggled = ToggleGroup(col, row);
  if (!toggled && row == selectedRow) return;
  if (valueEdited) {
    // Declining keeps selectedRow and the edited value as they were.
    if (srvUieMsgBoxId(mqd9::IDS_OBJMON_DISCARD_ASK, fw::MB_OKCANCEL | fw::MB_ICONQUESTION) != fw::IDOK) return;
    valueEdited = false;
  }
  g.SetRedraw(false);
  // The old row gets its own colours back before the new row's are saved. When a toggle keeps the
  // same row selected, the other order would save the highlight as the row's normal colours.
  if (selectedRow >= 1 && selectedRow < g.GetRows()) PaintCells(selectedRow, 0, kObjectColumns - 1, savedFore, savedBack);
  selectedRow = row;
  {
    const bool was = painting_;
    painting_ = true;
    const std::int32_t r = g.GetRow(), c = g.GetCol(), rs = g.GetRowSel(), cs = g.GetColSel();
    // One cell is enough, because ShowRow paints a row in a single pair of colours.
    g.SetRow(row);
    savedFore = g.GetCellForeColor();
    savedBack = g.GetCellBackColor();
    g.SetRow(r);
    g.SetCol(c);
    g.SetRowSel(rs);
    g.SetColSel(cs);
    painting_ = was;
  }
  PaintSelected();
  g.SetRedraw(true);
  const CObjectMonitorData* e = EntryOfRow(row);
  ShowInEditGrid(e);
  UpdateWriteButton(e);
}

// ---- The edit grid -------------------------------------------------------------------------------

void CObjectMonitorView::EditCommit(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def) {
  // The default commit runs first, so the check below works on the text the cell holds after it.
  def();
  auto* view = reinterpret_cast<CObjectMonitorView*>(data);
  if (grid->GetCol() == kEditValueColumn) view->ValidateEdit(grid->GetRow(), grid->GetText());
}

void CObjectMonitorView::EditCancel(CEditableGrid*, fw::UINT_PTR data, CEditableGrid::CancelDefault def) {
  // An abandoned edit also drops the write that was waiting for it.
  reinterpret_cast<CObjectMonitorView*>(data)->writeRequested = false;
  def();
}

void CObjectMonitorView::ValidateEdit(int row, const std::string& text) {
  const bool write = writeRequested;
  // The request is consumed before the check, so a refused value cannot be sent by a later,
  // unrelated commit.
  writeRequested = false;
  CObjectMonitorData* e = CurrentEntry();
  CEditableGrid& g = m_wndEditGrid;
  if (!e) return;
  // Base 0 accepts C's prefixes: "0x10" is 16 and "010" is 8. A text without a number gives 0.
  const long long v = std::strtoll(text.c_str(), nullptr, 0);
  bool valid;
  if (e->IsSigned()) {
    valid = static_cast<long long>(e->minimum) <= v && v <= static_cast<long long>(e->maximum);
  } else {
    // Unsigned limits are stored as signed bits, so a maximum of 4294967295 is held as -1 and must
    // be turned back before comparing in 64 bits.
    const auto lo = static_cast<long long>(static_cast<std::uint32_t>(e->minimum));
    const auto hi = static_cast<long long>(static_cast<std::uint32_t>(e->maximum));
    valid = v >= 0 && v < (1LL << 32) && lo <= v && v <= hi;
  }
  if (valid) {
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
    // The cell is rewritten in the entry's own format: 16 typed for a hexadecimal UINT16 becomes
    // 0x0010.
    g.SetTextMatrix(row, kEditValueColumn, e->FormatNumber(low));
    g.SetRowData(row, low);
    valueEdited = true;
    // The command is posted so that it runs after the edit has ended; OnWrite then finds no open
    // edit and starts the transfer.
    if (write) PostMessage(fw::WM_COMMAND, mqd9::IDC_OBJMON_WRITE, 0);
    return;
  }
  srvUieWarnBoxId(mqd9::IDS_OBJMON_OUT_OF_RANGE);
  // The cell returns to the last accepted number.
  g.SetTextMatrix(row, kEditValueColumn, e->FormatNumber(g.GetRowData(row)));
}

// ---- Commands -------------------------------------------------------------------------------------

void CObjectMonitorView::OnRead() {
  // The read replaces what the edit grid shows, so an unsent edit needs the user's consent.
  if (valueEdited) {
    if (srvUieMsgBoxId(mqd9::IDS_OBJMON_DISCARD_ASK, fw::MB_OKCANCEL | fw::MB_ICONQUESTION) != fw::IDOK) return;
    valueEdited = false;
  }
  RunTransfer(false);
}

void CObjectMonitorView::OnWrite() {
  // With an edit open, Write takes two passes: this one ends the edit, and ValidateEdit posts the
  // command again if the value is valid. An invalid value thus never reaches the transfer.
  if (m_wndEditGrid.m_bEditing) {
    writeRequested = true;
    m_wndEditGrid.EndEdit();
    return;
  }
  RunTransfer(true);
  valueEdited = false;
}

// The document handles this command and writes the entries, so an edit that was not sent is not in
// the file.
void CObjectMonitorView::OnCsv() { PostMessage(fw::WM_COMMAND, fw::ID_FILE_SAVE_AS, 0); }

int CObjectMonitorView::RunTransfer(bool write) {
  CObjectMonitorDoc* doc = GetDocument();
  if (!doc) return 0;
  cancelRequested = false;
  // The text is fetched here because the job's body must not touch the grid from the worker.
  if (write) write_text_ = GridsReady() ? m_wndEditGrid.GetTextMatrix(1, kEditValueColumn) : std::string();
  CUieAmpJob job;
  job.clip = write ? kUieJobWriteClip : kUieJobReadClip;
  job.progress().SetTotal(write ? 1 : static_cast<std::int32_t>(doc->m_Entries.size()));
  job.body = [this, write](CUieAmpJob& j) { return write ? WriteSelected(j) : ReadAll(j); };
  // The bit stays set while the worker may hold the link; it is set and
  // cleared here, on the thread that reads it.
  gwCommActivity |= kCommBit;
  const int status = job.Run(this);
  gwCommActivity &= static_cast<std::uint16_t>(~kCommBit);
  if (GridsReady()) {
    m_wndObjectGrid.SetRedraw(false);
    if (write) {
      // After a failed write the entry has its old value back and its row already shows it.
      if (status == 0)
        if (const CObjectMonitorData* e = CurrentEntry()) ShowRow(*e);
    } else {
      // All rows are redrawn even after a failure or a cancel, as the entries read before it hold
      // new values.
      for (const auto& e : doc->m_Entries) ShowRow(*e);
      WidenColumnsToTexts();
    }
    // ShowRow has painted the plain colours over the selection.
    PaintSelected();
    m_wndObjectGrid.SetRedraw(true);
    // The edit grid shows its entry's value as read, also before any selection
    // (the first entry's, which it showed from the table before the read).
    if (!write) ShowInEditGrid(CurrentEntry());
  }
  if (status != 0) {
    char text[601] = {};
    srvPrd_ErrMsg_Rd(static_cast<OncStatus>(status), sizeof text, text);
    srvUieMsgBox(text, fw::MB_OK | fw::MB_ICONWARNING);
  }
  return status;
}

// ---- The worker's side ------------------------------------------------------------------------------

int CObjectMonitorView::OpenLink() {
  // Takes the port lock first, then the network, then asks the amplifier whether it can serve
  // objects. Each failure gives back what was taken up to that point, so a caller calls CloseLink
  // after a result of 0 and not after an error.
  if (const int s = TrgComPortLock(&port_cookie_); s != 0) return s;
  if (const int s = TrgNetOpen(); s != 0) {
    TrgComPortUnLock(port_cookie_);
    return s;
  }
  linkOpen = true;
  std::uint8_t sys[kOncSysConditionSize] = {};
  OncStatus s = srvPrd_TargetAmpKyoku_Rd(station_);
  if (s == kOncSuccess) s = Onc_SysCondition_Rd(station_, sizeof sys, sys);
  if (s != kOncSuccess) {
    CloseLink();
    return OncSigned(s);
  }
  const PrdSysCondition c = PrdSysCondition::Decode(sys);
  if (!c.Served()) {
    CloseLink();
    return OncSigned(kOncModelRefused);
  }
  if (c.AmpCode13 != 2) {
    CloseLink();
    return OncSigned(kOncNoObjectInterface);
  }
  return 0;
}

// Releases in the reverse order of OpenLink, the port lock last.
void CObjectMonitorView::CloseLink() {
  TrgNetClose();
  TrgComPortUnLock(port_cookie_);
  linkOpen = false;
}

int CObjectMonitorView::ReadAll(CUieAmpJob& job) {
  CObjectMonitorDoc* doc = GetDocument();
  int result = OpenLink();
  if (result != 0 || !doc) return result;
  for (const auto& e : doc->m_Entries) {
    // The first failed entry ends the whole read; the entries before it keep their new values.
    if (const int s = ReadEntry(*e); s != 0) {
      result = s;
      break;
    }
    // A cancel takes effect between two entries. It is tested after the last one too, so a cancel
    // during that read still reports kOncCancelled.
    if (job.Cancelled()) {
      cancelRequested = true;
      result = OncSigned(kOncCancelled);
      break;
    }
    job.progress().Add(1);
  }
  CloseLink();
  return result;
}

int CObjectMonitorView::ReadEntry(CObjectMonitorData& e) {
  // Headings and entries without an attribute are not requested, but they count as done, which
  // keeps the progress in step with its total.
  if (e.attribute.empty()) return 0;
  if (!linkOpen) return kOncCommError;
  // Three leading bytes and up to 32 bytes of value.
  std::uint8_t a[35] = {};
  int count = 0;
  if (const OncStatus s = Onc_ObjDic_Rd(station_, e.index, e.subIndex, sizeof a, a, &count); s != kOncSuccess)
    return OncSigned(s);
  // A count of 7 leaves 4 value bytes; a count of 3 or less leaves none. The upper bound keeps the
  // length inside the buffer.
  const int length = count < 4 ? 0 : std::min<int>(count, sizeof a) - 3;
  // The answer's type replaces the one from the table, and the choice of conversion below depends
  // on it.
  e.SetTypeFromAnswer(a[2], length);
  const std::uint8_t* v = a + 3;
  const auto le = [v](int n) {
    std::uint32_t u = 0;
    // The lowest byte comes first: 34 12 in hexadecimal gives 0x1234.
    for (int i = 0; i < n; ++i) u |= static_cast<std::uint32_t>(v[i]) << (8 * i);
    return u;
  };
  switch (e.typeIndex) {
    case kObjMonVisibleString: {
      // The text ends at the answer's end when no zero byte comes first.
      const auto n = static_cast<std::size_t>(length);
      e.stringValue.assign(reinterpret_cast<const char*>(v), ::strnlen(reinterpret_cast<const char*>(v), n));
      break;
    }
    case kObjMonBool:
    case kObjMonUint8: e.value = v[0]; break;
    // The cast to the narrow signed type carries the sign up: the byte 0xFF becomes -1, not 255.
    case kObjMonInt8: e.value = static_cast<std::int8_t>(v[0]); break;
    case kObjMonInt16: e.value = static_cast<std::int16_t>(le(2)); break;
    case kObjMonUint16: e.value = static_cast<std::uint16_t>(le(2)); break;
    case kObjMonInt32:
    case kObjMonUint32: e.value = static_cast<std::int32_t>(le(4)); break;
    default: break;
  }
  return 0;
}

int CObjectMonitorView::WriteSelected(CUieAmpJob& job) {
  CObjectMonitorData* e = CurrentEntry();
  if (!e) return 0;
  // WriteEntry sends e->value, so the new number is stored before the transfer and the old one is
  // kept to undo it when opening or writing fails.
  const std::int32_t kept = e->value;
  e->value = e->IsSigned() ? static_cast<std::int32_t>(std::strtol(write_text_.c_str(), nullptr, 0))
                           : static_cast<std::int32_t>(static_cast<std::uint32_t>(std::strtoul(write_text_.c_str(), nullptr, 0)));
  if (const int s = OpenLink(); s != 0) {
    e->value = kept;
    return s;
  }
  const int s = WriteEntry(*e);
  if (s != 0) e->value = kept;
  else job.progress().Add(1);
  CloseLink();
  return s;
}

int CObjectMonitorView::WriteEntry(const CObjectMonitorData& e) {
  if (!linkOpen) return kOncCommError;
  std::uint8_t data[1 + 32] = {0x00};
  int length = 1;
  if (e.typeIndex != kObjMonVisibleString) {
    // The clamp keeps the copy and the length within the 32 bytes behind the leading zero.
    const int size = std::clamp(e.size, 0, 32);
    const auto u = static_cast<std::uint32_t>(e.value);
    // A UINT16 of 0x1234 goes out as 00 34 12 with a length of 3.
    for (int i = 0; i < std::min(size, 4); ++i) data[1 + i] = static_cast<std::uint8_t>(u >> (8 * i));
    length = size + 1;
  }
  std::uint8_t answer[2] = {};
  const auto index_low = static_cast<std::uint8_t>(e.index & 0xFF);
  const auto index_high = static_cast<std::uint8_t>(e.index >> 8);
  OncStatus s = srvPrd_Onc_General_Acs(station_, qli_req::kCmdRead, 0x00, qli_req::kKindObjectWrite, e.subIndex,
                                       index_low, index_high, length, data, 0, answer);
  // The generic access hands the answer's status bytes back as they came: a
  // write the amplifier refused is a failure, not a success.
  if (s == kOncSuccess) s = srvPrd_Onc_STR_ERR_Chk(answer);
  return OncSigned(s);
}
