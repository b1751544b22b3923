#pragma once
// The online command manager: the one object through which the test-run
// dialogs, the main frame, the connection check and the station dialogs talk
// to the amplifier outside the big data transfers, and the state of that
// conversation (the test-run mode set, who took the amplifier offline, the
// forced-output modes, the jog and positioning states, the last result and
// the last answer).
//
// Each operation opens the link unless the manager already holds it open
// (nested operations open it once), optionally checks that the connected
// amplifier is one the system serves, sends one or two online commands, turns
// the answer's STR1 into a status and closes the link again:
//
//   int st = theOncManager.ChangeTrialMode(kTrialModeManual);   // asks, switches
//   st = theOncManager.StartManuJog(1);                         // then jog commands
//
// Results are status values: 0 success, the link's statuses (link/core/status.h,
// as signed numbers), and the manager's own (kOncNotOffline ...). None of the
// operations shows a message about its result; the caller does, with the
// status text. The confirmations of the mode changes are the manager's own.
//
// Threads: user-interface thread only, every operation and every getter (menu
// commands, dialog handlers, window timers, the progress dialog's poll). The
// object has no lock; requests of other threads and processes are serialised
// by the link's own mutex and lock file.
//
// Time: the waits (100 ms after servo on, 20 ms after a homing start) and the
// initialisation's elapsed time are on the framework's clock (fw::Sleep,
// fw::GetTickCount), so tests advance it.
#include <cstdint>
#include <functional>
#include <optional>

#include "link/core/status.h"
#include "link/core/transaction.h"
#include "platform/fw/types.h"

// ---- Features that talk to the amplifier on their own ------------------------------

// One bit per feature, set when it starts and cleared when it ends, each only
// its own; the main frame's tool timer and the communication check wait while
// any is set.
extern std::uint16_t gwCommActivity;
constexpr std::uint16_t kCommNoMoveDiagnosis = 0x0001;
constexpr std::uint16_t kCommHistoricalTrace = 0x0002;
constexpr std::uint16_t kCommToolUpload = 0x0004;
constexpr std::uint16_t kCommMonitor2 = 0x0008;
constexpr std::uint16_t kCommTrialDialog = 0x0010;
constexpr std::uint16_t kCommPositioningTransfer = 0x0020;  // .V9L
constexpr std::uint16_t kCommParameterTransfer = 0x0080;    // .V9P
constexpr std::uint16_t kCommRealTimeTrace = 0x0100;
constexpr std::uint16_t kCommServoAnalysis = 0x0200;
constexpr std::uint16_t kCommPositioning2Transfer = 0x0400;  // .V9V
constexpr std::uint16_t kCommCommunicationCheck = 0x0800;
constexpr std::uint16_t kCommFineTuning = 0x1000;
constexpr std::uint16_t kCommObjectMonitor = 0x2000;

// ---- Test-run modes ----------------------------------------------------------------

enum OncTrialMode : int {
  kTrialModeLeave = 0,
  kTrialModeManual = 1,        // jog
  kTrialModeSkip = 2,          // skip feed
  kTrialModeHoming = 3,
  kTrialModeAutoOffset = 4,
  kTrialModePositioning = 5,   // positioning start
  kTrialModePreset = 6,        // position preset
  kTrialModePulseTrain = 7,
  kTrialModeZPhase = 8,        // Z-phase position set
  kTrialModeFeedbackClear = 9,
  kTrialModeCommandClear = 10,
  kTrialModeEasyTune1 = 11,    // first variants of easy tuning and pattern operation
  kTrialModePattern1 = 12,
  kTrialModeEasyTune = 13,
  kTrialModePattern = 14,
  kTrialModeSignalOutput = 15, // forced OUT signal output
  kTrialModePulseOutput = 16,  // forced pulse output
  kTrialModeSequenceTest = 17,
  kTrialModeTeach = 18,
};

// What each mode needs of the amplifier (TrialModeFlags).
constexpr std::uint32_t kTrialNeedsOffline = 0x001;
constexpr std::uint32_t kTrialNeedsOnline = 0x002;
constexpr std::uint32_t kTrialServoOn = 0x004;         // when the sequence mode is 0; verified at the end
constexpr std::uint32_t kTrialServoOff = 0x008;        // when the sequence mode is not 0
constexpr std::uint32_t kTrialSequenceCheck = 0x020;   // the first sequence-mode byte must be 0
constexpr std::uint32_t kTrialEasyMode = 0x080;
constexpr std::uint32_t kTrialManualMode = 0x100;
constexpr std::uint32_t kTrialSignalOutput = 0x200;    // forced signal output mode (asks first)
constexpr std::uint32_t kTrialPulseOutput = 0x400;     // forced pulse output mode (asks first)
constexpr std::uint32_t kTrialSequenceTestMode = 0x800;  // marks mode 17; no step reads it

// The flag words of modes 0 to 17; the teaching mode and any other id count as 0.
constexpr int kTrialModeFlagCount = 18;
extern const std::uint32_t TrialModeFlags[kTrialModeFlagCount];
std::uint32_t TrialModeFlagsOf(int mode);

// The offline owner after the user declined to go back online: the next mode
// that needs the amplifier offline takes it over.
constexpr int kOfflineOwnerDeclined = 99;

// Amp check states.
constexpr int kAmpCheckAccepted = 0;
constexpr int kAmpCheckRefused = 3;
constexpr int kAmpCheckNoAnswer = 255;

// Positioning states.
constexpr int kPlaceRunning = 0;
constexpr int kPlaceReady = 1;
constexpr int kPlaceUnknown = 255;

// Jog directions.
constexpr int kJogNone = 0, kJogPlus = 1, kJogMinus = 2, kJogFailed = 3;

// Initialisation kinds of InitAmpData.
constexpr int kInitParameters = 0, kInitSystemParameters = 1, kInitPositioning = 3;

// Sizes of the manager's records.
constexpr int kOncAnswerSize = 512;
constexpr int kOncOpStateSize = 40;

class COncManager {
 public:
  COncManager();
  virtual ~COncManager();
  COncManager(const COncManager&) = delete;
  COncManager& operator=(const COncManager&) = delete;

  // ---- Link bracket -------------------------------------------------------------
  // Takes the port interlock and opens the link when no operation holds it:
  // 0 or the open's status (the count and the last result stay as they were).
  int OpenLink();
  // Counts an open down; the last one closes the link.
  void CloseLink();

  // ---- Online state -------------------------------------------------------------
  // No traffic: -2 when the last result is a link failure (2, 3, 6, 9, 10);
  // with [DEBUG] SimulateOnlineState (read once) the simulated offline field;
  // else bit 2 of the status word: 1 online, 0 offline. Gives the status word.
  int IsOnline(std::uint16_t* status_word = nullptr);
  // Reads the status word (Onc_Status_Rd, Onc_Status_Rd2): 1 online, 0 offline,
  // -2 when the read failed (its status becomes the last result), -1 when the
  // link did not open (last result and status word as they were).
  int ReadOnlineState();
  int ReadOnlineState2();

  // ---- Getters and setters --------------------------------------------------------
  int GetMode() const { return mode_; }
  int GetOfflineOwner() const { return offline_owner_; }
  bool GetStsOutMode() const { return sts_out_; }
  bool GetPulseOutMode() const { return pulse_out_; }
  int GetLastResult() const { return last_result_; }
  int GetPlaceState() const { return place_state_; }
  int GetManuDirection() const { return manu_direction_; }
  int GetLinkCount() const { return link_count_; }
  int GetSimulatedOffline() const { return simulated_offline_; }
  int GetTargetStation() const { return target_station_; }
  // No amplifier answered the last amplifier check, or none was made.
  bool IsAmpCheckOpen() const { return amp_check_state_ == kAmpCheckNoAnswer; }
  // Set by the dialogs of modes 15 and 16 while their forced output mode is in force.
  void SetStsOutMode(bool on) { sts_out_ = on; }
  void SetPulseOutMode(bool on) { pulse_out_ = on; }

  // The status word of the last answer: STR1 low, STR2 high (bit 0 alarm, bit 1
  // no positioning run, bit 2 offline, bits 3 to 10 the initialisation's).
  std::uint16_t GetStatusWord() const;
  // The answer area: STR1, STR2, then the answer data of the last command. The
  // main frame also reads into it with a generic read of its own.
  std::uint8_t* AnswerArea() { return answer_; }

  // ---- Reads ----------------------------------------------------------------------
  // Operation state (40-byte buffer: STR1, STR2, 32 data bytes, the rest 0) of
  // the current station; the caller holds the link open. Byte 19 bit 7: the
  // homing's flag. The status, also stored as the last result.
  int ReadOpState(std::uint8_t* out);
  // Easy-tuning state (10 and 20 data bytes) and parameters: set 0 the first
  // group, any other set the second (10 or 15 bytes of kind 3; 12 or 24 of 0x21).
  int ReadEasyState(std::uint8_t* out10);
  int ReadEasyState2(std::uint8_t* out20);
  int ReadEasyParam(int set, std::uint8_t* out);
  int ReadEasyParam2(int set, std::uint8_t* out);
  // Set 0 and 1 the two groups, any other value n parameter n alone (5 or 6 bytes).
  int WriteEasyParam(int set, const std::uint8_t* data);
  int WriteEasyParam2(int set, const std::uint8_t* data);
  // Positioning monitor (qli_rec::kPositioningMonitorSize bytes from STR1);
  // the place state follows STR1 bit 1.
  int ReadPlaceState(std::uint8_t* out);

  // ---- Test-run commands ----------------------------------------------------------
  int RunEasyOperation(int kind);  // 0 stop, 2 or 3 easy tuning, 4 pattern; others send 255
  int EnterEasyMode();
  int EnterManuMode();
  int RunAutoOffset();
  int SetZPhaseOffset();
  int ClearFeedbackPulse();
  int ClearCommandPulse();
  int SetSequenceTest(int value);  // -40 when the amplifier answers a zero data byte
  int Teach(int point);
  int PresetPosition();
  int SetForcedOutMode(int n);     // 1 signal output, 2 pulse output
  int StartPulseOut();
  int StopPulseOut();
  int SetPulseOut(std::uint16_t value);
  // Forced signal pattern, 8 bytes: for amplifier kind 0 a 32-bit word, a 16-bit
  // word and one byte of output bits, then an extra byte; else two 32-bit words.
  // Nothing to send gives 0.
  int WriteStsOut(const std::uint8_t* pattern);
  int SetStsOut(const std::uint8_t* pattern) { return WriteStsOut(pattern); }
  // The rest need the amplifier offline (-34 otherwise, nothing sent).
  int SetPulseInput(int input, bool on);
  int SendSkip(int direction);     // non-zero plus
  int SelectManuSpeed(int speed);  // 1 to 7
  // Jog: a start from direction 0 or 3 checks offline and sets the direction
  // (plus for non-zero); each SendManuPulse sends one jog command in it while
  // the button is held; a stop ends it and sets direction 0. `always` sends
  // the stop with no direction held too; a stop that did not get through is
  // owed (IsStopOwed(kOwedJog)), and the next stop sends it whatever the
  // direction.
  int StartManuJog(int direction);
  int SendManuPulse();
  int StopManuJog(bool always = false);
  // Homing: -40 when the amplifier reports the function's flag right after
  // the start. PollHoming, on the homing dialog's timer: ended := 1 with 14
  // (or 0 when done) once the run has stopped; a failed read leaves it.
  int RunHoming();
  int PollHoming(std::uint8_t* ended);
  int CancelPlace();
  int RunPlaceMotion(int point);
  int CancelPlaceMotion();
  int ClearStationDisplay();

  // ---- A motion whose answer was lost ---------------------------------------------
  // The commands that start a motion (jog, skip feed, homing, point run, the
  // easy runs) go out once, and none once the program is told to end
  // (fw::SessionEnding: -31, nothing sent). When the answer does not come or
  // cannot be read, the motor may be running: the motion's stop goes out at
  // once, then the servo off (once the motor is at rest where the amplifier
  // answers); the result is the stop's failure, else the command's, and the
  // test-run mode counts as left (-1, motion lost) until a dialog enters it
  // again.
  bool GetMotionLost() const { return motion_lost_in_ != 0; }
  // Whether the motion lost was that of `mode`'s dialog (or of a mode not known).
  bool MotionLostIn(int mode) const {
    return motion_lost_in_ == kMotionLostInUnknownMode || (motion_lost_in_ != 0 && motion_lost_in_ == mode);
  }
  // The amplifier this program took offline answers online: it ended the
  // test-run control by itself (its own panel, a power cycle). The manager
  // follows it (no mode set, no offline owner, no jog, the station dialogs
  // unlocked) and calls the hook once, which tells the user; a close asks
  // nothing about online. Only a deliberate switch of the user's (a dialog
  // opened, its own motion started) takes the amplifier over again: until a
  // switch into a mode succeeds, GetControlLost holds, and no activation of
  // a dialog switches.
  void SetControlLostHook(std::function<void()> hook) { control_lost_hook_ = std::move(hook); }
  bool GetControlLost() const { return control_lost_; }
  // Whether a status is a failure of the line (no answer, a spoiled one).
  static bool IsLineFailure(int status);
  // Whether a stop sent with this result may not have reached the amplifier:
  // a line failure, or a link that could not be opened or locked.
  static bool IsUnconfirmed(int status);
  // A line failure the user has been told of is not told again until the line
  // has answered once more: NoteFailureTold when it is shown, FailureToldAlready
  // before showing the next.
  void NoteFailureTold(int status);
  bool FailureToldAlready(int status) const;
  // A new action of the user's: its failure is told, whatever was told before.
  void ForgetFailureTold() { failure_told_ = false; }

  // ---- Stops owed to the amplifier ------------------------------------------------
  // Every stop of a motion and every release of a forced output goes out once.
  // One whose answer does not come is owed: the manager sends it again, one
  // try at a time on a timer of its own, until the amplifier answers it,
  // whether its dialog stays open or not. A try waits one time-out at most,
  // and the stops of a motion whose answer was lost go out on the turns that
  // follow it, so the interface never waits longer than one time-out at once.
  // After a line failure, until the line answers again, the manager's other
  // requests go out once too.
  enum OwedStop : unsigned {
    kOwedEasyRun = 1u << 0,   // the easy run's or the pattern run's stop
    kOwedJog = 1u << 1,       // the jog's stop
    kOwedPlace = 1u << 2,     // the homing's or the point run's cancel
    kOwedSignals = 1u << 3,   // the forced signals off
    kOwedPulses = 1u << 4,    // the forced pulses off: the Z output, then frequency 0
    kOwedServoOff = 1u << 5,  // the servo off after a motion whose answer was lost, or of a failed leave
    kOwedOnline = 1u << 6,    // back online after a failed leave of the test run
  };
  static constexpr fw::UINT kOwedRetryMs = 1000;
  // On a failing line a request waits this long for its answer at most.
  static constexpr int kFailingLineAnswerMs = 1000;
  static constexpr fw::UINT kOwedSoonMs = 10;  // the next turn
  unsigned GetOwedStops() const { return owed_; }
  bool IsStopOwed(unsigned which) const { return (owed_ & which) != 0; }
  // The program ends: a last round of what is owed, each answer awaited a
  // second at most.
  void SendOwedAtEnd();
  // The servo goes off only once the motor is at rest under it (a stop just
  // sent may still be slowing it down): the amplifier's speed is read until
  // it reads 0, or this long at most.
  static constexpr std::uint64_t kRestBoundMs = 1500;
  static constexpr fw::UINT kRestPollMs = 20;
  // A leave of the test run that failed and was closed anyway: the servo off
  // and the way back online are owed until the amplifier answers them.
  void OweLeave() { Owe(kOwedServoOff | kOwedOnline, true); }
  // Owes `which` without trying it now: it goes out on the manager's next turn.
  void OweStop(unsigned which) { Owe(which, true); }
  // Sends `which` now, once, as it is owed (no check before it); it stays
  // owed while its answer does not come.
  int StopNow(unsigned which) {
    owed_ |= which;
    return SendOwed(which);
  }

  // ---- Test-run mode and online/offline switching ----------------------------------
  // Switches the amplifier into what `mode` needs, asking before every switch
  // of the control mode. 0 at once when the mode is set already; -31 when the
  // user cancelled a question (the previous mode stays set); any other failure
  // leaves mode -1, so that the next call switches again.
  int ChangeTrialMode(int mode);
  // Whether the connected amplifier offers `mode`: 0; -1 with the message id to
  // show (13244) for a positioning start without control mode 7; -40, -22 or a
  // link failure (as -1) otherwise. A link that does not open counts as supported.
  int CheckTrialSupport(int mode, int* message_id);
  // After the dialog of `mode` closed: when it took the amplifier offline, back
  // online with the question (none when the amplifier already says online).
  int RestoreOnline(int mode);
  // The dialog of `mode` closed while others stay open: the mode is no longer
  // set, so the next dialog that needs it (its reopening too) switches again.
  void LeaveTrialMode(int mode);
  // A close went ahead without the amplifier back online: the next mode that
  // needs it offline takes it over, as after a declined online switch.
  void AbandonOffline(int mode);
  // The main frame's menu switches (with their questions).
  int SwitchToOffline();
  int SwitchToOnline(bool ask);
  // Steps used while the link is held open.
  int GoOffline();
  int GoOnline();
  int CheckAmp();
  int ServoOn();
  bool IsPlaceControlMode();
  // Initialises the amplifier's parameters (0), system parameters (1) or
  // positioning data (3) after a confirmation, and waits behind the progress
  // dialog while the amplifier works. 0 also when the user declined.
  int InitAmpData(int kind, int unused1 = 0, int unused2 = 0);

 private:
  friend std::int32_t AmpInitProgressProc(std::int32_t what, std::uint32_t start_tick, COncManager* manager);

  template <typename Body>
  int Bracket(bool model_check, Body&& body);
  // A stop or release: sent once, owed when its answer does not come,
  // no longer owed once the amplifier has answered it.
  template <typename Body>
  int SendStop(unsigned which, Body&& body);
  // Owes `which`; its next try comes on a turn of its own, soon (`soon`) or
  // after the retry period.
  void Owe(unsigned which, bool soon);
  // The owed-stop timer: one owed stop a turn, a round every retry period.
  void OnOwedTimer();
  // Before a new motion or mode: what is owed goes first. 0 when nothing is
  // owed any more, else the failure that keeps it owed.
  int FlushOwedStops();
  // Tries each owed stop once now, in order; the first failure's status, 0
  // when nothing is owed any more.
  int SendOwedStops();
  int SendOwed(unsigned which);
  // Before a servo off: reads the speed until the motor is at rest or
  // kRestBoundMs pass, the windows kept live between the reads. 0, or the
  // failure of a read that may not have reached the amplifier (the servo off
  // would meet it too); on a line that failed and has not answered since,
  // nothing is read.
  int WaitForRest();
  // The motor's speed [r/min] (monitor 1) into `rpm`; the read's status.
  int ReadSpeed(std::int32_t& rpm);
  // Whether a status is one of STR1's error bits (the amplifier refused).
  static bool IsStrRefusal(int status);
  // The line failed and has not answered since: requests go out once.
  bool IsLineFailing() const;
  // What stops a motion that a command may have started.
  enum class MotionStop { kServoOnly, kJog, kPlace, kEasyRun };
  // A bracket whose requests go out once; a line failure stops the motion.
  template <typename Body>
  int SendMotion(MotionStop stop, Body&& body);
  int StopLostMotion(MotionStop stop, int failure);
  // After an answer: the amplifier taken offline answering online has ended
  // the test-run control by itself.
  void NoticeControlLost();
  // Notes whether a request's answer came: its status word is the amplifier's now.
  void NoteAnswer(OncStatus status);
  // The system-condition record the amplifier checks read (17 bytes from STR1),
  // one for the module.
  static std::uint8_t* SysCondition();
  bool ModelCheck();
  bool OfflineChecked();
  bool OfflineCheckedAfterStatusRead();
  // The result, and a line failure noted for the requests that follow.
  void Store(OncStatus status);
  void NoteLineResult(int status);
  void StoreWord(std::uint16_t word);
  void StrCheck();
  OncStatus Write(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int size = 0,
                  const std::uint8_t* data = nullptr, int answer = 2);
  OncStatus Read(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int answer);
  // A generic request with the model check: STR; a read copies `size` data bytes out.
  int ReadData(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int size, std::uint8_t* out);
  int WriteData(std::uint8_t kind, std::uint8_t low, std::uint8_t mid, std::uint8_t high, int size = 0,
                const std::uint8_t* data = nullptr);
  int Station() const { return target_station_ & 0xFF; }
  void RefreshStation();
  OncStatus ReadStatusWord();
  int OnlineState(bool second);
  // A forced-pulse command; a release (Z off, frequency 0) is a stop.
  int PulseCommand(std::uint8_t low, std::uint8_t mid, std::uint8_t high);
  // The steps of ChangeTrialMode (trial_mode.cpp), with what they share.
  struct ModeSwitch;
  int ReadSwitchNeeds(ModeSwitch& sw);
  bool ConfirmSwitch(const ModeSwitch& sw);
  int SwitchControl(ModeSwitch& sw);
  int EnterModeSettings(const ModeSwitch& sw);
  int VerifySwitch(ModeSwitch& sw);
  int RollBackRefusedRun(const ModeSwitch& sw);
  bool SimulateOnlineState();

  int mode_ = 0;
  int offline_owner_ = 0;
  bool sts_out_ = false;
  bool pulse_out_ = false;
  bool init_abort_ = false;
  int last_result_ = 2;
  int place_state_ = kPlaceUnknown;
  int manu_direction_ = kJogNone;
  unsigned owed_ = 0;
  unsigned owed_tried_ = 0;  // the owed stops tried in this round
  fw::UINT_PTR owed_timer_ = 0;
  std::uint8_t owed_signals_[8] = {};  // the release codes of the forced signals owed
  bool owed_pulse_z_ = false;          // the pulse output's Z off owed
  bool owed_pulse_frequency_ = false;  // and its frequency 0
  // What a request meets on a line that failed and has not answered since:
  // it goes out once and waits for its answer a second at most (the link's
  // time-out when shorter), so that the interface acts between the tries.
  struct FailingLineRules {
    FailingLineRules();
    OncOneTry once;
    OncAnswerWithin within;
  };
  std::optional<FailingLineRules> failing_line_;  // while the link is open on a failing line
  bool line_failed_ = false;
  std::uint64_t line_failed_at_ = 0;  // the link's answered count at the failure
  static constexpr int kMotionLostInUnknownMode = -1;
  int motion_lost_in_ = 0;  // the mode whose motion was lost, 0 for none
  bool motion_sent_ = false;  // the command of the SendMotion under way has gone out
  bool failure_told_ = false;
  std::uint64_t failure_told_at_ = 0;  // the link's answered count when it was told
  int link_count_ = 0;
  int simulated_offline_ = 0;
  // This program's offline switch was answered offline and no online switch
  // or answer has come since.
  bool taken_offline_ = false;
  // The last request of the operation under way was answered and not
  // refused: the status word in the answer area is the amplifier's own.
  bool answered_ = false;
  bool control_lost_ = false;  // the amplifier ended the control; no switch into a mode since
  std::function<void()> control_lost_hook_;
  // The port interlock with the trace engine grants at once and has nothing to
  // release here; the handle is kept as the interlock gives it.
  int interlock_ = 0;
  int target_station_ = 0;
  int amp_check_state_ = kAmpCheckNoAnswer;
  std::uint8_t answer_[kOncAnswerSize] = {};
  std::optional<bool> simulate_online_state_;  // [DEBUG] SimulateOnlineState, read once
};

// The one manager of the plug-in.
extern COncManager theOncManager;

// The initialisation's poll (what 0) and cancel (what 1), on the progress
// dialog's timer while the manager holds the link open: the percentage done
// (100 complete), a positive link status as a percentage, or a negative status
// that ends the dialog. Asks the amplifier's status word unless [DEBUG]
// SimulateAmpInitFinish is set, which reports the progress by time alone;
// [AMP] AmpInitDelay (5000 ms, at least 500) is the time it takes.
std::int32_t AmpInitProgressProc(std::int32_t what, std::uint32_t start_tick, COncManager* manager);
