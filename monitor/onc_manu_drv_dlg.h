#pragma once
// The two test-run dialogs that move the motor by hand: manual operation
// (mode 1), which runs it forward or in reverse while a button is held, at
// one of seven manual feed speeds, and skip feed (mode 2), one skip-feed
// move per click.
//
// A held button repeats its jog command every 150 ms (the button's timer
// 1111 posts WM_USER 203); the end of the press, however it ends (the
// release, the mouse or the focus lost, a box, the dialog inactive or
// hidden), sends the stop at once, and nothing repeats the jog command after
// it. A jog command whose answer is lost is not sent again: the manager stops
// the motor and takes the servo off, and the next press enters the mode
// again. The amplifier also ends a jog on its own when the commands stop
// coming. While the manager still owes the jog's stop or the servo off after
// a failure, the caption says " (停止中)".
//
// Threads: user-interface thread only.
#include <string>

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
  void OnActivate(fw::UINT state, fw::CWnd* other, bool minimized) override;
  // Stops a held jog, and sends the stop again after a jog that a failed
  // request ended.
  bool StopTrialDrv() override;
  void OnTimer(fw::UINT_PTR id) override;

 private:
  static constexpr fw::UINT_PTR kStopWaitTimer = 1;
  static constexpr fw::UINT kStopWaitMs = 200;
  // A failure told: the caption shows while its stop is owed.
  void Tell(int status);
  void FillSpeeds();
  void SelectSpeed();
  void OnPressed(int direction);
  void OnRepeat(int direction);
  void OnReleased();
  void CancelHolds();
  std::string m_strCaption;
};

class COncSkipDrvDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncSkipDrvDlg)
 public:
  explicit COncSkipDrvDlg(fw::CWnd* parent);
};
