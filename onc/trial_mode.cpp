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

}  // namespace

// ---- Steps while the link is held open ------------------------------------------------------

int COncManager::CheckAmp() {
  std::uint8_t* cond = SysCondition();
  Store(Onc_SysCondition_Rd(Station(), kOncSysConditionSize, cond));
  if (last_result_ != 0) {
    amp_check_state_ = kAmpCheckNoAnswer;
    return last_result_;
  }
  if (srvPrd_AmpCode_Chk(cond[qli_rec::kCondSeries], cond[qli_rec::kCondSeriesFlag])) {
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
    // Offline by a newer command: an older way back online owed is not sent.
    if (result == 0) owed_ &= ~kOwedOnline;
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
  // last digits in its last byte.
  std::uint8_t answer[kOncAnswerSize] = {};
  srvPrd_Onc_General_Acs(Station(), qli_req::kCmdRead, 0, qli_req::kKindBasicParams, 1, qli_req::kPa1ControlMode,
                         qli_req::kParamRead, 0, nullptr, qli_rec::kParamOneAnswer, answer);
  CloseLink();
  return answer[qli_rec::kParamOneLast] == 7;
}

// ---- Test-run modes -----------------------------------------------------------------------

// A switch of the test-run mode, in the order its steps run: what the mode
// needs against what the amplifier is, the questions, the control switched,
// the mode's own settings, the amplifier read back, and the roll-back of a
// test run the amplifier refused. Each step runs only while all before it
// succeeded; its result is the switch's.
struct COncManager::ModeSwitch {
  int mode;
  std::uint32_t flags;
  std::uint8_t sequence_before = 0;  // the sequence mode before the switch (0: servo off)
  bool go_offline = false;
  bool go_online = false;
  bool switched_offline = false;  // this switch took the amplifier offline
  std::uint8_t busy_after = 0;      // the sequence read's first byte after the switch
  std::uint8_t sequence_after = 0;  // and its sequence mode
};

int COncManager::ChangeTrialMode(int mode) {
  if (mode == mode_) return 0;
  // The stops still owed go before the switch: a mode entered again must not
  // meet a servo off or a stop from before. A leave goes ahead whatever.
  if (const int owed = FlushOwedStops(); owed != 0 && mode != kTrialModeLeave) return owed;
  const int old_mode = mode_;
  mode_ = mode;
  if (const int open = OpenLink(); open != 0) {
    mode_ = -1;
    return open;
  }
  ModeSwitch sw{mode, TrialModeFlagsOf(mode)};
  int result = ReadSwitchNeeds(sw);
  if (result == 0 && !ConfirmSwitch(sw)) {
    // One Cancel, whichever question, keeps the amplifier as it is.
    mode_ = old_mode;
    result = OncSigned(kOncCancelled);
  }
  if (result == 0) result = SwitchControl(sw);
  if (result == 0) result = EnterModeSettings(sw);
  if (result == 0) result = VerifySwitch(sw);
  if (result == 0 && sw.switched_offline) result = RollBackRefusedRun(sw);
  CloseLink();
  if (result != 0 && result != OncSigned(kOncCancelled)) mode_ = -1;
  if (result == 0) {
    motion_lost_in_ = 0;
    control_lost_ = false;
  }
  last_result_ = result;
  return result;
}

int COncManager::ReadSwitchNeeds(ModeSwitch& sw) {
  Store(Onc_Seqmod_Rd(Station(), 6, answer_));
  sw.sequence_before = answer_[3];
  const int online = IsOnline();
  sw.go_offline = (sw.flags & kTrialNeedsOffline) && online != 0;
  sw.go_online = (sw.flags & kTrialNeedsOnline) && online != 1;
  return last_result_;
}

bool COncManager::ConfirmSwitch(const ModeSwitch& sw) {
  const bool forced_set = sts_out_ || pulse_out_;
  if (sw.go_offline && !Confirm(mqd9::IDS_ONC_SWITCH_OFFLINE)) return false;
  if (sw.go_online && !Confirm(mqd9::IDS_ONC_SWITCH_ONLINE)) return false;
  if ((sw.flags & (kTrialSignalOutput | kTrialPulseOutput)) && !forced_set &&
      !Confirm(mqd9::IDS_ONC_FORCED_OUTPUT_MODE))
    return false;
  return true;
}

// Offline when the mode needs it, or the offline that another mode holds.
int COncManager::SwitchControl(ModeSwitch& sw) {
  if (sw.go_offline) {
    const int result = GoOffline();
    offline_owner_ = sw.mode;
    sw.switched_offline = result == 0;
    return result;
  }
  if (!(sw.flags & kTrialNeedsOffline)) return 0;
  if (offline_owner_ == kOfflineOwnerDeclined) {
    offline_owner_ = sw.mode;
  } else if (offline_owner_ != sw.mode) {
    return OncSigned(kOncOfflineElsewhere);
  }
  return 0;
}

// The mode's own settings: easy or manual mode, the servo, back online, the
// forced-output modes.
int COncManager::EnterModeSettings(const ModeSwitch& sw) {
  const std::uint32_t f = sw.flags;
  int result = 0;
  if (f & kTrialEasyMode) {
    result = EnterEasyMode();
    if (result == OncSigned(kOncStr1Bit7Bit2)) {
      // Refused: the amplifier does not stay offline for it.
      GoOnline();
      offline_owner_ = 0;
      return OncSigned(kOncStr1Bit7Bit2);
    }
  }
  if (result == 0 && (f & kTrialManualMode)) result = EnterManuMode();
  if (result == 0 && (f & kTrialServoOn) && sw.sequence_before == 0) {
    result = ServoOn();
    fw::Sleep(kServoOnSettleMs);
  }
  if (result == 0 && (f & kTrialServoOff) && sw.sequence_before != 0) {
    // A stop sent just before (a close, the program's end) may still be
    // slowing the motor down: it comes to rest under the servo, not coasting.
    result = WaitForRest();
    if (result == 0) {
      std::uint16_t word = 0;
      Store(Onc_Run_Off(Station(), &word));
      StoreWord(word);
      result = last_result_;
    }
  }
  if (result == 0 && sw.go_online) {
    result = GoOnline();
    offline_owner_ = 0;
  }
  if (result == 0 && (f & kTrialSignalOutput) && !sts_out_) result = SetForcedOutMode(1);
  if (result == 0 && (f & kTrialPulseOutput) && !pulse_out_) result = SetForcedOutMode(2);
  return result;
}

// Reads the amplifier back: online or offline as the mode needs.
int COncManager::VerifySwitch(ModeSwitch& sw) {
  Store(Onc_Seqmod_Rd(Station(), 6, answer_));
  int result = last_result_;
  sw.busy_after = answer_[2];
  sw.sequence_after = answer_[3];
  const int online_after = IsOnline();
  // Online now, whoever switched it (the amplifier too): nothing taken offline.
  if (result == 0 && online_after == 1) taken_offline_ = false;
  if (result == 0) {
    if ((sw.flags & kTrialNeedsOffline) && online_after != 0) result = OncSigned(kOncStillOnline);
    if ((sw.flags & kTrialNeedsOnline) && online_after != 1) result = OncSigned(kOncStillOffline);
    // Online now, whoever switched it: no mode holds the amplifier offline.
    if (result == 0 && (sw.flags & kTrialNeedsOnline)) offline_owner_ = 0;
  }
  SetAmpDlgLock(kAmpDlgLockTestRun, online_after == 0);
  return result;
}

// A test run the amplifier refuses (the servo did not come on, a sequence
// busy, no positioning start) does not leave it offline.
int COncManager::RollBackRefusedRun(const ModeSwitch& sw) {
  const std::uint32_t f = sw.flags;
  const std::uint8_t s1 = sw.sequence_after;
  const bool servo_took =
      s1 == 1 || ((sw.mode == kTrialModeManual || sw.mode == kTrialModeHoming) && (s1 == 5 || s1 == 6));
  OncStatus why = kOncSuccess;
  if ((f & kTrialServoOn) && !servo_took) {
    why = kOncServoOnFailed;
  } else if ((f & kTrialSequenceCheck) && sw.busy_after != 0) {
    why = kOncSequenceBusy;
  } else if (sw.mode == kTrialModePositioning) {
    std::uint8_t* cond = SysCondition();
    const OncStatus read = Onc_SysCondition_Rd(Station(), kOncSysConditionSize, cond);
    if (read != kOncSuccess || (cond[qli_rec::kCondModelKind] == 0 && cond[qli_rec::kCondAmpKind] == 1))
      why = kOncNoPositioningStart;
  }
  if (why == kOncSuccess) return 0;
  GoOnline();
  offline_owner_ = 0;
  // The station dialogs stay locked only while the amplifier stays offline.
  SetAmpDlgLock(kAmpDlgLockTestRun, IsOnline() == 0);
  return OncSigned(why);
}

int COncManager::CheckTrialSupport(int mode, int* message_id) {
  if (OpenLink() != 0) return 0;  // the mode change that follows reports it
  std::uint8_t* cond = SysCondition();
  const OncStatus read = Onc_SysCondition_Rd(Station(), kOncSysConditionSize, cond);
  int result = 0;
  if (read != kOncSuccess) {
    Store(read);
    result = OncSigned(read) > 0 ? OncSigned(kOncInvalid) : OncSigned(read);
  } else if (!srvPrd_AmpCode_Chk(cond[qli_rec::kCondSeries], cond[qli_rec::kCondSeriesFlag])) {
    result = OncSigned(kOncModelRefused);
  } else if (cond[qli_rec::kCondModelKind] == 0) {
    auto one_of = [mode](std::initializer_list<int> modes) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); };
    switch (cond[qli_rec::kCondAmpKind]) {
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
    if (result == 0 && !srvPrd_AmpCode_Chk(answer_[qli_rec::kCondSeries], answer_[qli_rec::kCondSeriesFlag]))
      result = OncSigned(kOncModelRefused);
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
