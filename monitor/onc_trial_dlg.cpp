#include "monitor/onc_trial_dlg.h"

bool COncTrialDrvDlg::ShowTrialDlg() {
  m_bShown = true;
  ShowWindow(fw::SW_SHOW);
  return true;
}

int COncTrialDrvDlg::HideTrialDlg() {
  ShowWindow(fw::SW_HIDE);
  m_bShown = false;
  return 1;
}

COncTrialDrvDlg* CreateTrialDrvDlg(int, fw::CWnd*) { return nullptr; }
