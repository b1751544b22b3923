#pragma once
// The easy-tuning dialogs (modes 13 and 11) and the pattern-operation
// dialogs (modes 14 and 12). Each shows the amplifier's run parameters
// (onc_easy_fields.h), lets the user write them, starts a run of the
// amplifier's own (slow run, easy tuning or the pattern run repeated until
// stopped) and polls its status block once a second. Modes 13 and 14 use the
// extended parameters and the 20-byte status block, modes 11 and 12 the
// older memory and the 10-byte block.
//
// Whatever the way of closing (the end button, Esc, the close box, the
// menu, the program's end, the shell's stop of all test runs), a run this
// dialog started is stopped (StopTrialDrv) before the amplifier leaves the
// test-run mode. A run's poll goes out once; one that fails in modes 12, 13
// and 14 stops the run on the next turn, and one box tells the failure with
// the run stopped, or its stop not confirmed: the manager then sends the stop
// again until the amplifier answers it, while the dialog stays live and its
// caption says that the run is stopping. No start is taken until the end is
// told and the input made before it has gone by. The monitor button stops
// and starts the display of the status values only: the poll watches the
// run whatever the window shows.
//
// Threads: user-interface thread only; the polls are window timers.
#include <string>

#include "monitor/onc_easy_fields.h"
#include "monitor/onc_trial_dlg.h"
#include "onc/onc_manager.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"

// ---- Easy tuning ------------------------------------------------------------------------

// The stop of a run that a failure ends: the stop goes out once on the next
// turn (the manager owes it while unanswered), one box tells the failure and
// whether the stop got through, and the run is stopping until the manager has
// the stop confirmed. Each easy dialog keeps one.
class EasyRunStop {
 public:
  enum class Turn { kWatch, kConfirmed, kGone };
  bool Stopping() const { return failure_ != 0; }
  void Begin(int failure, bool stop_sent) {
    failure_ = failure;
    sent_ = stop_sent;
    told_ = false;
  }
  // One turn of the stop timer; `stopped_text` is the run's own text for a
  // stop that got through. kGone when the dialog closed meanwhile.
  Turn Next(int stopped_text);
  // Closed while stopping: a stop not yet sent goes out with the manager's
  // next turn, one still owed goes on being sent; the close waits for neither.
  void LeaveToManager();
  void Clear() { Begin(0, false); }

 private:
  int failure_ = 0;  // the failure that stops the run, else 0
  bool sent_ = false;
  bool told_ = false;
};

class COncEasyTuneBaseDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncEasyTuneBaseDlg)
 public:
  static constexpr fw::UINT_PTR kPollTimer = 3;
  static constexpr fw::UINT kPollMs = 1000;
  static constexpr fw::UINT_PTR kStopTimer = 5;   // the stop after a failure, then its watch
  static constexpr fw::UINT_PTR kStartTimer = 6;  // the start taken again
  // Values of RunEasyOperation.
  static constexpr int kRunSlow = 2, kRunTuning = 3;

  EasyParamFields m_fields;
  int m_nTuneKind = 1;  // 0 slow run, 1 easy tuning
  int m_bRunning = 0;
  int m_bMonitor = 1;  // the poll's values are shown
  EasyRunStop m_stop;
  OncRunWatch m_watch;
  std::uint8_t m_byStartGain = 0;
  fw::CAnimateCtrl m_animSmall, m_animPicture, m_animGain;
  fw::CBitmap m_bmpSlow, m_bmpTuning;
  std::string m_strAviTune2A, m_strAviTune2B, m_strAviTune3, m_strAviTune1A, m_strAviTune1;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnShowWindow(bool show, fw::UINT status) override;
  void OnTimer(fw::UINT_PTR id) override;
  fw::CBrush* OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) override;
  // Stops a run this dialog started, as the STOP click does.
  bool StopTrialDrv() override;

  bool Extended() const { return m_nMode == kTrialModeEasyTune; }
  int GainMiddle() const { return Extended() ? 40 : 10; }

 protected:
  COncEasyTuneBaseDlg(fw::UINT template_id, int mode, fw::CWnd* parent);

 private:
  void SelectKind(int kind);
  void OnStartStop();
  void Start();
  void Stop();
  void OnMonitor();
  void Poll();
  // The status values in the window, while the monitor is on.
  void Show(const EasyStatusView& v);
  void Ended();
  int ReadStatus(std::uint8_t* block);
  // The run ends on a failure: stopping shown, the stop on the next turn.
  void StopAfterFailure(int failure, bool stop_sent);
  void OnStopTimer();
  void EndAfterStop();
};

class COncEasyTune2Dlg : public COncEasyTuneBaseDlg {
  FW_DECLARE_DYNAMIC(COncEasyTune2Dlg)
 public:
  explicit COncEasyTune2Dlg(fw::CWnd* parent);
};

class COncEasyTuneDlg : public COncEasyTuneBaseDlg {
  FW_DECLARE_DYNAMIC(COncEasyTuneDlg)
 public:
  explicit COncEasyTuneDlg(fw::CWnd* parent);
};

// ---- Pattern operation ------------------------------------------------------------------

class COncEasyDriveBaseDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncEasyDriveBaseDlg)
 public:
  static constexpr fw::UINT_PTR kTickTimer = 4;
  static constexpr fw::UINT kTickMs = 1000;
  static constexpr fw::UINT_PTR kStopTimer = 5;   // the stop after a failure, then its watch
  static constexpr fw::UINT_PTR kStartTimer = 6;  // the start taken again
  static constexpr int kRunPattern = 4;
  static constexpr int kElapsedMax = 359999;  // 99 : 59 : 59

  // m_nStopState
  static constexpr int kStopNone = 0, kStopAsked = 1, kStopReported = 2, kStopQuiet = 3;

  EasyParamFields m_fields;
  int m_bRunning = 0;
  int m_bMonitor = 1;  // the tick's values are shown
  int m_nStopState = kStopNone;
  EasyRunStop m_stop;
  OncRunWatch m_watch;
  // 0 not decided, 1 never shown, 2 waiting for the warning bit, 3 on and
  // hidden this second, 4 on and shown this second.
  std::uint8_t m_byRegenState = 0;
  int m_nElapsed = 0;
  fw::CAnimateCtrl m_animSmall, m_animPicture;
  std::string m_strAviTune1, m_strAviTune2C;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnShowWindow(bool show, fw::UINT status) override;
  void OnTimer(fw::UINT_PTR id) override;
  fw::CBrush* OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) override;
  // What the close does: asks (mode 14: OK/Cancel, Cancel lets the run go
  // on and gives false), sends the stop and ends the display.
  bool StopTrialDrv() override;

  bool Extended() const { return m_nMode == kTrialModePattern; }
  static std::string ElapsedText(int seconds);

 protected:
  COncEasyDriveBaseDlg(fw::UINT template_id, int mode, fw::CWnd* parent);

 private:
  void OnStartStop();
  void OnMonitor();
  void Tick();
  // The status values and the regeneration warning, while the monitor is on.
  void Show(const EasyStatusView& v);
  void EndHandling();
  void ShowRegen(bool on);
  int ReadStatus(std::uint8_t* block);
  void StopAfterFailure(int failure, bool stop_sent);
  void OnStopTimer();
  void EndAfterStop();
};

class COncEasyDrive2Dlg : public COncEasyDriveBaseDlg {
  FW_DECLARE_DYNAMIC(COncEasyDrive2Dlg)
 public:
  explicit COncEasyDrive2Dlg(fw::CWnd* parent);
};

class COncEasyDriveDlg : public COncEasyDriveBaseDlg {
  FW_DECLARE_DYNAMIC(COncEasyDriveDlg)
 public:
  explicit COncEasyDriveDlg(fw::CWnd* parent);
};
