#include "monitor/onc_trial_dlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "link/core/status.h"
#include "link/texts/status_texts.h"
#include "monitor/onc_trial_dlg_factory.h"
#include "onc/onc_manager.h"
#include "onc/station_state.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(COncTrialDrvDlg, fw::CDialog)

namespace {

TrialDlgHost& Host() {
  static TrialDlgHost host;
  return host;
}

constexpr int kErrTextSize = 600;

std::string ErrorText(int code) {
  char text[kErrTextSize] = {};
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), kErrTextSize, text);
  return text;
}

}  // namespace

void SetTrialDlgHost(TrialDlgHost host) { Host() = std::move(host); }
const TrialDlgHost& GetTrialDlgHost() { return Host(); }

namespace {
// The amplifier ended the control and no box has said so yet: the posted
// message says it, or the close that comes before the message is taken. Any
// box that says the amplifier is not offline says it.
bool g_control_lost_untold = false;
int g_hiding = 0;  // a close under way: it tells what its own switch back finds

void NoteBoxShown(int status) {
  if (status == OncSigned(kOncNotOffline)) g_control_lost_untold = false;
}
}  // namespace

void TrialErrorBox(int status) {
  if (status == 0 || status == OncSigned(kOncCancelled) || theOncManager.FailureToldAlready(status)) return;
  theOncManager.NoteFailureTold(status);
  NoteBoxShown(status);
  const COncTrialDrvDlg::FailureBox box;
  srvUieErrorBox(status);
}

std::int64_t OncRunWatch::Deadline() const {
  const std::int64_t timeout = Onc_AnswerTimeoutMs();
  return std::max(answered_at_ + timeout, Onc_NowMs() + timeout / 2);
}

void TrialStopBox(int failure, bool stopped, int stopped_text) {
  theOncManager.NoteFailureTold(failure);
  NoteBoxShown(failure);
  const std::string text =
      ErrorText(failure) + "\n" + fw::LoadString(stopped ? stopped_text : mqd9::IDS_ONC_STOP_UNCONFIRMED);
  const COncTrialDrvDlg::FailureBox box;
  srvUieMsgBox(text.c_str(), fw::MB_OK | fw::MB_ICONWARNING);
}

namespace {
// The test-run dialogs that exist, to find the one whose mode a switch leaves.
std::vector<COncTrialDrvDlg*>& Dialogs() {
  static std::vector<COncTrialDrvDlg*> dialogs;
  return dialogs;
}
int g_failure_boxes = 0;  // failure boxes coming up or standing
}  // namespace

COncTrialDrvDlg::FailureBox::FailureBox() { ++g_failure_boxes; }

COncTrialDrvDlg::FailureBox::~FailureBox() {
  if (--g_failure_boxes > 0) return;
  for (COncTrialDrvDlg* d : Dialogs()) {
    if (!d->m_bCloseAfterBox) continue;
    d->m_bCloseAfterBox = false;
    if (d->m_hWnd) d->PostMessage(fw::WM_CLOSE);
  }
}

COncTrialDrvDlg::COncTrialDrvDlg(fw::UINT template_id, int mode, fw::CWnd* parent)
    : fw::CDialog(template_id, parent), m_nMode(mode) {
  MapCommand(mqd9::IDC_ONC_END, [this] { OnCancel(); });
  Dialogs().push_back(this);
}

COncTrialDrvDlg::~COncTrialDrvDlg() { std::erase(Dialogs(), this); }

namespace {
constexpr fw::UINT kControlLostMessage = fw::WM_APP + 0x165;

// From inside the manager's request: the box waits until the link is closed.
void PostControlLost() {
  if (g_hiding > 0) {
    g_control_lost_untold = true;
    return;
  }
  for (COncTrialDrvDlg* d : Dialogs()) {
    if (d->m_bShown && d->m_hWnd) {
      g_control_lost_untold = true;
      d->PostMessage(kControlLostMessage);
      return;
    }
  }
}

void TellControlLost() {
  if (g_control_lost_untold) TrialErrorBox(OncSigned(kOncNotOffline));
}
}  // namespace

fw::LRESULT COncTrialDrvDlg::WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) {
  if (msg != kControlLostMessage) return fw::CDialog::WindowProc(msg, wparam, lparam);
  TellControlLost();
  return 0;
}

int COncTrialDrvDlg::SwitchToOwnMode() {
  const int current = theOncManager.GetMode();
  if (current != m_nMode && current > kTrialModeLeave) {
    const std::vector<COncTrialDrvDlg*> dialogs = Dialogs();
    for (COncTrialDrvDlg* d : dialogs)
      if (d != this && d->m_bShown && d->m_nMode == current) d->ModeTakenOver();
  }
  return theOncManager.ChangeTrialMode(m_nMode);
}

bool COncTrialDrvDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // The newer desktops draw the tool-window frame too small for the captions:
  // the dialogs take the ordinary frame.
  ModifyStyleEx(fw::WS_EX_TOOLWINDOW, 0,
                fw::SWP_FRAMECHANGED | fw::SWP_NOACTIVATE | fw::SWP_NOZORDER | fw::SWP_NOMOVE | fw::SWP_NOSIZE);
  return true;
}

bool COncTrialDrvDlg::ShowsStationText() const {
  return m_nMode != kTrialModeSkip && (m_nMode < kTrialModeEasyTune1 || m_nMode > kTrialModePattern);
}

void COncTrialDrvDlg::EnableItem(int id, bool on) {
  if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

void COncTrialDrvDlg::ShowItem(int id, bool on) {
  if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(on ? fw::SW_SHOW : fw::SW_HIDE);
}

// ---- Opening ------------------------------------------------------------------------

bool COncTrialDrvDlg::ShowTrialDlg() {
  theOncManager.SetControlLostHook(&PostControlLost);
  m_bShown = true;
  m_bAskPldRead = true;
  gwCommActivity |= kCommTrialDialog;
  if (ShowsStationText()) SetDlgItemText(mqd9::IDC_ONC_STATION, GetTargetAmpText(true));

  int text_id = 0;
  const int support = theOncManager.CheckTrialSupport(m_nMode, &text_id);
  int failure = support;
  if (support != 0) {
    if (text_id != 0) {
      srvUieWarnBoxId(static_cast<fw::UINT>(text_id));
    } else {
      srvUieErrorBox(support);
    }
  } else {
    failure = SwitchToOwnMode();
    if (failure == 0) {
      ShowWindow(fw::SW_SHOW);
      KeepFocusOffActions();
      if (m_nMode == kTrialModeSignalOutput) theOncManager.SetStsOutMode(true);
      if (m_nMode == kTrialModePulseOutput) theOncManager.SetPulseOutMode(true);
      if (m_nMode == kTrialModePositioning) SetDlgItemText(mqd9::IDC_PLD_POINT, "1");
      return true;
    }
    ReportOpenFailure(failure);
  }
  // Refused: the window stays hidden. The bit of the test-run dialogs stays
  // while another of them is open, so that the frame's polling keeps waiting.
  m_bShown = false;
  const TrialDlgHost& host = Host();
  if (!host.getShownTrialDrvDlgCount || host.getShownTrialDrvDlgCount() == 0)
    gwCommActivity &= static_cast<std::uint16_t>(~kCommTrialDialog);
  return false;
}

namespace {
bool IsPushButton(fw::CWnd* wnd) {
  return wnd && wnd->m_hWnd && (wnd->SendMessage(fw::WM_GETDLGCODE) & (fw::DLGC_DEFPUSHBUTTON | fw::DLGC_UNDEFPUSHBUTTON));
}
fw::CWnd* EndButtonOf(fw::CWnd* dlg) {
  fw::CWnd* end = dlg->GetDlgItem(mqd9::IDC_ONC_END);
  return end ? end : dlg->GetDlgItem(mqd9::IDC_ONC_END_TIMED);
}
}  // namespace

void COncTrialDrvDlg::KeepFocusOffActions() {
  fw::CWnd* focus = fw::CWnd::GetFocus();
  fw::CWnd* end = EndButtonOf(this);
  if (!end || focus == end || !IsPushButton(focus) || !IsChild(focus)) return;
  GotoDlgCtrl(end);
}

bool COncTrialDrvDlg::PreTranslateMessage(fw::MSG* msg) {
  // A press on one of the dialog's action buttons is a new try of the user's:
  // a line failure it meets is told again.
  if (msg->message == fw::WM_LBUTTONDOWN) {
    fw::CWnd* target = fw::CWnd::FromHandle(msg->hwnd);
    if (IsPushButton(target) && IsChild(target) && target != EndButtonOf(this)) theOncManager.ForgetFailureTold();
  }
  if (msg->message == fw::WM_KEYDOWN && msg->wParam == fw::VK_RETURN && IsPushButton(fw::CWnd::FromHandle(msg->hwnd)) &&
      IsChild(fw::CWnd::FromHandle(msg->hwnd)))
    return true;
  return fw::CDialog::PreTranslateMessage(msg);
}

bool COncTrialDrvDlg::EnterOwnMode() {
  if (theOncManager.GetMode() == m_nMode) return true;
  const int result = SwitchToOwnMode();
  if (result == 0) return true;
  ReportOpenFailure(result);
  return false;
}

void COncTrialDrvDlg::ReportOpenFailure(int status) {
  int text = 0;
  if (status == OncSigned(kOncStr1Bit7Bit2)) {
    if (m_nMode == kTrialModeEasyTune1 || m_nMode == kTrialModeEasyTune) text = mqd9::IDS_ONC_EASY_TUNING_CANNOT_OPEN;
    if (m_nMode == kTrialModePattern1 || m_nMode == kTrialModePattern) text = mqd9::IDS_ONC_PATTERN_CANNOT_OPEN;
  } else if (status == OncSigned(kOncServoOnFailed)) {
    if (m_nMode == kTrialModeManual) text = mqd9::IDS_ONC_SERVO_ON_FAILED;
    if (m_nMode == kTrialModeEasyTune1 || m_nMode == kTrialModePattern1) text = mqd9::IDS_ONC_SERVO_ON_FAILED_OT;
  }
  if (text != 0) {
    srvUieWarnBoxId(static_cast<fw::UINT>(text));
  } else {
    TrialErrorBox(status);
  }
}

// ---- Closing ------------------------------------------------------------------------

bool COncTrialDrvDlg::HideTrialDlg() {
  // Whatever the way of closing, the dialog's own motion stops first.
  ++g_hiding;
  const bool hidden = HideTrialDlgNow();
  --g_hiding;
  TellControlLost();
  return hidden;
}

bool COncTrialDrvDlg::HideTrialDlgNow() {
  if (!StopTrialDrv()) return false;
  m_bShown = false;
  const TrialDlgHost& host = Host();
  const int others = host.getShownTrialDrvDlgCount ? host.getShownTrialDrvDlgCount() : 0;
  bool online_tried = false;
  if (others == 0) {
    const int result = theOncManager.ChangeTrialMode(kTrialModeLeave);
    bool close = result == 0;
    if (result != 0 && result != OncSigned(kOncCancelled)) {
      const std::string text = ErrorText(result) + "\n" + ErrorText(OncSigned(kOncCloseAnyway));
      close = fw::AfxMessageBox(text.c_str(), fw::MB_YESNO | fw::MB_ICONWARNING) == fw::IDYES;
      // Closed anyway: the switch back online has been tried and asked
      // about once; a next mode that needs offline takes the amplifier over.
      // The servo off and the way back online stay owed until the amplifier
      // answers them: no closed dialog leaves it offline with the servo on.
      if (close) {
        theOncManager.AbandonOffline(m_nMode);
        if (COncManager::IsUnconfirmed(result)) theOncManager.OweLeave();
      }
    }
    if (!close) {
      m_bShown = true;
      return false;
    }
    online_tried = true;
    gwCommActivity &= static_cast<std::uint16_t>(~kCommTrialDialog);
  } else {
    // The mode is this dialog's no more: its reopening, or another dialog,
    // switches the amplifier again.
    theOncManager.LeaveTrialMode(m_nMode);
  }
  ShowWindow(fw::SW_HIDE);
  if (m_nMode == kTrialModeSignalOutput) theOncManager.SetStsOutMode(false);
  if (m_nMode == kTrialModePulseOutput) theOncManager.SetPulseOutMode(false);
  if (!online_tried) theOncManager.RestoreOnline(m_nMode);
  return true;
}

void COncTrialDrvDlg::OnCancel() {
  if (m_bShown && g_failure_boxes > 0) {
    m_bCloseAfterBox = true;
    return;
  }
  const TrialDlgHost& host = Host();
  if (m_bShown && host.toggleTrialDlg) {
    host.toggleTrialDlg(this);
  } else if (m_bShown) {
    HideTrialDlg();
  } else if (StopTrialDrv()) {
    ShowWindow(fw::SW_HIDE);
  }
}

// ---- Activation ---------------------------------------------------------------------

void COncTrialDrvDlg::OnActivate(fw::UINT state, fw::CWnd* other, bool minimized) {
  fw::CDialog::OnActivate(state, other, minimized);
  if ((state != fw::WA_ACTIVE && state != fw::WA_CLICKACTIVE) || !m_bShown) return;
  // After a motion whose answer was lost the servo is off; after the
  // amplifier ended the control by itself (a power cycle) it is online and
  // may be a fresh one. Either is taken over again by the user's next motion
  // (EnterOwnMode) or the dialog's reopening, not by the activation that the
  // failure's own box gives back. After a lost motion another dialog
  // switches to its mode as ever.
  if (theOncManager.MotionLostIn(m_nMode) || theOncManager.GetControlLost()) return;
  const int result = SwitchToOwnMode();
  if (result == 0) return;
  PostMessage(fw::WM_CLOSE);
  TrialErrorBox(result);
}

// ---- The dialogs ----------------------------------------------------------------------

COncTrialDrvDlg* CreateTrialDrvDlg(int mode, fw::CWnd* parent) {
  COncTrialDrvDlg* dlg = NewTrialDrvDlg(mode, parent);
  if (!dlg) return nullptr;
  if (!dlg->Create(kTrialDialogIds[mode - 1], parent)) {
    delete dlg;
    return nullptr;
  }
  dlg->ShowWindow(fw::SW_HIDE);
  return dlg;
}
