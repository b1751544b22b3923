#pragma once
// The base of the eighteen modeless test-run dialogs, the way the main frame
// makes them, and what they ask of the main frame.
//
// A dialog opens (ShowTrialDlg) by switching the amplifier into its test-run
// mode through the online command manager; whichever shown dialog the user
// activates switches it into its own mode again (but after a lost motion, or
// once the amplifier ended the control by itself, only the user's next
// motion or a reopening switches it). Every close (the end
// button, Esc, the close box, WM_CLOSE, the menu, HideAllTrialDlg) goes
// through HideTrialDlg, which first stops what the dialog runs
// (StopTrialDrv); the last dialog to close switches the amplifier to mode 0:
// servo off and online.
//
//   TrialDlgHost host;                      // the main frame, at its creation
//   host.toggleTrialDlg = [this](COncTrialDrvDlg* d) { toggleTrialDlg(d); };
//   SetTrialDlgHost(host);
//   COncTrialDrvDlg* jog = CreateTrialDrvDlg(kTrialModeManual, frame);
//
// Threads: user-interface thread only; every amplifier request blocks it
// until its answer comes.
#include <cstdint>
#include <functional>

#include "link/core/transaction.h"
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

class COncTrialDrvDlg;

// What the dialogs ask of the main frame; empty members answer as if no
// frame existed (a close then only hides the dialog, no other dialog counts).
struct TrialDlgHost {
  std::function<void(COncTrialDrvDlg*)> toggleTrialDlg;
  // The number of the eighteen dialogs whose shown flag is set.
  std::function<int()> getShownTrialDrvDlgCount;
  // -1 when the system condition cannot be read (it said so), 1 for the second
  // positioning layout (".V9V"), else 0.
  std::function<int()> checkSysCondition;
};
// The main frame sets its host at its creation and an empty one at its end.
void SetTrialDlgHost(TrialDlgHost host);
const TrialDlgHost& GetTrialDlgHost();

// The error text of a failed request in a warning box, as srvUieErrorBox; a
// failure of the line that the user has been told of since the line last
// answered is not told again (one failure, one box).
void TrialErrorBox(int status);
// One box for a failure that ends a motion: the failure's text, then the
// motion's `stopped_text` when its stop got through, or that its stop is not
// confirmed (the manager sends it until the amplifier answers).
void TrialStopBox(int failure, bool stopped, int stopped_text);

// The watch of a running motion. Its reads go out once, and each waits for
// its answer until one time-out after the last answer at the latest (half a
// time-out at least, after a pause): a line that stops answering ends the
// run within one time-out, and never holds the interface one time-out a try
// while the motor runs unwatched.
class OncRunWatch {
 public:
  // The motion started, or a read of it was answered.
  void Answered() { answered_at_ = Onc_NowMs(); }
  template <typename ReadFn>
  int Read(ReadFn&& read) {
    OncOneTry once;
    OncAnswerBy by(Deadline());
    const int result = read();
    if (result == 0) Answered();
    return result;
  }

 private:
  std::int64_t Deadline() const;
  std::int64_t answered_at_ = 0;
};

class COncTrialDrvDlg : public fw::CDialog {
  FW_DECLARE_DYNAMIC(COncTrialDrvDlg)
 public:
  COncTrialDrvDlg(fw::UINT template_id, int mode, fw::CWnd* parent);
  ~COncTrialDrvDlg() override;

  // A window timer the dialog keeps running (the positioning start's), 0 when none.
  fw::UINT_PTR m_nTimer = 0;
  const int m_nMode;
  // The dialog is open as a test-run dialog (set before the amplifier is
  // switched, cleared on a refusal and at the close).
  bool m_bShown = false;
  // Set at every opening: the positioning start and teaching ask once whether
  // to read the positioning data.
  bool m_bAskPldRead = false;

  // Opens the dialog: true when it is shown now.
  virtual bool ShowTrialDlg();
  // Closes it after stopping what it runs: false when the user kept it open
  // (a run left going, a cancelled question, No to closing anyway).
  virtual bool HideTrialDlg();
  // Stops what the dialog runs before it closes; false only when the user
  // chose to let it go on. The program's end calls it for every visible dialog.
  virtual bool StopTrialDrv() { return true; }
  // Another dialog takes the amplifier out of this dialog's mode while this
  // one stays open: what the mode set up that outlives it is undone here.
  virtual void ModeTakenOver() {}

  bool OnInitDialog() override;
  void OnOK() override {}  // Enter does nothing
  void OnCancel() override;
  void OnActivate(fw::UINT state, fw::CWnd* other, bool minimized) override;
  // Enter does nothing on a button either: it would start what the button starts.
  bool PreTranslateMessage(fw::MSG* msg) override;
  // Tells the user, once, that the amplifier ended the test-run control by itself.
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;

  // While one lives, a failure's box comes up or stands (TrialErrorBox,
  // TrialStopBox). A box first hands the input given before it to its
  // windows: a close the person asked for then (Esc pressed while a request
  // waited) waits until the last such box is answered, so that the box tells
  // the failure as it happens, not after the close's tries and questions.
  class FailureBox {
   public:
    FailureBox();
    ~FailureBox();
    FailureBox(const FailureBox&) = delete;
    FailureBox& operator=(const FailureBox&) = delete;
  };

 protected:
  // Before a motion: the amplifier in this dialog's mode again when it is not
  // (a motion whose answer was lost took the servo off, another dialog took
  // the mode); false when that failed (shown).
  bool EnterOwnMode();
  // Switches the amplifier into this dialog's mode, telling the open dialog
  // whose mode it leaves first.
  int SwitchToOwnMode();
  // The station static shows the target station (all modes but 2 and 11-14).
  bool ShowsStationText() const;
  void EnableItem(int id, bool on);
  void ShowItem(int id, bool on);

 private:
  void ReportOpenFailure(int status);
  // The close itself; HideTrialDlg then tells an ended control it came upon.
  bool HideTrialDlgNow();
  bool m_bCloseAfterBox = false;  // a close asked while a failure's box came up
  // The focus after an opening: never on a button that acts, so that no key
  // the user had meant for another window starts a motion.
  void KeepFocusOffActions();
};

// The dialog of test-run mode `mode` (1 to 18), created hidden as a modeless
// dialog on `parent`; null for another mode, or when its window cannot be
// created (its template is missing).
COncTrialDrvDlg* CreateTrialDrvDlg(int mode, fw::CWnd* parent);
