// The block operations of the parameter pages: the context menu, copying the
// selected values as TAB-separated text, pasting such text, resetting the
// selection to its initial values, and storing the per-value comment.
#include <algorithm>
#include <string>
#include <vector>

#include "editors/prm_pages.h"
#include "link/parameters/parameter_edit.h"
#include "link/texts/text_helpers.h"
#include "platform/fw/resources.h"
#include "uikit/uie_settings.h"

using namespace fw;

namespace {

constexpr int kCommentMax = 512;  // bytes, without the terminating zero

// Lone CR or LF become CR LF; a selection position moves on by every byte
// inserted before it.
std::string WithCrLf(const std::string& text, int& sel_start, int& sel_end) {
  std::string out;
  out.reserve(text.size() + 8);
  const int start = sel_start, end = sel_end;
  const auto inserted_at = [&](std::size_t i) {
    if (static_cast<int>(i) < start) ++sel_start;
    if (static_cast<int>(i) < end) ++sel_end;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
      inserted_at(i);
      out += '\r';
    }
    out += c;
    if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      inserted_at(i + 1);
      out += '\n';
    }
  }
  return out;
}

}  // namespace

// ---- What the pages need of the document beyond ChangeValue

int IPrmPageDocument::ResetValue(int number, int index, int hint_base) {
  CPrmNewDataSet* set = index >= 0 && index < GetDataSetCount() ? GetDataSet(index) : nullptr;
  if (!set) return -1;
  const int rc = srvPrd_NewPara_Dat_Init(set, number);
  if (rc != 0) return rc;
  if (auto* doc = dynamic_cast<CDocument*>(this)) {
    doc->SetModifiedFlag(true);
    doc->UpdateAllViews(nullptr, PrmChangeHint(number, index, hint_base));
  }
  return 0;
}

void IPrmPageDocument::MarkModified() {
  if (auto* doc = dynamic_cast<CDocument*>(this)) doc->SetModifiedFlag(true);
}

// ---- The page's operations

int CPrmChartEditPageBase::HintBase() const {
  return IsFilterPage() ? kPrmHintBaseFilterPage : kPrmHintBaseGroupPage;
}

void CPrmChartEditPageBase::ContextMenu(int x, int y) {
  if (!m_grid.m_hWnd) return;
  popupMenu.DestroyMenu();
  popupMenu.CreatePopupMenu();
  popupMenu.AppendMenu(MF_STRING, mqd9::ID_PRM_PAGE_COPY, LoadString(mqd9::IDS_PLD_BUTTON_COPY).c_str());
  popupMenu.AppendMenu(MF_STRING, mqd9::ID_PRM_PAGE_PASTE, LoadString(mqd9::IDS_PLD_BUTTON_PASTE).c_str());
  popupMenu.AppendMenu(MF_SEPARATOR);
  popupMenu.AppendMenu(MF_STRING | (GetRowParam(currentRow) ? MF_ENABLED : MF_GRAYED), mqd9::ID_PRM_PAGE_INITIAL,
                       LoadString(mqd9::IDS_PLD_BUTTON_INITIAL).c_str());
  const CRect grid = m_grid.GetWindowRect();
  popupMenu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, grid.left + x, grid.top + y, this);
}

void CPrmChartEditPageBase::Copy() {
  if (!m_grid.m_hWnd) return;
  std::string text;
  for (int r = selFirstRow; r <= selLastRow; ++r) {
    if (GetRowParam(r)) {
      for (int k = selFirstSet; k <= selLastSet; ++k) {
        if (k > selFirstSet) text += '\t';
        text += m_grid.GetTextMatrix(r, k + kPrmFirstValueCol);
      }
    }
    text += "\r\n";
  }
  srvUieClipboardSet(text.c_str());
}

void CPrmChartEditPageBase::Paste() {
  IPrmPageDocument* doc = GetDoc();
  if (!doc || !m_grid.m_hWnd) return;
  // An unreadable clipboard has been reported by the read; nothing to paste.
  const std::string text = srvUieClipboardGet();
  std::vector<std::string> lines;
  srvPrd_Str_Split(lines, text, "\r\n");
  std::vector<std::vector<std::string>> cells(lines.size());
  // Every line with fields must have as many as the last line: a shorter or
  // longer one, even across an empty line, is refused like a bad value.
  std::size_t width = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    srvPrd_Str_Split(cells[i], lines[i], "\t");
    if (!cells[i].empty()) width = cells[i].size();
  }
  if (width == 0) return;
  for (const auto& fields : cells) {
    if (!fields.empty() && fields.size() != width) {
      srvUieWarnBoxId(mqd9::IDS_PRM_PASTE_OUT_OF_RANGE);
      return;
    }
  }
  const int c = m_grid.GetCol(), r = m_grid.GetRow();
  const int block_cols = static_cast<int>(width), block_rows = static_cast<int>(lines.size());
  if (c < kPrmFirstValueCol || r < kPrmFixedRows || c - kPrmFirstValueCol + block_cols > SetCount() || r + block_rows > m_grid.GetRows()) {
    srvUieWarnBoxId(mqd9::IDS_PLD_BAD_SELECTION);
    return;
  }
  pastedCols = block_cols;
  pastedRows = block_rows;

  struct Write {
    int number, set;
    double value;
  };
  std::vector<Write> writes;
  for (int i = 0; i < block_rows; ++i) {
    const int n = GetRowParam(r + i);
    if (!n) continue;
    for (int j = 0; j < static_cast<int>(cells[static_cast<std::size_t>(i)].size()); ++j) {
      const int set = c - kPrmFirstValueCol + j;
      double v = 0;
      if (!srvPrd_NewPara_Value_Chk(DataSet(set), n, cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)],
                                    &v)) {
        srvUieWarnBoxId(mqd9::IDS_PRM_PASTE_OUT_OF_RANGE);
        return;
      }
      writes.push_back({n, set, v});
    }
  }
  // The decimal position goes last: it re-expresses the limits of the
  // position values that the pass above checked.
  std::stable_partition(writes.begin(), writes.end(), [this](const Write& w) {
    int group = kPrdClassNone;
    srvPrd_NewPara_No_Skubun_Rd(DataSet(w.set), w.number, &group);
    return group != kPrdClassSS;
  });
  for (const Write& w : writes) {
    if (const int rc = doc->ChangeValue(w.number, w.value, w.set, HintBase()); rc != 0) {
      srvUieErrorBox(rc);
      break;
    }
  }

  // The current cell shows what was pasted into it; a value typed there
  // before is dropped.
  {
    const NotReady guard(ready);
    m_grid.SetRow(r);
    m_grid.SetCol(c);
    currentRow = r;
    currentSet = c - kPrmFirstValueCol;
    if (const SPrdParaItem_Data* rec = Record(GetRowParam(r), currentSet)) {
      editRow = r;
      editSet = currentSet;
      editState = PrmEditState::kNone;
      editValue = rec->Value;
      m_editValue.SetWindowText(FormatEditValue());
    }
  }
  PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_PASTED);
}

void CPrmChartEditPageBase::PaintPastedBlock() {
  const NotReady guard(ready);
  m_grid.SetRedraw(false);
  const int last_row = std::min(currentRow + pastedRows, m_grid.GetRows()) - 1;
  const int last_set = std::min(currentSet + pastedCols, SetCount()) - 1;
  PaintBlock(currentRow, currentRow, last_row, currentSet, last_set);
  m_grid.SetRedraw(true);
}

void CPrmChartEditPageBase::InitialValues() {
  IPrmPageDocument* doc = GetDoc();
  if (!doc || !m_grid.m_hWnd) return;
  const int rows = m_grid.GetRows();
  if (selLastRow < kPrmFixedRows || rows <= kPrmFixedRows) return;
  const NotReady guard(ready);
  m_grid.SetRedraw(false);
  // Painting moves the grid's current cell; the user's cell and block come
  // back, so that a paste after the reset goes where it did before.
  const int grid_row = m_grid.GetRow(), grid_col = m_grid.GetCol();
  const int grid_row_sel = m_grid.GetRowSel(), grid_col_sel = m_grid.GetColSel();
  const int first_row = std::max(selFirstRow, kPrmFixedRows), last_row = std::min(selLastRow, rows - 1);
  const int last_set = std::min(selLastSet, SetCount() - 1);
  for (int k = std::max(selFirstSet, 0); k <= last_set; ++k) {
    for (int r = first_row; r <= last_row; ++r) {
      const int n = GetRowParam(r);
      if (!n) continue;
      doc->ResetValue(n, k, HintBase());
      PaintValueCell(r, k, false);
    }
  }
  PaintBlock(currentRow, selFirstRow, selLastRow, selFirstSet, selLastSet);
  if (const int n = GetRowParam(currentRow)) {
    doc->ResetValue(n, currentSet, HintBase());
    if (const SPrdParaItem_Data* rec = Record(n, currentSet)) {
      editValue = rec->Initial;
      ShowEditValue(true);
    }
  }
  RestoreGridSelection(grid_row, grid_col, grid_row_sel, grid_col_sel);
  m_grid.SetRedraw(true);
}

void CPrmChartEditPageBase::StoreComment(int number, int index) {
  SPrdParaItem_Data* rec = Record(number, index);
  if (!rec || !m_editComment.m_hWnd) return;
  const std::string typed = m_editComment.GetWindowText();
  int sel_start = 0, sel_end = 0;
  m_editComment.GetSel(sel_start, sel_end);
  std::string text = WithCrLf(typed.substr(0, kCommentMax), sel_start, sel_end);
  text.resize(static_cast<std::size_t>(srvPrd_DbcsLen_Get(text, kCommentMax)));
  // A cut between CR and LF would leave a lone CR behind.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text != PrdGetText(rec->Comment)) {
    PrdSetText(rec->Comment, text);
    if (IPrmPageDocument* doc = GetDoc()) doc->MarkModified();
  }
  if (text == typed) return;
  const int size = static_cast<int>(text.size());
  const NotReady guard(ready);
  m_editComment.SetWindowText(text);
  m_editComment.SetSel(std::min(sel_start, size), std::min(sel_end, size));  // scrolls the caret into view
}
