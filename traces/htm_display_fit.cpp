// The historical view's display-fit page: a trace file loaded as the
// reference behind the current trace, its X shift, its overlay in the graph,
// the check of its conditions against the current set-up, and its clearing.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/fw/app.h"
#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "traces/htm_pages.h"
#include "traces/htm_view.h"

namespace g = ocx::graph;

// A static local is built on the first call and kept until the program ends, so pages created one
// after another share the same overlay object.
STraceRefOverlay& CHtmDisplayfit::Overlay() {
  // Process-wide: the graph may draw from it at any time.
  static STraceRefOverlay overlay;
  return overlay;
}

CHtmDisplayfit::CHtmDisplayfit() : CHtmDisplayfit(mqd9::IDD_HTM_DISPLAY_FIT) {}

CHtmDisplayfit::CHtmDisplayfit(fw::UINT template_id) : fw::CDialog(template_id) {
  MapNotify(fw::UDN_DELTAPOS, mqd9::IDC_HTM_FIT_SPIN, &CTraceViewBase::AcceptNotify);
}

// The load, clear and shift code below reaches the view and the trace through HostView() and
// Data(), not through gHtmTrace. HostView() can be null, so callers test it before they touch the
// view.
CTraceViewBase* CHtmDisplayfit::HostView() const { return gHtmTrace.view; }
STrace_Data& CHtmDisplayfit::Data() const { return gHtmTrace; }
int CHtmDisplayfit::FileFilterText() const { return mqd9::IDS_TRACE_FILTER_V9H; }
int CHtmDisplayfit::TraceKind() const { return kTrgKindHistorical; }
void CHtmDisplayfit::ClearParamEntries() { CHtmParamInfo::ClearEntries(); }

// Each page pointer is tested separately, because a page may be absent while the view exists.
void CHtmDisplayfit::RefreshOtherPages() {
  CHtmView* v = gHtmTrace.view;
  if (!v) return;
  if (v->m_pReference) v->m_pReference->Refresh();
  if (v->m_pCurrent) v->m_pCurrent->Refresh();
  if (v->m_pFft) v->m_pFft->Refresh();
  if (v->m_pMonSetting) v->m_pMonSetting->Refresh();
}

void CHtmDisplayfit::RefreshReferencePage() {
  if (CHtmView* v = gHtmTrace.view; v && v->m_pReference) v->m_pReference->Refresh();
}

bool CHtmDisplayfit::OnInitDialog() {
  // The base call has to come first: as in MFC it runs DoDataExchange, which attaches m_wndSpin.
  // Before that the handle test below fails and the spin gets no buddy.
  fw::CDialog::OnInitDialog();
  if (m_wndSpin.m_hWnd) m_wndSpin.SetBuddy(GetDlgItem(mqd9::IDC_HTM_FIT_SHIFT));
  SetReferenceShown(0);
  return true;
}

void CHtmDisplayfit::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_HTM_FIT_SPIN, m_wndSpin);
}

bool CHtmDisplayfit::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  const int id = fw::LOWORD(wparam), code = fw::HIWORD(wparam);
  if (code == fw::BN_CLICKED && id == mqd9::IDC_HTM_FIT_LOAD) return OnLoadReference(), true;
  if (code == fw::BN_CLICKED && id == mqd9::IDC_HTM_FIT_CLEAR) return OnClearReference(), true;
  // A single-line edit control also sends EN_CHANGE when code sets its text, so SetShiftText
  // reaches OnChangeXShift this way too.
  if (code == fw::EN_CHANGE && id == mqd9::IDC_HTM_FIT_SHIFT) return OnChangeXShift(), true;
  return fw::CDialog::OnCommand(wparam, lparam);
}

void CHtmDisplayfit::Refresh() { UpdateShiftRange(); }

// Loads one file twice, first as the current trace and then as the reference, and switches the
// graph to reference display. Every early exit after the file dialog leaves the reference hidden;
// without a view nothing is touched.
void CHtmDisplayfit::OnLoadReference() {
  CTraceViewBase* v = HostView();
  if (!v) return;
  STrace_Data& t = Data();
  const std::string filter = fw::LoadString(FileFilterText()) + fw::LoadString(mqd9::IDS_APP_FILTER_ALL_FILES);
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
  // The question appears only when a completed trace would be replaced; otherwise the && skips the
  // message box.
  if (t.completedRead == 1 &&
      fw::AfxMessageBox(fw::LoadString(mqd9::IDS_TRACE_CLEAR_CURRENT_ASK).c_str(), fw::MB_OKCANCEL) != fw::IDOK) {
    SetReferenceShown(0);
    return;
  }
  // Kept across both reads and put back on the failure path as well as at the end, so loading a
  // reference leaves the comment as it was.
  const std::string comment = t.comment;
  // The file becomes the current trace, then the same file the reference. A
  // file the document cannot read stops here, after the document's message.
  const bool current = doc->OnOpenDocument(path.c_str());
  // The flag separates the second read from the first. It is cleared on both ways out, so a later
  // open is not taken for a reference load.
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
  // The overlay is filled before anything is drawn. The view then updates with the current trace
  // on and the reference off, and only afterwards does the display switch over to the reference.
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

  // The trace bar runs to the count itself, the cursor bar to the last sample index: 500 samples
  // give 0..500 and 0..499. With no samples the max keeps the cursor range at 0..0.
  const int count = static_cast<int>(v->GetDisplayCount());
  if (v->m_wndTraceBar.m_hWnd) {
    v->m_wndTraceBar.EnableWindow(true);
    v->m_wndTraceBar.SetScrollRange(0, count);
    v->m_wndTraceBar.SetScrollPos(0);
  }
  if (v->m_wndVCursorBar.m_hWnd) v->m_wndVCursorBar.SetScrollRange(0, std::max(0, count - 1));
  v->MoveVCursorA(0);
  v->MoveVCursorB(0);
  if (v->m_wndHCursorBar.m_hWnd) v->m_wndHCursorBar.SetScrollRange(0, kTraceHCursorMax);
  v->MoveHCursorA(0);
  v->MoveHCursorB(0);

  // The order matters: UpdateShiftRange returns at once while the spin is disabled, and the
  // position is set when the range is already in place.
  EnableShift(true);
  UpdateShiftRange();
  SetShiftText(0);

  RefreshOtherPages();
  v->FillChannelGrid(-1, -1);
  ClearParamEntries();
}

// Drops the reference data even when no view exists; the view is tested only after the data and
// the overlay are emptied.
void CHtmDisplayfit::OnClearReference() {
  CTraceViewBase* v = HostView();
  STrace_Data& t = Data();
  t.refHeader = TRACE_FILE_HEADER{};
  // The arrays are freed while the record still points at them. Resetting the record first would
  // lose the pointers and leak the memory.
  if (TrgArray(&t.refRecord, 0)) {
    DeleteRefIDTraceArea(1, TraceKind());
    TrgEngine().FreeArrays(&t.refRecord);
  }
  t.refRecord = STrgTrace_Data{};
  t.refDigitalData = STrgDigital_Data{};
  t.refDigitalGlitch = STrgDigital_Data{};
  t.refConfig = TRACE_CHANNEL_CONFIG{};
  SetReferenceShown(0);
  // Fill reads the reference structures, so this follows their reset and hands the graph an empty
  // overlay.
  SetReferenceOverlay(0);
  if (!v) return;
  v->GRefresh(0);
  v->MoveVCursorA(0);
  v->MoveVCursorB(0);
  v->MoveHCursorA(0);
  v->MoveHCursorB(0);
  if (CTraceReadoutPage* current = v->CurrentPage(); current && current->m_cmbKind.m_hWnd) {
    current->m_cmbKind.SetCurSel(-1);
    v->CursorKindChosen(*current, current->CursorKind());
  }
  RefreshReferencePage();
  EnableShift(false);
  if (m_wndSpin.m_hWnd) m_wndSpin.SetPos(0);
}

void CHtmDisplayfit::OnChangeXShift() {
  if (!m_bShown) return;
  const STrace_Data& t = Data();
  // Text without a leading number, such as a lone minus sign during typing, reads as 0.
  const long long typed = std::strtoll(GetDlgItemText(mqd9::IDC_HTM_FIT_SHIFT).c_str(), nullptr, 10);
  // The reference may move left by its own length and right by the current trace's length. With
  // 500 samples in each, 700 becomes 500 and -900 becomes -500. The cast precedes the minus so
  // that the negation is done in 64 bits.
  const long long low = -static_cast<long long>(t.refHeader.data_count), high = t.header.data_count;
  m_nXShift = static_cast<std::int32_t>(std::clamp(std::clamp<long long>(typed, INT_MIN, INT_MAX), low, high));
  ApplyXShift();
  if (CTraceViewBase* v = HostView(); v && v->ReferencePage()) v->ReferencePage()->RefreshReadouts();
}

void CHtmDisplayfit::ApplyXShift() {
  CTraceViewBase* v = HostView();
  RefOverlay().SetShift(v && v->HasGraph() ? &v->m_wndGraph : nullptr, m_nXShift);
  if (v) v->GRefresh(0);
}

// Sets the spin's limits from the sample counts of the two records, for example -500..500 for 500
// samples each. Typed values are limited separately in OnChangeXShift, from the counts in the
// headers.
void CHtmDisplayfit::UpdateShiftRange() {
  if (!m_wndSpin.m_hWnd || !m_wndSpin.IsWindowEnabled()) return;
  const auto low = static_cast<std::int16_t>(-static_cast<std::int64_t>(Data().refRecord.count));
  const auto high = static_cast<std::int16_t>(Data().record.count);
  m_wndSpin.SetRange32(low, high);
}

// The callers pass 1 to show the reference and 0 to remove it. The overlay is filled even without
// a graph; only the writing to the graph is skipped.
void CHtmDisplayfit::SetReferenceOverlay(int count) {
  STrace_Data& t = Data();
  STraceRefOverlay& o = RefOverlay();
  o.Fill(count, t.refRecord, t.refDigitalData, t.refDigitalGlitch);
  CTraceViewBase* v = HostView();
  if (v && v->HasGraph()) o.WriteTo(v->m_wndGraph, true);
}

bool CHtmDisplayfit::CheckConditions() {
  // With no reference shown there is nothing to compare, so the conditions count as met.
  if (!m_bShown) return true;
  STrace_Data& t = Data();
  return TraceCheckConditions(t.config, t.header.config, t.refConfig, t.refHeader.config);
}

void CHtmDisplayfit::EnableShift(bool enable) {
  if (fw::CWnd* edit = GetDlgItem(mqd9::IDC_HTM_FIT_SHIFT)) edit->EnableWindow(enable);
  if (m_wndSpin.m_hWnd) m_wndSpin.EnableWindow(enable);
}

void CHtmDisplayfit::SetShiftText(std::int32_t shift) {
  if (m_wndSpin.m_hWnd) m_wndSpin.SetPos(shift);
  SetDlgItemInt(mqd9::IDC_HTM_FIT_SHIFT, static_cast<fw::UINT>(shift), true);
  // Assigned after the text is set, so the requested shift stands even if the edit's EN_CHANGE has
  // just stored a value through OnChangeXShift.
  m_nXShift = shift;
  ApplyXShift();
}
