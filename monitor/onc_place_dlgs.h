#pragma once
// The three test-run dialogs of the amplifier's own motion sequences and its
// positioning data: homing (mode 3), which starts the homing and watches it
// to its end; positioning start (mode 5), which runs one point (0 to 99),
// cancels it and shows the executing point and the feedback position once a
// second; teaching (mode 18), which stores the current position into a point
// (1 to 99) and shows the feedback position once a second.
//
// The positioning start and teaching ask once per opening whether to read the
// positioning data from the amplifier into a new window.
//
// Threads: user-interface thread only; the watches are window timers.
#include <string>

#include "monitor/onc_trial_dlg.h"
#include "platform/fw/controls.h"

class COncOrgRetDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncOrgRetDlg)
 public:
  explicit COncOrgRetDlg(fw::CWnd* parent);
  static constexpr fw::UINT_PTR kWatchTimer = 2;
  static constexpr fw::UINT kWatchMs = 400;
  static constexpr fw::UINT_PTR kStopTimer = 3;  // the cancel after a failed watch

  // 1 unless [Debug] AllowAllHomeRetOperation is set: the buttons follow the run.
  bool m_bLockButtons = true;
  // 1 while a homing this dialog started runs.
  int m_nHoming = 0;
  // The line failure of the watch whose cancel is under way, else 0.
  int m_nStopFailure = 0;
  OncRunWatch m_watch;

  void OnShowWindow(bool show, fw::UINT status) override;
  void OnTimer(fw::UINT_PTR id) override;
  // Cancels a homing this dialog started.
  bool StopTrialDrv() override;

 private:
  void RefreshButtons();
  void OnStart();
  void OnCancelHoming();
  void Ended();
  void CancelAfterFailure();
  // The homing ended by a failure whose cancel went out: one box tells both.
  void EndAfterFailure(int failure);
};

class COncPldBootDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncPldBootDlg)
 public:
  explicit COncPldBootDlg(fw::CWnd* parent);
  static constexpr fw::UINT_PTR kMonitorTimer = 1;
  static constexpr fw::UINT kMonitorMs = 1000;

  fw::CSpinButtonCtrl m_spinPoint;
  std::string m_strExecPoint;  // edit 2267
  std::string m_strFeedback;   // edit 2266
  // The positioning state the buttons were last enabled for.
  int m_nShownPlaceState = 255;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnShowWindow(bool show, fw::UINT status) override;
  void OnTimer(fw::UINT_PTR id) override;
  // While a run is active asks whether to stop it; false when the user lets it go on.
  bool StopTrialDrv() override;

 private:
  void RefreshButtons();
  void OnStart();
  void OnCancelRun();
  void OnEnd();
};

class COncTeachDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncTeachDlg)
 public:
  explicit COncTeachDlg(fw::CWnd* parent);
  static constexpr fw::UINT_PTR kMonitorTimer = 5;
  static constexpr fw::UINT kMonitorMs = 1000;

  fw::CSpinButtonCtrl m_spinPoint;
  std::string m_strFeedback;  // edit 2265

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnShowWindow(bool show, fw::UINT status) override;
  void OnTimer(fw::UINT_PTR id) override;

 private:
  void OnTeach();
  void OnEnd();
};

// The feedback position of a positioning monitor answer (bytes 20 to 25 from
// STR1) as the dialogs show it: the BCD value with its own decimals.
std::string PlaceFeedbackText(const std::uint8_t* answer35);
// The executing point of the answer's byte 2: "ff" for none, "" for 0, else
// its two digits.
std::string PlaceExecPointText(std::uint8_t point);
