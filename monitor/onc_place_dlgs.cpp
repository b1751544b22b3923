/*
 * Runs three modeless dialogs that drive the amplifier's own homing, point runs and teaching, and
 * shows what it reports meanwhile. Button handlers send a request through theOncManager, update
 * the buttons and then show the result in a box. Window timers do the watching: a short one
 * follows a homing to its end, and a one-second one refreshes the positioning and teaching
 * displays. Message boxes let timers run while they stand, so timers are killed and state is
 * settled before a box comes up. The base class handles opening, mode switching and closing, and
 * calls StopTrialDrv before a dialog may hide.
 */
#include "monitor/onc_place_dlgs.h"

#include <cstring>
#include <optional>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/generic_access.h"
#include "link/core/status.h"
#include "link/core/transaction.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/ddx.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/msgbox.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(COncOrgRetDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncPldBootDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncTeachDlg, COncTrialDrvDlg)

namespace {

constexpr int kPlaceAnswerSize = qli_rec::kPositioningMonitorSize;
constexpr fw::UINT kCancelSoonMs = 10;  // the next turn
constexpr int kFeedbackAt = 20;  // the feedback position's flag byte in the answer
constexpr int kMaxPoint = 99;

void Info(int text) { srvUieMsgBoxId(static_cast<fw::UINT>(text), fw::MB_OK | fw::MB_ICONINFORMATION); }

// Releases the mouse capture only when this dialog or one of its children holds it, so a capture
// in another window is left alone.
void ReleaseCaptureOf(fw::CWnd* dlg) {
  fw::CWnd* capture = fw::CWnd::GetCapture();
  if (capture && (capture == dlg || dlg->IsChild(capture))) fw::CWnd::ReleaseCapture();
}

// Once per opening: whether to read the amplifier's positioning data into a
// new window of the layout the amplifier has.
void AskPositioningRead(COncTrialDrvDlg* dlg) {
  if (!dlg->m_bAskPldRead) return;
  // Cleared before the box, so that a repeated show message while the box stands cannot ask again;
  // ShowTrialDlg sets it anew at the next opening.
  dlg->m_bAskPldRead = false;
  if (srvUieMsgBoxId(mqd9::IDS_ONC_TEACHING_READ_ASK, fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES) return;
  const TrialDlgHost& host = GetTrialDlgHost();
  // With no host function set, the layout is 0, which picks the ".V9L" template.
  const int layout = host.checkSysCondition ? host.checkSysCondition() : 0;
  fw::CDocTemplate* t = srvUieDocTemplate(layout == 1 ? ".V9V" : ".V9L");
  // A station of 0 or more in gnUploadStation means another such opening is under way, so this one
  // gives up. The global holds the station only during OpenDocumentFile and must go back to -1
  // afterwards, or each later read would be turned away here.
  if (!t || gnUploadStation >= 0) return;
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  gnUploadStation = station;
  t->OpenDocumentFile(nullptr);
  gnUploadStation = -1;
}

// The point of edit 1047, read as a signed number (an empty edit reads 0).
int PointOf(fw::CWnd* dlg) {
  bool ok = false;
  return static_cast<int>(dlg->GetDlgItemInt(mqd9::IDC_PLD_POINT, &ok, true));
}

void SetReadOnly(fw::CWnd* dlg, int id, bool on) { dlg->SendDlgItemMessage(id, fw::EM_SETREADONLY, on ? 1 : 0); }

}  // namespace

// The high half of the flag byte is the number of decimals: a flag byte of 0x30 gives a text with
// 3 decimals. The answer must reach at least to byte 25.
std::string PlaceFeedbackText(const std::uint8_t* answer) {
  double value = 0;
  srvPrd_Bcd_to_Double(answer + kFeedbackAt, 10, value);
  std::string text;
  srvUieDoubleToText(value, answer[kFeedbackAt] >> 4, text);
  return text;
}

// The point is BCD, so 0x12 is point 12 and not 18. The marker 0xFF has to be tested first because
// it is no BCD number; the leading 0x00 widens the point to the two bytes handed to the
// conversion.
std::string PlaceExecPointText(std::uint8_t point) {
  if (point == 0xFF) return "ff";
  if (point == 0) return "";
  const std::uint8_t bcd[2] = {0x00, point};
  std::string text;
  srvPrd_Bcd_to_Str(bcd, 2, text);
  return text;
}

// ---- Homing ---------------------------------------------------------------------------

COncOrgRetDlg::COncOrgRetDlg(fw::CWnd* parent) : COncTrialDrvDlg(mqd9::IDD_ONC_ORG_RET, kTrialModeHoming, parent) {
  // A missing setting reads 0 and keeps the lock. With any other value RefreshButtons changes
  // nothing, so Start and Cancel are not switched by the run.
  m_bLockButtons = srvUieIniIntGet("Debug", "AllowAllHomeRetOperation", 0) == 0;
  MapCommand(mqd9::IDC_HOMING_START, [this] { OnStart(); });
  MapCommand(mqd9::IDC_HOMING_CANCEL, [this] { OnCancelHoming(); });
}

void COncOrgRetDlg::RefreshButtons() {
  if (!m_bLockButtons) return;
  EnableItem(mqd9::IDC_HOMING_START, m_nHoming == 0);
  EnableItem(mqd9::IDC_HOMING_CANCEL, m_nHoming != 0);
}

void COncOrgRetDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  if (show) {
    RefreshButtons();
  } else {
    KillTimer(kWatchTimer);
  }
}

// EnterOwnMode has already shown its own failure, hence the silent return.
void COncOrgRetDlg::OnStart() {
  if (!EnterOwnMode()) return;
  const int result = theOncManager.RunHoming();
  if (result == 0) {
    // Gives the watch its starting time. With a time-out of 1000 ms, a first read 400 ms after the
    // start may wait until the later of 1000 and 900 ms, so until 1000 ms.
    m_watch.Answered();
    SetTimer(kWatchTimer, kWatchMs);
    m_nHoming = 1;
  }
  RefreshButtons();
  TrialErrorBox(result);
}

// Three outcomes: an unconfirmed cancel ends the run here and leaves the resending to the manager;
// an answered one ends it with the cancelled box; any other error leaves m_nHoming at 1 and the
// watch timer as it was, so the user can press Cancel again.
void COncOrgRetDlg::OnCancelHoming() {
  // A failed watch's cancel is under way: its turn sends it and tells both.
  if (m_nStopFailure != 0) return;
  const int result = theOncManager.CancelPlace();
  if (COncManager::IsUnconfirmed(result)) {
    // The manager sends it again until it is answered; one box tells both.
    EndAfterFailure(result);
    return;
  }
  if (result == 0) {
    KillTimer(kWatchTimer);
    m_nHoming = 0;
    ReleaseCaptureOf(this);
    Info(mqd9::IDS_ONC_HOMING_CANCELLED);
  }
  RefreshButtons();
  TrialErrorBox(result);
}

// Puts only the dialog's side back to idle and sends nothing to the amplifier, so a caller that
// needs a cancel has to send or owe it separately.
void COncOrgRetDlg::Ended() {
  KillTimer(kWatchTimer);
  m_nHoming = 0;
  RefreshButtons();
  ReleaseCaptureOf(this);
}

void COncOrgRetDlg::CancelAfterFailure() {
  // A window timer repeats, so it is killed at once to make this a single turn.
  KillTimer(kStopTimer);
  // Zero here means StopTrialDrv has already taken the pending cancel over, and a timer message
  // still in the queue must not send it twice.
  if (m_nStopFailure == 0) return;
  theOncManager.StopNow(COncManager::kOwedPlace);
  // Copied and cleared before the box comes up: while m_nStopFailure is set, OnCancelHoming
  // ignores the button and StopTrialDrv would owe a second cancel.
  const int failure = m_nStopFailure;
  m_nStopFailure = 0;
  EndAfterFailure(failure);
}

void COncOrgRetDlg::EndAfterFailure(int failure) {
  Ended();
  // A stop no longer owed after StopNow was answered, so the box adds the cancelled text;
  // otherwise it says that the stop is not confirmed.
  TrialStopBox(failure, !theOncManager.IsStopOwed(COncManager::kOwedPlace), mqd9::IDS_ONC_HOMING_CANCELLED);
}

void COncOrgRetDlg::OnTimer(fw::UINT_PTR id) {
  if (id != kWatchTimer && id != kStopTimer) {
    COncTrialDrvDlg::OnTimer(id);
    return;
  }
  if (id == kStopTimer) {
    CancelAfterFailure();
    return;
  }
  std::uint8_t ended = 0;
  const int result = m_watch.Read([&] { return theOncManager.PollHoming(&ended); });
  if (theOncManager.GetControlLost()) {
    // A fresh amplifier (a power cycle) runs no homing of this program's:
    // the watch ends, and the manager's one box tells why.
    Ended();
    return;
  }
  // kOncHomingNotDone does not count as a failure of the watch. A homing that ended with it goes
  // through Ended without the done box, and TrialErrorBox below tells the status.
  const bool failed = result != 0 && result != OncSigned(kOncHomingNotDone);
  if (failed && COncManager::IsUnconfirmed(result)) {
    // The homing is not left running unwatched: its cancel goes out on the
    // next turn, and one box tells both.
    KillTimer(kWatchTimer);
    // m_nHoming stays 1 until the stop turn; from here on m_nStopFailure tells the Cancel button
    // and the close that a cancel is already on its way.
    m_nStopFailure = result;
    SetTimer(kStopTimer, kCancelSoonMs);
    return;
  }
  if (failed) {
    // The watch stops; the homing counts as running, so that the close cancels it.
    KillTimer(kWatchTimer);
  } else if (ended) {
    // The timer has to be dead before the done box, or the watch would go on polling behind it.
    Ended();
    if (result == 0) Info(mqd9::IDS_ONC_HOMING_DONE);
  }
  RefreshButtons();
  TrialErrorBox(result);
}

// Never refuses the close and asks nothing. Even when the cancel fails, the homing is forgotten
// here and the error box tells the user.
bool COncOrgRetDlg::StopTrialDrv() {
  if (m_nStopFailure != 0) {
    // Its cancel goes out with the manager's next turn; the close does not wait.
    KillTimer(kStopTimer);
    m_nStopFailure = 0;
    theOncManager.OweStop(COncManager::kOwedPlace);
    Ended();
    return true;
  }
  if (m_nHoming == 0) return true;
  KillTimer(kWatchTimer);
  const int result = theOncManager.CancelPlace();
  m_nHoming = 0;
  RefreshButtons();
  TrialErrorBox(result);
  return true;
}

// ---- Positioning start ----------------------------------------------------------------

COncPldBootDlg::COncPldBootDlg(fw::CWnd* parent)
    : COncTrialDrvDlg(mqd9::IDD_ONC_PLD_BOOT, kTrialModePositioning, parent) {
  MapCommand(mqd9::IDC_PLD_START, [this] { OnStart(); });
  MapCommand(mqd9::IDC_PLD_CANCEL, [this] { OnCancelRun(); });
  MapCommand(mqd9::IDC_ONC_END_TIMED, [this] { OnEnd(); });
}

void COncPldBootDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_PLD_POINT_SPIN, m_spinPoint);
  fw::DDX_Text(dx, mqd9::IDC_PLD_EXEC_POINT, m_strExecPoint);
  fw::DDX_Text(dx, mqd9::IDC_PLD_FEEDBACK, m_strFeedback);
}

bool COncPldBootDlg::OnInitDialog() {
  COncTrialDrvDlg::OnInitDialog();
  m_spinPoint.SetRange32(0, kMaxPoint);
  // Taken as already shown, so RefreshButtons touches the controls only when the manager is in
  // another state. The dialog template therefore has to start out with the enabling that belongs
  // to kPlaceReady.
  m_nShownPlaceState = kPlaceReady;
  SetDlgItemText(mqd9::IDC_PLD_POINT, "1");
  RefreshButtons();
  return true;
}

// Running allows only Cancel and locks the point, ready allows only Start, and any other state
// allows both. The early return keeps the one-second monitor from setting the same controls again.
void COncPldBootDlg::RefreshButtons() {
  const int state = theOncManager.GetPlaceState();
  if (state == m_nShownPlaceState) return;
  m_nShownPlaceState = state;
  EnableItem(mqd9::IDC_PLD_START, state != kPlaceRunning);
  EnableItem(mqd9::IDC_PLD_CANCEL, state != kPlaceReady);
  SetReadOnly(this, mqd9::IDC_PLD_POINT, state == kPlaceRunning);
  EnableItem(mqd9::IDC_PLD_POINT_SPIN, state != kPlaceRunning);
}

void COncPldBootDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  if (!show) {
    KillTimer(kMonitorTimer);
    m_nTimer = 0;
    return;
  }
  // The question and the upload come before the timer starts, so this opening's monitor does not
  // read in between.
  AskPositioningRead(this);
  RefreshButtons();
  m_nTimer = SetTimer(kMonitorTimer, kMonitorMs);
}

void COncPldBootDlg::OnStart() {
  const int point = PointOf(this);
  int result = 0;
  // Checked before the mode switch, so that a point such as 100 is refused without a request to
  // the amplifier.
  if (point < 0 || point > kMaxPoint) {
    result = OncSigned(kOncOutOfRange);
  } else if (theOncManager.GetPlaceState() != kPlaceRunning) {
    if (!EnterOwnMode()) return;
    result = theOncManager.RunPlaceMotion(point);
  } else {
    // The result stays 0 on this path, so the warning is the only box.
    srvUieWarnBoxId(mqd9::IDS_ONC_ALREADY_RUNNING);
  }
  RefreshButtons();
  TrialErrorBox(result);
}

void COncPldBootDlg::OnCancelRun() {
  const int result = theOncManager.CancelPlaceMotion();
  RefreshButtons();
  TrialErrorBox(result);
}

void COncPldBootDlg::OnEnd() {
  // The close may ask questions, and the monitor must not send reads behind them.
  KillTimer(kMonitorTimer);
  m_nTimer = 0;
  OnCancel();
  // A close the user refused keeps the monitor going.
  if (m_bShown && IsWindowVisible()) m_nTimer = SetTimer(kMonitorTimer, kMonitorMs);
}

// Only a No to the question keeps the dialog open; a cancel that fails is shown and the close
// still goes on.
bool COncPldBootDlg::StopTrialDrv() {
  if (theOncManager.GetPlaceState() != kPlaceRunning) return true;
  if (srvUieMsgBoxId(mqd9::IDS_ONC_POSITIONING_STOP_ASK, fw::MB_YESNO | fw::MB_ICONINFORMATION) != fw::IDYES)
    return false;
  const int result = theOncManager.CancelPlaceMotion();
  RefreshButtons();
  TrialErrorBox(result);
  return true;
}

void COncPldBootDlg::OnTimer(fw::UINT_PTR id) {
  if (id != kMonitorTimer) {
    COncTrialDrvDlg::OnTimer(id);
    return;
  }
  if (!IsWindowVisible()) return;
  std::uint8_t answer[kPlaceAnswerSize] = {};
  // While a point run goes, the read goes out once: a lost answer must not
  // hold the interface (its cancel button among it) one time-out per try.
  std::optional<OncOneTry> once;
  if (theOncManager.GetPlaceState() == kPlaceRunning) once.emplace();
  const int read = theOncManager.ReadPlaceState(answer);
  // The single try ends with this read, so it does not reach any later request.
  once.reset();
  // A failed read says nothing: the state is unknown then, and both buttons can be pressed.
  if (read == 0) {
    m_strExecPoint = PlaceExecPointText(answer[2]);
    m_strFeedback = PlaceFeedbackText(answer);
    SetDlgItemText(mqd9::IDC_PLD_EXEC_POINT, m_strExecPoint);
    SetDlgItemText(mqd9::IDC_PLD_FEEDBACK, m_strFeedback);
  }
  // Also runs after a failed read, since that can change the state the buttons follow. The two
  // texts then keep their last values, and no box comes up.
  RefreshButtons();
}

// ---- Teaching -------------------------------------------------------------------------

COncTeachDlg::COncTeachDlg(fw::CWnd* parent) : COncTrialDrvDlg(mqd9::IDD_ONC_TEACH, kTrialModeTeach, parent) {
  MapCommand(mqd9::IDC_TEACH_START, [this] { OnTeach(); });
  MapCommand(mqd9::IDC_ONC_END_TIMED, [this] { OnEnd(); });
}

void COncTeachDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_PLD_POINT_SPIN, m_spinPoint);
  fw::DDX_Text(dx, mqd9::IDC_TEACH_FEEDBACK, m_strFeedback);
}

bool COncTeachDlg::OnInitDialog() {
  COncTrialDrvDlg::OnInitDialog();
  // Point 0 is left out here, unlike at the positioning start. The range binds the spin button
  // only; a typed number goes to Teach as it stands, and its status decides.
  m_spinPoint.SetRange32(1, kMaxPoint);
  SetDlgItemText(mqd9::IDC_PLD_POINT, "1");
  return true;
}

void COncTeachDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  if (!show) {
    KillTimer(kMonitorTimer);
    return;
  }
  AskPositioningRead(this);
  SetTimer(kMonitorTimer, kMonitorMs);
}

void COncTeachDlg::OnTeach() {
  const int result = theOncManager.Teach(PointOf(this));
  if (result == 0) {
    Info(mqd9::IDS_ONC_TEACHING_DONE);
  } else {
    TrialErrorBox(result);
  }
}

// A refused close comes from the base class's question about leaving the mode, as this dialog
// stops nothing of its own. The restart then also revives a monitor that a failed read had ended.
void COncTeachDlg::OnEnd() {
  KillTimer(kMonitorTimer);
  OnCancel();
  if (m_bShown && IsWindowVisible()) SetTimer(kMonitorTimer, kMonitorMs);
}

void COncTeachDlg::OnTimer(fw::UINT_PTR id) {
  if (id != kMonitorTimer) {
    COncTrialDrvDlg::OnTimer(id);
    return;
  }
  // The teaching reads the monitor on a link of its own.
  if (srvPrd_Onc_Net_Open() != kOncSuccess) return;
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  std::uint8_t answer[kPlaceAnswerSize] = {};
  const OncStatus read = srvPrd_Onc_General_Acs(station & 0xFF, qli_req::kCmdRead, 0, qli_req::kKindMonitor, 0, 0,
                                                qli_req::kMonitorPositioning, 0, nullptr, kPlaceAnswerSize, answer);
  // Closed before the result is looked at, so that both outcomes release the link and it is not
  // held while the error box stands.
  Onc_Net_Close();
  if (read != kOncSuccess) {
    m_strFeedback.clear();
    SetDlgItemText(mqd9::IDC_TEACH_FEEDBACK, m_strFeedback);
    // Stopped before the box, or a new read would fail behind it every second. The monitor starts
    // again at the next opening or after a refused close.
    KillTimer(kMonitorTimer);
    TrialErrorBox(OncSigned(read));
    return;
  }
  m_strFeedback = PlaceFeedbackText(answer);
  SetDlgItemText(mqd9::IDC_TEACH_FEEDBACK, m_strFeedback);
}
