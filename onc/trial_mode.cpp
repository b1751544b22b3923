// Test-run mode and online/offline switching, the amplifier check and the
// initialisation of the amplifier's data: the operations of the online
// command manager that ask the user and switch the amplifier's state.
#include <algorithm>
#include <string>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/generic_access.h"
#include "link/files/setup_files.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "resources/mqd9/ids.h"
#include "uikit/progress_dlg.h"
#include "uikit/uie_settings.h"

namespace {

// The confirmations of the switches: OK or Cancel with the information icon.
bool Confirm(fw::UINT text_id) {
  return srvUieMsgBoxId(text_id, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) == fw::IDOK;
}

constexpr fw::UINT kServoOnSettleMs = 100;
// The initialisation's progress dialog.
constexpr fw::UINT kInitPollMs = 200;
constexpr fw::UINT kInitWatchdogMs = 10000;
constexpr const char* kInitClip = "pc2amp.avi";

// Status-word bits the initialisation's polling reads.
constexpr std::uint16_t kInitFailedBits = 0x670;
constexpr std::uint16_t kInitRunningBits = 0x88;

constexpr int kCondModelKind = 3, kCondSeries = 4, kCondSeriesFlag = 8, kCondAmpKind = 13;

}  // namespace

// ---- Steps while the link is held open ------------------------------------------------------

int COncManager::CheckAmp() {
  std::uint8_t* cond = SysCondition();
  Store(Onc_SysCondition_Rd(Station(), kOncSysConditionSize, cond));
  if (last_result_ != 0) {
    amp_check_state_ = kAmpCheckNoAnswer;
    return last_result_;
  }
  if (srvPrd_AmpCode_Chk(cond[kCondSeries], cond[kCondSeriesFlag])) {
    amp_check_state_ = kAmpCheckAccepted;
    return 0;
  }
  Store(kOncModelRefused);
  amp_check_state_ = kAmpCheckRefused;
  return last_result_;
}

int COncManager::GoOffline() {
  int result = CheckAmp();
  if (result == 0) {
    std::uint16_t word = 0;
    Store(Onc_Offline_Set(Station(), &word));
    StoreWord(word);
    result = last_result_;
    if (result == 0) {
      simulated_offline_ = 1;
      if (IsOnline() != 0) {
        simulated_offline_ = 0;
        result = OncSigned(kOncStillOnline);
      }
    }
    taken_offline_ = result == 0;
  }
  last_result_ = result;
  IF::updateStatusBar();
  return result;
}

int COncManager::GoOnline() {
  std::uint16_t word = 0;
  Store(Onc_Online_Chg(Station(), &word));
  StoreWord(word);
  int result = last_result_;
  if (result == 0) {
    simulated_offline_ = 0;
    if (IsOnline() != 1) {
      simulated_offline_ = 1;
      result = OncSigned(kOncStillOffline);
    }
  }
  if (result == 0) taken_offline_ = false;
  last_result_ = result;
  IF::updateStatusBar();
  return result;
}

int COncManager::ServoOn() {
  std::uint16_t word = 0;
  Store(Onc_Run_On(Station(), &word));
  StoreWord(word);
  return last_result_;
}

bool COncManager::IsPlaceControlMode() {
  if (OpenLink() != 0) return false;
  // One parameter from number 1 of the basic settings: flag byte and BCD, the
  // last digits in byte 7.
  std::uint8_t answer[kOncAnswerSize] = {};
  srvPrd_Onc_General_Acs(Station(), qli_req::kCmdRead, 0, qli_req::kKindBasicParams, 1, qli_req::kPa1ControlMode,
                         qli_req::kParamRead, 0, nullptr, 8, answer);
  CloseLink();
  return answer[7] == 7;
}

// ---- Test-run modes -----------------------------------------------------------------------

int COncManager::ChangeTrialMode(int mode) {
  if (mode == mode_) return 0;
  // The stops still owed go before the switch: a mode entered again must not
  // meet a servo off or a stop from before. A leave goes ahead whatever.
  if (const int owed = FlushOwedStops(); owed != 0 && mode != kTrialModeLeave) return owed;
  const int old_mode = mode_;
  mode_ = mode;
  int result = OpenLink();
  if (result != 0) {
    mode_ = -1;
    return result;
  }

  Store(Onc_Seqmod_Rd(Station(), 6, answer_));
  result = last_result_;
  const std::uint8_t s0 = answer_[3];
  const std::uint32_t f = TrialModeFlagsOf(mode);
  const int online = IsOnline();
  const bool go_offline = (f & kTrialNeedsOffline) && online != 0;
  const bool go_online = (f & kTrialNeedsOnline) && online != 1;
  const bool forced_set = sts_out_ || pulse_out_;

  // One Cancel, whichever question, keeps the amplifier as it is.
  if (result == 0) {
    bool confirmed = true;
    if (confirmed && go_offline) confirmed = Confirm(mqd9::IDS_ONC_SWITCH_OFFLINE);
    if (confirmed && go_online) confirmed = Confirm(mqd9::IDS_ONC_SWITCH_ONLINE);
    if (confirmed && (f & kTrialSignalOutput) && !forced_set) confirmed = Confirm(mqd9::IDS_ONC_FORCED_OUTPUT_MODE);
    if (confirmed && (f & kTrialPulseOutput) && !forced_set) confirmed = Confirm(mqd9::IDS_ONC_FORCED_OUTPUT_MODE);
    if (!confirmed) {
      mode_ = old_mode;
      result = OncSigned(kOncCancelled);
    }
  }

  bool switched_offline = false;
  if (result == 0) {
    if (go_offline) {
      result = GoOffline();
      offline_owner_ = mode;
      switched_offline = result == 0;
    } else if (f & kTrialNeedsOffline) {
      if (offline_owner_ == kOfflineOwnerDeclined) {
        offline_owner_ = mode;
      } else if (offline_owner_ != mode) {
        result = OncSigned(kOncOfflineElsewhere);
      }
    }
  }
  if (result == 0 && (f & kTrialEasyMode)) {
    result = EnterEasyMode();
    if (result == OncSigned(kOncStr1Bit7Bit2)) {
      GoOnline();
      offline_owner_ = 0;
      result = OncSigned(kOncStr1Bit7Bit2);
    }
  }
  if (result == 0 && (f & kTrialManualMode)) result = EnterManuMode();
  if (result == 0 && (f & kTrialServoOn) && s0 == 0) {
    result = ServoOn();
    fw::Sleep(kServoOnSettleMs);
  }
  if (result == 0 && (f & kTrialServoOff) && s0 != 0) {
    std::uint16_t word = 0;
    Store(Onc_Run_Off(Station(), &word));
    StoreWord(word);
    result = last_result_;
  }
  if (result == 0 && go_online) {
    result = GoOnline();
    offline_owner_ = 0;
  }
  if (result == 0 && (f & kTrialSignalOutput) && !sts_out_) result = SetForcedOutMode(1);
  if (result == 0 && (f & kTrialPulseOutput) && !pulse_out_) result = SetForcedOutMode(2);

  std::uint8_t first_byte = 0, s1 = 0;
  if (result == 0) {
    Store(Onc_Seqmod_Rd(Station(), 6, answer_));
    result = last_result_;
    first_byte = answer_[2];
    s1 = answer_[3];
    const int online_after = IsOnline();
    // Online now, whoever switched it (the amplifier too): nothing taken offline.
    if (result == 0 && online_after == 1) taken_offline_ = false;
    if (result == 0) {
      if ((f & kTrialNeedsOffline) && online_after != 0) result = OncSigned(kOncStillOnline);
      if ((f & kTrialNeedsOnline) && online_after != 1) result = OncSigned(kOncStillOffline);
      // Online now, whoever switched it: no mode holds the amplifier offline.
      if (result == 0 && (f & kTrialNeedsOnline)) offline_owner_ = 0;
    }
    SetAmpDlgLock(kAmpDlgLockTestRun, online_after == 0);
  }

  // A refused test run does not leave the amplifier offline.
  if (result == 0 && switched_offline) {
    const bool servo_took = s1 == 1 || ((mode == kTrialModeManual || mode == kTrialModeHoming) && (s1 == 5 || s1 == 6));
    // The station dialogs stay locked only while the amplifier stays offline.
    auto back_online = [&](OncStatus why) {
      GoOnline();
      offline_owner_ = 0;
      SetAmpDlgLock(kAmpDlgLockTestRun, IsOnline() == 0);
      result = OncSigned(why);
    };
    if ((f & kTrialServoOn) && !servo_took) {
      back_online(kOncServoOnFailed);
    } else if ((f & kTrialSequenceCheck) && first_byte != 0) {
      back_online(kOncSequenceBusy);
    } else if (mode == kTrialModePositioning) {
      std::uint8_t* cond = SysCondition();
      const OncStatus read = Onc_SysCondition_Rd(Station(), kOncSysConditionSize, cond);
      if (read != kOncSuccess || (cond[kCondModelKind] == 0 && cond[kCondAmpKind] == 1))
        back_online(kOncNoPositioningStart);
    }
  }

  CloseLink();
  if (result != 0 && result != OncSigned(kOncCancelled)) mode_ = -1;
  if (result == 0) motion_lost_in_ = 0;
  last_result_ = result;
  return result;
}

int COncManager::CheckTrialSupport(int mode, int* message_id) {
  if (OpenLink() != 0) return 0;  // the mode change that follows reports it
  std::uint8_t* cond = SysCondition();
  const OncStatus read = Onc_SysCondition_Rd(Station(), kOncSysConditionSize, cond);
  int result = 0;
  if (read != kOncSuccess) {
    Store(read);
    result = OncSigned(read) > 0 ? OncSigned(kOncInvalid) : OncSigned(read);
  } else if (!srvPrd_AmpCode_Chk(cond[kCondSeries], cond[kCondSeriesFlag])) {
    result = OncSigned(kOncModelRefused);
  } else if (cond[kCondModelKind] == 0) {
    auto one_of = [mode](std::initializer_list<int> modes) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); };
    switch (cond[kCondAmpKind]) {
      case 0:
        if (mode == kTrialModePositioning && !IsPlaceControlMode()) {
          if (message_id) *message_id = mqd9::IDS_ONC_SET_POSITIONING_MODE;
          result = OncSigned(kOncInvalid);
        }
        break;
      case 1:
      case 3:
        if (one_of({kTrialModePositioning, kTrialModeTeach})) result = OncSigned(kOncNotAvailable);
        break;
      case 2:
        if (one_of({kTrialModeHoming, kTrialModeAutoOffset, kTrialModePositioning, kTrialModeCommandClear,
                    kTrialModePulseOutput, kTrialModeTeach}))
          result = OncSigned(kOncNotAvailable);
        break;
      default:
        break;
    }
  }
  if (result == OncSigned(kOncModelRefused) || result == OncSigned(kOncNotAvailable)) last_result_ = result;
  CloseLink();
  return result;
}

int COncManager::RestoreOnline(int mode) {
  if (mode != offline_owner_) return mode;
  // Online already (the last answer says so): nothing to ask or switch.
  if (IsOnline() == 1) {
    offline_owner_ = 0;
    return 0;
  }
  const int result = SwitchToOnline(true);
  if (result == 0) {
    offline_owner_ = 0;
  } else if (result == OncSigned(kOncCancelled)) {
    offline_owner_ = kOfflineOwnerDeclined;
  }
  return result;
}

void COncManager::LeaveTrialMode(int mode) {
  if (mode_ == mode) mode_ = -1;
}

void COncManager::AbandonOffline(int mode) {
  if (offline_owner_ == mode) offline_owner_ = kOfflineOwnerDeclined;
  if (mode_ == mode) mode_ = -1;
}

// ---- The menu's switches -----------------------------------------------------------------

int COncManager::SwitchToOffline() {
  int result = OpenLink();
  if (result != 0) return result;
  int station = 0;
  int online = 0;
  result = OncSigned(srvPrd_TargetAmpKyoku_Rd(station));
  if (result == 0) {
    target_station_ = station;
    Store(ReadStatusWord());
    result = last_result_;
    online = IsOnline();
  }
  CloseLink();
  if (result != 0) return result;
  if (online == 0) return 0;
  if (!Confirm(mqd9::IDS_ONC_SWITCH_OFFLINE)) return OncSigned(kOncCancelled);
  result = OpenLink();
  if (result != 0) return result;
  // An offline switch from the menu belongs to no test-run mode: the owner stays.
  result = GoOffline();
  CloseLink();
  return result;
}

int COncManager::SwitchToOnline(bool ask) {
  last_result_ = 0;
  if (ask && !Confirm(mqd9::IDS_ONC_SWITCH_ONLINE)) return OncSigned(kOncCancelled);
  int result = OpenLink();
  if (result != 0) return result;
  int station = 0;
  result = OncSigned(srvPrd_TargetAmpKyoku_Rd(station));
  if (result == 0) {
    target_station_ = station;
    result = GoOnline();
  }
  CloseLink();
  return result;
}

// ---- Initialisation -------------------------------------------------------------------------

namespace {
struct InitPoll {
  std::uint32_t start_tick;
  COncManager* manager;
};
std::int32_t InitPollCallback(std::int32_t request, void* param) {
  auto* poll = static_cast<InitPoll*>(param);
  return AmpInitProgressProc(request, poll->start_tick, poll->manager);
}
}  // namespace

int COncManager::InitAmpData(int kind, int, int) {
  last_result_ = 0;
  OncStatus (*command)(int, std::uint16_t*) = nullptr;
  fw::UINT ask = 0, done = 0;
  switch (kind) {
    case kInitParameters:
      command = &Onc_StdPara_Init;
      ask = mqd9::IDS_ONC_INIT_AMP_PARAMS_ASK;
      done = mqd9::IDS_ONC_INIT_DONE_POWER_CYCLE;
      break;
    case kInitSystemParameters:
      command = &Onc_SysPara_Init;
      ask = mqd9::IDS_ONC_INIT_AMP_PARAMS_ASK;
      done = mqd9::IDS_ONC_INIT_DONE_POWER_CYCLE;
      break;
    case kInitPositioning:
      command = &Onc_PlaceDat_Init;
      ask = mqd9::IDS_ONC_INIT_AMP_POSITIONING_ASK;
      done = mqd9::IDS_ONC_INIT_DONE;
      break;
    default:
      return OncSigned(kOncInvalid);
  }
  if (!Confirm(ask)) return 0;

  const int kept_offline = simulated_offline_;
  // The selected station's row when several are registered, as the editors'
  // transfers take it: the amplifier the user chose is the one initialised.
  const int row = GetDefaultAmpNo(srvPrd_CurAmpKyoku_Rd());
  fw::CWaitCursor wait;
  int result = OpenLink();
  if (result != 0) return result;

  int rows = 0, station = 0, flag = 0;
  std::string name;
  result = srvPrd_AmpData_Rd(row, 0, rows, station, name, flag);
  if (result == 0) {
    const int at = station & 0xFF;
    result = OncSigned(Onc_SysCondition_Rd(at, kOncSysConditionSize, answer_));
    if (result == 0 && !srvPrd_AmpCode_Chk(answer_[4], answer_[8])) result = OncSigned(kOncModelRefused);
    if (result == 0) {
      std::uint16_t word = 0;
      result = OncSigned(command(at, &word));
      StoreWord(word);
      if (result == 0) result = OncSigned(srvPrd_Onc_STR_ERR_Chk(answer_));
    }
    if (result == OncSigned(kOncStr1Bit3)) {
      // Started and still working: wait for the amplifier behind the dialog.
      CUieProgressDlg dlg(fw::AfxGetMainWnd());
      dlg.m_strMessage = fw::LoadString(mqd9::IDS_ONC_INITIALISING);
      dlg.m_strAnimation = srvUieModuleFolder() + kInitClip;
      dlg.m_nPollPeriod = kInitPollMs;
      dlg.m_nWatchdog = kInitWatchdogMs;
      dlg.m_bCancelAllowed = false;
      InitPoll poll{fw::GetTickCount(), this};
      dlg.m_pCallback = &InitPollCallback;
      dlg.m_pParam = &poll;
      dlg.DoModal();
      result = dlg.m_nResult;
    }
  }
  CloseLink();
  simulated_offline_ = kept_offline;
  if (result == 0) srvUieMsgBoxId(done, fw::MB_OK | fw::MB_ICONINFORMATION);
  return result;
}

std::int32_t AmpInitProgressProc(std::int32_t what, std::uint32_t start_tick, COncManager* manager) {
  if (what == kUieProgressCancel) {
    manager->init_abort_ = true;
    return 0;
  }
  if (what != kUieProgressPoll) return 0;
  const int simulate = srvUieIniIntGet("DEBUG", "SimulateAmpInitFinish", 0);
  const std::int64_t delay = std::max(srvUieIniIntGet("AMP", "AmpInitDelay", 5000), 500);
  const std::int64_t elapsed = static_cast<std::uint32_t>(fw::GetTickCount() - start_tick);
  // The debug switch reports the initialisation done after the delay without asking.
  if (simulate != 0) return static_cast<std::int32_t>(std::min<std::int64_t>(100, elapsed * 100 / delay));

  const OncStatus read = manager->ReadStatusWord();
  manager->Store(read);
  if (read != kOncSuccess) return OncSigned(read);
  const std::uint16_t word = manager->GetStatusWord();
  if (word & kInitFailedBits) return OncSigned(kOncStr1Bit6);
  if ((word & kInitRunningBits) == 0 && elapsed >= delay) return 100;
  return static_cast<std::int32_t>(std::min<std::int64_t>(95, elapsed * 95 / delay));
}
