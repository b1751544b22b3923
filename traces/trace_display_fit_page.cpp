// The display-fit page of both trace windows: a trace file loaded as the
// reference behind the current trace, its X shift, its overlay in the graph,
// the check of its conditions against the current set-up, and its clearing.
#include "traces/trace_display_fit_page.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/fw/app.h"
#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "traces/trace_view_base.h"

CTraceDisplayFitPage::CTraceDisplayFitPage(fw::UINT template_id, const STraceWindow& window, const Files& files)
    : fw::CDialog(template_id), window_(window), files_(files) {
  // The handler belongs to the view base class and is shared, so a click on the spin's arrows
  // needs no method of this page.
  MapNotify(fw::UDN_DELTAPOS, mqd9::IDC_HTM_FIT_SPIN, &CTraceViewBase::AcceptNotify);
}

bool CTraceDisplayFitPage::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // The edit becomes the spin's buddy only when DoDataExchange has attached the spin, which the
  // handle test checks.
  if (m_wndSpin.m_hWnd) m_wndSpin.SetBuddy(GetDlgItem(mqd9::IDC_HTM_FIT_SHIFT));
  SetReferenceShown(0);
  return true;
}

void CTraceDisplayFitPage::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_HTM_FIT_SPIN, m_wndSpin);
}

bool CTraceDisplayFitPage::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  const int id = fw::LOWORD(wparam), code = fw::HIWORD(wparam);
  // The comma expression runs the void handler and then reports the command as handled; a command
  // that matches none of the three pairs goes on to the base class.
  if (code == fw::BN_CLICKED && id == mqd9::IDC_HTM_FIT_LOAD) return OnLoadReference(), true;
  if (code == fw::BN_CLICKED && id == mqd9::IDC_HTM_FIT_CLEAR) return OnClearReference(), true;
  if (code == fw::EN_CHANGE && id == mqd9::IDC_HTM_FIT_SHIFT) return OnChangeXShift(), true;
  return fw::CDialog::OnCommand(wparam, lparam);
}

void CTraceDisplayFitPage::Refresh() { UpdateShiftRange(); }

void CTraceDisplayFitPage::RefreshReferencePage() {
  CTraceViewBase* v = HostView();
  if (CTraceReadoutPage* reference = v ? v->ReferencePage() : nullptr) reference->Refresh();
}

void CTraceDisplayFitPage::OnLoadReference() {
  CTraceViewBase* v = HostView();
  if (!v) return;
  STrace_Data& t = Data();
  const std::string filter = fw::LoadString(files_.filterText) + fw::LoadString(mqd9::IDS_APP_FILTER_ALL_FILES);
  fw::CFileDialog dialog(true, nullptr, nullptr, fw::OFN_HIDEREADONLY | fw::OFN_OVERWRITEPROMPT, filter.c_str(), this);
  if (dialog.DoModal() != fw::IDOK) {
    SetReferenceShown(0);
    return;
  }
  const std::string path = dialog.GetPathName();
  CTraceFileDoc* doc = v->TraceDoc();
  if (!doc) {
    fw::ShowMessageBox(m_hWnd, fw::LoadString(mqd9::IDS_APP_UNKNOWN_FILE_KIND),
                       fw::LoadString(mqd9::IDS_APP_FILE_OPEN_ERROR).c_str(), fw::MB_OK | fw::MB_ICONINFORMATION, 0);
    SetReferenceShown(0);
    return;
  }
  // A completed trace that has not been stored is about to be overwritten by the first open, so
  // the user must agree. StoreTrace sets the mark back to 0, and a stored trace is replaced
  // without a question.
  if (t.completedRead == 1 &&
      fw::AfxMessageBox(fw::LoadString(mqd9::IDS_TRACE_CLEAR_CURRENT_ASK).c_str(), fw::MB_OKCANCEL) != fw::IDOK) {
    SetReferenceShown(0);
    return;
  }
  // The first open replaces the trace's comment with the file's, so the old text is kept here and
  // put back on the failure path as well as at the end.
  const std::string comment = t.comment;
  // The file becomes the current trace, then the same file the reference. A
  // file the document cannot read stops here, after the document's message.
  const bool current = doc->OnOpenDocument(path.c_str());
  // From here on the document's Serialize fills the reference instead of the current trace. Each
  // way out below must clear the flag, or the next ordinary open would load into the reference.
  doc->SetRefLoading();
  const bool reference = current && doc->OnOpenDocument(path.c_str());
  if (!current || !reference) {
    doc->ClearRefLoading();
    t.comment = comment;
    SetReferenceShown(0);
    return;
  }
  // The file goes to the recent files; the document keeps the current trace's
  // name, which a save proposes, not the reference's.
  if (fw::CWinApp* app = fw::AfxGetApp()) app->AddToRecentFileList(path.c_str());
  // The overlay takes the reference records, so it can be filled only after the second open has
  // succeeded. The shown flag stays 0 during the view's update, which makes CheckConditions pass
  // and OnChangeXShift return at once until the reference is switched on.
  SetReferenceOverlay(1);
  SetReferenceShown(0);
  v->ShowCurrentTrace(true);
  v->OnUpdate(nullptr, 0, nullptr);
  SetReferenceShown(1);
  // In reference display only the reference is drawn until a new trace arrives.
  v->ShowCurrentTrace(false);
  v->GRefresh(0);
  doc->ClearRefLoading();
  t.comment = comment;

  const int count = static_cast<int>(v->GetDisplayCount());
  if (v->m_wndTraceBar.m_hWnd) {
    v->m_wndTraceBar.EnableWindow(true);
    v->m_wndTraceBar.SetScrollRange(0, count);
    v->m_wndTraceBar.SetScrollPos(0);
  }
  // The last cursor position is count - 1; the lower bound of 0 keeps an empty display from asking
  // for a range that ends at -1.
  if (v->m_wndVCursorBar.m_hWnd) v->m_wndVCursorBar.SetScrollRange(0, std::max(0, count - 1));
  v->MoveVCursorA(0);
  v->MoveVCursorB(0);
  if (v->m_wndHCursorBar.m_hWnd) v->m_wndHCursorBar.SetScrollRange(0, kTraceHCursorMax);
  v->MoveHCursorA(0);
  v->MoveHCursorB(0);

  // The order matters: UpdateShiftRange returns without setting anything while the spin is
  // disabled, so the controls are enabled first, then the range is set, then the shift goes back
  // to 0.
  EnableShift(true);
  UpdateShiftRange();
  SetShiftText(0);

  RefreshOtherPages();
  v->FillChannelGrid(-1, -1);
  ClearParamEntries();
}

void CTraceDisplayFitPage::OnClearReference() {
  CTraceViewBase* v = HostView();
  STrace_Data& t = Data();
  t.refHeader = TRACE_FILE_HEADER{};
  // The arrays are released while the record still holds their pointers; zeroing the record first
  // would lose them. An empty first channel means that nothing was allocated and the engine is not
  // called.
  if (TrgArray(&t.refRecord, 0)) {
    DeleteRefIDTraceArea(1, files_.traceKind);
    TrgEngine().FreeArrays(&t.refRecord);
  }
  t.refRecord = STrgTrace_Data{};
  t.refDigitalData = STrgDigital_Data{};
  t.refDigitalGlitch = STrgDigital_Data{};
  t.refConfig = TRACE_CHANNEL_CONFIG{};
  SetReferenceShown(0);
  // The overlay is refilled from the emptied records before the redraw below, since the graph
  // reads the reference from that block whenever it draws.
  SetReferenceOverlay(0);
  // The reference data is gone by now even without a view; only the display work that follows
  // needs one.
  if (!v) return;
  v->GRefresh(0);
  v->MoveVCursorA(0);
  v->MoveVCursorB(0);
  v->MoveHCursorA(0);
  v->MoveHCursorB(0);
  if (CTraceReadoutPage* current = v->CurrentPage(); current && current->m_cmbKind.m_hWnd) {
    current->m_cmbKind.SetCurSel(-1);
    // Setting a combo box selection from code sends no selection message, so the change to no
    // selection is passed on by hand.
    v->CursorKindChosen(*current, current->CursorKind());
  }
  RefreshReferencePage();
  EnableShift(false);
  if (m_wndSpin.m_hWnd) m_wndSpin.SetPos(0);
}

void CTraceDisplayFitPage::OnChangeXShift() {
  if (!m_bShown) return;
  const STrace_Data& t = Data();
  // Text without a leading number reads as 0, and a number too large for the type stops at its
  // limit instead of wrapping.
  const long long typed = std::strtoll(GetDlgItemText(mqd9::IDC_HTM_FIT_SHIFT).c_str(), nullptr, 10);
  // The shift may move the reference left by its own length and right by the current trace's. With
  // 1000 reference samples and 500 current ones, a typed -2000 becomes -1000 and 800 becomes 500.
  // The count is widened before the minus so that the negation is done in 64 bits.
  const long long low = -static_cast<long long>(t.refHeader.data_count), high = t.header.data_count;
  m_nXShift = static_cast<std::int32_t>(std::clamp(std::clamp<long long>(typed, INT_MIN, INT_MAX), low, high));
  ApplyXShift();
  if (CTraceViewBase* v = HostView(); v && v->ReferencePage()) v->ReferencePage()->RefreshReadouts();
}

void CTraceDisplayFitPage::ApplyXShift() {
  CTraceViewBase* v = HostView();
  // The overlay is given the shift even when no graph exists yet; the graph pointer is then null.
  RefOverlay().SetShift(v && v->HasGraph() ? &v->m_wndGraph : nullptr, m_nXShift);
  if (v) v->GRefresh(0);
}

void CTraceDisplayFitPage::UpdateShiftRange() {
  // A disabled spin has no reference to shift, so document updates leave its range alone until
  // EnableShift has switched it on.
  if (!m_wndSpin.m_hWnd || !m_wndSpin.IsWindowEnabled()) return;
  const auto low = static_cast<std::int16_t>(-static_cast<std::int64_t>(Data().refRecord.count));
  const auto high = static_cast<std::int16_t>(Data().record.count);
  m_wndSpin.SetRange32(low, high);
}

void CTraceDisplayFitPage::SetReferenceOverlay(int count) {
  STrace_Data& t = Data();
  STraceRefOverlay& o = RefOverlay();
  // The block is filled whether or not there is a graph; the graph, when present, gets its copy of
  // the settings afterwards.
  o.Fill(count, t.refRecord, t.refDigitalData, t.refDigitalGlitch);
  CTraceViewBase* v = HostView();
  if (v && v->HasGraph()) o.WriteTo(v->m_wndGraph, true);
}

bool CTraceDisplayFitPage::CheckConditions() {
  // Without a shown reference there is nothing to compare, so the check passes.
  if (!m_bShown) return true;
  STrace_Data& t = Data();
  return TraceCheckConditions(t.config, t.header.config, t.refConfig, t.refHeader.config);
}

void CTraceDisplayFitPage::EnableShift(bool enable) {
  if (fw::CWnd* edit = GetDlgItem(mqd9::IDC_HTM_FIT_SHIFT)) edit->EnableWindow(enable);
  if (m_wndSpin.m_hWnd) m_wndSpin.EnableWindow(enable);
}

void CTraceDisplayFitPage::SetShiftText(std::int32_t shift) {
  if (m_wndSpin.m_hWnd) m_wndSpin.SetPos(shift);
  // The last argument makes the call read the value as signed, so a shift of -5 survives the cast
  // and appears as -5. Writing the edit can itself raise a change message that runs
  // OnChangeXShift, so the member is set after it.
  SetDlgItemInt(mqd9::IDC_HTM_FIT_SHIFT, static_cast<fw::UINT>(shift), true);
  m_nXShift = shift;
  ApplyXShift();
}
