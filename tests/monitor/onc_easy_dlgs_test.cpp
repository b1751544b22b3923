// Easy tuning and pattern operation against the emulated motor: the run
// parameters read, checked, coloured and written; easy tuning to its end
// with the inertia ratio the plant has; the slow run lowering the gain on a
// ringing machine; the refusals of the start; the pattern run's stop
// handshake, elapsed time and regeneration warning; and every way of closing
// a running dialog, a dropped line among them, ending with the motor at rest,
// the servo off and the amplifier online.
#include <functional>

#include "emulator/handlers_params.h"
#include "link/core/transaction.h"
#include "monitor/onc_easy_dlgs.h"
#include "onc/station_state.h"
#include "tests/monitor/trial_fixture.h"

namespace {

using namespace mqd9;

// Requests of memory kind 8 code 0x33 with value `v` among those so far.
int EasySent(std::uint8_t v) {
  int n = 0;
  for (const emu::Bytes& r : emu::InProcessAmplifier().Requests())
    n += r.size() >= 20 && r[10] == 0x51 && r[16] == 0x08 && r[19] == 0x33 && r[18] == v ? 1 : 0;
  return n;
}

class EasyDlgsTest : public TrialDlgTest {
 protected:
  COncEasyTuneBaseDlg* Tune(int mode = kTrialModeEasyTune) { return static_cast<COncEasyTuneBaseDlg*>(Dlg(mode)); }
  COncEasyDriveBaseDlg* Drive(int mode = kTrialModePattern) { return static_cast<COncEasyDriveBaseDlg*>(Dlg(mode)); }
  std::string ItemText(COncTrialDrvDlg* d, int id) {
    std::string t;
    d->GetDlgItemText(id, t);
    return t;
  }
  bool Enabled(COncTrialDrvDlg* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled(); }
  bool Visible(COncTrialDrvDlg* d, int id) { return d->GetDlgItem(id)->IsWindowVisible(); }
  // Types `text` into the edit and moves the focus on, as a user leaving the field.
  void Enter(COncTrialDrvDlg* d, int id, const std::string& text, int next) {
    fw::input::SetFocus(d->GetDlgItem(id));
    d->SetDlgItemText(id, text);
    fw::input::SetFocus(d->GetDlgItem(next));
  }
  double Param(int group, int n) {
    double v = 0;
    Amp().UpdateState([&](emu::AmpState& st) { v = emu::ParamValue(st, emu::ParamNo(group, n)).value_or(-1); });
    return v;
  }
  void SetParam(int group, int n, double value) {
    Amp().UpdateState([&](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(group, n), value); });
  }
  // A short stroke and dwell, so that runs take little emulated time.
  void ShortRuns() {
    SetParam(1, 20, 0.5);
    SetParam(1, 21, 1000);
    SetParam(1, 22, 0.1);
  }
  // Polls until the dialog's run has ended (at most `seconds`).
  template <typename Dlg>
  void RunUntilIdle(Dlg* d, int seconds) {
    for (int i = 0; i < seconds && d->m_bRunning; ++i) Run(1000);
  }
};

TEST_F(EasyDlgsTest, OpeningShowsTheRunParametersOfTheAmplifier) {
  ASSERT_TRUE(Open(kTrialModeEasyTune));
  std::string caption;
  Tune()->GetWindowText(caption);
  EXPECT_EQ(caption, Text(IDS_EASY_CAPTION));
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_ACCEL), "100.0");
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_DECEL), "100.0");
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_STROKE), "2.00");
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_SPEED), "500.00");
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_TIMER), "1.000");
  auto* direction = static_cast<fw::CComboBox*>(Tune()->GetDlgItem(IDC_EASY_DIRECTION));
  EXPECT_EQ(direction->GetCount(), 3);
  EXPECT_EQ(direction->GetCurSel(), 0);
  // Easy tuning is chosen: its description, the speed writable, the acceleration not.
  EXPECT_EQ(Tune()->m_nTuneKind, 1);
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_DESCRIPTION), Text(IDS_EASY_TUNING_INFO_PICTURE));
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_COUNT_LABEL), Text(IDS_EASY_COUNT_OF_25));
  EXPECT_FALSE(Enabled(Tune(), IDC_EASY_MONITOR));
  fw::input::Click(Tune(), IDC_EASY_SLOWRUN);
  EXPECT_EQ(Tune()->m_nTuneKind, 0);
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_COUNT_LABEL), Text(IDS_EASY_COUNT_OF_ONE));
  EXPECT_FALSE(Visible(Tune(), IDC_EASY_ACCEL_TIME));
  fw::input::Click(Tune(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("opened");
  // The first variant: the older memory's values, the station in the caption.
  ASSERT_TRUE(Open(kTrialModeEasyTune1));
  Tune(kTrialModeEasyTune1)->GetWindowText(caption);
  EXPECT_EQ(caption, Text(IDS_EASY_CAPTION) + GetTargetAmpText(false));
  EXPECT_EQ(ItemText(Tune(kTrialModeEasyTune1), IDC_EASY_ACCEL), "0.100");
  EXPECT_EQ(ItemText(Tune(kTrialModeEasyTune1), IDC_EASY_STROKE), "2.0");
  EXPECT_EQ(ItemText(Tune(kTrialModeEasyTune1), IDC_EASY_SPEED), "500.0");
  EXPECT_EQ(ItemText(Tune(kTrialModeEasyTune1), IDC_EASY_TIMER), "1.00");
  fw::input::Click(Tune(kTrialModeEasyTune1), IDC_ONC_END_TIMED);
  ExpectSafeEnd("first variant");
}

// Mended: a field marked invalid is not sent for the amplifier to refuse;
// the write stops there.
TEST_F(EasyDlgsTest, InputIsCheckedColouredAndWrittenFieldByField) {
  ASSERT_TRUE(Open(kTrialModeEasyTune));
  EasyParamFields& f = Tune()->m_fields;
  NewBoxes();
  Enter(Tune(), IDC_EASY_STROKE, "abc", IDC_EASY_SPEED);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_EASY_BAD_INPUT)});
  EXPECT_EQ(f.Colour(IDC_EASY_STROKE), static_cast<long>(fw::RGB(255, 0, 0)));
  // Leaving it again with the same text says nothing more.
  Enter(Tune(), IDC_EASY_STROKE, "abc", IDC_EASY_SPEED);
  EXPECT_TRUE(NewBoxes().empty());
  Amp().ClearRequests();
  fw::input::Click(Tune(), IDC_EASY_WRITE);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_EASY_BAD_INPUT)});
  EXPECT_EQ(Amp().RequestCount(), 0u);
  // Valid input: its normal form, blue while it differs from the amplifier's.
  Enter(Tune(), IDC_EASY_STROKE, "3.5", IDC_EASY_SPEED);
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_STROKE), "3.50");
  EXPECT_EQ(f.Colour(IDC_EASY_STROKE), static_cast<long>(fw::RGB(0, 0, 255)));
  Enter(Tune(), IDC_EASY_TIMER, "1", IDC_EASY_SPEED);
  EXPECT_EQ(f.Colour(IDC_EASY_TIMER), 0);  // the same as the amplifier's 1.000
  fw::input::SelectItem(Tune()->GetDlgItem(IDC_EASY_DIRECTION), 2);
  fw::input::SetFocus(Tune()->GetDlgItem(IDC_EASY_SPEED));
  fw::input::Click(Tune(), IDC_EASY_WRITE);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_EASY_PARAMS_WRITTEN)});
  EXPECT_DOUBLE_EQ(Param(1, 20), 3.5);
  EXPECT_DOUBLE_EQ(Param(1, 23), 2);
  EXPECT_EQ(f.Colour(IDC_EASY_STROKE), 0);
  EXPECT_EQ(f.ByControl(IDC_EASY_STROKE)->amp_text, "3.50");
  // A write the amplifier refuses shows its text, marks the field and stops there.
  SetParam(2, 74, 1);
  Enter(Tune(), IDC_EASY_STROKE, "4", IDC_EASY_SPEED);
  Enter(Tune(), IDC_EASY_SPEED, "600", IDC_EASY_STROKE);
  fw::input::Click(Tune(), IDC_EASY_WRITE);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0], Text(IDS_EASY_PARAMS_WRITTEN));
  EXPECT_EQ(f.Colour(IDC_EASY_STROKE), static_cast<long>(fw::RGB(255, 0, 0)));
  EXPECT_EQ(f.Colour(IDC_EASY_SPEED), static_cast<long>(fw::RGB(0, 0, 255)));  // not reached
  EXPECT_DOUBLE_EQ(Param(1, 20), 3.5);
  SetParam(2, 74, 0);
  fw::input::Click(Tune(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("written");
}

TEST_F(EasyDlgsTest, EasyTuningRunsToItsEndAndFindsThePlantsInertia) {
  ShortRuns();
  Amp().UpdateState([](emu::AmpState& s) { s.drive.mechanics.load_ratio = 3.0; });
  ASSERT_TRUE(Open(kTrialModeEasyTune));
  NewBoxes();
  fw::input::Click(Tune(), IDC_EASY_START);
  ASSERT_EQ(Tune()->m_bRunning, 1);
  EXPECT_EQ(Tune()->m_byStartGain, 10);
  EXPECT_FALSE(Enabled(Tune(), IDC_EASY_WRITE));
  EXPECT_TRUE(Enabled(Tune(), IDC_EASY_MONITOR));
  EXPECT_TRUE(Tune()->m_animSmall.IsPlaying() || !Tune()->m_animSmall.IsOpen());
  Run(3000);
  EXPECT_EQ(Now().drive.run, emu::Run::kBackAndForth);
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_INERTIA), "3.0");
  RunUntilIdle(Tune(), 120);
  EXPECT_EQ(Tune()->m_bRunning, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_EASY_TUNING_DONE)});
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_PROGRESS), "100[%]");
  EXPECT_EQ(ItemText(Tune(), IDC_EASY_GAIN), "20");  // up to PA1_19
  EXPECT_EQ(Tune()->m_animGain.GetFrame(), 50);      // 10 up from the start
  EXPECT_DOUBLE_EQ(Param(1, 15), 20);
  EXPECT_NEAR(Param(1, 14), 3.0, 0.05);
  EXPECT_TRUE(Enabled(Tune(), IDC_EASY_WRITE));
  EXPECT_FALSE(Enabled(Tune(), IDC_EASY_MONITOR));
  fw::input::Click(Tune(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("tuned");
}

TEST_F(EasyDlgsTest, ASlowRunOnARingingMachineLowersTheGainBelowFive) {
  SetParam(1, 20, 0.2);
  SetParam(1, 22, 0.1);
  Amp().UpdateState([](emu::AmpState& s) { s.drive.mechanics.resonance_hz = 100; });
  ASSERT_TRUE(Open(kTrialModeEasyTune));
  fw::input::Click(Tune(), IDC_EASY_SLOWRUN);
  NewBoxes();
  fw::input::Click(Tune(), IDC_EASY_START);
  ASSERT_EQ(Tune()->m_bRunning, 1);
  Run(1000);
  EXPECT_LT(std::abs(emu::SpeedRpm(Now())), 11);  // at 10 r/min
  RunUntilIdle(Tune(), 60);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_EASY_SLOWRUN_NG3)});
  EXPECT_LT(Param(1, 15), 5);
  fw::input::Click(Tune(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("slow run");
}

TEST_F(EasyDlgsTest, TheStartIsRefusedForEachReasonTheTextNames) {
  const std::vector<std::pair<const char*, std::function<void(emu::AmpState&)>>> reasons = {
      {"BX on", [](emu::AmpState& s) { s.drive.conditions.free_run = true; }},
      {"+OT", [](emu::AmpState& s) { s.drive.conditions.plus_ot = true; }},
      {"tuning mode 2", [](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(1, 13), 2); }},
      {"write prohibited", [](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(2, 74), 1); }},
  };
  for (const auto& [what, set] : reasons) {
    SCOPED_TRACE(what);
    FreshAmp();
    ASSERT_TRUE(Open(kTrialModeEasyTune));
    Amp().UpdateState(set);
    NewBoxes();
    fw::input::Click(Tune(), IDC_EASY_START);
    EXPECT_EQ(Tune()->m_bRunning, 0);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_EASY_TUNING_NG1_START)});
    EXPECT_NE(Now().drive.run, emu::Run::kBackAndForth);
    Amp().UpdateState([](emu::AmpState& s) {
      s.drive.conditions = emu::Conditions{};
      emu::SetParamValue(s, emu::ParamNo(2, 74), 0);
    });
    fw::input::Click(Tune(), IDC_ONC_END_TIMED);
    ExpectSafeEnd(what);
  }
}

// Every close of a running dialog stops its run before the mode ends.
TEST_F(EasyDlgsTest, EveryCloseStopsTheRunningEasyTuningAndPatternRun) {
  for (int mode : {kTrialModeEasyTune, kTrialModeEasyTune1, kTrialModePattern, kTrialModePattern1}) {
    COncTrialDrvDlg* dlg = Dlg(mode);
    const int start = mode == kTrialModePattern || mode == kTrialModePattern1 ? IDC_PATTERN_START : IDC_EASY_START;
    const std::vector<std::pair<const char*, std::function<void()>>> paths = {
        {"end button", [&] { fw::input::Click(dlg, IDC_ONC_END_TIMED); }},
        {"Esc",
         [&] {
           fw::input::SetFocus(dlg->GetDlgItem(start));
           fw::input::Key(fw::VK_ESCAPE);
         }},
        {"close box", [&] { fw::input::Close(dlg); }},
        {"menu command", [&] { GetTrialDlgHost().toggleTrialDlg(dlg); }},
        {"all dialogs", [&] { dlg->HideTrialDlg(); }},
        {"stop of all test runs, then all dialogs",
         [&] {
           dlg->StopTrialDrv();
           EXPECT_NE(Now().drive.run, emu::Run::kBackAndForth);
           dlg->HideTrialDlg();
         }},
    };
    for (const auto& [what, close] : paths) {
      SCOPED_TRACE(std::string(what) + " of mode " + std::to_string(mode));
      ShortRuns();
      ASSERT_TRUE(Open(mode));
      fw::input::Click(dlg, start);
      Run(1000);
      ASSERT_EQ(Now().drive.run, emu::Run::kBackAndForth);
      Amp().ClearRequests();
      close();
      EXPECT_EQ(EasySent(0), 1);
      EXPECT_FALSE(dlg->IsWindowVisible());
      ExpectSafeEnd(what);
    }
  }
}

// Mended: a failed poll kept the link's tries for 19-22 s while the run went
// on, then stopped it, said only the line's failure, and took the click meant
// to stop it (queued meanwhile, or the first after the box) as a new start.
// Now the poll goes out once and the stop on the next turn; one box tells the
// failure with the run stopped or its stop not confirmed; the manager sends
// an unconfirmed stop each second until the amplifier answers, the caption
// says the run is stopping, and only a click after all that starts again.
TEST_F(EasyDlgsTest, AFailedPollStopsTheRunAtOnceOneBoxTellsItAndNoClickMeantToStopStarts) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  ShortRuns();
  struct Case {
    int mode;
    const char* fault;  // bad-crc: the requests get through, no answer can be read
  };
  for (const Case& c : {Case{kTrialModeEasyTune, "bad-crc"}, Case{kTrialModePattern, "bad-crc"},
                        Case{kTrialModePattern1, "bad-crc"}, Case{kTrialModeEasyTune, "no-answer"},
                        Case{kTrialModePattern, "no-answer"}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.fault);
    COncTrialDrvDlg* dlg = Dlg(c.mode);
    const bool pattern = c.mode != kTrialModeEasyTune;
    const int start = pattern ? IDC_PATTERN_START : IDC_EASY_START;
    const std::uint8_t run = pattern ? 4 : 3;
    const int stopped_text = pattern ? IDS_PATTERN_ENDED : IDS_EASY_TUNING_STOPPED;
    // A lost line: the amplifier's communication watchdog ends the run (v9amp --pc-timeout).
    Amp().UpdateState([](emu::AmpState& s) { s.drive.pc_timeout_us = 5'000'000; });
    ASSERT_TRUE(Open(c.mode));
    std::string caption;
    dlg->GetWindowText(caption);
    fw::input::Click(dlg, start);
    Run(1000);
    ASSERT_EQ(Now().drive.run, emu::Run::kBackAndForth);
    Fault(c.fault);
    Amp().ClearRequests();
    NewBoxes();
    // The person clicks again while the box is up, to stop the run: a click
    // queued before the end is told.
    Backend().AnswerBoxes([&](const fw::MessageBoxRequest&) {
      dlg->GetDlgItem(start)->PostMessage(fw::BM_CLICK);
      return fw::IDOK;
    });
    Run(1100);  // the poll fails, its stop goes out on the next turn
    EXPECT_EQ(EasySent(0), 1);
    const std::vector<std::string> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(Text(IDS_ONC_STOP_UNCONFIRMED)), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find(Text(stopped_text)), std::string::npos) << boxes[0];
    std::string stopping;
    dlg->GetWindowText(stopping);
    EXPECT_EQ(stopping, caption + Text(IDS_ONC_RUN_STOPPING));
    EXPECT_FALSE(dlg->GetDlgItem(start)->IsWindowEnabled());
    Run(6000);
    EXPECT_GE(EasySent(0), 5);  // sent again each second
    EXPECT_EQ(EasySent(run), 0) << "a click meant to stop started the run";
    EXPECT_TRUE(NewBoxes().empty());
    EXPECT_NE(Now().drive.run, emu::Run::kBackAndForth);
    // The line is back: the next try is answered, the dialog is idle again.
    Amp().SetFault(emu::Fault{});
    Backend().AnswerBoxes([](const fw::MessageBoxRequest&) { return fw::IDOK; });
    Run(1100);
    EXPECT_FALSE(theOncManager.IsStopOwed(COncManager::kOwedEasyRun));
    dlg->GetWindowText(stopping);
    EXPECT_EQ(stopping, caption);
    EXPECT_TRUE(dlg->GetDlgItem(start)->IsWindowEnabled());
    // No request reached it (no-answer): its watchdog ended the run and took
    // it online, which the refused stop says.
    const bool reached = std::string(c.fault) == "bad-crc";
    EXPECT_EQ(NewBoxes(), reached ? std::vector<std::string>{}
                                  : std::vector<std::string>{ErrText(OncSigned(kOncNotOffline))});
    EXPECT_EQ(EasySent(run), 0);
    // Only a deliberate press starts it again.
    fw::input::Click(dlg, start);
    EXPECT_EQ(EasySent(run), 1);
    fw::input::Close(dlg);
    ExpectSafeEnd("failed poll");
  }
  Onc_SetWaitHook(nullptr);
}

// A failed poll whose stop is answered: the one box says the run stopped.
TEST_F(EasyDlgsTest, AFailedPollWhoseStopIsAnsweredSaysTheRunStopped) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});
  ShortRuns();
  ASSERT_TRUE(Open(kTrialModePattern));
  fw::input::Click(Drive(), IDC_PATTERN_START);
  Run(1000);
  Fault("bad-crc:1");  // the next answer only
  NewBoxes();
  Run(1100);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(Text(IDS_PATTERN_ENDED)), std::string::npos) << boxes[0];
  EXPECT_EQ(Drive()->m_bRunning, 0);
  Run(1000);
  EXPECT_NE(Now().drive.run, emu::Run::kBackAndForth);
  fw::input::Close(Drive());
  Onc_SetWaitHook(nullptr);
  ExpectSafeEnd("stop answered");
}

// Mended: a poll that failed while the STOP click's question stood began the
// stop under it, and the OK then took the watch up again and sent the stop
// once more: the next poll on the still silent line told the same failure in
// a second box. The run is stopping already: the answer to the question adds
// nothing to it.
TEST_F(EasyDlgsTest, APollThatFailsUnderTheStopQuestionIsToldInOneBox) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  ShortRuns();
  for (int mode : {kTrialModePattern, kTrialModePattern1}) {
    SCOPED_TRACE(mode);
    COncTrialDrvDlg* dlg = Dlg(mode);
    ASSERT_TRUE(Open(mode));
    fw::input::Click(dlg, IDC_PATTERN_START);
    Run(1000);
    ASSERT_EQ(Now().drive.run, emu::Run::kBackAndForth);
    NewBoxes();
    bool asked = false;
    Backend().AnswerBoxes([&](const fw::MessageBoxRequest& r) {
      if (!asked && r.text == Text(IDS_PATTERN_END_ASK)) {
        asked = true;
        // The answers are lost while the person reads the question.
        Fault("bad-crc");
        Run(1100);
      }
      return fw::IDOK;
    });
    fw::input::Click(dlg, IDC_PATTERN_START);  // STOP
    Run(3000);
    std::vector<std::string> boxes = NewBoxes();
    int told = 0;
    for (const std::string& b : boxes) told += b.find(Text(IDS_ONC_STOP_UNCONFIRMED)) != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1) << ::testing::PrintToString(boxes);
    EXPECT_NE(Now().drive.run, emu::Run::kBackAndForth);
    // The line is back: the stop is answered and the dialog idle again.
    Amp().SetFault(emu::Fault{});
    Backend().AnswerBoxes([](const fw::MessageBoxRequest&) { return fw::IDOK; });
    Run(1100);
    EXPECT_FALSE(theOncManager.IsStopOwed(COncManager::kOwedEasyRun));
    EXPECT_TRUE(Enabled(dlg, IDC_PATTERN_START));
    EXPECT_TRUE(NewBoxes().empty());
    fw::input::Close(dlg);
    ExpectSafeEnd("failed poll under the question");
  }
  Onc_SetWaitHook(nullptr);
}

// Mended: a STOP click whose stop did not get through said the run had
// stopped and forgot it, so the close sent no stop either; then it stayed
// owed to the next click. The manager sends it again by itself.
TEST_F(EasyDlgsTest, AStopThatDoesNotGetThroughIsToldAndSentAgain) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});      // the pauses between tries pass at once
  ShortRuns();
  ASSERT_TRUE(Open(kTrialModeEasyTune));
  fw::input::Click(Tune(), IDC_EASY_START);
  Run(1000);
  ASSERT_EQ(Now().drive.run, emu::Run::kBackAndForth);
  Fault("no-answer");
  NewBoxes();
  Amp().ClearRequests();
  fw::input::Click(Tune(), IDC_EASY_START);  // STOP
  EXPECT_EQ(EasySent(0), 1);  // once: its answer is lost with the line
  Run(100);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(Text(IDS_ONC_STOP_UNCONFIRMED)), std::string::npos) << boxes[0];
  EXPECT_EQ(Tune()->m_bRunning, 1) << "the stop is still owed";
  Amp().SetFault(emu::Fault{});
  Amp().ClearRequests();
  Run(1100);
  EXPECT_EQ(EasySent(0), 1);
  EXPECT_EQ(Tune()->m_bRunning, 0);
  EXPECT_TRUE(NewBoxes().empty());
  fw::input::Click(Tune(), IDC_ONC_END_TIMED);
  Onc_SetWaitHook(nullptr);
  ExpectSafeEnd("stop sent again");
}

// Mended: the watch's poll failed as the amplifier restarted, and the close
// came before the stop that the failure owed; the close found the fresh
// amplifier online, had nothing to switch back and closed without a word.
TEST_F(EasyDlgsTest, ACloseAfterTheAmplifierRestartedUnderAFailedPollSaysItIsNotOffline) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});
  ShortRuns();
  ASSERT_TRUE(Open(kTrialModeEasyTune));
  fw::input::Click(Tune(), IDC_EASY_START);
  Run(1000);
  ASSERT_EQ(Now().drive.run, emu::Run::kBackAndForth);
  NewBoxes();
  Fault("no-answer");
  Tune()->OnTimer(COncEasyTuneBaseDlg::kPollTimer);  // fails: its stop is due on the next turn
  FreshAmp();
  Amp().SetFault(emu::Fault{});
  EXPECT_TRUE(Tune()->HideTrialDlg());
  Run(500);
  Onc_SetWaitHook(nullptr);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{ErrText(OncSigned(kOncNotOffline))});
  ExpectSafeEnd("closed after a restart");
}

// Mended: on a line whose answers were lost (the requests got through), each
// try of the start started the run again, and the dialog, told of a failure,
// left it running unwatched for the whole outage. The start goes once; its
// stop and the servo off on the turns right after.
TEST_F(EasyDlgsTest, AStartWhoseAnswerIsLostIsNotSentAgainAndTheRunStopsServoOff) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});      // the pauses between tries pass at once
  ShortRuns();
  for (int mode : {kTrialModePattern, kTrialModeEasyTune}) {
    SCOPED_TRACE(mode);
    COncTrialDrvDlg* dlg = Dlg(mode);
    const int start = mode == kTrialModeEasyTune ? IDC_EASY_START : IDC_PATTERN_START;
    const std::uint8_t run = mode == kTrialModeEasyTune ? 3 : 4;
    ASSERT_TRUE(Open(mode));
    Amp().ClearRequests();
    NewBoxes();
    // The answers are lost from the start on: the model check before it (and
    // the easy tuning's status read with its own) are answered.
    Fault(mode == kTrialModeEasyTune ? "bad-crc@3" : "bad-crc@1");
    fw::input::Click(dlg, start);
    Run(100);
    EXPECT_EQ(EasySent(run), 1);  // once
    EXPECT_GE(EasySent(0), 1);   // its stop
    EXPECT_EQ(Sent().find("servo-off"), Sent().rfind("servo-off")) << Sent();
    EXPECT_NE(Sent().find("servo-off"), std::string::npos) << Sent();
    EXPECT_EQ(NewBoxes().size(), 1u);
    Run(3000);
    emu::AmpState s = Now();
    EXPECT_NE(s.drive.run, emu::Run::kBackAndForth);
    EXPECT_FALSE(emu::Energised(s));
    EXPECT_FALSE(emu::MotorRunning(s));
    EXPECT_EQ(EasySent(run), 1);
    // The line is back: the next start takes the servo on again and runs.
    Amp().SetFault(emu::Fault{});
    Run(1100);
    fw::input::Click(dlg, start);
    Run(1000);
    EXPECT_EQ(Now().drive.run, emu::Run::kBackAndForth);
    fw::input::Close(dlg);
    ExpectSafeEnd("lost start");
  }
  Onc_SetWaitHook(nullptr);
}

TEST_F(EasyDlgsTest, ThePatternRunsUntilStoppedAndTheHandshakeEndsIt) {
  ShortRuns();
  SetParam(1, 37, 2000);  // a long deceleration keeps it stopping for a while
  SetParam(1, 38, 2000);
  ASSERT_TRUE(Open(kTrialModePattern));
  std::string caption;
  Drive()->GetWindowText(caption);
  EXPECT_EQ(caption, Text(IDS_PATTERN_CAPTION));
  EXPECT_EQ(ItemText(Drive(), IDC_PATTERN_ACCEL), "2000.0");
  fw::input::Click(Drive(), IDC_PATTERN_START);
  ASSERT_EQ(Drive()->m_bRunning, 1);
  EXPECT_EQ(ItemText(Drive(), IDC_PATTERN_ELAPSED), "00 : 00 : 00");
  Run(3000);
  EXPECT_EQ(ItemText(Drive(), IDC_PATTERN_ELAPSED), "00 : 00 : 03");
  // Cancel to the question lets it go on.
  NewBoxes();
  Backend().AnswerNextBox(fw::IDCANCEL);
  fw::input::Click(Drive(), IDC_PATTERN_START);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_PATTERN_END_ASK)});
  EXPECT_EQ(Drive()->m_nStopState, COncEasyDriveBaseDlg::kStopNone);
  Run(1000);
  EXPECT_EQ(Now().drive.run, emu::Run::kBackAndForth);
  // OK: the stop goes out; bits 7 and 6 hold the dialog stopping while the motor slows down.
  fw::input::Click(Drive(), IDC_PATTERN_START);
  EXPECT_EQ(Drive()->m_nStopState, COncEasyDriveBaseDlg::kStopAsked);
  EXPECT_FALSE(Enabled(Drive(), IDC_PATTERN_START));
  NewBoxes();
  Run(1000);
  if (Now().drive.run == emu::Run::kStopping) {
    EXPECT_EQ(Drive()->m_nStopState, COncEasyDriveBaseDlg::kStopAsked);
    EXPECT_FALSE(Enabled(Drive(), IDC_PATTERN_START));
  }
  RunUntilIdle(Drive(), 10);
  EXPECT_EQ(Drive()->m_bRunning, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_PATTERN_ENDED)});
  // The start comes back once the input queued before the end has gone by.
  EXPECT_FALSE(Enabled(Drive(), IDC_PATTERN_START));
  Run(20);
  EXPECT_TRUE(Enabled(Drive(), IDC_PATTERN_START));
  EXPECT_TRUE(Enabled(Drive(), IDC_PATTERN_WRITE));
  EXPECT_FALSE(Enabled(Drive(), IDC_PATTERN_MONITOR));
  fw::input::Click(Drive(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("pattern stopped");
}

// Mended: with the monitor stopped, a STOP ended the display on the next
// tick, whatever the amplifier did, and the run went unwatched. The status is
// read and the stop handshake followed as with the monitor on; only the
// values are not shown.
TEST_F(EasyDlgsTest, ElapsedTimeStopsAt99HoursAndAStopWithoutMonitorEndsByTheHandshake) {
  EXPECT_EQ(COncEasyDriveBaseDlg::ElapsedText(3 * 3600 + 25 * 60 + 7), "03 : 25 : 07");
  ShortRuns();
  ASSERT_TRUE(Open(kTrialModePattern));
  fw::input::Click(Drive(), IDC_PATTERN_START);
  Drive()->m_nElapsed = COncEasyDriveBaseDlg::kElapsedMax - 1;
  Run(1000);
  Run(1000);
  EXPECT_EQ(ItemText(Drive(), IDC_PATTERN_ELAPSED), "99 : 59 : 59");
  fw::input::Click(Drive(), IDC_PATTERN_MONITOR);
  EXPECT_EQ(Drive()->m_bMonitor, 0);
  EXPECT_EQ(ItemText(Drive(), IDC_PATTERN_MONITOR), Text(IDS_EASY_MONITOR_START));
  const std::string thermal = ItemText(Drive(), IDC_PATTERN_THERMAL);
  fw::input::Click(Drive(), IDC_PATTERN_START);
  NewBoxes();
  RunUntilIdle(Drive(), 10);
  EXPECT_EQ(Drive()->m_bRunning, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_PATTERN_ENDED)});
  EXPECT_EQ(ItemText(Drive(), IDC_PATTERN_THERMAL), thermal);  // not shown
  fw::input::Click(Drive(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("monitor off");
}

// Mended: the monitor button stopped the only watch of the run: easy
// tuning's poll with the display, pattern operation's read in its tick. A
// run that ended by itself was never told, one on a line that lost its
// answers went on unwatched, and a STOP whose stop did not get through ended
// the pattern run's display quietly. The watch goes on whatever the monitor
// shows: the end and the failure are told as with the monitor on.
TEST_F(EasyDlgsTest, WithTheMonitorStoppedTheRunIsStillWatched) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  enum class Then { kRunsToItsEnd, kAnswersLost, kStopOnADeadLine };
  struct Case {
    int mode;
    Then then;
  };
  for (const Case& c : {Case{kTrialModeEasyTune, Then::kRunsToItsEnd}, Case{kTrialModePattern, Then::kRunsToItsEnd},
                        Case{kTrialModeEasyTune, Then::kAnswersLost}, Case{kTrialModePattern, Then::kAnswersLost},
                        Case{kTrialModePattern1, Then::kAnswersLost}, Case{kTrialModeEasyTune, Then::kStopOnADeadLine},
                        Case{kTrialModePattern, Then::kStopOnADeadLine},
                        Case{kTrialModePattern1, Then::kStopOnADeadLine}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " then " + std::to_string(static_cast<int>(c.then)));
    COncTrialDrvDlg* dlg = Dlg(c.mode);
    const bool pattern = c.mode != kTrialModeEasyTune;
    const int start = pattern ? IDC_PATTERN_START : IDC_EASY_START;
    const int thermal = pattern ? IDC_PATTERN_THERMAL : IDC_EASY_THERMAL;
    FreshAmp();
    ShortRuns();
    // A ringing machine ends the pattern run by itself.
    if (pattern && c.then == Then::kRunsToItsEnd)
      Amp().UpdateState([](emu::AmpState& s) { s.drive.mechanics.resonance_hz = 100; });
    ASSERT_TRUE(Open(c.mode));
    std::string caption;
    dlg->GetWindowText(caption);
    fw::input::Click(dlg, start);
    fw::input::Click(dlg, pattern ? IDC_PATTERN_MONITOR : IDC_EASY_MONITOR);
    EXPECT_EQ(ItemText(dlg, pattern ? IDC_PATTERN_MONITOR : IDC_EASY_MONITOR), Text(IDS_EASY_MONITOR_START));
    const std::string shown = ItemText(dlg, thermal);
    NewBoxes();
    if (c.then == Then::kRunsToItsEnd) {
      for (int i = 0; i < 120 && (pattern ? Drive()->m_bRunning : Tune()->m_bRunning); ++i) Run(1000);
      EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(pattern ? IDS_PATTERN_ENDED : IDS_EASY_TUNING_DONE)});
      EXPECT_EQ(ItemText(dlg, thermal), shown);  // not shown
    } else {
      Run(1000);
      ASSERT_EQ(Now().drive.run, emu::Run::kBackAndForth);
      Amp().ClearRequests();
      Fault(c.then == Then::kAnswersLost ? "bad-crc" : "no-answer");
      if (c.then == Then::kAnswersLost) {
        Run(1100);  // the poll fails, its stop goes out on the next turn
      } else {
        fw::input::Click(dlg, start);  // STOP, OK to the question
        Run(100);
      }
      EXPECT_EQ(EasySent(0), 1);
      std::vector<std::string> boxes = NewBoxes();
      if (pattern && c.then == Then::kStopOnADeadLine) {
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), Text(IDS_PATTERN_END_ASK));
        boxes.erase(boxes.begin());
      }
      ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
      EXPECT_NE(boxes[0].find(Text(IDS_ONC_STOP_UNCONFIRMED)), std::string::npos) << boxes[0];
      std::string stopping;
      dlg->GetWindowText(stopping);
      EXPECT_EQ(stopping, caption + Text(IDS_ONC_RUN_STOPPING));
      // The line is back: the stop is answered, the dialog idle again.
      Amp().SetFault(emu::Fault{});
      Run(1100);
      EXPECT_FALSE(theOncManager.IsStopOwed(COncManager::kOwedEasyRun));
      dlg->GetWindowText(stopping);
      EXPECT_EQ(stopping, caption);
      EXPECT_TRUE(NewBoxes().empty());
    }
    Run(1000);
    EXPECT_NE(Now().drive.run, emu::Run::kBackAndForth);
    EXPECT_TRUE(Enabled(dlg, start));
    fw::input::Close(dlg);
    ExpectSafeEnd("monitor stopped");
  }
  Onc_SetWaitHook(nullptr);
}

TEST_F(EasyDlgsTest, EachModesRegenerationWarningRule) {
  ShortRuns();
  // Mode 14: shown as soon as the warning bit is set, then blinking.
  Amp().UpdateState([](emu::AmpState& s) { s.easy.regen_limit_j = 1e-6; });
  ASSERT_TRUE(Open(kTrialModePattern));
  fw::input::Click(Drive(), IDC_PATTERN_START);
  EXPECT_FALSE(Visible(Drive(), IDC_PATTERN_REGEN_TEXT));
  int shown = 0, hidden = 0;
  for (int i = 0; i < 6; ++i) {
    Run(1000);
    (Visible(Drive(), IDC_PATTERN_REGEN_TEXT) ? shown : hidden)++;
  }
  EXPECT_GE(shown, 2);
  EXPECT_GE(hidden, 2);
  Backend().AnswerNextBox(fw::IDOK);
  fw::input::Click(Drive(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("mode 14 warning");
  // Mode 12 with the check enabled at the first reading: shown from the tick after the bit.
  ASSERT_TRUE(Open(kTrialModePattern1));
  Amp().UpdateState([](emu::AmpState& s) { s.easy.regen_limit_j = 1e-6; });
  fw::input::Click(Drive(kTrialModePattern1), IDC_PATTERN_START);
  Run(1000);
  EXPECT_EQ(Drive(kTrialModePattern1)->m_byRegenState, 2);
  for (int i = 0; i < 6 && Drive(kTrialModePattern1)->m_byRegenState < 3; ++i) Run(1000);
  EXPECT_EQ(Drive(kTrialModePattern1)->m_byRegenState, 3);
  EXPECT_FALSE(Visible(Drive(kTrialModePattern1), IDC_PATTERN_REGEN_TEXT));
  Run(1000);
  EXPECT_TRUE(Visible(Drive(kTrialModePattern1), IDC_PATTERN_REGEN_TEXT));
  fw::input::Click(Drive(kTrialModePattern1), IDC_ONC_END_TIMED);
  ExpectSafeEnd("mode 12 warning");
  // Mode 12 on a station without the check: never shown.
  Amp().UpdateState([](emu::AmpState& s) { s.easy.regen_limit_j = 0; });
  ASSERT_TRUE(Open(kTrialModePattern1));
  fw::input::Click(Drive(kTrialModePattern1), IDC_PATTERN_START);
  Run(3000);
  EXPECT_EQ(Drive(kTrialModePattern1)->m_byRegenState, 1);
  EXPECT_FALSE(Visible(Drive(kTrialModePattern1), IDC_PATTERN_REGEN_TEXT));
  fw::input::Click(Drive(kTrialModePattern1), IDC_ONC_END_TIMED);
  ExpectSafeEnd("mode 12 no check");
}

// A ringing machine ends the pattern with end flag bit 2: mode 12 names the
// resonance, mode 14 reports the plain end.
TEST_F(EasyDlgsTest, EndFlagBitTwoIsTheResonanceInMode12Only) {
  ShortRuns();
  Amp().UpdateState([](emu::AmpState& s) { s.drive.mechanics.resonance_hz = 100; });
  for (const auto& [mode, text] : {std::pair{kTrialModePattern1, IDS_PATTERN_RESONANCE},
                                   std::pair{kTrialModePattern, IDS_PATTERN_ENDED}}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(Open(mode));
    fw::input::Click(Drive(mode), IDC_PATTERN_START);
    NewBoxes();
    RunUntilIdle(Drive(mode), 20);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(text)});
    fw::input::Click(Drive(mode), IDC_ONC_END_TIMED);
    ExpectSafeEnd("resonance");
  }
}

}  // namespace
