#pragma once
// The base of the eighteen modeless test-run dialogs and the way the main
// frame makes them. The dialogs themselves (and the switching of the
// amplifier's test-run mode around them) come with the test-operation
// windows; until then no dialog can be made and the frame's slots stay empty.
#include "platform/fw/dialog.h"

constexpr int kTrialDlgCount = 18;
// Dialog templates of the test-run modes 1 to 18.
constexpr fw::UINT kTrialDialogIds[kTrialDlgCount] = {103, 142, 143, 257, 154, 148, 152, 291, 299,
                                                      300, 301, 302, 444, 447, 440, 441, 442, 468};

class COncTrialDrvDlg : public fw::CDialog {
 public:
  COncTrialDrvDlg(fw::UINT template_id, int mode, fw::CWnd* parent) : fw::CDialog(template_id, parent), m_nMode(mode) {}

  // Set while the dialog is open.
  bool m_bShown = false;
  const int m_nMode;
  // Control of the station caption that the main frame rewrites.
  static constexpr int kIdcStation = 2011;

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
