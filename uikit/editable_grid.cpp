// The editable grid: the kind table, the edit cycle (start, place, prepare,
// show, commit or cancel, close) with the owner's hooks, and its editors.
#include "uikit/editable_grid.h"

#include "platform/fw/view.h"

using namespace fw;

FW_IMPLEMENT_DYNCREATE(CEditableGridEdit, fw::CEdit)
FW_IMPLEMENT_DYNCREATE(CEditableGridComboBox, fw::CComboBox)
FW_IMPLEMENT_DYNCREATE(CEditableGrid, COcxGrid)

namespace {

// Process-wide, valid only during the hook call that follows them.
CEditableGrid* g_current = nullptr;
// The key being handled, kept here because the default function given to the edit-key hook takes
// no arguments.
short g_key = 0, g_shift = 0;

// These are the default actions a hook may call. They are plain functions without a grid argument,
// so they find the grid through g_current, which MakeCurrent sets just before each hook call.
bool DefaultEditKey() { return g_current && g_current->IsEditKey(g_key, g_shift); }
bool DefaultEditor(CWnd** editor) { return g_current && g_current->GetEditor(editor); }
bool DefaultStart() { return g_current && g_current->StartEdit(); }
void DefaultCommit() {
  if (g_current) g_current->OnCommit();
}
void DefaultCancel() {
  if (g_current) g_current->OnCancel();
}
bool DefaultEditorText(CString* text) { return g_current && text && g_current->GetEditorText(text); }

// The grid of an editor: the one it remembers, else its parent. Null once the
// grid's window is gone (an editor may lose the focus while windows close).
CEditableGrid* GridOf(const CWnd* editor, HWND grid) {
  // The grid creates its editors as children of its own parent, so they need the remembered
  // handle; the parent serves an editor without one. The cast turns a missing window or one of
  // another class into null.
  CWnd* w = grid ? CWnd::FromHandlePermanent(grid) : editor->GetParent();
  auto* g = dynamic_cast<CEditableGrid*>(w);
  return g && g->m_hWnd && g->GetOutsideControl() ? g : nullptr;
}

// Negative kinds are not editable at all, whatever their bits say.
bool IsCheckBox(std::int32_t kind) { return kind >= 0 && (kind & CEditableGrid::kCheckBox); }

bool IsEditorKey(const MSG* msg) {
  return msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE);
}

}  // namespace

// ---- Editors

CEditableGridEdit::CEditableGridEdit() {
  MapMessage(kSetRangeMessage, [this](WPARAM w, LPARAM l) -> LRESULT {
    // The cast through 32 bits keeps the sign, so a negative limit survives the trip through the
    // unsigned parameter.
    m_nRangeMin = static_cast<int>(static_cast<std::int32_t>(w));
    m_nRangeMax = static_cast<int>(static_cast<std::int32_t>(l));
    return 0;
  });
  MapMessage(kGetRangeMessage, [this](WPARAM w, LPARAM l) -> LRESULT {
    // Either pointer may be null when the caller wants only one limit.
    if (auto* low = reinterpret_cast<int*>(w)) *low = m_nRangeMin;
    if (auto* high = reinterpret_cast<int*>(l)) *high = m_nRangeMax;
    return 1;
  });
}

bool CEditableGridEdit::PreTranslateMessage(MSG* msg) {
  // Taken before the dialog can use them for its default button, its Cancel or its tab order.
  if (IsEditorKey(msg))
    if (CEditableGrid* g = GridOf(this, m_hGrid); g && g->OnEditorKey(msg)) return true;
  return CEdit::PreTranslateMessage(msg);
}

void CEditableGridEdit::OnKillFocus(CWnd* new_wnd) {
  // The base finishes its own handling first, because the grid's answer may hide this window and
  // move the focus.
  CEdit::OnKillFocus(new_wnd);
  if (CEditableGrid* g = GridOf(this, m_hGrid)) g->OnEditorKillFocus(new_wnd);
}

CEditableGridComboBox::CEditableGridComboBox() {
  // Choosing in the list does not end the edit by itself.
  MapReflectCommand(CBN_SELENDOK, [this] {
    if (CEditableGrid* g = GridOf(this, m_hGrid)) g->OnListChoice();
    return true;
  });
  // Closing the list without a choice leaves the edit open.
  MapReflectCommand(CBN_SELENDCANCEL, [] { return true; });
}

bool CEditableGridComboBox::PreTranslateMessage(MSG* msg) {
  // The combo's own edit field is part of it here, so its keys come this way too.
  if (IsEditorKey(msg))
    if (CEditableGrid* g = GridOf(this, m_hGrid); g && g->OnEditorKey(msg)) return true;
  return CComboBox::PreTranslateMessage(msg);
}

void CEditableGridComboBox::OnKillFocus(CWnd* new_wnd) {
  CComboBox::OnKillFocus(new_wnd);
  if (CEditableGrid* g = GridOf(this, m_hGrid)) g->OnEditorKillFocus(new_wnd);
}

// ---- The grid

CEditableGrid::CEditableGrid() {
  m_picUnticked.CreateFromBitmap(kUntickedBitmap);
  m_picTicked.CreateFromBitmap(kTickedBitmap);
  CClientDC screen(nullptr);
  m_nPixelsPerInch = screen.GetDeviceCaps(LOGPIXELSX);
  // Px and the row height divide or scale by this value, so it must be positive.
  if (m_nPixelsPerInch <= 0) m_nPixelsPerInch = 96;
}

CEditableGrid::~CEditableGrid() {
  // A default function called later must not reach a destroyed grid.
  if (g_current == this) g_current = nullptr;
}

int CEditableGrid::Px(std::int32_t twips) const {
  // 1440 twips make an inch: at 96 pixels per inch, 1500 twips are 100 pixels. The product is made
  // in 64 bits so that large sizes do not overflow.
  return static_cast<int>(static_cast<long long>(twips) * m_nPixelsPerInch / 1440);
}

void CEditableGrid::PreSubclassWindow() {
  COcxGrid::PreSubclassWindow();
  CWnd* parent = GetParent();
  // The editors need a parent and are created only once; an existing edit window ends the setup
  // here.
  if (!parent || m_wndEdit.m_hWnd) return;
  const CRect none(0, 0, 0, 0);
  // The editors are siblings of the grid, which is why GetCellRect works in the parent's client
  // coordinates and ShowEditor raises them above the grid.
  m_wndListCombo.Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, none, parent, kListComboId);
  m_wndEditCombo.Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, none, parent, kEditComboId);
  m_wndEdit.Create(WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, none, parent, kEditId);
  m_wndEdit.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
  m_wndSpin.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, none,
                   parent, kSpinId);
  CFont* font = parent->GetFont();
  for (CWnd* w : {static_cast<CWnd*>(&m_wndListCombo), static_cast<CWnd*>(&m_wndEditCombo),
                  static_cast<CWnd*>(&m_wndEdit), static_cast<CWnd*>(&m_wndSpin)})
    w->SetFont(font, false);
  m_wndListCombo.m_hGrid = m_wndEditCombo.m_hGrid = m_wndEdit.m_hGrid = m_hWnd;
  // A row is always tall enough for a combo.
  const int h = m_wndListCombo.GetWindowRect().Height();
  // A combo 24 pixels high at 96 pixels per inch gives 23 * 1440 / 96 = 345 twips. GetCellRect
  // adds at least the missing pixel back.
  SetRowHeightMin((h - 1) * 1440 / m_nPixelsPerInch);
  GrowKinds(GetRows(), GetCols());
}

// Only grows, and new cells get kind 0. New rows start empty and are widened by the loop, so the
// rows must be added first. Rows may differ in length, so a reader must check the length of its
// own row.
void CEditableGrid::GrowKinds(std::int32_t rows, std::int32_t cols) {
  if (rows > static_cast<std::int32_t>(m_Kinds.size())) m_Kinds.resize(static_cast<std::size_t>(rows));
  for (auto& row : m_Kinds)
    if (cols > static_cast<std::int32_t>(row.size())) row.resize(static_cast<std::size_t>(cols), 0);
}

void CEditableGrid::MakeCurrent() { g_current = this; }

// ---- Kinds, size, texts

std::int32_t CEditableGrid::GetCellKind() {
  // A position outside the table counts as kind 0, which has no editor.
  const std::int32_t r = GetRow(), c = GetCol();
  if (r < 0 || c < 0 || r >= static_cast<std::int32_t>(m_Kinds.size()) ||
      c >= static_cast<std::int32_t>(m_Kinds[static_cast<std::size_t>(r)].size()))
    return 0;
  return m_Kinds[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

void CEditableGrid::ModifyCellKind(std::int32_t add, std::int32_t remove) {
  const std::int32_t r = GetRow(), c = GetCol();
  if (r < 0 || c < 0) return;
  GrowKinds(r + 1, c + 1);
  std::int32_t& kind = m_Kinds[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  const std::int32_t old = kind;
  // Bits are removed before others are added, so a bit in both arguments ends up set: kind 5 with
  // add 2 and remove 4 becomes 3.
  kind = add | (old & ~remove);
  // The new kind is already stored here, so SetCellText treats the cell as a check box and shows
  // the unticked picture. In the other direction the picture is removed and the state text
  // cleared, else a blank from a ticked box would remain as text.
  if (!IsCheckBox(old) && IsCheckBox(kind)) {
    SetCellText("");
  } else if (IsCheckBox(old) && !IsCheckBox(kind)) {
    SetCellPicture(nullptr);
    SetText("");
  }
}

void CEditableGrid::SetRows(std::int32_t count) {
  // Shrinking leaves the table alone, so rows that are added again get their former kinds back.
  if (count > GetRows()) GrowKinds(count, GetCols());
  COcxGrid::SetRows(count);
}

void CEditableGrid::SetCols(std::int32_t count) {
  if (count > GetCols()) GrowKinds(GetRows(), count);
  COcxGrid::SetCols(count);
}

void CEditableGrid::SetCellText(const CString& text) {
  // The text is the state of a check box: a single blank is ticked, and anything else shows the
  // unticked picture.
  if (IsCheckBox(GetCellKind())) SetCellPicture((text == " " ? m_picTicked : m_picUnticked).GetPictureDispatch());
  SetText(text);
}

void CEditableGrid::SetCellPicture(const std::shared_ptr<DispObject>& picture) { SetRefCellPicture(picture); }

// ---- The edit cycle

bool CEditableGrid::IsEditKey(short key, short) {
  const std::int32_t kind = GetCellKind();
  if (kind < 0) return false;
  // The check box bit wins over the edit box bit, and F2 opens only an edit box.
  if (!(kind & kCheckBox) && (kind & kEditBox)) return key == VK_RETURN || key == VK_SPACE || key == VK_F2;
  if (kind & (kCheckBox | kEditCombo | kListCombo)) return key == VK_SPACE || key == VK_RETURN;
  return false;
}

// True with a null editor means that the cell can be edited without a window, as a check box is;
// false means that it cannot be edited. With several bits set, the first match in this order
// decides.
bool CEditableGrid::GetEditor(CWnd** editor) {
  const std::int32_t kind = GetCellKind();
  if (kind & kCheckBox) *editor = nullptr;
  else if (kind & kEditBox) *editor = &m_wndEdit;
  else if (kind & kEditCombo) *editor = &m_wndEditCombo;
  else if (kind & kListCombo) *editor = &m_wndListCombo;
  else return false;
  return true;
}

bool CEditableGrid::RunGetEditor(CWnd** editor) {
  *editor = nullptr;
  if (!m_pfnEditor) return GetEditor(editor);
  // Set again before each hook, because another grid may have become current since the last one.
  MakeCurrent();
  return m_pfnEditor(this, m_dwOwnerData, &DefaultEditor, editor);
}

void CEditableGrid::RunCommit() {
  if (!m_pfnCommit) return OnCommit();
  MakeCurrent();
  m_pfnCommit(this, m_dwOwnerData, &DefaultCommit);
}

void CEditableGrid::RunCancel() {
  if (!m_pfnCancel) return OnCancel();
  MakeCurrent();
  m_pfnCancel(this, m_dwOwnerData, &DefaultCancel);
}

void CEditableGrid::BeginEdit() {
  if (!m_bEditing) {
    MakeCurrent();
    // The flag is set only after the start has returned, so a focus change while the editor opens
    // does not commit anything.
    m_bEditing = m_pfnStart ? m_pfnStart(this, m_dwOwnerData, &DefaultStart) : StartEdit();
    if (!m_bEditing) return;
  }
  // A check box toggles without an editor.
  if (GetCellKind() & kCheckBox) EndEdit();
}

bool CEditableGrid::StartEdit() {
  const std::int32_t kind = GetCellKind();
  if (kind < 0) return false;
  CWnd* editor = nullptr;
  if (!RunGetEditor(&editor)) return false;
  // Without an editor window the edit still counts as started; for a check box BeginEdit ends it
  // at once, and the commit writes the toggled state.
  if (!editor) return true;
  return OpenEditor(editor, (kind & kSpin) ? &m_wndSpin : nullptr);
}

// The editor is placed and loaded while still hidden, so the prepare step can fill a combo, set
// limits or refuse. A refusal returns false, and BeginEdit then leaves the grid out of editing.
bool CEditableGrid::OpenEditor(CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  PlaceEditor(editor, spin);
  bool ok;
  if (m_pfnPrepare) {
    MakeCurrent();
    ok = m_pfnPrepare(this, m_dwOwnerData, editor, spin);
  } else {
    ok = PrepareEditor(editor, spin);
  }
  if (ok) ShowEditor(editor, spin);
  return ok;
}

void CEditableGrid::GetCellRect(CRect* rect) {
  CRect wr;
  GetWindowRect(&wr);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&wr);
  // The cell's position is in twips from the grid's corner; it becomes pixels here and is then
  // shifted by the grid's place in the parent.
  const int left = Px(GetCellLeft()), top = Px(GetCellTop()), width = Px(GetCellWidth()), height = Px(GetCellHeight());
  rect->left = wr.left + left - 1;
  rect->top = wr.top + top - 1;
  // One pixel more on each side covers the grid lines, and a cell that is not in the last column
  // gets one more. With the grid at x 10 and a cell at 100 pixels, 100 wide, the left is 109 and
  // the right 211, or 210 in the last column.
  rect->right = rect->left + width + 1 + (GetCols() == GetColSel() + 1 ? 0 : 1);
  rect->bottom = rect->top + height + 1 + (GetRows() == GetRowSel() + 1 ? 0 : 1);
}

void CEditableGrid::PlaceEditor(CWnd* editor, CUnsignedSpinButtonCtrl*) {
  editor->SetWindowText(GetText());
  CRect r;
  GetCellRect(&r);
  if (auto* combo = dynamic_cast<CComboBox*>(editor)) {
    // The list stays empty until the prepare step fills it.
    combo->ResetContent();
    // The height of a combo's window includes its dropped list, so without this the list would
    // have no room to open.
    r.bottom += m_nDropDownHeight;
    combo->MoveWindow(r);
    return;
  }
  editor->MoveWindow(r);
  if (auto* edit = dynamic_cast<CEdit*>(editor)) {
    const std::int16_t align = GetCellAlignment();
    // The codes run in threes: 0 to 2 left, 3 to 5 centred, 6 to 8 right. Other values keep the
    // style the edit already has.
    if (align >= 0 && align <= 8) {
      const DWORD style = align <= 2 ? ES_LEFT : align <= 5 ? ES_CENTER : ES_RIGHT;
      edit->ModifyStyle(ES_ALIGNMASK, style);
    }
    // The whole text is selected, so typing replaces it.
    edit->SetSel(0, -1);
    edit->SendMessage(EM_SCROLLCARET);
  }
}

bool CEditableGrid::PrepareEditor(CWnd*, CUnsignedSpinButtonCtrl*) { return true; }

void CEditableGrid::ShowEditor(CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  editor->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  if (spin) {
    spin->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // The spin aligns itself to its buddy's edge, so the editor must already be in its final
    // place.
    spin->SetBuddy(editor);
  }
  editor->SetFocus();
}

void CEditableGrid::OnCommit() { CloseEditor(false); }
void CEditableGrid::OnCancel() { CloseEditor(true); }

// Works on the current cell, for the editor lookup as well as for the text, so it must run before
// the grid moves to another cell. The callers clear m_bEditing first, so the focus loss caused by
// hiding the editor does not commit again.
void CEditableGrid::CloseEditor(bool cancel) {
  CWnd* editor = nullptr;
  if (RunGetEditor(&editor) && editor) editor->ShowWindow(SW_HIDE);
  m_wndSpin.ShowWindow(SW_HIDE);
  if (!cancel) {
    CString text;
    bool got;
    if (m_pfnEditorText) {
      MakeCurrent();
      // The hook may return false to leave the cell's text unchanged.
      got = m_pfnEditorText(this, m_dwOwnerData, &DefaultEditorText, &text);
    } else {
      got = GetEditorText(&text);
    }
    if (got) SetCellText(text);
  }
  // The focus stays where the user put it, unless that was a view or a grid like this.
  CWnd* taker = m_hFocusTaker ? CWnd::FromHandlePermanent(m_hFocusTaker) : nullptr;
  // A live window that has no permanent object also keeps the focus, since only known views and
  // grids are excluded.
  const bool keep = m_hFocusTaker && fw::IsWindow(m_hFocusTaker) &&
                    !(taker && (taker->IsKindOf(FW_RUNTIME_CLASS(CView)) || taker->IsKindOf(FW_RUNTIME_CLASS(CEditableGrid))));
  if (!keep && m_hWnd) SetFocus();
  // Cleared so that the next edit does not judge the focus by this one's window.
  m_hFocusTaker = 0;
}

bool CEditableGrid::GetEditorText(CString* text) {
  const std::int32_t kind = GetCellKind();
  if (kind & kCheckBox) {
    // The toggled state: " " when it is unticked now.
    text->assign(GetText().empty() ? 1 : 0, ' ');
    return true;
  }
  // Reads only the grid's own editors, chosen by the cell's kind. A hook that supplies another
  // window must supply its text through the editor-text hook too.
  CWnd* editor = kind & kEditBox ? static_cast<CWnd*>(&m_wndEdit)
                 : kind & kEditCombo ? static_cast<CWnd*>(&m_wndEditCombo)
                 : kind & kListCombo ? static_cast<CWnd*>(&m_wndListCombo)
                                     : nullptr;
  if (!editor) return false;
  *text = editor->GetWindowText();
  return true;
}

void CEditableGrid::EndEdit() {
  if (!m_bEditing) return;
  // Cleared before the commit, which hides the editor: the focus loss that follows comes back
  // through OnEditorKillFocus and must find no edit open.
  m_bEditing = false;
  RunCommit();
}

void CEditableGrid::CancelEdit() {
  if (!m_bEditing) return;
  m_bEditing = false;
  RunCancel();
}

// ---- What ends an edit

void CEditableGrid::OnEditorKillFocus(CWnd* new_wnd) {
  // Stored even when no edit is open, because the focus may leave while CloseEditor is hiding the
  // editor, and CloseEditor reads it afterwards.
  m_hFocusTaker = new_wnd ? new_wnd->m_hWnd : 0;
  if (!m_bEditing) return;
  m_bEditing = false;
  RunCommit();
}

bool CEditableGrid::OnEditorKey(const MSG* msg) {
  // Escape drops the change; Enter and Tab store it. True stops the key from going further.
  if (msg->wParam == VK_ESCAPE) CancelEdit();
  else EndEdit();
  return true;
}

void CEditableGrid::OnListChoice() {
  if (m_bCommitOnListChoice) EndEdit();
}

// ---- The control's events and the grid's own messages

bool CEditableGrid::OnEventReflect(DISPID dispid, DispArgs& args) {
  namespace g = ocx::grid;
  const auto single = [this] { return GetCol() == GetColSel() && GetRow() == GetRowSel(); };
  // A click counts only when it is pressed and released in the same cell with nothing else
  // selected.
  const auto on_pressed = [&] { return single() && GetCol() == m_nPressedCol && GetRow() == m_nPressedRow; };
  switch (dispid) {
    case g::kMouseDownEvent:
      m_nPressedCol = m_nPressedRow = -1;
      if (args.size() > 0 && args[0].ToShort() == g::kLeftButton) {
        m_nPressedCol = GetCol();
        m_nPressedRow = GetRow();
      }
      break;
    case g::kMouseMoveEvent:
      // Dragging off the pressed cell gives up the click for good, even if the pointer comes back
      // before the release.
      if (!on_pressed()) m_nPressedCol = m_nPressedRow = -1;
      break;
    case g::kMouseUpEvent: {
      // Must be worked out before the pressed cell is reset, since on_pressed reads it.
      const bool begin = args.size() > 0 && args[0].ToShort() == g::kLeftButton && on_pressed();
      m_nPressedCol = m_nPressedRow = -1;
      if (begin) BeginEdit();
      break;
    }
    case g::kKeyDownEvent: {
      // Keys do nothing here while several cells are selected or an edit is already open.
      if (args.size() < 2 || !single() || m_bEditing) break;
      g_key = args[0].ToShort();
      g_shift = args[1].ToShort();
      MakeCurrent();
      const bool edit = m_pfnEditKey ? m_pfnEditKey(this, m_dwOwnerData, &DefaultEditKey, g_key, g_shift)
                                     : IsEditKey(g_key, g_shift);
      if (edit) BeginEdit();
      break;
    }
    case g::kLeaveCellEvent:
    // Leaving or scrolling stores the edit, since the editor would otherwise stay over the wrong
    // cell.
    case g::kScrollEvent: EndEdit(); break;
    default: break;
  }
  return false;  // the owner's sinks see every event too
}

UINT CEditableGrid::OnGetDlgCode() {
  const UINT code = COcxGrid::OnGetDlgCode();
  // Enter and Space belong to the grid, not to the dialog's default button.
  const MSG* current = GetCurrentMessage();
  // The parameter of this query points to the message the dialog is about to handle, and is null
  // when it asks in general.
  const auto* tested = current ? reinterpret_cast<const MSG*>(current->lParam) : nullptr;
  if (tested && tested->message == WM_KEYDOWN && (tested->wParam == VK_RETURN || tested->wParam == VK_SPACE))
    return code | static_cast<UINT>(DLGC_WANTMESSAGE);
  return code;
}

bool CEditableGrid::OnMouseWheel(UINT, short delta, CPoint) {
  const std::int32_t rows = GetRows();
  int total = 0;
  for (std::int32_t r = 0; r < rows; ++r) total += Px(GetRowHeight(r));
  // When all the rows fit in the window there is nothing to scroll, but the wheel still counts as
  // handled.
  if (GetWindowRect().Height() >= total) return true;
  const std::int32_t top = GetTopRow();
  // Each message moves one row, whatever the size of delta. Row 0 does not become the top row:
  // with 10 rows the top stays within 1 to 9.
  if (delta >= 0) SetTopRow(std::max(top - 1, 1));
  else SetTopRow(std::min(top + 1, rows - 1));
  return true;
}
