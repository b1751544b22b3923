/*
 * Gives windows a layout that follows their size, and adds checks to the print and file dialogs. A
 * resize stores the old and new size, then calls the OnSizeItems hook, whose MoveDlgItem calls
 * shift controls by the difference through ApplyAnchor. The print dialog reads lengths from a
 * trace view and hands back a checked time range and page count before it prints or previews. The
 * file dialogs refuse long paths and swap extensions from a table shared by the process and
 * guarded by a mutex.
 */
#include "uikit/dialog_bases.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/fw/app.h"
#include "platform/fw/ddx.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"

using namespace fw;

FW_IMPLEMENT_DYNAMIC(CUieScalableDlg, fw::CDialog)
FW_IMPLEMENT_DYNCREATE(CUieScalablePage, fw::CPropertyPage)
FW_IMPLEMENT_DYNAMIC(CMyPrintDialog, fw::CPrintDialog)

CRect ApplyAnchor(CRect r, std::uint8_t code, int dx, int dy) {
  // A dx of 5 gives 2 and a dx of -5 gives -2.
  const int half = dx / 2;  // toward zero
  // The two nibbles work independently, so codes combine: 0x45 with dx 10 and dy 20 moves the left
  // and right edges by 10 and the bottom by 20. A nibble without a case leaves its direction
  // unchanged.
  switch (code & 0x0F) {
    case 0x04: r.right += dx; break;
    case 0x05: r.left += dx; r.right += dx; break;
    case 0x06: r.left += half; r.right += dx; break;
    case 0x08: r.right += half; break;
    case 0x0A: r.left += half; r.right += half; break;
    default: break;
  }
  switch (code & 0xF0) {
    case 0x40: r.bottom += dy; break;
    case 0x50: r.top += dy; r.bottom += dy; break;
    default: break;
  }
  return r;
}

namespace {

void MoveItem(CWnd* dlg, const CRect& window, int id, std::uint8_t code, int dx, int dy) {
  CWnd* ctl = dlg->GetDlgItem(id);
  // An id the dialog does not have is skipped, so a layout may name optional controls.
  if (!ctl || !ctl->m_hWnd) return;
  CRect r = ctl->GetWindowRect();
  // Relative to the dialog's window: the users are captionless children, so these are client coordinates.
  r.OffsetRect(-window.left, -window.top);
  ctl->MoveWindow(ApplyAnchor(r, code, dx, dy), true);
  ctl->Invalidate();
}

}  // namespace

// ---- CUieScalableDlg

void CUieScalableDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // The old size must be saved before the new one is stored, since MoveDlgItem takes dx and dy
  // from the difference: going from 400 to 450 wide gives dx 50.
  m_nPrevWidth = m_nWidth;
  m_nPrevHeight = m_nHeight;
  m_nWidth = cx;
  m_nHeight = cy;
  // A size that arrives before any child exists is only recorded; the next resize then measures
  // from it.
  if (GetWindow(GW_CHILD)) {
    // MoveItem subtracts this rectangle from screen positions, so it must be current before the
    // hook moves anything.
    m_rcWindow = GetWindowRect();
    OnSizeItems();
  } else {
    OnAfterSizeItems(true);
  }
}

void CUieScalableDlg::MoveDlgItem(int id, std::uint8_t anchor) {
  MoveItem(this, m_rcWindow, id, anchor, m_nWidth - m_nPrevWidth, m_nHeight - m_nPrevHeight);
}

// ---- CUieScalablePage

void CUieScalablePage::OnSize(UINT type, int cx, int cy) {
  CPropertyPage::OnSize(type, cx, cy);
  m_nPrevWidth = m_nWidth;
  m_nPrevHeight = m_nHeight;
  // The recorded size stops at the minimum, so the controls stop moving there. From 650 to 500
  // wide the record goes to 600 and dx is -50; back at 650 it is +50, and the controls return to
  // their places.
  m_nWidth = std::max(cx, kMinWidth);
  m_nHeight = std::max(cy, kMinHeight);
  if (GetWindow(GW_CHILD)) {
    m_rcWindow = GetWindowRect();
    OnSizeItems();
  }
}

void CUieScalablePage::MoveDlgItem(int id, std::uint8_t anchor) {
  MoveItem(this, m_rcWindow, id, anchor, m_nWidth - m_nPrevWidth, m_nHeight - m_nPrevHeight);
}

// ---- COkCancelPage

COkCancelPage::COkCancelPage(std::uint16_t value, std::uint16_t text_id, CWnd* parent)
    : CDialog(IDD, parent), m_nTextId(text_id), m_nValue(value) {
  MapControl(BN_CLICKED, mqd9::IDC_OKCANCEL_RUN, [this] { OnRun(); });
}

bool COkCancelPage::OnInitDialog() {
  // A text the owner set before the dialog opened wins over the string resource.
  if (m_strText.empty()) m_strText = LoadString(m_nTextId);
  return CDialog::OnInitDialog();
}

void COkCancelPage::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, mqd9::IDC_OKCANCEL_RUN, m_btnRun);
  // An empty text leaves the template's own.
  if (dx->m_bSaveAndValidate || !m_strText.empty()) DDX_Text(dx, mqd9::IDC_OKCANCEL_TEXT, m_strText);
}

void COkCancelPage::OnRun() {
  // 0 means that no command was set, and the click does nothing.
  if (m_nCommand == 0) return;
  CWnd* target = nullptr;
  // The active view comes first, then its frame; without a parent frame the main window gets the
  // command.
  if (CFrameWnd* frame = GetParentFrame()) {
    CView* view = frame->GetActiveView();
    target = view ? static_cast<CWnd*>(view) : frame;
  } else {
    target = AfxGetMainWnd();
  }
  // Posted, so the command runs after this click handler has returned.
  if (target) target->PostMessage(WM_COMMAND, m_nCommand, 0);
}

void COkCancelPage::OnCancel() {
  // The page does not close: the focus goes back to its parent.
  if (CWnd* parent = GetParent()) parent->SetFocus();
}

// ---- CMyPrintDialog

CMyPrintDialog::CMyPrintDialog(std::int32_t trace_kind, bool print_setup_only, DWORD flags, CWnd* parent)
    : CPrintDialog(print_setup_only, flags, parent), m_nTraceKind(trace_kind) {
  MapCommand(mqd9::IDC_PRINT_PREVIEW, [this] { OnPreview(); });
}

// A view set by SetTraceView wins; otherwise the parent window serves if it also implements the
// interface. The result is null when neither holds, and the callers must check it.
ITracePrintData* CMyPrintDialog::View() {
  if (view_) return view_;
  return dynamic_cast<ITracePrintData*>(m_pParentWnd);
}

void CMyPrintDialog::PreInitDialog() {
  CPrintDialog::PreInitDialog();
  SetDlgItemText(mqd9::IDC_PRINT_START, "0");
  m_nTraceLength = 0;
  if (ITracePrintData* v = View()) {
    int a = 0, b = 0;
    v->GetTraceSampleCounts(a, b);
    const int samples = std::max(a, b);
    const double interval = v->GetTraceSamplingMs();
    // The historical interval may be a fraction, so only the product is cut: 1001 samples at 0.5
    // ms give 500 ms. The other kind cuts the interval to whole milliseconds before multiplying.
    if (m_nTraceKind == kHistorical) m_nTraceLength = static_cast<std::int32_t>(samples * interval);
    else m_nTraceLength = samples * static_cast<std::int32_t>(interval);
  }
  SetDlgItemInt(mqd9::IDC_PRINT_END, static_cast<UINT>(m_nTraceLength), true);
  // The labels before the two edits.
  for (int id : {mqd9::IDC_PRINT_START, mqd9::IDC_PRINT_END})
    if (CWnd* edit = GetDlgItem(id))
      if (CWnd* label = edit->GetWindow(GW_HWNDPREV); label && label->GetKind() == WndKind::kStatic) label->EnableWindow(true);
  // The buttons are set after the edits are filled, because a notification from an edit passes
  // through OnCmdMsg, which would choose the selected range.
  CheckDlgButton(mqd9::IDC_PRINT_ALL, BST_UNCHECKED);
  CheckDlgButton(mqd9::IDC_PRINT_SELECTED, BST_UNCHECKED);
  CheckDlgButton(mqd9::IDC_PRINT_DISPLAYED, BST_CHECKED);
}

// Any notification from the two edits counts, so even entering one chooses the range. Update
// queries and probes are left out because they are no action of the user.
bool CMyPrintDialog::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  // Typing in the range edits chooses the selected range.
  if ((id == mqd9::IDC_PRINT_START || id == mqd9::IDC_PRINT_END) && code != CN_UPDATE_COMMAND_UI && !probe && m_hWnd) {
    CheckDlgButton(mqd9::IDC_PRINT_ALL, BST_UNCHECKED);
    CheckDlgButton(mqd9::IDC_PRINT_DISPLAYED, BST_UNCHECKED);
    CheckDlgButton(mqd9::IDC_PRINT_SELECTED, BST_CHECKED);
  }
  return CPrintDialog::OnCmdMsg(id, code, extra, probe);
}

// Turns the checked button into start, end, mode and page count, and stores them in the view and
// the print structure. OK and preview both go through here, so neither runs without a view or with
// a refused range.
bool CMyPrintDialog::CheckRange() {
  ITracePrintData* v = View();
  if (!v) return false;
  // Cleared first, so a refused range does not leave the previous one in the view.
  v->SetPrintRange(0, 0, 0);
  std::int32_t start = 0, end = 0, mode = 0;
  int last_page = 1;
  if (IsDlgButtonChecked(mqd9::IDC_PRINT_ALL) == BST_CHECKED) {
    start = 0;
    end = m_nTraceLength;
    mode = 0;
    last_page = std::max(v->GetPrintPageCount(), 1);
  } else if (IsDlgButtonChecked(mqd9::IDC_PRINT_SELECTED) == BST_CHECKED) {
    start = static_cast<std::int32_t>(GetDlgItemInt(mqd9::IDC_PRINT_START, nullptr, true));
    end = static_cast<std::int32_t>(GetDlgItemInt(mqd9::IDC_PRINT_END, nullptr, true));
    // The range must not be empty or reversed and must end within the trace: with a length of 1000
    // ms, 200 to 1000 passes, while 200 to 200 and 200 to 1001 are refused.
    if (start >= end || end > m_nTraceLength) {
      AfxMessageBox(static_cast<UINT>(mqd9::IDS_PRINT_NO_RANGE), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    mode = 1;
    // Pages are rounded up: 0 to 2500 ms with 1000 ms displayed gives (2500 + 999) / 1000 = 3. The
    // sum is made in 64 bits so that it cannot overflow.
    const int span = static_cast<int>(v->GetDisplayedSpanMs());
    // A graph that shows no span prints the range on one page.
    last_page = span > 0 ? static_cast<int>((static_cast<long long>(end) - start + span - 1) / span) : 1;
  } else {
    start = static_cast<std::int32_t>(v->GetDisplayedStartMs());
    end = start + static_cast<std::int32_t>(v->GetDisplayedSpanMs());
    mode = 2;
    last_page = 1;
  }
  m_pd.nFromPage = 1;
  // The page field holds 16 bits, so it is capped at 65535; the view still receives the full count
  // below.
  m_pd.nToPage = static_cast<WORD>(std::min(last_page, 0xFFFF));
  m_pd.Flags |= PD_PAGENUMS;
  v->SetPrintRange(start, end, mode);
  v->SetPrintPageCount(last_page);
  return true;
}

void CMyPrintDialog::OnOK() {
  if (!CheckRange()) return;
  CPrintDialog::OnOK();
}

// The range is already stored in the view when the preview command is posted, so the dialog can
// cancel itself without losing it. Both messages are posted and run after this handler.
void CMyPrintDialog::OnPreview() {
  if (!CheckRange()) return;
  if (ITracePrintData* v = View())
    if (CWnd* w = v->GetTraceViewWnd()) w->PostMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  PostMessage(WM_COMMAND, IDCANCEL, 0);
}

// ---- File dialogs

CUiePathLenFileDialog::CUiePathLenFileDialog(bool open, const char* default_ext, const char* file_name, DWORD flags,
                                             const char* filter, CWnd* parent)
    : CFileDialog(open, default_ext, file_name, flags, filter, parent) {
  // At most 260 characters are copied into the zeroed 261-byte buffer, so the last byte stays a
  // terminator.
  if (file_name) std::strncpy(m_szPath, file_name, sizeof m_szPath - 1);
  m_ofn.lpstrFile = m_szPath;
  m_ofn.nMaxFile = sizeof m_szPath;
}

bool CUiePathLenFileDialog::OnFileNameOK() {
  const std::string path = GetPathName();
  const std::string folder = win::PathFolder(path);
  const std::string name(win::PathFileName(path));
  const std::string long_folder = win::LongPathName(folder);
  // The folder is measured in its long form, because a short 8.3 form would hide the real length.
  // A folder of 250 with a name of 10 makes 260 and is refused.
  if (long_folder.size() + name.size() > 259) {
    const std::string text = FormatMessageArgs(LoadString(mqd9::IDS_PATHLEN_TOO_LONG), name);
    const std::string caption = LoadString(mqd9::IDS_PATHLEN_CAPTION);
    ShowMessageBox(GetParent() ? GetParent()->m_hWnd : 0, text, caption.c_str(), MB_OK | MB_ICONEXCLAMATION, 0);
    // True tells the dialog that the name is not acceptable, which keeps it open.
    return true;
  }
  return CFileDialog::OnFileNameOK();
}

namespace {
std::mutex g_ext_mutex;
// Filter numbers start at 1, so slot 0 stays unused.
std::array<std::string, 10> g_ext;
}  // namespace

void CUieFileDialog::SetExtension(int index, const std::string& ext) {
  if (index < 1 || index > 9) return;
  std::lock_guard lock(g_ext_mutex);
  g_ext[static_cast<std::size_t>(index)] = ext.substr(0, win::Cp932SafePrefix(ext, 9));
}

std::string CUieFileDialog::GetExtension(int index) {
  if (index < 1 || index > 9) return {};
  std::lock_guard lock(g_ext_mutex);
  // Returned as a copy made under the lock, so a later SetExtension cannot change it.
  return g_ext[static_cast<std::size_t>(index)];
}

void CUieFileDialog::ClearExtensions() {
  std::lock_guard lock(g_ext_mutex);
  for (auto& e : g_ext) e.clear();
}

void CUieFileDialog::OnTypeChange() {
  const DWORD index = m_ofn.nFilterIndex;
  std::string title(win::PathFileName(GetFileNameBox()));
  // Only the last extension goes: "a.b.csv" becomes "a.b". A name such as ".csv" leaves nothing,
  // and the box is then not changed.
  if (const auto dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
  if (index >= 1 && index <= 9 && !title.empty()) SetControlText(edt1, (title + GetExtension(static_cast<int>(index))).c_str());
  CUiePathLenFileDialog::OnTypeChange();
}
