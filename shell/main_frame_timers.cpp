// The main frame's timers on the shell's frame: 218 the idle connection
// check, 219 the alarm watch, 220 the programming tool's request (tool_link.cpp).
#include "onc/alarm_watch.h"
#include "onc/onc_manager.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "resources/mqd9/ids.h"
#include "shell/main_frame.h"

namespace V9 {

namespace {

constexpr int kPaneAlarm = 2;
constexpr unsigned kPaneFlags = 0x8000;

}  // namespace

int CMainFrame::OnTimer(fw::UINT_PTR id) {
  switch (id) {
    case kTimerConnectionCheck:
      theOncConnectionCheck.OnTimer();
      return 0;
    case kTimerAlarm:
      OnAlarmTimer();
      return 0;
    case kTimerTool:
      OnToolTimer();
      return 0;
    default:
      return -1;  // not the plug-in's timer
  }
}

// Every 300 ms, without traffic: the alarm bit of the manager's last answer.
void CMainFrame::OnAlarmTimer() {
  gbConnectionCheckIdleSkip = 1;  // its idle call is no user activity
  if (IsAmpSearchRunning()) return;
  alarm_ = (theOncManager.GetStatusWord() & 0x0001) != 0;
  if (theOncManager.IsOnline() != -2) {  // the word is an answer's, not a link failure's
    const bool rising = alarm_ && gbAlarmAnnounced == 0;
    // Set before the question, so that the ticks during it do not ask again.
    gbAlarmAnnounced = alarm_ ? 1 : 0;
    if (rising && frame_ &&
        frame_->MessageBox(fw::LoadString(mqd9::IDS_FRAME_ALARM_OPEN_MONITOR).c_str(), nullptr,
                           fw::MB_YESNO | fw::MB_ICONWARNING | fw::MB_DEFBUTTON2) == fw::IDYES)
      openMnt2();
  }
  int state = kAlarmPaneEmpty;
  if (alarm_) {
    alarm_blink_ = !alarm_blink_;
    state = alarm_blink_ ? kAlarmPaneShown : kAlarmPaneBlanked;
  }
  if (state == alarm_pane_) return;
  alarm_pane_ = state;
  const std::string text = state == kAlarmPaneShown ? fw::LoadString(mqd9::IDS_FRAME_ALARM_CAPTION) : std::string();
  if (IF::srvUieStatusBarSetText) IF::srvUieStatusBarSetText(text.c_str(), kPaneAlarm, kPaneFlags);
}

}  // namespace V9
