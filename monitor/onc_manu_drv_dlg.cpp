#include "monitor/onc_manu_drv_dlg.h"

#include <cstdio>
#include <string>

#include "onc/onc_manager.h"
#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(COncManuDrvDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncSkipDrvDlg, COncTrialDrvDlg)

namespace {
constexpr int kSpeedCount = 7;
// What the manager sends after a failure ended a jog.
constexpr unsigned kJogStops = COncManager::kOwedJog | COncManager::kOwedServoOff;
}  // namespace

// ---- Manual operation ---------------------------------------------------------------------

COncManuDrvDlg::COncManuDrvDlg(fw::CWnd* parent)
    : COncTrialDrvDlg(mqd9::IDD_ONC_MANU_DRV, kTrialModeManual, parent) {
  MapControl(fw::CBN_SELCHANGE, mqd9::IDC_MANU_SPEED, [this] {
    if (m_nSpeed > -999) SelectSpeed();
  });
}

void COncManuDrvDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_MANU_REVERSE, m_btnReverse);
  fw::DDX_Control(dx, mqd9::IDC_MANU_FORWARD, m_btnForward);
  fw::DDX_Control(dx, mqd9::IDC_MANU_SPEED, m_cmbSpeed);
}

bool COncManuDrvDlg::OnInitDialog() {
  COncTrialDrvDlg::OnInitDialog();
  m_strCaption = GetWindowText();
  m_btnReverse.SetRepeatInterval(kRepeatMs);
  m_btnForward.SetRepeatInterval(kRepeatMs);
  return true;
}

void COncManuDrvDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  if (show) FillSpeeds();
  else CancelHolds();
}

void COncManuDrvDlg::OnActivate(fw::UINT state, fw::CWnd* other, bool minimized) {
  // The press ends with the activation, at once rather than at the next repeat.
  if (state == fw::WA_INACTIVE) CancelHolds();
  COncTrialDrvDlg::OnActivate(state, other, minimized);
}

void COncManuDrvDlg::CancelHolds() {
  m_btnForward.CancelHold();
  m_btnReverse.CancelHold();
}

void COncManuDrvDlg::FillSpeeds() {
  m_cmbSpeed.ResetContent();
  const std::string format = fw::LoadString(mqd9::IDS_ONC_JOG_SPEED);
  for (int i = 1; i <= kSpeedCount; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), std::to_string(i).c_str());
    m_cmbSpeed.AddString(text);
  }
  m_nSpeed = 1;
  m_cmbSpeed.SetCurSel(0);
  SelectSpeed();
}

void COncManuDrvDlg::SelectSpeed() {
  const int speed = m_cmbSpeed.GetCurSel() + 1;
  const int result = theOncManager.SelectManuSpeed(speed);
  if (result == 0) {
    m_nSpeed = speed;
  } else {
    TrialErrorBox(result);
  }
}

fw::LRESULT COncManuDrvDlg::WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) {
  // A menu, box or window opening over the dialog ends a press, a key's too
  // (it holds no mouse that letting go would end).
  if (msg == fw::WM_CANCELMODE) CancelHolds();
  if (msg != fw::WM_USER || (wparam != kUieBtnPressed && wparam != kUieBtnRepeat && wparam != kUieBtnReleased))
    return COncTrialDrvDlg::WindowProc(msg, wparam, lparam);
  // Only the two hold buttons speak this way; anything else is consumed.
  int direction = -1;
  if (lparam == reinterpret_cast<fw::LPARAM>(&m_btnForward)) direction = 1;
  if (lparam == reinterpret_cast<fw::LPARAM>(&m_btnReverse)) direction = 0;
  if (direction < 0) return 0;
  if (wparam == kUieBtnPressed) OnPressed(direction);
  else if (wparam == kUieBtnRepeat) OnRepeat(direction);
  else OnReleased();
  return 0;
}

void COncManuDrvDlg::OnPressed(int direction) {
  // The press was posted: when it comes after its own release, the jog is over.
  const CUiePushButton& button = direction != 0 ? m_btnForward : m_btnReverse;
  if (!button.m_bHolding) return;
  const int held = theOncManager.GetManuDirection();
  const int wanted = direction != 0 ? kJogPlus : kJogMinus;
  if ((held == kJogPlus || held == kJogMinus) && held != wanted) {
    const int stop = theOncManager.StopManuJog();
    if (stop != 0) {
      Tell(stop);
      return;
    }
  }
  // A box of the mode switch ends the press; the next press jogs.
  if (!EnterOwnMode() || !button.m_bHolding) return;
  const int start = theOncManager.StartManuJog(direction);
  if (start != 0) {
    Tell(start);
    return;
  }
  // The first motion command leaves on the press.
  OnRepeat(direction);
}

void COncManuDrvDlg::OnRepeat(int direction) {
  const int wanted = direction != 0 ? kJogPlus : kJogMinus;
  const CUiePushButton& button = direction != 0 ? m_btnForward : m_btnReverse;
  if (theOncManager.GetManuDirection() != wanted) return;
  if (!button.m_bHolding) {  // a repeat posted before the press ended
    OnReleased();
    return;
  }
  const int pulse = theOncManager.SendManuPulse();
  if (pulse == 0) return;
  // Refused: the jog ends here with its stop. A lost answer has had its
  // stop and the servo off from the manager, which owes the stop while it
  // does not get through; the box tells the stop's failure if there is one.
  int shown = pulse;
  if (theOncManager.GetManuDirection() != kJogNone) {
    const int stop = theOncManager.StopManuJog(true);
    if (stop != 0) shown = stop;
  }
  Tell(shown);
}

void COncManuDrvDlg::OnReleased() {
  const int held = theOncManager.GetManuDirection();
  const bool holding = held == kJogPlus || held == kJogMinus;
  // Sends the stop while a direction is held or a stop is owed, else nothing.
  const int stop = theOncManager.StopManuJog();
  if (holding || stop != 0) Tell(stop);
}

bool COncManuDrvDlg::StopTrialDrv() {
  CancelHolds();
  const int held = theOncManager.GetManuDirection();
  if (held == kJogPlus || held == kJogMinus || theOncManager.IsStopOwed(COncManager::kOwedJog))
    Tell(theOncManager.StopManuJog(true));
  return true;
}

void COncManuDrvDlg::Tell(int status) {
  if (theOncManager.IsStopOwed(kJogStops)) {
    SetWindowText(m_strCaption + fw::LoadString(mqd9::IDS_ONC_RUN_STOPPING));
    SetTimer(kStopWaitTimer, kStopWaitMs);
  }
  TrialErrorBox(status);
}

void COncManuDrvDlg::OnTimer(fw::UINT_PTR id) {
  if (id != kStopWaitTimer) {
    COncTrialDrvDlg::OnTimer(id);
    return;
  }
  if (theOncManager.IsStopOwed(kJogStops)) return;
  KillTimer(kStopWaitTimer);
  SetWindowText(m_strCaption);
}

// ---- Skip feed --------------------------------------------------------------------------

COncSkipDrvDlg::COncSkipDrvDlg(fw::CWnd* parent) : COncTrialDrvDlg(mqd9::IDD_ONC_SKIP_DRV, kTrialModeSkip, parent) {
  MapCommand(mqd9::IDC_MANU_FORWARD, [this] {
    if (EnterOwnMode()) TrialErrorBox(theOncManager.SendSkip(1));
  });
  MapCommand(mqd9::IDC_MANU_REVERSE, [this] {
    if (EnterOwnMode()) TrialErrorBox(theOncManager.SendSkip(0));
  });
}
