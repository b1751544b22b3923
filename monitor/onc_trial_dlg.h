#pragma once
// The base of the eighteen modeless test-run dialogs and the way the main
// frame makes them. The dialogs themselves (and the switching of the
// amplifier's test-run mode around them) come with the test-operation
// windows; until then no dialog can be made and the frame's slots stay empty.
#include "platform/fw/dialog.h"
#include "resources/mqd9/ids.h"

constexpr int kTrialDlgCount = 18;
// Dialog templates of the test-run modes 1 to 18.
constexpr fw::UINT kTrialDialogIds[kTrialDlgCount] = {
    mqd9::IDD_ONC_MANU_DRV,   mqd9::IDD_ONC_SKIP_DRV,    mqd9::IDD_ONC_ORG_RET,     mqd9::IDD_ONC_BOOT_OFFSET,
    mqd9::IDD_ONC_PLD_BOOT,   mqd9::IDD_ONC_PRESET,      mqd9::IDD_ONC_PULSE_DRV,   mqd9::IDD_ONC_Z_OFFSET,
    mqd9::IDD_ONC_FP_CLEAR,   mqd9::IDD_ONC_CP_CLEAR,    mqd9::IDD_ONC_EASY_TUNE,   mqd9::IDD_ONC_EASY_DRIVE,
    mqd9::IDD_ONC_EASY_TUNE2, mqd9::IDD_ONC_EASY_DRIVE2, mqd9::IDD_ONC_STS_OUT,     mqd9::IDD_ONC_PLS_OUT,
    mqd9::IDD_ONC_NON_MOTOR,  mqd9::IDD_ONC_TEACH};

class COncTrialDrvDlg : public fw::CDialog {
 public:
  COncTrialDrvDlg(fw::UINT template_id, int mode, fw::CWnd* parent) : fw::CDialog(template_id, parent), m_nMode(mode) {}

  // Set while the dialog is open.
  bool m_bShown = false;
  const int m_nMode;

  // Opens the dialog (switching the amplifier into its mode): true when shown.
  virtual bool ShowTrialDlg();
  // Closes it: 0 when the user keeps it open.
  virtual int HideTrialDlg();
  // Stops what the dialog runs; true when it may close.
  virtual bool StopTrialDrv() { return true; }
};

// The dialog of test-run mode `mode` (1 to 18), created hidden as a modeless
// dialog on `parent`; null when it cannot be made.
COncTrialDrvDlg* CreateTrialDrvDlg(int mode, fw::CWnd* parent);
