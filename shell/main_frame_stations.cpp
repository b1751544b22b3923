// The main frame's station commands: the station table, the station
// selection, search and naming dialogs beside the shell's window, and the
// station caption of the test-run dialogs.
#include "shell/main_frame_stations.h"

#include "link/core/connection.h"
#include "onc/station_dlgs.h"
#include "onc/station_state.h"
#include "onc/station_table_dlg.h"
#include "onc/stations.h"
#include "platform/fw/cmdtarget.h"
#include "resources/mqd9/ids.h"
#include "shell/main_frame.h"

namespace V9 {

namespace {

constexpr int kRightMargin = 6;  // pixels in from the right of the shell's window
constexpr int kTopOffset = 74;   // pixels below its top
constexpr int kTrialStationCaption = 2011;  // the station caption of a test-run dialog

bool Shown(const fw::CDialog* dlg) { return dlg && dlg->m_hWnd && dlg->IsWindowVisible(); }

// Puts `dlg` with its right edge kRightMargin in from the frame's, its top at `top`.
void PlaceAt(fw::CWnd* frame, fw::CDialog* dlg, int top) {
  const fw::CRect r = dlg->GetWindowRect();
  const fw::CRect f = frame ? frame->GetWindowRect() : fw::CRect();
  dlg->SetWindowPos(nullptr, f.right - kRightMargin - r.Width(), top, 0, 0,
                    fw::SWP_NOSIZE | fw::SWP_NOZORDER | fw::SWP_NOACTIVATE);
}

int FrameTop(fw::CWnd* frame) { return (frame ? frame->GetWindowRect().top : 0) + kTopOffset; }

void CheckWhileShown(fw::CCmdUI* ui, const fw::CDialog* dlg) {
  ui->Enable(true);
  ui->SetCheck(Shown(dlg) ? 1 : 0);
}

}  // namespace

void DeleteStationDialogs() {
  delete CUieAmpSearchDlg::Instance();
  delete CUieAmpIDSelDlg::Instance();
  delete CUieAmpNameDlg::Instance();
  CUieAmpIDSelDlg::StationChanged() = nullptr;
}

// The station table opens only when the host issues the command itself: its
// menu item stays disabled.
void CMainFrame::OnSetupConnection() {
  COncKyokubanDlg dlg(frame_);
  dlg.DoModal();
}

void CMainFrame::OnUpdateSetupConnection(fw::CCmdUI* ui) { ui->Enable(false); }

void CMainFrame::OnSetupAmpid() {
  CUieAmpIDSelDlg* dlg = CUieAmpIDSelDlg::Instance();
  if (!dlg) {
    dlg = new CUieAmpIDSelDlg(frame_);
    CUieAmpIDSelDlg::StationChanged() = [this](int station) { ChangeTrialDrvAmpId(station); };
    if (!dlg->Create(mqd9::IDD_AMPID_SEL, frame_)) {
      delete dlg;
      return;
    }
    PlaceAt(frame_, dlg, FrameTop(frame_));
  } else if (Shown(dlg)) {
    dlg->ShowWindow(fw::SW_HIDE);
    return;
  } else {
    dlg->Refill(false, srvPrd_CurAmpKyoku_Rd());
  }
  dlg->ShowWindow(fw::SW_SHOW);
  dlg->RefreshLock();
}

void CMainFrame::OnUpdateSetupAmpid(fw::CCmdUI* ui) { CheckWhileShown(ui, CUieAmpIDSelDlg::Instance()); }

void CMainFrame::OnSetupAmpsearch() {
  CUieAmpSearchDlg* dlg = CUieAmpSearchDlg::Instance();
  if (!dlg) {
    dlg = new CUieAmpSearchDlg(frame_);
    if (!dlg->Create(mqd9::IDD_AMPSEARCH, frame_)) {
      delete dlg;
      return;
    }
    const CUieAmpIDSelDlg* sel = CUieAmpIDSelDlg::Instance();
    if (sel && sel->m_hWnd) PlaceAt(frame_, dlg, sel->GetWindowRect().bottom);
    else PlaceAt(frame_, dlg, FrameTop(frame_));
    dlg->CheckDlgButton(mqd9::IDC_AMPSEARCH_RANGE_1_10, 1);
  }
  if (Shown(dlg)) {
    dlg->OnClose();
    return;
  }
  dlg->ShowWindow(fw::SW_SHOW);
  dlg->OnStart();
}

void CMainFrame::OnUpdateSetupAmpsearch(fw::CCmdUI* ui) { CheckWhileShown(ui, CUieAmpSearchDlg::Instance()); }

void CMainFrame::OnSetupAmpname() {
  CUieAmpNameDlg* dlg = CUieAmpNameDlg::Instance();
  if (!dlg) {
    dlg = new CUieAmpNameDlg(frame_);
    if (!dlg->Create(mqd9::IDD_AMPNAME, frame_)) {
      delete dlg;
      return;
    }
    PlaceAt(frame_, dlg, FrameTop(frame_));
    // The first one after the frame's creation only loads the names.
    if (ampname_created_once_) dlg->ShowWindow(fw::SW_SHOW);
    ampname_created_once_ = true;
    return;
  }
  if (Shown(dlg)) return;
  dlg->Reload();
  dlg->ShowWindow(fw::SW_SHOW);
}

void CMainFrame::OnUpdateSetupAmpname(fw::CCmdUI* ui) { CheckWhileShown(ui, CUieAmpNameDlg::Instance()); }

int CMainFrame::CloseAmpSetupDlgs() {
  if (CUieAmpIDSelDlg* d = CUieAmpIDSelDlg::Instance(); Shown(d)) d->ShowWindow(fw::SW_HIDE);
  if (CUieAmpSearchDlg* d = CUieAmpSearchDlg::Instance(); Shown(d)) d->OnClose();
  if (CUieAmpNameDlg* d = CUieAmpNameDlg::Instance(); Shown(d)) d->ShowWindow(fw::SW_HIDE);
  return 1;
}

int CMainFrame::IsShownAmpSetupDlgs() {
  return Shown(CUieAmpIDSelDlg::Instance()) || Shown(CUieAmpSearchDlg::Instance()) ||
                 Shown(CUieAmpNameDlg::Instance())
             ? 1
             : 0;
}

void CMainFrame::ChangeTrialDrvAmpId(int) {
  for (int mode : {4, 6, 8, 9, 10}) {
    // Only a dialog made already can be shown.
    COncTrialDrvDlg* dlg = trial_[static_cast<std::size_t>(mode - 1)];
    if (dlg && dlg->m_bShown && dlg->m_hWnd) dlg->SetDlgItemText(kTrialStationCaption, GetTargetAmpText(true));
  }
}

}  // namespace V9
