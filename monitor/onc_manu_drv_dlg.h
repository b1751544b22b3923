#pragma once
// The two test-run dialogs that move the motor by hand: manual operation
// (mode 1), which runs it forward or in reverse while a button is held, at
// one of seven manual feed speeds, and skip feed (mode 2), one skip-feed
// move per click.
//
// A held button repeats its jog command every 150 ms (the button's timer
// 1111 posts WM_USER 203); its release, also when the dialog stops being the
// active window, sends the stop. The amplifier ends a jog on its own when the
// commands stop coming, so a lost line stops the motor too.
//
// Threads: user-interface thread only.
#include "monitor/onc_trial_dlg.h"
#include "platform/fw/controls.h"
#include "uikit/small_controls.h"

class COncManuDrvDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncManuDrvDlg)
 public:
  explicit COncManuDrvDlg(fw::CWnd* parent);

  CUiePushButton m_btnReverse;
  CUiePushButton m_btnForward;
  fw::CComboBox m_cmbSpeed;
  // The speed number 1 to 7 the amplifier last accepted; -999 until the first showing.
  int m_nSpeed = -999;

  static constexpr int kRepeatMs = 150;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnShowWindow(bool show, fw::UINT status) override;
  // Stops a held jog, and sends the stop again after a jog that a failed
  // request ended.
  bool StopTrialDrv() override;

 private:
  void FillSpeeds();
  void SelectSpeed();
  void OnPressed(int direction);
  void OnRepeat(int direction);
  void OnReleased();
  // A jog command or a stop failed: the motor's state is not known, so the
  // next release or close sends the stop whatever the jog state says.
  bool stop_owed_ = false;
};

class COncSkipDrvDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncSkipDrvDlg)
 public:
  explicit COncSkipDrvDlg(fw::CWnd* parent);
};
