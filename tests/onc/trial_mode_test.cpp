// Test-run mode changes, the support check, the menu's switches and the
// initialisation of the amplifier's data, against the emulated amplifier.
#include <functional>

#include "link/core/status.h"
#include "platform/fw/msgbox.h"
#include "resources/mqd9/ids.h"
#include "tests/onc/onc_fixture.h"
#include "uikit/progress_dlg.h"

namespace {

using namespace mqd9;

class TrialModeTest : public OncTest {};

// Takes the amplifier offline for mode 2 with the servo on, as the skip-feed dialog does.
void EnterSkipFeed(OncTest& t, COncManager& m) {
  // The answer is queued first because the question comes up inside ChangeTrialMode, which does
  // not return before it is answered.
  t.Session().backend().AnswerNextBox(fw::IDOK);
  // A failed ASSERT leaves this helper alone, not the test that called it.
  ASSERT_EQ(m.ChangeTrialMode(kTrialModeSkip), 0);
}

// One row of the mode table: a start state, the mode asked for, and what must be seen afterwards
// in the boxes, the commands, the manager and the amplifier.
struct ModeCase {
  const char* what;
  std::function<void(OncTest&, COncManager&)> before;  // the start state
  int mode;
  std::vector<int> answers;  // to the questions, in order
  std::vector<int> asked;    // the questions shown
  // Command names in sending order with a space between them; empty when nothing may be switched.
  const char* sent;          // the switching commands sent
  // 0 on success, otherwise a negative number that tells the causes apart: -31 a declined
  // question, -38 a servo that stays off, -62 an offline switch without effect.
  int result;
  // A declined question keeps the previous mode, while a failed change leaves -1.
  int mode_after;
  // The mode that took the amplifier offline. It is 0 when none did, and also when the menu's
  // switch did.
  int owner_after;
  bool locked;               // bit 0x40 of the station dialogs' lock
  bool offline_after;        // the amplifier's offline bit
};

TEST_F(TrialModeTest, ModeChangesAsOneTable) {
  const auto none = [](OncTest&, COncManager&) {};
  // Where a step after the offline switch fails, the command list ends with "online": the change
  // is rolled back before the error is returned. Where the offline switch itself has no effect,
  // there is nothing to roll back and "offline" stands alone.
  const std::vector<ModeCase> cases = {
      {"mode 4 on an online amplifier: nothing asked or switched", none, kTrialModeAutoOffset, {}, {}, "", 0, 4, 0,
       false, false},
      {"mode 2 online, OK: offline, servo on", none, kTrialModeSkip, {fw::IDOK}, {IDS_ONC_SWITCH_OFFLINE},
       "offline servo-on", 0, 2, 2, true, true},
      {"mode 2 online, Cancel: the previous mode stays", none, kTrialModeSkip, {fw::IDCANCEL},
       {IDS_ONC_SWITCH_OFFLINE}, "", -31, 0, 0, false, false},
      {"mode 1 online: offline, manual mode, servo on", none, kTrialModeManual, {fw::IDOK}, {IDS_ONC_SWITCH_OFFLINE},
       "offline manual servo-on", 0, 1, 1, true, true},
      {"mode 1 while the menu has the amplifier offline",
       [](OncTest& t, COncManager& m) {
         // The menu's switch leaves the owner at 0, so mode 1 finds an offline amplifier that
         // belongs to no mode and gives up with -41, without a question or a command.
         t.Session().backend().AnswerNextBox(fw::IDOK);
         ASSERT_EQ(m.SwitchToOffline(), 0);
       },
       kTrialModeManual, {}, {}, "", -41, -1, 0, false, true},
      {"mode 1 adopts an offline amplifier whose user declined to go online",
       [](OncTest& t, COncManager& m) {
         // Mode 2 has already sent offline and servo-on. Declining the way back leaves the
         // amplifier offline and marks the owner as declined, so mode 1 may take it over, and
         // "manual" is the one command left to send.
         EnterSkipFeed(t, m);
         t.Session().backend().AnswerNextBox(fw::IDCANCEL);
         ASSERT_EQ(m.RestoreOnline(kTrialModeSkip), -31);
         ASSERT_EQ(m.GetOfflineOwner(), kOfflineOwnerDeclined);
       },
       kTrialModeManual, {}, {}, "manual", 0, 1, 1, true, true},
      {"mode 0 after mode 2: servo off, online", EnterSkipFeed, kTrialModeLeave, {fw::IDOK}, {IDS_ONC_SWITCH_ONLINE},
       "servo-off online", 0, 0, 0, false, false},
      {"mode 15 asks and enters the forced signal mode", none, kTrialModeSignalOutput, {fw::IDOK},
       {IDS_ONC_FORCED_OUTPUT_MODE}, "forced-signals", 0, 15, 0, false, false},
      {"mode 16 while a forced mode is in force: no question, no command",
       [](OncTest&, COncManager& m) { m.SetPulseOutMode(true); }, kTrialModePulseOutput, {}, {}, "", 0, 16, 0, false,
       false},
      {"mode 11, easy mode refused: back online", [](OncTest&, COncManager&) { Quirks("easy-refused"); },
       kTrialModeEasyTune1, {fw::IDOK}, {IDS_ONC_SWITCH_OFFLINE}, "offline easy online", -35, -1, 0, false, false},
      {"mode 2, servo on does not take: back online", [](OncTest&, COncManager&) { Quirks("servo-on-ignored"); },
       kTrialModeSkip, {fw::IDOK}, {IDS_ONC_SWITCH_OFFLINE}, "offline servo-on online", -38, -1, 0, false, false},
      {"mode 2 while a sequence runs: back online", [](OncTest&, COncManager&) { Quirks("sequence-byte=1"); },
       kTrialModeSkip, {fw::IDOK}, {IDS_ONC_SWITCH_OFFLINE}, "offline servo-on online", -37, -1, 0, false, false},
      {"mode 5 on amplifier kind 1: back online", [](OncTest&, COncManager&) { Quirks("amp-kind=1"); },
       kTrialModePositioning, {fw::IDOK}, {IDS_ONC_SWITCH_OFFLINE}, "offline servo-on online", -71, -1, 0, false,
       false},
      {"mode 2, the offline switch does not take", [](OncTest&, COncManager&) { Quirks("offline-ignored"); },
       kTrialModeSkip, {fw::IDOK}, {IDS_ONC_SWITCH_OFFLINE}, "offline", -62, -1, 2, false, false},
      {"mode 0, the online switch does not take",
       [](OncTest& t, COncManager& m) {
         // The quirk is set after mode 2 has been entered, so that the start state is reached
         // normally and just the way back fails.
         EnterSkipFeed(t, m);
         Quirks("online-ignored");
       },
       kTrialModeLeave, {fw::IDOK}, {IDS_ONC_SWITCH_ONLINE}, "servo-off online", -61, -1, 0, true, true},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework makes one fixture for the whole test, so each row renews it by hand. Otherwise
    // the mode, owner and quirks of one row would leak into the next.
    TearDown();
    SetUp();
    // The start state may ask questions and send commands of its own. Boxes and requests are
    // cleared after it so that the checks below see those of the tested call alone.
    c.before(*this, M());
    Backend().ClearBoxes();
    Amp().ClearRequests();
    for (int a : c.answers) Backend().AnswerNextBox(a);
    EXPECT_EQ(M().ChangeTrialMode(c.mode), c.result);
    EXPECT_EQ(BoxTexts(), Texts(c.asked));
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(M().GetMode(), c.mode_after);
    EXPECT_EQ(M().GetOfflineOwner(), c.owner_after);
    EXPECT_EQ((gbAmpDlgLock & kAmpDlgLockTestRun) != 0, c.locked);
    EXPECT_EQ(State().Offline(), c.offline_after);
    // Each path has to give back the link it opened, the failing and declined ones too.
    EXPECT_EQ(M().GetLinkCount(), 0);
  }
}

TEST_F(TrialModeTest, TheSameModeAgainSendsNothingAndAFailureMakesTheNextCallSwitch) {
  ASSERT_EQ(M().ChangeTrialMode(kTrialModeAutoOffset), 0);
  Amp().ClearRequests();
  EXPECT_EQ(M().ChangeTrialMode(kTrialModeAutoOffset), 0);
  // The manager compares with the mode it remembers, so a repeated call does not even read the
  // status.
  EXPECT_EQ(Amp().RequestCount(), 0u);
  // After a failure the mode is -1, so even the failed mode switches again.
  Quirks("servo-on-ignored");
  Backend().AnswerNextBox(fw::IDOK);
  ASSERT_EQ(M().ChangeTrialMode(kTrialModeSkip), -38);
  // Without the quirk the servo can come on, so the second attempt differs from the first in the
  // amplifier alone.
  Amp().UpdateState([](emu::AmpState& s) { s.quirks = {}; });
  // The failed attempt put the amplifier back online, so going offline is asked about again and
  // needs a second answer.
  Backend().AnswerNextBox(fw::IDOK);
  EXPECT_EQ(M().ChangeTrialMode(kTrialModeSkip), 0);
  EXPECT_TRUE(State().ServoOn());
}

TEST_F(TrialModeTest, ServoOnIsReadBackAfterItsPause) {
  Backend().AnswerNextBox(fw::IDOK);
  const std::uint64_t before = fw::GetTickCount64();
  ASSERT_EQ(M().ChangeTrialMode(kTrialModeSkip), 0);
  // A lower bound only: the pause takes 100 ms, and the other steps of the change may add to it.
  EXPECT_GE(fw::GetTickCount64() - before, 100u);
}

TEST_F(TrialModeTest, RestoreOnlineOnlyForTheOwner) {
  EnterSkipFeed(*this, M());
  // A caller that is not the owner gets its own mode number back, here 1, which differs from 0 for
  // success and from the negative failures.
  EXPECT_EQ(M().RestoreOnline(kTrialModeManual), kTrialModeManual);  // not the owner: nothing
  EXPECT_TRUE(State().Offline());
  Backend().AnswerNextBox(fw::IDOK);
  EXPECT_EQ(M().RestoreOnline(kTrialModeSkip), 0);
  EXPECT_FALSE(State().Offline());
  EXPECT_EQ(M().GetOfflineOwner(), 0);
}

// An amplifier setup, a mode, and the expected verdict: 0 supported, -40 not on this amplifier
// kind, -22 a foreign model. The message is a text's resource id, or 0 for none.
struct SupportCase {
  const char* quirks;
  int mode;
  int result;
  int message;
};

TEST_F(TrialModeTest, SupportByAmplifierKindAndControlMode) {
  // Kind 0 can do positioning, but in control mode 0 it is refused with a message asking for the
  // right mode; control mode 7 passes. The -40 refusals carry no message.
  const std::vector<SupportCase> cases = {
      {"amp-kind=0,control-mode=0", kTrialModePositioning, -1, IDS_ONC_SET_POSITIONING_MODE},
      {"amp-kind=0,control-mode=7", kTrialModePositioning, 0, 0},
      {"amp-kind=0", kTrialModeTeach, 0, 0},
      {"amp-kind=1", kTrialModePositioning, -40, 0},
      {"amp-kind=1", kTrialModeTeach, -40, 0},
      {"amp-kind=1", kTrialModeHoming, 0, 0},
      {"amp-kind=3", kTrialModeTeach, -40, 0},
      {"amp-kind=2", kTrialModePulseOutput, -40, 0},
      {"amp-kind=2", kTrialModeCommandClear, -40, 0},
      {"amp-kind=2", kTrialModeSkip, 0, 0},
      {"amp-kind=7", kTrialModePositioning, 0, 0},
      {"foreign-model", kTrialModeSkip, -22, 0},
  };
  // The support check needs a new amplifier, not a new fixture. The clock is given again after the
  // reset; the tick count in milliseconds times 1000 makes microseconds, so 250 becomes 250000.
  const auto fresh_amplifier = [] {
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
  };
  for (const SupportCase& c : cases) {
    SCOPED_TRACE(std::string(c.quirks) + " mode " + std::to_string(c.mode));
    fresh_amplifier();
    Quirks(c.quirks);
    int message = 0;
    EXPECT_EQ(M().CheckTrialSupport(c.mode, &message), c.result);
    EXPECT_EQ(message, c.message);
  }
  // Only model kind 0 has the kinds' limits.
  fresh_amplifier();
  // The table above refuses pulse output with -40 for amp-kind=2. On another model kind the same
  // mode passes.
  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[1] = 2; s.sys_condition[11] = 2; });
  EXPECT_EQ(M().CheckTrialSupport(kTrialModePulseOutput, nullptr), 0);
  // A link that does not open counts as supported; a failed read is a -1.
  ::setenv("V9_QLI_TARGET", "tcp:127.0.0.1:1", 1);
  EXPECT_EQ(M().CheckTrialSupport(kTrialModeSkip, nullptr), 0);
  ::unsetenv("V9_QLI_TARGET");
  // The link must open again for this case, hence the removal of the variable just before: here
  // the read fails, not the opening.
  Fault("end-code:50");  // refused: the link's status 6
  EXPECT_EQ(M().CheckTrialSupport(kTrialModeSkip, nullptr), -1);
}

TEST_F(TrialModeTest, TheMenuSwitchesAskAndKeepTheOwner) {
  // Online: asked; Cancel leaves it online, OK takes it offline.
  Backend().AnswerNextBox(fw::IDCANCEL);
  EXPECT_EQ(M().SwitchToOffline(), -31);
  EXPECT_FALSE(State().Offline());
  Backend().AnswerNextBox(fw::IDOK);
  // Taken after the declined attempt, so that the increase checked below belongs to the successful
  // switch.
  const int refreshes = status_refreshes_;
  EXPECT_EQ(M().SwitchToOffline(), 0);
  EXPECT_TRUE(State().Offline());
  // Owner 0 while offline tells the menu's switch from a mode's; ChangeTrialMode relies on it to
  // refuse mode 1.
  EXPECT_EQ(M().GetOfflineOwner(), 0);
  EXPECT_EQ(M().GetSimulatedOffline(), 1);
  EXPECT_GT(status_refreshes_, refreshes);
  EXPECT_EQ(M().GetTargetStation(), 1);
  // Offline already: no question.
  Backend().ClearBoxes();
  EXPECT_EQ(M().SwitchToOffline(), 0);
  EXPECT_TRUE(Backend().Boxes().empty());
  // Online again: Cancel sends nothing; without asking it just switches.
  Backend().AnswerNextBox(fw::IDCANCEL);
  Amp().ClearRequests();
  EXPECT_EQ(M().SwitchToOnline(true), -31);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  // Drops the box of the declined question, or the check for no boxes below would find it.
  Backend().ClearBoxes();
  EXPECT_EQ(M().SwitchToOnline(false), 0);
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_FALSE(State().Offline());
  EXPECT_EQ(M().GetSimulatedOffline(), 0);
  // A connection file that cannot be read is the switch's failure.
  fs::remove(root_ / "V9_SERVO.CON");
  EXPECT_EQ(M().SwitchToOffline(), -3);
}

TEST_F(TrialModeTest, ASimulatedOnlineStateFollowsTheSwitchesNotTheAmplifier) {
  // Written before the first switch or query, because the setting is read a single time.
  Write("Motiq.INI", "[DEBUG]\nSimulateOnlineState=1\n");
  // Without the simulation this quirk would make the switch fail, as the -62 row of the mode table
  // shows. The 0 below therefore comes from the simulated state.
  Quirks("offline-ignored");
  Backend().AnswerNextBox(fw::IDOK);
  EXPECT_EQ(M().SwitchToOffline(), 0);  // the amplifier stays online, the simulation says offline
  std::uint16_t word = 0;
  EXPECT_EQ(M().IsOnline(&word), 0);
  EXPECT_EQ(word & 0x04, 0);
  // Read once: a changed setting counts from the next start.
  Write("Motiq.INI", "[DEBUG]\nSimulateOnlineState=0\n");
  // The amplifier is in fact still online, so a setting read again would change this answer.
  EXPECT_EQ(M().IsOnline(), 0);
}

// ---- Initialisation ------------------------------------------------------------------

struct InitRun {
  int result = 0;
  bool dialog = false;
  std::int64_t completed_ms = -1;  // from the opening, when the bar reached 100
  std::int64_t ended_ms = -1;      // from the opening, when the dialog's run ended
  int status_reads = 0;            // while the dialog ran
  std::string message, clip;
  bool cancel_enabled = true;
  bool wait_cursor = false;
};

class InitTest : public OncTest {
 protected:
  // Runs InitAmpData(kind), answering its question, through its progress
  // dialog in 100 ms steps of the framework's clock.
  InitRun Run(int kind, int answer = fw::IDOK) {
    InitRun run;
    Backend().AnswerNextBox(answer);
    // Runs in place of the modal loop, inside InitAmpData, so the dialog can be looked at and its
    // clock moved on before the call returns.
    Backend().OnModal(IDD_PROGRESS, [&](fw::CWnd& d) {
      auto& dlg = static_cast<CUieProgressDlg&>(d);
      run.dialog = true;
      run.message = d.GetDlgItemText(IDC_PROGRESS_TEXT);
      run.clip = dlg.m_strAnimation;
      run.cancel_enabled = d.GetDlgItem(fw::IDCANCEL)->IsWindowEnabled();
      run.wait_cursor = Backend().Cursor() == fw::IDC_WAIT;
      // Reads made before the dialog opened are subtracted, leaving those of the dialog's own
      // polling.
      const int reads = StatusReads();
      // Times are noted in steps of 100 ms. The limit of 20 s, twice the watchdog's time, ends the
      // loop even if the dialog stays open.
      for (std::int64_t t = 100; t <= 20000 && dlg.ContinueModal(); t += 100) {
        Session().RunFor(100);
        // Only the first sighting counts, since the completed state lasts until the dialog closes.
        if (run.completed_ms < 0 && dlg.m_nState == kUieProgressCompleted) run.completed_ms = t;
        if (!dlg.ContinueModal()) run.ended_ms = t;
      }
      run.status_reads = StatusReads() - reads;
    });
    run.result = M().InitAmpData(kind);
    return run;
  }
};

TEST_F(InitTest, PositioningDataWithoutKeysAsksTheAmplifierForAboutFiveSeconds) {
  // Points of both layouts changed before: the finished initialisation gives the factory data back.
  Amp().UpdateState([](emu::AmpState& s) {
    // Values put in by hand, so that the comparison with the factory images below shows a real
    // reset and not untouched data.
    s.points.first[4][1] = 0x12;
    s.points.second[30][2] = 0x34;
  });
  const InitRun run = Run(kInitPositioning);
  EXPECT_EQ(State().points.first[4], emu::DefaultPointImage1());
  EXPECT_EQ(State().points.second[30], emu::DefaultPointImage2());
  EXPECT_EQ(run.result, 0);
  ASSERT_TRUE(run.dialog);
  EXPECT_EQ(run.message, "初期化中です...");
  EXPECT_EQ(fs::path(run.clip).filename(), "pc2amp.avi");
  EXPECT_FALSE(run.cancel_enabled);
  EXPECT_TRUE(run.wait_cursor);
  EXPECT_EQ(run.completed_ms, 5000);
  // The completed dialog stays for another 1500 ms: 5000 + 1500 = 6500.
  EXPECT_EQ(run.ended_ms, 6500);
  // 5000 / 200 = 25, so polling stops at completion; going on until 6500 would give 32.
  EXPECT_EQ(run.status_reads, 25);  // one per 200 ms poll
  EXPECT_EQ(BoxTexts(), Texts({IDS_ONC_INIT_AMP_POSITIONING_ASK, IDS_ONC_INIT_DONE}));
  EXPECT_EQ(State().place_inits, 1u);
  EXPECT_EQ(M().GetLinkCount(), 0);
}

TEST_F(InitTest, OutcomesByKindSettingsAndAmplifier) {
  struct Case {
    const char* what;
    int kind;
    const char* ini;
    const char* quirks;
    // Sets how long the emulated initialisation stays busy; with 0 it is finished before a dialog
    // is needed.
    int init_reads;
    int result;
    std::int64_t completed_ms, ended_ms;
    std::vector<int> boxes;
  };
  // The delay of 100 is raised to 500, and the next 200 ms poll comes at 600; the dialog then ends
  // at 600 + 1500 = 2100. A reported failure closes it at once, without those 1500 ms, and the
  // watchdog does so at 10000. Neither shows a box after the question.
  const std::vector<Case> cases = {
      {"a short delay counts as 500 ms", kInitParameters, "[AMP]\nAmpInitDelay=100\n", "", 2, 0, 600, 2100,
       {IDS_ONC_INIT_AMP_PARAMS_ASK, IDS_ONC_INIT_DONE_POWER_CYCLE}},
      {"the amplifier reports a failure", kInitSystemParameters, "", "init-fails", 2, -1, -1, 600,
       {IDS_ONC_INIT_AMP_PARAMS_ASK}},
      {"an initialisation that never ends: the watchdog", kInitParameters, "", "init-endless", 2, -1, -1, 10000,
       {IDS_ONC_INIT_AMP_PARAMS_ASK}},
      {"done at once: no dialog", kInitParameters, "", "", 0, 0, -1, -1,
       {IDS_ONC_INIT_AMP_PARAMS_ASK, IDS_ONC_INIT_DONE_POWER_CYCLE}},
      {"the debug switch reports by time alone", kInitPositioning, "[DEBUG]\nSimulateAmpInitFinish=1\n",
       "init-endless", 2, 0, 5000, 6500, {IDS_ONC_INIT_AMP_POSITIONING_ASK, IDS_ONC_INIT_DONE}},
      {"a foreign amplifier", kInitParameters, "", "foreign-model", 2, -22, -1, -1, {IDS_ONC_INIT_AMP_PARAMS_ASK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Write("Motiq.INI", c.ini);
    Quirks(c.quirks);
    // Set after SetUp, which would otherwise replace the value with that of a new amplifier.
    Amp().UpdateState([&](emu::AmpState& s) { s.init_reads = c.init_reads; });
    const InitRun run = Run(c.kind);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.completed_ms, c.completed_ms);
    EXPECT_EQ(run.ended_ms, c.ended_ms);
    EXPECT_EQ(BoxTexts(), Texts(c.boxes));
    // With the debug switch, time alone decides, so the endless amplifier is not polled at all.
    if (std::string(c.ini).find("Simulate") != std::string::npos) {
      EXPECT_EQ(run.status_reads, 0);
    }
  }
}

TEST_F(InitTest, DecliningSendsNothingAndAnUnknownKindAsksNothing) {
  // Declining returns 0 just as success does; the missing requests show that nothing was started.
  EXPECT_EQ(Run(kInitParameters, fw::IDCANCEL).result, 0);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  Backend().ClearBoxes();
  // Called directly and not through Run, because an unknown kind must return before any question
  // or dialog.
  EXPECT_EQ(M().InitAmpData(2), -1);
  EXPECT_TRUE(Backend().Boxes().empty());
  // No registered station: the row read's status.
  Write("V9_SERVO.CON", "SERVO,1\n1\nheader\n999,0,\n");
  // The question is answered with OK, so the -1 comes from the row marked 999, and the count below
  // shows that no initialisation was started.
  EXPECT_EQ(Run(kInitParameters).result, -1);
  EXPECT_EQ(State().std_para_inits, 0u);
}

}  // namespace
