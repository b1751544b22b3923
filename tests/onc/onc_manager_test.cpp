// The online command manager's link bracket, online state and command
// wrappers, against the emulated amplifier.
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/drive.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "emulator/signals.h"
#include "link/amplifier/link_reset.h"
#include "link/core/status.h"
#include "link/core/transaction.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/qli/qli_transport.h"
#include "tests/onc/onc_fixture.h"
#include "tests/support/emulator_transport.h"

namespace {

class OncManagerTest : public OncTest {
 protected:
  // Offline with the servo on, in manual operation (the jog dialog's state).
  void Manual() {
    Backend().AnswerNextBox(fw::IDOK);
    ASSERT_EQ(M().ChangeTrialMode(kTrialModeManual), 0);
  }
  // Requests of memory kind `kind` with address high `high` (command 0x51).
  static int Writes(std::uint8_t kind, std::uint8_t high) {
    int n = 0;
    for (const emu::Bytes& r : Amp().Requests())
      if (r.size() >= 20 && r[10] == 0x51 && r[16] == kind && r[19] == high) ++n;
    return n;
  }
};

TEST_F(OncManagerTest, NestedOperationsOpenTheLinkOnce) {
  // The Z-phase set needs an encoder that has seen its Z phase.
  Amp().UpdateState([](emu::AmpState& s) { s.drive.z_seen = true; });
  ASSERT_EQ(M().OpenLink(), 0);
  EXPECT_EQ(Onc_Net_State().open_count, 1);
  EXPECT_EQ(M().RunAutoOffset(), 0);
  EXPECT_EQ(M().SetZPhaseOffset(), 0);
  EXPECT_EQ(M().GetLinkCount(), 1);
  EXPECT_EQ(Onc_Net_State().open_count, 1);
  EXPECT_TRUE(Onc_Net_State().library_connected);
  M().CloseLink();
  EXPECT_EQ(M().GetLinkCount(), 0);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
  EXPECT_EQ(State().auto_offsets, 1u);
  EXPECT_EQ(State().z_phase_sets, 1u);
  // Alone, an operation opens and closes it.
  EXPECT_EQ(M().ClearFeedbackPulse(), 0);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
}

TEST_F(OncManagerTest, AFailedOpenKeepsTheLastResultAndTheStatusWord) {
  Amp().UpdateState([](emu::AmpState& s) { s.str1 |= emu::kStr1Alarm; });
  ASSERT_EQ(M().ReadOnlineState(), 1);
  const std::uint16_t word = M().GetStatusWord();
  ASSERT_EQ(word & 0x01, 0x01);
  ::setenv("V9_QLI_TARGET", "tcp:127.0.0.1:1", 1);  // nothing listens there
  EXPECT_EQ(M().ReadOnlineState(), -1);
  EXPECT_EQ(M().ReadOnlineState2(), -1);
  EXPECT_EQ(M().GetLastResult(), 0);
  EXPECT_EQ(M().GetStatusWord(), word);
  // A wrapper's failed open is its result and the last result; nothing was counted.
  const int open = M().RunAutoOffset();
  EXPECT_GT(open, 0);
  EXPECT_EQ(M().GetLastResult(), open);
  EXPECT_EQ(M().GetStatusWord(), word);
  EXPECT_EQ(M().GetLinkCount(), 0);
  ::unsetenv("V9_QLI_TARGET");
  EXPECT_EQ(M().RunAutoOffset(), 0);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
}

TEST_F(OncManagerTest, TheOnlineStateFromTheLastAnswer) {
  EXPECT_EQ(M().IsOnline(), -2);  // nothing asked yet
  EXPECT_EQ(M().ReadOnlineState(), 1);
  EXPECT_EQ(M().IsOnline(), 1);
  Amp().UpdateState([](emu::AmpState& s) { emu::GoOffline(s); });
  EXPECT_EQ(M().IsOnline(), 1);  // no traffic
  EXPECT_EQ(M().ReadOnlineState2(), 0);
  std::uint16_t word = 0;
  EXPECT_EQ(M().IsOnline(&word), 0);
  EXPECT_EQ(word & 0x04, 0x04);
  // A failed command: unknown, whatever the word shows.
  Amp().UpdateState([](emu::AmpState& s) { emu::GoOnline(s); });
  ASSERT_EQ(M().ReadOnlineState(), 1);
  Fault("end-code:50");
  EXPECT_EQ(M().RunAutoOffset(), 6);
  EXPECT_EQ(M().IsOnline(), -2);
  EXPECT_EQ(M().ReadOnlineState(), -2);
  EXPECT_EQ(M().GetLastResult(), 6);
  Amp().SetFault({});
  EXPECT_EQ(M().ReadOnlineState(), 1);
  EXPECT_EQ(M().GetLastResult(), 0);
}

TEST_F(OncManagerTest, OfflineOnlyOperationsSendNothingOnline) {
  ASSERT_EQ(M().ReadOnlineState(), 1);
  Amp().ClearRequests();
  EXPECT_EQ(M().SendSkip(1), -34);
  EXPECT_EQ(M().SetPulseInput(1, true), -34);
  EXPECT_EQ(M().RunHoming(), -34);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  // The positioning operations read the state first.
  EXPECT_EQ(M().RunPlaceMotion(3), -34);
  EXPECT_EQ(M().GetPlaceState(), kPlaceUnknown);
  EXPECT_EQ(M().CancelPlace(), -34);
  EXPECT_EQ(StatusReads(), 2);
  EXPECT_EQ(Writes(0x08, 0x07) + Writes(0x08, 0x15), 0);
}

TEST_F(OncManagerTest, TheJog) {
  // Online: the start fails and may be tried again.
  ASSERT_EQ(M().ReadOnlineState(), 1);
  EXPECT_EQ(M().StartManuJog(1), -34);
  EXPECT_EQ(M().GetManuDirection(), kJogFailed);
  EXPECT_EQ(M().SendManuPulse(), 0);
  Manual();
  Amp().ClearRequests();
  EXPECT_EQ(M().StartManuJog(0), 0);
  EXPECT_EQ(M().GetManuDirection(), kJogMinus);
  EXPECT_EQ(Amp().RequestCount(), 0u);  // the start sends nothing
  EXPECT_EQ(M().StartManuJog(1), 0);    // a jog runs: nothing changes
  EXPECT_EQ(M().GetManuDirection(), kJogMinus);
  EXPECT_EQ(M().SelectManuSpeed(3), 0);
  EXPECT_EQ(State().manual_speed, 3);
  EXPECT_EQ(M().SendManuPulse(), 0);
  EXPECT_EQ(State().jog, emu::Jog::kMinus);
  EXPECT_EQ(M().StopManuJog(), 0);
  EXPECT_EQ(M().GetManuDirection(), kJogNone);
  EXPECT_EQ(State().jog, emu::Jog::kStopped);
  Amp().ClearRequests();
  EXPECT_EQ(M().SendManuPulse(), 0);  // stopped: nothing sent
  EXPECT_EQ(M().StopManuJog(), 0);
  EXPECT_EQ(Writes(0x08, 0x40) + Writes(0x08, 0x41), 0);
}

TEST_F(OncManagerTest, HomingRunsUntilTheSequenceLeavesItsMode) {
  Backend().AnswerNextBox(fw::IDOK);
  ASSERT_EQ(M().ChangeTrialMode(kTrialModeHoming), 0);
  ASSERT_EQ(M().RunHoming(), 0);
  std::uint8_t ended = 7;
  EXPECT_EQ(M().PollHoming(&ended), 0);
  EXPECT_EQ(ended, 0);  // sequence mode 9: still running
  int result = -1;
  for (int i = 0; i < 600 && ended == 0; ++i) {
    Session().RunFor(100);
    result = M().PollHoming(&ended);
  }
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(result, 0);  // completed: the operation state's flag
  // A failed read leaves `ended`.
  ended = 5;
  Fault("end-code:50");
  EXPECT_EQ(M().PollHoming(&ended), 6);
  EXPECT_EQ(ended, 5);
}

TEST_F(OncManagerTest, ForcedSignalPatterns) {
  // Nothing to send is success, whatever the answer area still holds.
  M().AnswerArea()[0] = 0x40;
  const std::uint8_t zero[8] = {};
  Amp().ClearRequests();
  EXPECT_EQ(M().WriteStsOut(zero), 0);
  EXPECT_EQ(Writes(0x0D, 4) + Writes(0x0D, 7), 0);
  // Outside the forced mode the amplifier refuses the pattern.
  const std::uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(M().SetStsOut(pattern), -27);
  Backend().AnswerNextBox(fw::IDOK);
  ASSERT_EQ(M().ChangeTrialMode(kTrialModeSignalOutput), 0);
  EXPECT_EQ(M().SetStsOut(pattern), 0);
  // Kind 0: seven bytes of outputs, the eighth in a command of its own.
  const std::array<std::uint8_t, 32> block = State().forced_pattern;
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 8),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(State().forced_fz, 8);
  // Another kind: eight bytes, no extra command.
  Quirks("amp-kind=1");
  Amp().ClearRequests();
  EXPECT_EQ(M().SetStsOut(pattern), 0);
  EXPECT_EQ(State().forced_pattern[7], 8);
  EXPECT_EQ(Writes(0x0D, 7), 0);
}

TEST_F(OncManagerTest, SequenceTestAndTeachAnswerWhetherTheAmplifierHasThem) {
  EXPECT_EQ(M().SetSequenceTest(3), 0);
  EXPECT_EQ(State().sequence_test, 3);
  EXPECT_EQ(M().Teach(12), 0);
  EXPECT_EQ(State().taught_point, 0x12);
  Amp().UpdateState([](emu::AmpState& s) { s.sequence_test_supported = false; });
  EXPECT_EQ(M().SetSequenceTest(1), -40);
}

// The run parameters of the older memory keep their digits and answer with
// their own decimals (P35, P36: 3; P84, P85: 1; P86: 2), whatever flag a write carries.
TEST_F(OncManagerTest, EasyTuningParametersReadBackAsWritten) {
  const std::uint8_t first[10] = {0x30, 2, 3, 4, 5, 0x10, 6, 7, 8, 9};
  EXPECT_EQ(M().WriteEasyParam(0, first), 0);
  const std::uint8_t alone[5] = {0x30, 0x10, 0x11, 0x12, 0x13};
  EXPECT_EQ(M().WriteEasyParam(54, alone), 0);  // the second of set 0 alone
  std::uint8_t back[15] = {};
  EXPECT_EQ(M().ReadEasyParam(0, back), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(back, back + 10),
            (std::vector<std::uint8_t>{0x30, 2, 3, 4, 5, 0x30, 0x10, 0x11, 0x12, 0x13}));
  // Digits that are no BCD are refused.
  const std::uint8_t bad[5] = {0x30, 0xA, 0xB, 0xC, 0xD};
  EXPECT_NE(M().WriteEasyParam(54, bad), 0);
  // The second set as the amplifier starts: 2.0 rev, 500.0 r/min, 1.00 s.
  EXPECT_EQ(M().ReadEasyParam(1, back), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(back, back + 15),
            (std::vector<std::uint8_t>{0x10, 0, 0, 0, 0x20, 0x10, 0, 0, 0x50, 0x00, 0x20, 0, 0, 0x01, 0x00}));
  // The second group of the basic parameters: four values of six bytes, written back unchanged.
  std::uint8_t basic[24] = {};
  EXPECT_EQ(M().ReadEasyParam2(1, basic), 0);
  EXPECT_NE(std::vector<std::uint8_t>(basic, basic + 24), std::vector<std::uint8_t>(24, 0));
  EXPECT_EQ(M().WriteEasyParam2(1, basic), 0);
  // A foreign amplifier is refused before anything is sent.
  Quirks("foreign-model");
  Amp().ClearRequests();
  EXPECT_EQ(M().WriteEasyParam(0, first), -22);
  EXPECT_EQ(Writes(0x03, 1), 0);
}

TEST_F(OncManagerTest, PositioningRunsAndTheirState) {
  Amp().UpdateState([](emu::AmpState& s) {
    emu::SetParamValue(s, emu::ParamNo(1, 1), 7);
    // Point 1 a long way off: 10,000,000 units.
    std::uint8_t* image = s.points.second[0].data();
    const std::uint8_t position[6] = {0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    std::copy(std::begin(position), std::end(position), image + 1);
  });
  Backend().AnswerNextBox(fw::IDOK);
  ASSERT_EQ(M().ChangeTrialMode(kTrialModePositioning), 0);
  std::uint8_t place[35] = {};
  EXPECT_EQ(M().ReadPlaceState(place), 0);
  EXPECT_EQ(M().GetPlaceState(), kPlaceReady);
  EXPECT_EQ(M().RunPlaceMotion(1), 0);
  EXPECT_EQ(M().GetPlaceState(), kPlaceRunning);
  Session().RunFor(50);
  EXPECT_EQ(M().ReadPlaceState(place), 0);
  EXPECT_EQ(place[2], 0x01);  // the executing point
  EXPECT_EQ(M().GetPlaceState(), kPlaceRunning);
  EXPECT_EQ(M().CancelPlaceMotion(), 0);
  for (int i = 0; i < 50 && M().GetPlaceState() != kPlaceReady; ++i) {
    Session().RunFor(100);
    ASSERT_EQ(M().ReadPlaceState(place), 0);
  }
  EXPECT_EQ(M().GetPlaceState(), kPlaceReady);
  // A failed read forgets the state.
  Fault("end-code:50");
  EXPECT_EQ(M().ReadPlaceState(place), 6);
  EXPECT_EQ(M().GetPlaceState(), kPlaceUnknown);
}

// Mended: each try of a command that starts a motion started it again when
// its answer was lost, and the motor was left running (or starting again at
// each try) while the link waited. (The jog and the easy runs have theirs
// in the dialogs' tests.)
TEST_F(OncManagerTest, AMotionCommandWhoseAnswerIsLostGoesOnceThenItsStopAndServoOff) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});      // the pauses between tries pass at once
  struct Case {
    const char* what;
    int mode;
    const char* fault;  // answers lost from the motion command on
    std::function<int(COncManager&)> command;
    const char* stop;   // the stop's request as "kind:high", "" for none
  };
  const std::vector<Case> cases = {
      {"skip feed", kTrialModeSkip, "bad-crc", [](COncManager& m) { return m.SendSkip(1); }, ""},
      {"homing", kTrialModeHoming, "bad-crc", [](COncManager& m) { return m.RunHoming(); }, "8:7"},
      {"point run", kTrialModePositioning, "bad-crc@1", [](COncManager& m) { return m.RunPlaceMotion(1); }, "8:7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Amp().Reset();
    PrdLink_Reset();
    Backend().AnswerNextBox(fw::IDOK);
    ASSERT_EQ(M().ChangeTrialMode(c.mode), 0);
    ASSERT_TRUE(emu::Energised(State()));
    Amp().ClearRequests();
    Fault(c.fault);
    const int result = c.command(M());
    EXPECT_TRUE(COncManager::IsLineFailure(result)) << result;
    // The command once: the first write of all, after the reads before it.
    std::string first;
    int same = 0;
    for (const emu::Bytes& r : Amp().Requests()) {
      if (r.size() < 20 || r[10] != 0x51) continue;
      const std::string key(r.begin() + 16, r.begin() + 20);
      if (first.empty()) first = key;
      same += key == first ? 1 : 0;
    }
    EXPECT_EQ(same, 1);
    // The command's lost answer has held the interface once: its stop and the
    // servo off go out on the turns that follow, each a turn of its own.
    EXPECT_EQ(Sent().find("servo-off"), std::string::npos) << Sent();
    Session().RunFor(50);
    const std::string sent = Sent();
    if (*c.stop) {
      const std::size_t second = sent.find(' ') + 1;
      EXPECT_EQ(sent.substr(second, sent.find(' ', second) - second), c.stop) << sent;  // right after the command
    }
    EXPECT_EQ(sent.substr(sent.rfind(' ') + 1), "servo-off") << sent;
    EXPECT_TRUE(M().GetMotionLost());
    EXPECT_EQ(M().GetMode(), -1);  // the next motion enters the mode again
    EXPECT_EQ(M().GetManuDirection(), kJogNone);
    Session().RunFor(3000);
    Amp().Sync();
    EXPECT_FALSE(emu::Energised(State()));
    EXPECT_FALSE(emu::MotorRunning(State()));
    EXPECT_EQ(State().drive.run, emu::Run::kNone);
    // The line back, the mode entered again: lost no more.
    Amp().SetFault(emu::Fault{});
    ASSERT_EQ(M().ChangeTrialMode(c.mode), 0);
    EXPECT_FALSE(M().GetMotionLost());
    EXPECT_TRUE(emu::Energised(State()));
    M().ChangeTrialMode(kTrialModeLeave);
  }
  Onc_SetWaitHook(nullptr);
}

// Mended: a stop whose link could not be opened (the interface unplugged)
// counted as sent and was owed no more, so it never reached the amplifier. It
// stays owed through the rounds that cannot open the link, and goes out on
// the first that can.
TEST_F(OncManagerTest, AStopWhoseLinkCannotBeOpenedIsOwedUntilItCan) {
  const v9test::KeptEmulatorTransport kept;
  const qli::Transport& emulator = kept.emulator;
  ASSERT_TRUE(emulator);
  static constexpr std::uint8_t kOut2On[8] = {0, 1}, kOut2Off[8] = {0, 2};
  struct Case {
    const char* what;
    int mode;
    std::function<void(COncManager&)> start;
    std::function<int(COncManager&)> stop;
    unsigned owed;
    std::function<bool()> reached;
  };
  const std::vector<Case> cases = {
      {"the jog's stop", kTrialModeManual,
       [](COncManager& m) {
         ASSERT_EQ(m.StartManuJog(1), 0);
         ASSERT_EQ(m.SendManuPulse(), 0);
       },
       [](COncManager& m) { return m.StopManuJog(); }, COncManager::kOwedJog,
       [] { return Writes(0x08, 0x41) > 0; }},
      {"the forced OUT off", kTrialModeSignalOutput,
       [](COncManager& m) {
         ASSERT_EQ(m.WriteStsOut(kOut2On), 0);
         ASSERT_EQ(State().dout[0] & 0x02, 0x02);
       },
       [](COncManager& m) { return m.WriteStsOut(kOut2Off); }, COncManager::kOwedSignals,
       [] { return (State().dout[0] & 0x02) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Amp().Reset();
    Backend().AnswerNextBox(fw::IDOK);
    ASSERT_EQ(M().ChangeTrialMode(c.mode), 0);
    c.start(M());
    qli::RegisterTransport(qli::kEmulatorTransport, {});
    EXPECT_EQ(c.stop(M()), OncSigned(kOncNotStarted));
    EXPECT_TRUE(M().IsStopOwed(c.owed));
    Session().RunFor(2100);
    EXPECT_TRUE(M().IsStopOwed(c.owed));
    Amp().ClearRequests();
    qli::RegisterTransport(qli::kEmulatorTransport, emulator);
    Session().RunFor(1100);
    EXPECT_FALSE(M().IsStopOwed(c.owed));
    Amp().Sync();
    EXPECT_TRUE(c.reached());
    EXPECT_EQ(M().ChangeTrialMode(kTrialModeLeave), 0);
  }
}

// An offline that the person asks for from the menu after a failed leave
// (closed anyway, the amplifier since started again online) is the newer
// command: the way back online that the leave owed does not undo it on the
// next turn; the servo off it owed still goes out.
TEST_F(OncManagerTest, AnOfflineAskedAfterAFailedLeaveIsNotUndoneByTheOnlineItOwed) {
  Manual();
  Amp().PowerCycle();
  M().OweLeave();
  Backend().AnswerNextBox(fw::IDOK);
  ASSERT_EQ(M().SwitchToOffline(), 0);
  ASSERT_TRUE(State().Offline());
  Amp().ClearRequests();
  Session().RunFor(2500);
  EXPECT_TRUE(State().Offline());
  EXPECT_EQ(Sent(), "servo-off");
  EXPECT_EQ(M().GetOwedStops(), 0u);
}

// The program's end makes a last round of what is owed. On a silent line each
// request waits a second at most, not the setup's time-out, and stays owed; on
// a line that answers, the owed stops reach the amplifier without the loop.
TEST_F(OncManagerTest, AtTheEndWhatIsOwedGoesOutOnceWaitingASecondAtMost) {
  Write("V9_SERVO.SET", SetupFile(6000, 1));
  Manual();
  ASSERT_TRUE(State().drive.pc_servo);
  M().OweLeave();
  const unsigned leave = COncManager::kOwedServoOff | COncManager::kOwedOnline;
  Fault("no-answer");
  const std::int64_t start = Onc_NowMs();
  M().SendOwedAtEnd();
  EXPECT_LT(Onc_NowMs() - start, 6000) << "two requests of a 6 s time-out";
  EXPECT_EQ(M().GetOwedStops(), leave);
  Amp().SetFault(emu::Fault{});
  M().SendOwedAtEnd();
  EXPECT_EQ(M().GetOwedStops(), 0u);
  Amp().Sync();
  EXPECT_FALSE(State().Offline());
  EXPECT_FALSE(State().drive.pc_servo);
}

// Mended: the servo went off right after a stop, the motor still at 3000 r/min,
// so that it coasted to rest (a vertical axis drops onto its brake): the
// leave of the test run (a close, the program's end) and the servo off owed
// after a motion whose answer was lost. Each waits until the amplifier's
// speed reads 0, under the servo.
TEST_F(OncManagerTest, TheServoGoesOffOnlyOnceTheMotorIsAtRest) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  struct Case {
    const char* what;
    std::function<void(COncManager&)> end;  // from the jog at full speed
  };
  const std::vector<Case> cases = {
      {"the leave right after the jog's stop",
       [](COncManager& m) {
         ASSERT_EQ(m.StopManuJog(), 0);
         EXPECT_EQ(m.ChangeTrialMode(kTrialModeLeave), 0);
       }},
      {"the servo off owed after a jog command's lost answer",
       [this](COncManager& m) {
         Fault("bad-crc:1");
         EXPECT_TRUE(COncManager::IsLineFailure(m.SendManuPulse()));
         Session().RunFor(2000);
         EXPECT_EQ(m.GetOwedStops(), 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Manual();
    ASSERT_EQ(M().SelectManuSpeed(7), 0);
    ASSERT_EQ(M().StartManuJog(1), 0);
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(M().SendManuPulse(), 0);
      Session().RunFor(150);
    }
    Amp().Sync();
    ASSERT_GT(emu::SignalValue(State(), emu::kMonSpeed), 2900);
    std::optional<std::int32_t> off_at;  // the speed as the servo went off
    Amp().SetObserver([&off_at, on = true](const emu::AmpState& s, std::int64_t) mutable {
      if (on && !emu::Energised(s)) off_at = emu::SignalValue(s, emu::kMonSpeed);
      on = emu::Energised(s);
    });
    c.end(M());
    Amp().Sync();
    Amp().SetObserver(nullptr);
    ASSERT_TRUE(off_at) << "the servo did not go off";
    EXPECT_EQ(*off_at, 0);
  }
}

// Mended: a held jog's repeat that fell due before the program's end had its
// turn (a busy machine) sent its jog command after the end was asked for,
// starting the motor again just before its stop. Once the program is told to
// end no motion command goes out; the stops still do.
TEST_F(OncManagerTest, NoMotionStartsOnceTheProgramIsToldToEnd) {
  struct SessionEnd {
    SessionEnd() { fw::RequestSessionEnd(); }
    ~SessionEnd() { fw::ClearSessionEnd(); }
  };
  struct Case {
    const char* what;
    int mode;
    std::function<int(COncManager&)> motion;
  };
  const std::vector<Case> cases = {
      {"a jog's command", kTrialModeManual, [](COncManager& m) { return m.SendManuPulse(); }},
      {"a skip feed", kTrialModeSkip, [](COncManager& m) { return m.SendSkip(1); }},
      {"a homing", kTrialModeHoming, [](COncManager& m) { return m.RunHoming(); }},
      {"an easy tuning run", kTrialModeEasyTune, [](COncManager& m) { return m.RunEasyOperation(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Backend().AnswerNextBox(fw::IDOK);
    ASSERT_EQ(M().ChangeTrialMode(c.mode), 0);
    if (c.mode == kTrialModeManual) {
      ASSERT_EQ(M().StartManuJog(1), 0);
    }
    Amp().ClearRequests();
    {
      const SessionEnd end;
      EXPECT_EQ(c.motion(M()), OncSigned(kOncCancelled));
      EXPECT_EQ(Amp().RequestCount(), 0u);
      if (c.mode == kTrialModeManual) {
        EXPECT_EQ(M().StopManuJog(true), 0);
        EXPECT_EQ(Writes(0x08, 0x41), 1) << "the stop";
      }
      EXPECT_EQ(M().ChangeTrialMode(kTrialModeLeave), 0);
    }
    Amp().Sync();
    EXPECT_FALSE(emu::MotorRunning(State()));
    EXPECT_FALSE(State().Offline());
  }
}

// The wait for rest costs one read of the speed when the motor is at rest,
// and ends after its bound when the speed never reads 0 (a motor turned by
// the load, a speed that never settles): the servo goes off then.
TEST_F(OncManagerTest, TheWaitForRestCostsOneReadAtRestAndEndsAfterItsBound) {
  const auto speed_reads = [] {
    int n = 0;
    for (const emu::Bytes& r : Amp().Requests())
      n += r.size() >= 20 && r[10] == 0x50 && r[16] == qli_req::kKindMonitor && r[19] == qli_req::kMonitorValues;
    return n;
  };
  Manual();
  Amp().ClearRequests();
  std::uint64_t start = fw::GetTickCount64();
  EXPECT_EQ(M().ChangeTrialMode(kTrialModeLeave), 0);
  EXPECT_EQ(speed_reads(), 1);
  EXPECT_LT(fw::GetTickCount64() - start, 100u);
  EXPECT_FALSE(State().drive.pc_servo);

  Manual();
  Amp().SetHandler(emu::kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorValues,
                   [](emu::AmpState&, const emu::Request&, emu::AnswerBody& b) {
                     b.data.assign(20, 0);
                     emu::Put32(b.data, 4, 12);  // 12 r/min, for ever
                   });
  start = fw::GetTickCount64();
  EXPECT_EQ(M().ChangeTrialMode(kTrialModeLeave), 0);
  const std::uint64_t waited = fw::GetTickCount64() - start;
  EXPECT_GE(waited, COncManager::kRestBoundMs);
  EXPECT_LT(waited, COncManager::kRestBoundMs + 200);
  EXPECT_FALSE(State().drive.pc_servo);
  EXPECT_FALSE(State().Offline());
}

}  // namespace
