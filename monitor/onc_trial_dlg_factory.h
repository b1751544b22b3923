#pragma once
// The object of each test-run mode's dialog (the window comes with
// CreateTrialDrvDlg, onc_trial_dlg.h).
#include "monitor/onc_trial_dlg.h"

// A new dialog object of mode 1 to 18, its window not yet created; null for
// any other mode.
COncTrialDrvDlg* NewTrialDrvDlg(int mode, fw::CWnd* parent);
