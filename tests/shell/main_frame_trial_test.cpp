// The main frame's test-run dialogs against the emulated amplifier: their
// menu commands with check marks, the station text of the shown dialogs, and
// the program's end, which stops every test run and leaves the amplifier
// online with the servo off.
#include <functional>

#include "emulator/amplifier.h"
#include "emulator/drive.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "emulator/quirks.h"
#include "monitor/onc_manu_drv_dlg.h"
#include "onc/onc_manager.h"
#include "onc/station_state.h"
#include "platform/fw/clock.h"
#include "platform/fw/input.h"
#include "platform/loader/commands.h"
#include "resources/mqd9/ids.h"
#include "shell/main_frame.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Drives the test-run dialogs through the main frame and judges the outcome by the emulated
// amplifier's own state, not by what the dialogs report. Time passes through the session, and the
// amplifier's clock is tied to the framework's.
class FrameTrialTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL, COM1, 9600, 5, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n");
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,press\n999,0,\n999,0,\n");
    Amp().Reset();
    // The amplifier's time is the framework's tick count times 1000, so 600 ticks become 600,000.
    // The emulated drive thus moves in step with the clock the dialogs use.
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
    // Rebuilds the global manager in place, so its address stays valid while its state starts
    // anew. The two lines belong together: without the second, later code would use a destroyed
    // object.
    theOncManager.~COncManager();
    new (&theOncManager) COncManager();
    gwCommActivity = 0;
    Start();
    MakeMainWindow();
    main_ = std::make_unique<V9::CMainFrame>(frame_);
    ASSERT_EQ(main_->OnCreate(nullptr), 0);
    // OK to every question, No to a Yes/No one, unless a test queued another.
    Backend().AnswerBoxes([](const fw::MessageBoxRequest& r) {
      // The low four bits of the type hold the button set. Masking them out finds a Yes/No
      // question whatever icon or default button it has.
      return (r.type & 0x0F) == fw::MB_YESNO ? fw::IDNO : fw::IDOK;
    });
  }
  void TearDown() override {
    // The frame and its dialogs go before the manager is rebuilt, so that they are not left to
    // close against a new one.
    main_.reset();
    theOncManager.~COncManager();
    new (&theOncManager) COncManager();
    Amp().Reset();
    ShellTest::TearDown();
  }
  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }
  emu::AmpState Now() {
    // Brings the drive up to the present time first; the state read afterwards then includes the
    // motion since the last exchange.
    Amp().Sync();
    return Amp().State();
  }
  // Asks the frame for a command's menu state through its update handler. Each call starts with a
  // new CCmdUI, so a check mark from an earlier call cannot linger.
  fw::CCmdUI Update(fw::UINT id) {
    fw::CCmdUI ui;
    ui.m_nID = id;
    main_->OnUpdateTrialDrvDlg(&ui);
    return ui;
  }
  // The end state each test must reach: online, servo off, no run, motor still, normal mode and no
  // dialog shown. The text names the case in a failure message.
  void ExpectSafeEnd(const char* what) {
    // Gives the drive time to slow down; a check straight after the stop could still find the
    // motor turning.
    session_->RunFor(1000);
    const emu::AmpState s = Now();
    EXPECT_FALSE(s.Offline()) << what;
    EXPECT_FALSE(emu::Energised(s)) << what;
    EXPECT_EQ(s.drive.run, emu::Run::kNone) << what;
    EXPECT_FALSE(emu::MotorRunning(s)) << what;
    EXPECT_EQ(s.operating, emu::OperatingMode::kNormal) << what;
    EXPECT_EQ(main_->getShownTrialDrvDlgCount(), 0) << what;
    // Looks at the test-run bit alone, since the word also carries the bits of other link
    // activity.
    EXPECT_EQ(gwCommActivity & kCommTrialDialog, 0) << what;
  }

  std::unique_ptr<V9::CMainFrame> main_;
};

TEST_F(FrameTrialTest, TheCommandsToggleTheDialogsWithTheirCheckMarks) {
  const fw::UINT jog = motiq::ID_TRIAL_BASE + kTrialModeManual;
  EXPECT_TRUE(*Update(jog).enabled);
  EXPECT_EQ(Update(jog).check, 0);
  main_->OnTrialDrvDlg(jog);
  EXPECT_EQ(Update(jog).check, 1);
  EXPECT_EQ(main_->getShownTrialDrvDlgCount(), 1);
  // Opening the dialog is enough to take the amplifier offline; no run has been started yet.
  EXPECT_TRUE(Now().Offline());
  // The same command closes a dialog that is shown.
  main_->OnTrialDrvDlg(jog);
  EXPECT_EQ(Update(jog).check, 0);
  ExpectSafeEnd("toggled");
  // Every dialog is there: their commands are enabled.
  for (int mode : {kTrialModeHoming, kTrialModePositioning, kTrialModeEasyTune1, kTrialModePattern1,
                   kTrialModeEasyTune, kTrialModePattern, kTrialModeSignalOutput, kTrialModePulseOutput,
                   kTrialModeSequenceTest, kTrialModeTeach})
    EXPECT_TRUE(*Update(motiq::ID_TRIAL_BASE + static_cast<fw::UINT>(mode)).enabled) << mode;
}

TEST_F(FrameTrialTest, AStationChangeRewritesTheStationOfTheShownOneShotDialogs) {
  main_->OnTrialDrvDlg(motiq::ID_TRIAL_BASE + kTrialModePreset);
  COncTrialDrvDlg* preset = main_->TrialDlg(kTrialModePreset);
  ASSERT_TRUE(preset->m_bShown);
  // A marker text, so that the station text found below must have been written by the change.
  preset->SetDlgItemText(mqd9::IDC_ONC_STATION, "old");
  main_->ChangeTrialDrvAmpId(1);
  std::string text;
  preset->GetDlgItemText(mqd9::IDC_ONC_STATION, text);
  EXPECT_EQ(text, GetTargetAmpText(true));
  EXPECT_EQ(main_->HideAllTrialDlg(), 1);
  ExpectSafeEnd("station");
}

// Mended: the program's end closes every test-run dialog after stopping its
// run, so the last close takes the servo off; before, only online was sent.
TEST_F(FrameTrialTest, TheProgramsEndStopsTheJogAndLeavesTheServoOffAndOnline) {
  main_->OnTrialDrvDlg(motiq::ID_TRIAL_BASE + kTrialModeManual);
  // A second dialog without a run, so the end has to close both a busy and an idle one.
  main_->OnTrialDrvDlg(motiq::ID_TRIAL_BASE + kTrialModePreset);
  auto* jog = static_cast<COncManuDrvDlg*>(main_->TrialDlg(kTrialModeManual));
  ASSERT_TRUE(jog->m_bShown);
  fw::input::Activate(jog);
  // The button is held down and not released until after the program's end.
  fw::input::MouseDown(&jog->m_btnForward);
  session_->RunFor(600);
  // Proves the jog is really turning; without it the stop below would pass on a motor that never
  // started.
  ASSERT_GT(emu::SpeedRpm(Now()), 50);
  EXPECT_TRUE(V9::theApp.SaveAllModified());
  EXPECT_FALSE(jog->IsWindowVisible());
  EXPECT_FALSE(main_->TrialDlg(kTrialModePreset)->IsWindowVisible());
  // Released only after the checks that both dialogs are gone, so the stop cannot be put down to
  // letting go of the button.
  fw::input::MouseUp(&jog->m_btnForward);
  ExpectSafeEnd("program end");
}

TEST_F(FrameTrialTest, APositioningRunTheUserLetsGoOnKeepsTheProgramOpen) {
  const auto control_mode = emu::ParseQuirks("control-mode=7");
  // Must hold before the parsed quirks are dereferenced below.
  ASSERT_TRUE(control_mode);
  Amp().UpdateState([&](emu::AmpState& s) {
    emu::ApplyQuirks(s, *control_mode);
    // The table counts from 0, so index 1 is point 2. The value is large so that the run is still
    // going after 1000 ticks and through the refused end.
    emu::PutBcd10(s.points.second[1].data() + 2, 50'000'000);  // point 2: a long run
  });
  main_->OnTrialDrvDlg(motiq::ID_TRIAL_BASE + kTrialModePositioning);
  COncTrialDrvDlg* place = main_->TrialDlg(kTrialModePositioning);
  ASSERT_TRUE(place->m_bShown);
  place->SetDlgItemText(mqd9::IDC_PLD_POINT, "2");
  fw::input::Click(place, mqd9::IDC_PLD_START);
  session_->RunFor(1000);
  ASSERT_EQ(Now().drive.run, emu::Run::kPoint);
  // No to stopping it (asked by the stop of all runs and again by the close).
  EXPECT_FALSE(V9::theApp.SaveAllModified());
  EXPECT_TRUE(place->IsWindowVisible());
  // A refusal must leave the run as it was, not stop it and keep only the dialog.
  EXPECT_EQ(Now().drive.run, emu::Run::kPoint);
  // Yes: the run stops and the program may end.
  Backend().AnswerNextBox(fw::IDYES);
  // One queued Yes is enough: with the run stopped, the close has nothing left to ask. A further
  // question would get the fixture's No.
  EXPECT_TRUE(V9::theApp.SaveAllModified());
  ExpectSafeEnd("positioning");
}

// The program's end with each kind of motion or output going: every one ends
// stopped, the servo off, the outputs released and online, and the program
// may end.
TEST_F(FrameTrialTest, TheProgramsEndWithAnyTestRunGoingEndsItSafely) {
  // The going test is used twice: it must hold before the program's end, which proves the run
  // started, and fail after it.
  struct Case {
    const char* what;
    int mode;
    std::function<void(COncTrialDrvDlg*)> start;
    std::function<bool(const emu::AmpState&)> going;
  };
  const std::vector<Case> cases = {
      {"held jog", kTrialModeManual,
       [this](COncTrialDrvDlg* d) {
         fw::input::Activate(d);
         fw::input::MouseDown(&static_cast<COncManuDrvDlg*>(d)->m_btnForward);
         session_->Pump();
       },
       [](const emu::AmpState& s) { return emu::MotorRunning(s); }},
      {"skip feed", kTrialModeSkip, [](COncTrialDrvDlg* d) { fw::input::Click(d, mqd9::IDC_MANU_FORWARD); },
       [](const emu::AmpState& s) { return emu::MotorRunning(s); }},
      {"homing", kTrialModeHoming, [](COncTrialDrvDlg* d) { fw::input::Click(d, mqd9::IDC_HOMING_START); },
       [](const emu::AmpState& s) { return s.drive.run != emu::Run::kNone; }},
      {"point run", kTrialModePositioning,
       [this](COncTrialDrvDlg* d) {
         d->SetDlgItemText(mqd9::IDC_PLD_POINT, "2");
         fw::input::Click(d, mqd9::IDC_PLD_START);
         // The point run asks before it is stopped, and the fixture's rule would answer No and
         // keep the program open.
         Backend().AnswerNextBox(fw::IDYES);  // to stopping it
       },
       [](const emu::AmpState& s) { return s.drive.run == emu::Run::kPoint; }},
      {"easy tuning", kTrialModeEasyTune, [](COncTrialDrvDlg* d) { fw::input::Click(d, mqd9::IDC_EASY_START); },
       [](const emu::AmpState& s) { return s.drive.run == emu::Run::kBackAndForth; }},
      {"pattern run", kTrialModePattern, [](COncTrialDrvDlg* d) { fw::input::Click(d, mqd9::IDC_PATTERN_START); },
       [](const emu::AmpState& s) { return s.drive.run == emu::Run::kBackAndForth; }},
      {"forced OUT", kTrialModeSignalOutput,
       [](COncTrialDrvDlg* d) {
         // Radio button 1 stands for the second output, which is bit 0x02 of the first output byte
         // in the check below.
         fw::input::Click(d, mqd9::kStsOutRadio[1]);
         fw::input::Click(d, mqd9::IDC_STSOUT_ON);
       },
       [](const emu::AmpState& s) { return (s.dout[0] & 0x02) != 0; }},
      {"forced pulses", kTrialModePulseOutput,
       [](COncTrialDrvDlg* d) {
         fw::input::Click(d, mqd9::IDC_PLSOUT_Z);
         fw::input::Click(d, mqd9::IDC_PLSOUT_Z_ON);
       },
       [](const emu::AmpState& s) { return s.pulse_output; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The amplifier starts afresh for each case, so an output or run left by one cannot be taken
    // for the next one's. The clock and the quirks are therefore set again.
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
    const auto quirks = emu::ParseQuirks("control-mode=7");
    ASSERT_TRUE(quirks);
    Amp().UpdateState([&](emu::AmpState& s) {
      emu::ApplyQuirks(s, *quirks);
      emu::PutBcd10(s.points.second[1].data() + 2, 50'000'000);  // point 2: a long run
      // Long enough for the skip feed to be still moving when the program ends; a feed that
      // finished by itself would prove nothing.
      emu::SetParamValue(s, emu::ParamNo(2, 29), 100'000'000);   // a long skip feed
    });
    // The command toggles, so this opens the dialog only because it is not shown yet; each mode
    // comes up once in the list.
    main_->OnTrialDrvDlg(motiq::ID_TRIAL_BASE + c.mode);
    COncTrialDrvDlg* dlg = main_->TrialDlg(c.mode);
    ASSERT_TRUE(dlg->m_bShown);
    c.start(dlg);
    session_->RunFor(300);
    ASSERT_TRUE(c.going(Now()));
    EXPECT_TRUE(V9::theApp.SaveAllModified());
    EXPECT_FALSE(dlg->IsWindowVisible());
    session_->RunFor(1000);
    const emu::AmpState s = Now();
    EXPECT_FALSE(c.going(s));
    // Both outputs are checked after every case, not just after the two that force them.
    EXPECT_EQ(s.dout[0], 0);
    EXPECT_FALSE(s.pulse_output);
    // Only the jog case pressed the mouse button, so only that one has to release it before the
    // next case.
    if (c.mode == kTrialModeManual) fw::input::MouseUp(&static_cast<COncManuDrvDlg*>(dlg)->m_btnForward);
    ExpectSafeEnd(c.what);
  }
}

}  // namespace
