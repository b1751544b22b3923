// The online command manager's link bracket, online state and command
// wrappers. The test-run mode switching and the initialisation are in
// trial_mode.cpp.
#include "onc/onc_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/generic_access.h"
#include "link/core/transaction.h"
#include "onc/station_dlgs.h"
#include "onc/stations.h"
#include "platform/fw/clock.h"
#include "platform/fw/loop.h"
#include "platform/loader/motiqif.h"
#include "uikit/uie_settings.h"

std::uint16_t gwCommActivity = 0;
COncManager theOncManager;

namespace {

// The module's system-condition record.
std::uint8_t g_sys_condition[kOncSysConditionSize] = {};

// The easy-tuning parameter groups: count and first number of set 0 and set 1.
struct ParamGroup {
  std::uint8_t count, first;
};
constexpr ParamGroup kEasyGroups[2] = {{2, 53}, {3, 132}};
constexpr ParamGroup kEasyGroups2[2] = {{2, 55}, {4, 32}};
constexpr int kEasyParamSize = 5, kEasyParamSize2 = 6;

// The monitor values' read: four monitor numbers (BCD) asked, their values
// (32-bit little-endian) after the numbers' echo. Monitor 1 is the speed.
constexpr std::uint8_t kSpeedMonitors[4] = {0x01, 0x02, 0x03, 0x04};
constexpr int kMonitorValuesAnswer = 22;
constexpr int kFirstMonitorValueAt = 6;

// Link statuses after which the online state cannot be told.
bool LinkFailure(int result) {
  return result == 2 || result == 3 || result == 6 || result == 9 || result == 10;
}

}  // namespace

// ---- Trial-mode flags ------------------------------------------------------------------

const std::uint32_t TrialModeFlags[kTrialModeFlagCount] = {
    kTrialNeedsOnline | kTrialServoOff,                                             // 0 leave test run
    kTrialNeedsOffline | kTrialServoOn | kTrialManualMode,                          // 1 manual operation
    kTrialNeedsOffline | kTrialServoOn | kTrialSequenceCheck,                       // 2 skip feed
    kTrialNeedsOffline | kTrialServoOn | kTrialSequenceCheck | kTrialManualMode,    // 3 homing
    0,                                                                              // 4 automatic offset
    kTrialNeedsOffline | kTrialServoOn | kTrialSequenceCheck,                       // 5 positioning start
    0,                                                                              // 6 position preset
    kTrialNeedsOffline | kTrialServoOn | kTrialSequenceCheck,                       // 7 pulse train
    0, 0, 0,                                                                        // 8-10 Z phase, clears
    kTrialNeedsOffline | kTrialServoOn | kTrialEasyMode,                            // 11 easy tuning 1
    kTrialNeedsOffline | kTrialServoOn | kTrialEasyMode,                            // 12 pattern 1
    kTrialNeedsOffline | kTrialServoOn | kTrialEasyMode,                            // 13 easy tuning
    kTrialNeedsOffline | kTrialServoOn | kTrialEasyMode,                            // 14 pattern
    kTrialSignalOutput,                                                             // 15 forced signals
    kTrialPulseOutput,                                                              // 16 forced pulses
    kTrialSequenceTestMode,                                                         // 17 sequence test
};

std::uint32_t TrialModeFlagsOf(int mode) {
  return mode >= 0 && mode < kTrialModeFlagCount ? TrialModeFlags[mode] : 0;
}

// ---- Object ----------------------------------------------------------------------------

COncManager::COncManager() = default;
COncManager::~COncManager() {
  // Its callable names this object (the framework's state outlives it).
  if (owed_timer_) fw::KillThreadTimer(owed_timer_);
}

std::uint8_t* COncManager::SysCondition() { return g_sys_condition; }

std::uint16_t COncManager::GetStatusWord() const {
  return static_cast<std::uint16_t>(answer_[0] | (answer_[1] << 8));
}

void COncManager::StoreWord(std::uint16_t word) {
  answer_[0] = static_cast<std::uint8_t>(word & 0xFF);
  answer_[1] = static_cast<std::uint8_t>(word >> 8);
}

void COncManager::StrCheck() {
  if (last_result_ == 0) Store(srvPrd_Onc_STR_ERR_Chk(answer_));
}

void COncManager::RefreshStation() {
  int station = 0;
  if (srvPrd_TargetAmpKyoku_Rd(station) == kOncSuccess) target_station_ = station;
}

// ---- Link bracket ------------------------------------------------------------------------

COncManager::FailingLineRules::FailingLineRules() : within(std::min(Onc_AnswerTimeoutMs(), kFailingLineAnswerMs)) {}

int COncManager::OpenLink() {
  interlock_ = srvPrd_ComPortLock_motiq(0);
  if (interlock_ != 0) return interlock_;
  if (link_count_ == 0) {
    const OncStatus open = srvPrd_Onc_Net_Open();
    if (open != kOncSuccess) {
      NoteLineResult(OncSigned(open));
      return OncSigned(open);
    }
    // A line that failed and has not answered since gets each request of
    // this opening once: its tries would hold the interface one time-out each.
    if (IsLineFailing()) failing_line_.emplace();
  }
  ++link_count_;
  return 0;
}

void COncManager::CloseLink() {
  if (link_count_ > 0 && --link_count_ == 0) {
    failing_line_.reset();
    Onc_Net_Close();
  }
}

bool COncManager::IsLineFailing() const { return line_failed_ && line_failed_at_ == Onc_AnsweredCount(); }

void COncManager::Store(OncStatus status) {
  last_result_ = OncSigned(status);
  NoteAnswer(status);
  NoteLineResult(last_result_);
}

void COncManager::NoteAnswer(OncStatus status) {
  // The manager's own verdicts on an answer (not offline, homing not done)
  // leave it an answer; a refusal, as ever, tells nothing of the control.
  if (status == kOncSuccess) {
    answered_ = true;
  } else if (IsUnconfirmed(OncSigned(status)) || IsStrRefusal(OncSigned(status))) {
    answered_ = false;
  }
}

void COncManager::NoteLineResult(int status) {
  if (!IsLineFailure(status)) return;
  line_failed_ = true;
  line_failed_at_ = Onc_AnsweredCount();
  if (link_count_ > 0 && !failing_line_) failing_line_.emplace();  // the rest of this opening too
}

// Every wrapper: open (a failed open is the result, nothing counted), last
// result 0, the model check when asked, the body, close.
template <typename Body>
int COncManager::Bracket(bool model_check, Body&& body) {
  const int open = OpenLink();
  if (open != 0) {
    last_result_ = open;
    return open;
  }
  last_result_ = 0;
  answered_ = false;
  if (!model_check || ModelCheck()) body();
  NoticeControlLost();
  CloseLink();
  return last_result_;
}

void COncManager::NoticeControlLost() {
  // Whatever the operation made of the answer (a homing that did not end,
  // not offline): the amplifier's own status word says online.
  if (!taken_offline_ || !answered_ || SimulateOnlineState() || (GetStatusWord() & 0x04) != 0) return;
  taken_offline_ = false;
  control_lost_ = true;
  simulated_offline_ = 0;
  offline_owner_ = 0;
  if (mode_ > kTrialModeLeave) mode_ = -1;
  manu_direction_ = kJogNone;
  owed_ &= ~kOwedJog;
  SetAmpDlgLock(kAmpDlgLockTestRun, false);
  IF::updateStatusBar();
  if (control_lost_hook_) control_lost_hook_();
}

// ---- A motion whose answer was lost ------------------------------------------------------

bool COncManager::IsLineFailure(int status) {
  return LinkFailure(status) || status == OncSigned(kOncEchoMismatch) || status == OncSigned(kOncRouteMismatch);
}

bool COncManager::IsUnconfirmed(int status) {
  return IsLineFailure(status) || status == OncSigned(kOncNotStarted) || status == OncSigned(kOncLockBusy);
}

void COncManager::NoteFailureTold(int status) {
  if (!IsLineFailure(status)) return;
  failure_told_ = true;
  failure_told_at_ = Onc_AnsweredCount();
}

bool COncManager::FailureToldAlready(int status) const {
  return IsLineFailure(status) && failure_told_ && failure_told_at_ == Onc_AnsweredCount();
}

template <typename Body>
int COncManager::SendMotion(MotionStop stop, Body&& body) {
  motion_sent_ = false;
  // The program is told to end: it stops what runs and starts nothing (a
  // held button's repeat due before the end's own turn included).
  if (fw::SessionEnding()) {
    last_result_ = OncSigned(kOncCancelled);
    return last_result_;
  }
  // A stop still owed goes before any new motion, which it would end.
  if (const int owed = FlushOwedStops(); owed != 0) {
    last_result_ = owed;
    return owed;
  }
  int result;
  {
    // Each repetition of a command whose answer was lost would start the motor again.
    OncOneTry once;
    result = Bracket(false, std::forward<Body>(body));
  }
  if (motion_sent_ && IsLineFailure(result)) result = StopLostMotion(stop, result);
  return result;
}

int COncManager::StopLostMotion(MotionStop stop, int failure) {
  // The stop, then the servo off, each on a turn of its own right after this
  // one: the command's lost answer has held the interface one time-out already.
  unsigned owe = kOwedServoOff;
  switch (stop) {
    case MotionStop::kJog: owe |= kOwedJog; break;
    case MotionStop::kPlace: owe |= kOwedPlace; break;
    case MotionStop::kEasyRun: owe |= kOwedEasyRun; break;
    case MotionStop::kServoOnly: break;
  }
  Owe(owe, true);
  manu_direction_ = kJogNone;
  // The servo goes off: what the mode set up is gone until it is entered again.
  motion_lost_in_ = mode_ > kTrialModeLeave ? mode_ : kMotionLostInUnknownMode;
  mode_ = -1;
  last_result_ = failure;
  return last_result_;
}

// ---- Stops owed --------------------------------------------------------------------------

template <typename Body>
int COncManager::SendStop(unsigned which, Body&& body) {
  int result;
  {
    OncOneTry once;
    result = Bracket(false, std::forward<Body>(body));
  }
  // Refused by an amplifier that answers online (started again, or switched
  // on its own panel): nothing of this program runs there, and the user is
  // told so in the words the other test-run refusals use.
  if (IsStrRefusal(result) && (GetStatusWord() & 0x04) == 0) {
    result = last_result_ = OncSigned(kOncNotOffline);
    // An answer, and one that ends the control this program had (a stop
    // owed to the manager and refused so is told by the dialog's close).
    answered_ = true;
    NoticeControlLost();
  }
  if (IsUnconfirmed(result)) {
    if (which != 0) Owe(which, false);
  } else {
    owed_ &= ~which;  // answered, refused or not: nothing of it runs on unsent
  }
  return result;
}

void COncManager::Owe(unsigned which, bool soon) {
  // A stop owed anew is tried in the round under way; one that failed again
  // waits for the next round.
  owed_tried_ &= ~(which & ~owed_);
  owed_ |= which;
  const fw::UINT due = soon ? kOwedSoonMs : kOwedRetryMs;
  if (!owed_timer_ || !fw::ResetThreadTimer(owed_timer_, due))
    owed_timer_ = fw::SetThreadTimer(due, [this] { OnOwedTimer(); });
}

void COncManager::OnOwedTimer() {
  if (owed_ != 0) {
    // An operation that holds the link (a box of a mode switch) is not cut
    // into: its answers are still to be read.
    if (link_count_ > 0) {
      fw::ResetThreadTimer(owed_timer_, kOwedRetryMs);
      return;
    }
    if ((owed_ & ~owed_tried_) == 0) owed_tried_ = 0;  // a new round
    const unsigned pending = owed_ & ~owed_tried_;
    const unsigned next = pending & (~pending + 1);  // the first in order
    owed_tried_ |= next;
    SendOwed(next);
  }
  if (owed_ == 0) {
    fw::KillThreadTimer(owed_timer_);
    owed_timer_ = 0;
    owed_tried_ = 0;
    return;
  }
  // The rest of the round on the next turns, one try each; then a pause.
  const bool round_done = (owed_ & ~owed_tried_) == 0;
  if (round_done) owed_tried_ = 0;
  fw::ResetThreadTimer(owed_timer_, round_done ? kOwedRetryMs : kOwedSoonMs);
}

int COncManager::SendOwed(unsigned which) {
  switch (which) {
    case kOwedEasyRun:
      return SendStop(which, [&] {
        Store(Write(qli_req::kKindMode, 0, 0, 0x33));
        StrCheck();
      });
    case kOwedJog:
      return SendStop(which, [&] {
        std::uint16_t word = 0;
        Store(Onc_Manu_Stop(Station(), &word));
        StoreWord(word);
        StrCheck();
      });
    case kOwedPlace: return SendStop(which, [&] { Store(Write(qli_req::kKindMode, 0, 1, 7)); });
    case kOwedSignals: {
      std::uint8_t codes[sizeof owed_signals_];
      std::memcpy(codes, owed_signals_, sizeof codes);
      return WriteStsOut(codes);
    }
    case kOwedPulses: {
      const int z = owed_pulse_z_ ? StopPulseOut() : 0;
      const int frequency = owed_pulse_frequency_ ? SetPulseOut(0) : 0;
      return z != 0 ? z : frequency;
    }
    case kOwedServoOff: {
      // After a motion whose answer was lost its stop has just gone out: the
      // motor is not left to coast while the amplifier still answers.
      if (const int rest = WaitForRest(); rest != 0) {
        Owe(which, false);
        return rest;
      }
      return SendStop(which, [&] {
        std::uint16_t word = 0;
        Store(Onc_Run_Off(Station(), &word));
        StoreWord(word);
      });
    }
    case kOwedOnline: {
      const int result = SendStop(which, [&] {
        std::uint16_t word = 0;
        Store(Onc_Online_Chg(Station(), &word));
        StoreWord(word);
      });
      if (result == 0) {
        taken_offline_ = false;
        offline_owner_ = 0;
        simulated_offline_ = 0;
        IF::updateStatusBar();
      }
      return result;
    }
    default: return 0;
  }
}

int COncManager::ReadSpeed(std::int32_t& rpm) {
  rpm = 0;
  return Bracket(false, [&] {
    Store(srvPrd_Onc_General_Acs(Station(), qli_req::kCmdRead, 0, qli_req::kKindMonitor, 0, 0,
                                 qli_req::kMonitorValues, sizeof kSpeedMonitors, kSpeedMonitors,
                                 kMonitorValuesAnswer, answer_));
    if (last_result_ != 0) return;
    const std::uint8_t* v = answer_ + kFirstMonitorValueAt;
    rpm = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[0]) | (static_cast<std::uint32_t>(v[1]) << 8) |
                                    (static_cast<std::uint32_t>(v[2]) << 16) | (static_cast<std::uint32_t>(v[3]) << 24));
  });
}

int COncManager::WaitForRest() {
  // A line that has failed cannot tell; what follows goes out as it would have.
  if (IsLineFailing()) return 0;
  const std::uint64_t until = fw::GetTickCount64() + kRestBoundMs;
  // Each read once: a lost answer holds the interface one time-out, as the
  // servo off's own would.
  OncOneTry once;
  while (true) {
    std::int32_t rpm = 0;
    const int read = ReadSpeed(rpm);
    if (IsUnconfirmed(read)) return read;
    // A refused read cannot tell either.
    if (read != 0 || rpm == 0 || fw::GetTickCount64() >= until) return 0;
    fw::KeepLive();
    fw::Sleep(kRestPollMs);
  }
}

int COncManager::FlushOwedStops() {
  if (owed_ == 0) return 0;
  // The first once: a line still down refuses the new motion after one
  // time-out; a line that answers takes the rest at once.
  const unsigned first = owed_ & (~owed_ + 1);
  const int result = SendOwed(first);
  if (IsUnconfirmed(result)) return result;
  return SendOwedStops();
}

void COncManager::SendOwedAtEnd() {
  if (owed_ == 0) return;
  OncAnswerWithin within(kFailingLineAnswerMs);
  SendOwedStops();
}

int COncManager::SendOwedStops() {
  int first_failure = 0;
  for (unsigned bit = 1; bit <= kOwedOnline; bit <<= 1) {
    if (!(owed_ & bit)) continue;
    const int result = SendOwed(bit);
    if (first_failure == 0 && IsUnconfirmed(result)) first_failure = result;
  }
  return owed_ == 0 ? 0 : first_failure;
}

bool COncManager::IsStrRefusal(int status) {
  return status == OncSigned(kOncStr1Bit7Bit2) || status == OncSigned(kOncStr1Bit7) ||
         status == OncSigned(kOncStr1Bit6) || status == OncSigned(kOncStr1Bit5) || status == OncSigned(kOncStr1Bit3);
}

bool COncManager::ModelCheck() {
  const OncStatus read = Onc_SysCondition_Rd(Station(), kOncSysConditionSize, g_sys_condition);
  if (read != kOncSuccess) {
    Store(read);
    return false;
  }
  if (!srvPrd_AmpCode_Chk(g_sys_condition[qli_rec::kCondSeries], g_sys_condition[qli_rec::kCondSeriesFlag])) {
    Store(kOncModelRefused);
    return false;
  }
  return true;
}

// Offline only: the cached state must say offline (online or unknown: -34).
bool COncManager::OfflineChecked() {
  if (IsOnline() == 0) return true;
  Store(kOncNotOffline);
  return false;
}

// The same after a fresh status read; a failed read ends the operation.
bool COncManager::OfflineCheckedAfterStatusRead() {
  const OncStatus read = ReadStatusWord();
  if (read != kOncSuccess) {
    Store(read);
    return false;
  }
  return OfflineChecked();
}

OncStatus COncManager::ReadStatusWord() {
  std::uint16_t word = 0;
  const OncStatus st = Onc_Status_Rd(Station(), &word);
  StoreWord(word);
  NoteAnswer(st);
  return st;
}

OncStatus COncManager::Write(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int size,
                             const std::uint8_t* data, int answer) {
  return srvPrd_Onc_General_Acs2(Station(), qli_req::kCmdWrite, 0, kind, low, mid, high, 0, nullptr, size, data, answer,
                                 answer_);
}

OncStatus COncManager::Read(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int answer) {
  return srvPrd_Onc_General_Acs2(Station(), qli_req::kCmdRead, 0, kind, low, mid, high, 0, nullptr, 0, nullptr, answer,
                                 answer_);
}


// ---- Online state ------------------------------------------------------------------------

bool COncManager::SimulateOnlineState() {
  if (!simulate_online_state_) simulate_online_state_ = srvUieIniIntGet("DEBUG", "SimulateOnlineState", 0) != 0;
  return *simulate_online_state_;
}

int COncManager::IsOnline(std::uint16_t* status_word) {
  const std::uint16_t word = GetStatusWord();
  if (status_word) *status_word = word;
  if (LinkFailure(last_result_)) return OncSigned(kOncStateUnknown);
  if (SimulateOnlineState()) return simulated_offline_ < 1 ? 1 : 0;
  return (word & 0x04) == 0 ? 1 : 0;
}

int COncManager::OnlineState(bool second) {
  if (OpenLink() != 0) return OncSigned(kOncInvalid);
  answered_ = false;
  std::uint16_t word = 0;
  const OncStatus st = second ? Onc_Status_Rd2(Station(), &word) : Onc_Status_Rd(Station(), &word);
  StoreWord(word);
  Store(st);
  NoticeControlLost();
  CloseLink();
  if (st != kOncSuccess) return OncSigned(kOncStateUnknown);
  return (word & 0x04) == 0 ? 1 : 0;
}

int COncManager::ReadOnlineState() { return OnlineState(false); }
int COncManager::ReadOnlineState2() { return OnlineState(true); }

// ---- Reads -------------------------------------------------------------------------------

int COncManager::ReadOpState(std::uint8_t* out) {
  std::memset(out, 0, kOncOpStateSize);
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  Store(srvPrd_Onc_General_Acs(station & 0xFF, qli_req::kCmdRead, 0, qli_req::kKindStatus, 0, 0,
                               qli_req::kStatusOpState, 0, nullptr, qli_rec::kOpStateSize, out));
  return last_result_;
}

int COncManager::ReadData(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int size,
                          std::uint8_t* out) {
  return Bracket(true, [&] {
    Store(Read(kind, low, mid, high, size + 2));
    if (last_result_ == 0) std::memcpy(out, answer_ + 2, static_cast<std::size_t>(size));
    StrCheck();
  });
}

int COncManager::ReadEasyState(std::uint8_t* out10) {
  return ReadData(qli_req::kKindMonitor, 0, 0, qli_req::kMonitorEasy, 10, out10);
}
int COncManager::ReadEasyState2(std::uint8_t* out20) {
  return ReadData(qli_req::kKindMonitor, 0, 0, qli_req::kMonitorEasy2, 20, out20);
}

int COncManager::ReadEasyParam(int set, std::uint8_t* out) {
  const ParamGroup g = kEasyGroups[set == 0 ? 0 : 1];
  return ReadData(qli_req::kKindStdParams, g.count, g.first, qli_req::kParamRead, g.count * kEasyParamSize, out);
}

int COncManager::ReadEasyParam2(int set, std::uint8_t* out) {
  const ParamGroup g = kEasyGroups2[set == 0 ? 0 : 1];
  return ReadData(qli_req::kKindBasicParams, g.count, g.first, qli_req::kParamRead, g.count * kEasyParamSize2, out);
}

namespace {
// Set 0 and 1 a group, any other value n parameter n alone.
ParamGroup WriteGroup(const ParamGroup (&groups)[2], int set) {
  if (set == 0 || set == 1) return groups[set];
  return {1, static_cast<std::uint8_t>(set)};
}
}  // namespace

int COncManager::WriteData(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int size,
                           const std::uint8_t* data) {
  return Bracket(true, [&] {
    Store(Write(kind, low, mid, high, size, data));
    StrCheck();
  });
}

int COncManager::WriteEasyParam(int set, const std::uint8_t* data) {
  const ParamGroup g = WriteGroup(kEasyGroups, set);
  return WriteData(qli_req::kKindStdParams, g.count, g.first, qli_req::kParamWrite, g.count * kEasyParamSize, data);
}

int COncManager::WriteEasyParam2(int set, const std::uint8_t* data) {
  const ParamGroup g = WriteGroup(kEasyGroups2, set);
  return WriteData(qli_req::kKindBasicParams, g.count, g.first, qli_req::kParamWrite, g.count * kEasyParamSize2, data);
}

int COncManager::ReadPlaceState(std::uint8_t* out) {
  return Bracket(false, [&] {
    RefreshStation();
    Store(srvPrd_Onc_General_Acs(Station(), qli_req::kCmdRead, 0, qli_req::kKindMonitor, 0, 0,
                                 qli_req::kMonitorPositioning, 0, nullptr, qli_rec::kPositioningMonitorSize, answer_));
    std::memset(out, 0, qli_rec::kPositioningMonitorSize);
    std::memcpy(out, answer_, qli_rec::kPositioningMonitorSize);
    place_state_ = last_result_ != 0 ? kPlaceUnknown : (answer_[0] >> 1) & 1;
  });
}

// ---- Test-run commands -------------------------------------------------------------------

int COncManager::RunEasyOperation(int kind) {
  const bool known = kind == 0 || kind == 2 || kind == 3 || kind == 4;
  const auto value = known ? static_cast<std::uint8_t>(kind) : std::uint8_t{255};
  // The stop goes out whatever the model check would read: a line that
  // loses that read's answer may still carry the stop.
  if (kind == 0) {
    return SendStop(kOwedEasyRun, [&] {
      Store(Write(qli_req::kKindMode, 0, value, 0x33));
      StrCheck();
    });
  }
  return SendMotion(MotionStop::kEasyRun, [&] {
    if (!ModelCheck()) return;
    motion_sent_ = true;
    Store(Write(qli_req::kKindMode, 0, value, 0x33));
    StrCheck();
  });
}

int COncManager::EnterEasyMode() { return WriteData(qli_req::kKindMode, 0, 1, 0x33); }
int COncManager::EnterManuMode() { return WriteData(qli_req::kKindMode, 0, 1, 0x36); }
int COncManager::RunAutoOffset() { return WriteData(qli_req::kKindMode, 0, 1, 0x24); }
int COncManager::SetZPhaseOffset() { return WriteData(qli_req::kKindMode, 0, 1, 0x32); }
int COncManager::ClearFeedbackPulse() { return WriteData(qli_req::kKindMode, 0, 1, 0x35); }
int COncManager::ClearCommandPulse() { return WriteData(qli_req::kKindMode, 0, 0, 0x35); }
int COncManager::SetForcedOutMode(int n) { return WriteData(qli_req::kKindForced, 0, static_cast<std::uint8_t>(n), 3); }
int COncManager::StartPulseOut() { return PulseCommand(0, 1, 6); }
int COncManager::StopPulseOut() { return PulseCommand(0, 0, 6); }

int COncManager::SetPulseOut(std::uint16_t value) {
  const auto value_low = static_cast<std::uint8_t>(value & 0xFF), value_high = static_cast<std::uint8_t>(value >> 8);
  return PulseCommand(value_low, value_high, 5);
}

int COncManager::PulseCommand(std::uint8_t low, std::uint8_t mid, std::uint8_t high) {
  const bool release = mid == 0 && low == 0;  // the Z output off, or frequency 0
  // The Z output (6) and the frequency (5) are released apart: one answered
  // does not confirm the other.
  bool& part_owed = high == 6 ? owed_pulse_z_ : owed_pulse_frequency_;
  int result;
  if (!release) {
    result = WriteData(qli_req::kKindForced, low, mid, high);
    // The person's newer command stands over an older release still owed.
    if (!IsUnconfirmed(result)) part_owed = false;
  } else {
    // A release goes out first, without the model check, whose read a line
    // that loses answers would fail after all its tries.
    result = SendStop(0, [&] {
      Store(Write(qli_req::kKindForced, low, mid, high));
      StrCheck();
    });
    part_owed = IsUnconfirmed(result);
  }
  if (owed_pulse_z_ || owed_pulse_frequency_) {
    if (release && part_owed) Owe(kOwedPulses, false);
  } else {
    owed_ &= ~kOwedPulses;
  }
  return result;
}

int COncManager::SetSequenceTest(int value) {
  return Bracket(true, [&] {
    Store(Write(qli_req::kKindMode, 0, static_cast<std::uint8_t>(value), 0x37, 0, nullptr, 3));
    if (last_result_ != 0) return;
    if (answer_[2] == 0) {
      Store(kOncNotAvailable);
      return;
    }
    StrCheck();
  });
}

int COncManager::Teach(int point) {
  return Bracket(false, [&] {
    RefreshStation();
    std::int32_t bcd = 0;
    srvPrd_Dec_to_Bcd(point, bcd);
    Store(Write(qli_req::kKindMode, 0, static_cast<std::uint8_t>(bcd), 0x38, 0, nullptr, 3));
    StrCheck();
  });
}

int COncManager::PresetPosition() {
  return Bracket(true, [&] {
    std::uint16_t word = 0;
    Store(Onc_Place_Prst(Station(), &word));
    StoreWord(word);
    StrCheck();
  });
}

int COncManager::WriteStsOut(const std::uint8_t* pattern) {
  // A release (codes off only) goes out first, without the model check, and
  // stays owed while its answer does not come.
  const bool release = std::none_of(pattern, pattern + sizeof owed_signals_, [](std::uint8_t c) { return c == 1; });
  const auto body = [&] {
    const bool kind0 = g_sys_condition[qli_rec::kCondAmpKind] == 0;
    std::uint8_t block[32] = {};
    std::memcpy(block, pattern, 4);
    if (kind0) {
      std::memcpy(block + 4, pattern + 4, 3);  // the 16-bit word and the output byte
    } else {
      std::memcpy(block + 4, pattern + 4, 4);
    }
    bool sent = false;
    if (std::any_of(std::begin(block), std::end(block), [](std::uint8_t b) { return b != 0; })) {
      Store(Write(qli_req::kKindForced, 0, 1, 4, sizeof block, block));
      sent = true;
    }
    if (last_result_ == 0 && kind0 && pattern[7] != 0) {
      const std::uint8_t extra[3] = {pattern[7], 0, 0};
      Store(Write(qli_req::kKindForced, 0, 1, 7, sizeof extra, extra));
      sent = true;
    }
    // Nothing sent: success, not the STR bits of an older answer.
    if (sent) StrCheck();
  };
  const int result = release ? SendStop(0, body) : Bracket(true, body);
  if (IsUnconfirmed(result)) {
    if (release) {
      for (std::size_t i = 0; i < sizeof owed_signals_; ++i)
        if (pattern[i] == 2) owed_signals_[i] = 2;
      Owe(kOwedSignals, false);
    }
  } else {
    // What this write set is no longer owed: the amplifier answered it,
    // refused or not (a release refused by an amplifier started again finds
    // nothing forced there).
    for (std::size_t i = 0; i < sizeof owed_signals_; ++i)
      if (pattern[i] != 0) owed_signals_[i] = 0;
    if (std::all_of(std::begin(owed_signals_), std::end(owed_signals_), [](std::uint8_t c) { return c == 0; }))
      owed_ &= ~kOwedSignals;
  }
  return result;
}

int COncManager::SetPulseInput(int input, bool on) {
  return Bracket(false, [&] {
    if (!OfflineChecked()) return;
    std::uint16_t word = 0;
    if (input == 1) {
      Store(on ? Onc_Pulse1_Valid(Station(), &word) : Onc_Pulse1_Invalid(Station(), &word));
    } else {
      Store(on ? Onc_Pulse2_Valid(Station(), &word) : Onc_Pulse2_Invalid(Station(), &word));
    }
    StoreWord(word);
    StrCheck();
  });
}

int COncManager::SendSkip(int direction) {
  // A skip feed ends by itself; the servo off stops one whose answer was lost.
  return SendMotion(MotionStop::kServoOnly, [&] {
    if (!OfflineChecked()) return;
    std::uint16_t word = 0;
    motion_sent_ = true;
    Store(direction != 0 ? Onc_SkipPluse_Snd(Station(), &word) : Onc_SkipMinus_Snd(Station(), &word));
    StoreWord(word);
    StrCheck();
  });
}

int COncManager::SelectManuSpeed(int speed) {
  return Bracket(false, [&] {
    std::uint16_t word = 0;
    Store(Onc_ManuSpeed_Sel(Station(), static_cast<std::uint8_t>(speed), &word));
    StoreWord(word);
  });
}

int COncManager::StartManuJog(int direction) {
  last_result_ = 0;
  if (manu_direction_ != kJogNone && manu_direction_ != kJogFailed) return 0;
  const int result = Bracket(false, [&] {
    if (OfflineChecked()) manu_direction_ = direction != 0 ? kJogPlus : kJogMinus;
  });
  if (result != 0) manu_direction_ = kJogFailed;
  return result;
}

int COncManager::SendManuPulse() {
  return SendMotion(MotionStop::kJog, [&] {
    std::uint16_t word = 0;
    motion_sent_ = manu_direction_ == kJogPlus || manu_direction_ == kJogMinus;
    if (manu_direction_ == kJogPlus) {
      Store(Onc_ManuPluse_Snd2(Station(), &word));
    } else if (manu_direction_ == kJogMinus) {
      Store(Onc_ManuMinus_Snd2(Station(), &word));
    } else {
      return;
    }
    StoreWord(word);
    StrCheck();
  });
}

int COncManager::StopManuJog(bool always) {
  const bool send = always || IsStopOwed(kOwedJog) || manu_direction_ == kJogPlus || manu_direction_ == kJogMinus;
  manu_direction_ = kJogNone;
  if (!send) {
    last_result_ = 0;
    return 0;
  }
  return SendStop(kOwedJog, [&] {
    std::uint16_t word = 0;
    Store(Onc_Manu_Stop(Station(), &word));
    StoreWord(word);
    StrCheck();
  });
}

int COncManager::RunHoming() {
  const int started = SendMotion(MotionStop::kPlace, [&] {
    if (!OfflineChecked()) return;
    std::uint16_t word = 0;
    motion_sent_ = true;
    Store(Onc_StartPoint_Run(Station(), &word));
    StoreWord(word);
    StrCheck();
  });
  if (started != 0) return started;
  return Bracket(false, [&] {
    fw::Sleep(20);
    std::uint8_t op[kOncOpStateSize];
    if (ReadOpState(op) == 0 && (op[19] & 0x80) != 0) Store(kOncNotAvailable);
  });
}

int COncManager::PollHoming(std::uint8_t* ended) {
  return Bracket(false, [&] {
    Store(Onc_Seqmod_Rd(Station(), 6, answer_));
    if (last_result_ != 0) return;
    if (answer_[2] != 0) {
      last_result_ = 14;
      *ended = 1;
      return;
    }
    switch (answer_[3]) {
      case 9:  // homing still running
        *ended = 0;
        break;
      case 1: {
        std::uint8_t op[kOncOpStateSize];
        if (ReadOpState(op) == 0) {
          *ended = 1;
          last_result_ = (op[19] & 0x80) != 0 ? 0 : 14;
        }
        break;
      }
      default:
        last_result_ = 14;
        *ended = 1;
        break;
    }
  });
}

int COncManager::CancelPlace() {
  return SendStop(kOwedPlace, [&] {
    if (!OfflineCheckedAfterStatusRead()) return;
    Store(Write(qli_req::kKindMode, 0, 1, 7));
  });
}

int COncManager::RunPlaceMotion(int point) {
  const int result = SendMotion(MotionStop::kPlace, [&] {
    RefreshStation();
    if (!OfflineCheckedAfterStatusRead()) return;
    std::int32_t bcd = 0;
    srvPrd_Dec_to_Bcd(point, bcd);
    std::uint16_t word = 0;
    motion_sent_ = true;
    Store(Onc_PlaceMotion_Run(Station(), static_cast<std::uint8_t>(bcd), &word));
    StoreWord(word);
    StrCheck();
  });
  place_state_ = result != 0 ? kPlaceUnknown : kPlaceRunning;
  return result;
}

int COncManager::CancelPlaceMotion() {
  const int result = CancelPlace();
  place_state_ = result != 0 ? kPlaceUnknown : (answer_[0] >> 1) & 1;
  return result;
}

int COncManager::ClearStationDisplay() {
  return Bracket(false, [&] { Store(Write(qli_req::kKindProgram, 0, 0, 6)); });
}
