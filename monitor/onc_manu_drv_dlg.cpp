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
  m_btnReverse.SetRepeatInterval(kRepeatMs);
  m_btnForward.SetRepeatInterval(kRepeatMs);
  return true;
}

void COncManuDrvDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  if (show) FillSpeeds();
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
    srvUieErrorBox(result);
  }
}

fw::LRESULT COncManuDrvDlg::WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) {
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
  const int held = theOncManager.GetManuDirection();
  const int wanted = direction != 0 ? kJogPlus : kJogMinus;
  if ((held == kJogPlus || held == kJogMinus) && held != wanted) {
    const int stop = theOncManager.StopManuJog();
    if (stop != 0) {
      stop_owed_ = true;
      srvUieErrorBox(stop);
      return;
    }
  }
  const int start = theOncManager.StartManuJog(direction);
  if (start != 0) {
    srvUieErrorBox(start);
    return;
  }
  // The first motion command leaves on the press.
  OnRepeat(direction);
}

void COncManuDrvDlg::OnRepeat(int direction) {
  const int wanted = direction != 0 ? kJogPlus : kJogMinus;
  if (theOncManager.GetManuDirection() != wanted) return;
  const int pulse = theOncManager.SendManuPulse();
  if (pulse == 0) return;
  // The line or the amplifier failed: the jog ends here (state 0), and the
  // stop is owed until one gets through.
  stop_owed_ = true;
  const int stop = theOncManager.StopManuJog(true);
  if (stop == 0) stop_owed_ = false;
  srvUieErrorBox(stop != 0 ? stop : pulse);
}

void COncManuDrvDlg::OnReleased() {
  const int held = theOncManager.GetManuDirection();
  const bool holding = held == kJogPlus || held == kJogMinus;
  if (!holding && !stop_owed_) {
    theOncManager.StopManuJog();  // sets the state back to 0, sends nothing
    return;
  }
  const int stop = theOncManager.StopManuJog(stop_owed_);
  stop_owed_ = stop != 0;
  srvUieErrorBox(stop);
}

bool COncManuDrvDlg::StopTrialDrv() {
  const int held = theOncManager.GetManuDirection();
  if (held == kJogPlus || held == kJogMinus || stop_owed_) {
    const int stop = theOncManager.StopManuJog(true);
    stop_owed_ = stop != 0;
    srvUieErrorBox(stop);
  }
  return true;
}

// ---- Skip feed --------------------------------------------------------------------------

COncSkipDrvDlg::COncSkipDrvDlg(fw::CWnd* parent) : COncTrialDrvDlg(mqd9::IDD_ONC_SKIP_DRV, kTrialModeSkip, parent) {
  MapCommand(mqd9::IDC_MANU_FORWARD, [] { srvUieErrorBox(theOncManager.SendSkip(1)); });
  MapCommand(mqd9::IDC_MANU_REVERSE, [] { srvUieErrorBox(theOncManager.SendSkip(0)); });
}
