/*
 * Polls the amplifier's online state from a timer once the user has left the program alone for a
 * while. Timer ticks and idle calls meet in due_tick_: an idle call after user activity moves it
 * ahead, and a tick reads the state only once that moment is reached. Init has to run first, since
 * it supplies the window that carries the timer and the manager that does the reading.
 */
#include "onc/connection_check.h"

#include <algorithm>

#include "link/files/setup_files.h"
#include "onc/onc_manager.h"
#include "platform/fw/clock.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/wnd.h"
#include "uikit/uie_settings.h"

std::uint8_t gbConnectionCheckIdleSkip = 0;
COncConnectionCheckManager theOncConnectionCheck;

const char* const kConnectionCheckOffWarning =
    "接続チェックを行わない設定が選択されました。\nこの状態では、サーボアンプで発生したアラーム\n"
    "をリアルタイムに検出することはできませんので\nご注意ください。";

namespace {
constexpr const char* kSection = "Amp";
constexpr const char* kKey = "ConnectionCheck";

// The tick count as a signed 32-bit number; sums and differences wrap as the
// platform's tick count does.
std::int32_t Now() { return static_cast<std::int32_t>(fw::GetTickCount()); }
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
}  // namespace

std::int32_t COncConnectionCheckManager::PeriodOf(std::int32_t timeout_ms, std::int32_t retries) {
  const std::int32_t timeout = std::clamp(timeout_ms, 100, 1000);
  const std::int32_t tries = std::clamp(retries + 1, 1, 11);
  // A time-out of 500 ms with 2 retries gives 500 x 3 x 3 = 4500 ms; 100 ms with none gives 300,
  // raised to 3000.
  return std::max(3000, timeout * tries * 3);
}

std::int32_t COncConnectionCheckManager::IdleThresholdOf(std::int32_t period) { return period > 5000 ? period : 5000; }

void COncConnectionCheckManager::ReadTiming() {
  // A missing setup file leaves the record's defaults, and so a valid period.
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  period_ = PeriodOf(setup.TimeOut, setup.RetryCount);
  idle_threshold_ = IdleThresholdOf(period_);
}

void COncConnectionCheckManager::Init(fw::CWnd* frame, COncManager* manager) {
  ReadTiming();
  const bool on = srvUieIniIntGet(kSection, kKey, 0) != 0;
  frame_ = frame;
  manager_ = manager;
  due_tick_ = 0;
  enabled_ = on ? 0 : 1;  // the opposite, so that the timer is started or killed
  SetEnabled(on, false);
}

void COncConnectionCheckManager::SetEnabled(bool on, bool warn) {
  const bool was_on = enabled_ != 0;
  enabled_ = on ? 1 : 0;
  srvUieIniIntSet(kSection, kKey, enabled_);
  if (!on) {
    if (frame_) frame_->KillTimer(kConnectionCheckTimer);
    if (was_on && warn) srvUieMsgBox(kConnectionCheckOffWarning, fw::MB_OK);
    return;
  }
  // A changed communication setting takes effect here.
  ReadTiming();
  if (!frame_) return;
  // Runs even when the check was already on, so that a changed period reaches the timer.
  frame_->SetTimer(kConnectionCheckTimer, static_cast<fw::UINT>(period_));
  if (!was_on) frame_->PostMessage(fw::WM_TIMER, kConnectionCheckTimer, 0);
}

int COncConnectionCheckManager::OnTimer() {
  gbConnectionCheckIdleSkip = 1;
  if (!manager_) return 0;
  // The wrapped difference keeps the order right when the tick count overflows: due at 2147483000
  // and now at -2147483296 gives 1000, so the poll is due.
  if (Wrap(std::int64_t{Now()} - due_tick_) >= 0) manager_->ReadOnlineState();
  return 1;
}

void COncConnectionCheckManager::OnIdle() {
  if (gbConnectionCheckIdleSkip) {
    gbConnectionCheckIdleSkip = 0;
    return;
  }
  due_tick_ = Wrap(std::int64_t{Now()} + idle_threshold_);
}
