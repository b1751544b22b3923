// The test-run dialogs' opening, closing and activation against the emulated
// amplifier: refusals, the questions of the mode switches, two dialogs open
// together, a failed activation and every way of closing.
#include <algorithm>
#include <functional>

#include "link/texts/status_texts.h"
#include "monitor/onc_forced_dlgs.h"
#include "onc/station_state.h"
#include "tests/monitor/trial_fixture.h"

namespace {

using namespace mqd9;

std::string TrialErrText(int code) {
  char text[600] = {};
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof text, text);
  return text;
}

class TrialDlgBaseTest : public TrialDlgTest {
 protected:
  // A fresh amplifier, the homing dialog open and its homing running; no box counted yet.
  void StartHoming() {
    FreshAmp();
    ASSERT_TRUE(Open(kTrialModeHoming));
    fw::input::Click(Dlg(kTrialModeHoming), IDC_HOMING_START);
    Run(100);
    ASSERT_EQ(Now().drive.run, emu::Run::kHoming);
    NewBoxes();
  }
};

struct TrialOpenCase {
  const char* what;
  const char* quirks;
  int mode;
  std::vector<int> answers;        // to the questions, in order
  bool shown;
  std::vector<std::string> boxes;  // every box shown, in order
};

TEST_F(TrialDlgBaseTest, OpeningsAndRefusalsAsOneTable) {
  const std::string offline = Text(IDS_ONC_SWITCH_OFFLINE);
  const std::vector<TrialOpenCase> cases = {
      {"one-shot dialog: no question", "", kTrialModeAutoOffset, {}, true, {}},
      {"positioning start without control mode 7", "control-mode=0", kTrialModePositioning, {}, false,
       {Text(IDS_ONC_SET_POSITIONING_MODE)}},
      {"positioning start in control mode 7", "control-mode=7", kTrialModePositioning, {}, true,
       {offline, Text(IDS_ONC_TEACHING_READ_ASK)}},
      {"positioning start on kind 1", "amp-kind=1", kTrialModePositioning, {}, false, {TrialErrText(-40)}},
      {"teaching on kind 3", "amp-kind=3", kTrialModeTeach, {}, false, {TrialErrText(-40)}},
      {"command pulse clear on kind 2", "amp-kind=2", kTrialModeCommandClear, {}, false, {TrialErrText(-40)}},
      {"homing on kind 2", "amp-kind=2", kTrialModeHoming, {}, false, {TrialErrText(-40)}},
      {"jog, offline question cancelled: nothing shown after it", "", kTrialModeManual, {fw::IDCANCEL}, false,
       {offline}},
      {"jog, servo on refused: its own text", "servo-on-ignored", kTrialModeManual, {}, false,
       {offline, Text(IDS_ONC_SERVO_ON_FAILED)}},
      {"skip feed, servo on refused: the code's text", "servo-on-ignored", kTrialModeSkip, {}, false,
       {offline, TrialErrText(-38)}},
      {"foreign amplifier", "foreign-model", kTrialModePreset, {}, false, {TrialErrText(-22)}},
  };
  for (const TrialOpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    FreshAmp();
    Quirks(c.quirks);
    NewBoxes();
    for (int a : c.answers) Backend().AnswerNextBox(a);
    COncTrialDrvDlg* dlg = Dlg(c.mode);
    EXPECT_EQ(dlg->ShowTrialDlg(), c.shown);
    EXPECT_EQ(dlg->m_bShown, c.shown);
    EXPECT_EQ(dlg->IsWindowVisible(), c.shown);
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_EQ((gwCommActivity & kCommTrialDialog) != 0, c.shown);
    if (!c.shown) {
      EXPECT_FALSE(State().Offline());
      continue;
    }
    EXPECT_EQ(theOncManager.GetMode(), c.mode);
    std::string station;
    dlg->GetDlgItemText(IDC_ONC_STATION, station);
    EXPECT_EQ(station, GetTargetAmpText(true));
    if (c.mode == kTrialModePositioning) {
      std::string point;
      dlg->GetDlgItemText(IDC_PLD_POINT, point);
      EXPECT_EQ(point, "1");
    }
    EXPECT_TRUE(dlg->HideTrialDlg());
    ExpectSafeEnd(c.what);
  }
}

TEST_F(TrialDlgBaseTest, TwoDialogsOpenShareTheModeAndTheLastCloseLeavesIt) {
  ASSERT_TRUE(Open(kTrialModePreset, {}));
  ASSERT_TRUE(Open(kTrialModeAutoOffset, {}));
  EXPECT_EQ(theOncManager.GetMode(), kTrialModeAutoOffset);
  // Closing one switches nothing; activating the other takes its mode again.
  Amp().ClearRequests();
  EXPECT_TRUE(Dlg(kTrialModeAutoOffset)->HideTrialDlg());
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(theOncManager.GetMode(), -1);  // the closed dialog's mode is set no more
  EXPECT_NE(gwCommActivity & kCommTrialDialog, 0);
  fw::input::Activate(frame_);
  fw::input::Activate(Dlg(kTrialModePreset));
  EXPECT_EQ(theOncManager.GetMode(), kTrialModePreset);
  EXPECT_TRUE(Dlg(kTrialModePreset)->HideTrialDlg());
  ExpectSafeEnd("last close");
}

// Mended: a dialog closed while another stayed open left its mode set, so
// that its reopening switched nothing and showed it with the amplifier as
// the close had left it (back online, the servo off).
TEST_F(TrialDlgBaseTest, ADialogReopenedWhileAnotherIsOpenEntersItsModeAgain) {
  ASSERT_TRUE(Open(kTrialModePreset));
  ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
  ASSERT_TRUE(Now().Offline());
  ASSERT_TRUE(emu::Energised(Now()));
  // Its close takes the amplifier back online (it took it offline).
  Backend().AnswerNextBox(fw::IDOK);
  EXPECT_TRUE(Dlg(kTrialModeManual)->HideTrialDlg());
  EXPECT_FALSE(Now().Offline());
  EXPECT_FALSE(emu::Energised(Now()));
  EXPECT_NE(theOncManager.GetMode(), kTrialModeManual);
  // Reopened: asked and switched again, shown only in its own mode.
  NewBoxes();
  Amp().ClearRequests();
  ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_ONC_SWITCH_OFFLINE)});
  EXPECT_EQ(theOncManager.GetMode(), kTrialModeManual);
  EXPECT_TRUE(Now().Offline());
  EXPECT_TRUE(emu::Energised(Now()));
  EXPECT_NE(Sent().find("manual"), std::string::npos) << Sent();
  EXPECT_TRUE(Dlg(kTrialModeManual)->HideTrialDlg());
  EXPECT_TRUE(Dlg(kTrialModePreset)->HideTrialDlg());
  ExpectSafeEnd("reopened");
}

TEST_F(TrialDlgBaseTest, ARefusedOpeningKeepsTheBitWhileAnotherDialogIsShown) {
  ASSERT_TRUE(Open(kTrialModePreset, {}));
  Quirks("control-mode=0");
  EXPECT_FALSE(Dlg(kTrialModePositioning)->ShowTrialDlg());
  EXPECT_NE(gwCommActivity & kCommTrialDialog, 0);
  EXPECT_TRUE(Dlg(kTrialModePreset)->HideTrialDlg());
  EXPECT_EQ(gwCommActivity & kCommTrialDialog, 0);
}

TEST_F(TrialDlgBaseTest, TheLastCloseAsksAndCanBeRefused) {
  // Cancel at the online question keeps the dialog open and the amplifier offline.
  ASSERT_TRUE(Open(kTrialModeSkip));
  Backend().AnswerNextBox(fw::IDCANCEL);
  EXPECT_FALSE(Dlg(kTrialModeSkip)->HideTrialDlg());
  EXPECT_TRUE(Dlg(kTrialModeSkip)->m_bShown);
  EXPECT_TRUE(Dlg(kTrialModeSkip)->IsWindowVisible());
  EXPECT_TRUE(State().Offline());
  // A switch that fails asks whether to close anyway: No keeps it open, Yes closes.
  Quirks("online-ignored");
  NewBoxes();
  Backend().AnswerNextBox(fw::IDOK);
  Backend().AnswerNextBox(fw::IDNO);
  EXPECT_FALSE(Dlg(kTrialModeSkip)->HideTrialDlg());
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], TrialErrText(-61) + "\n" + TrialErrText(-20));
  EXPECT_EQ(Backend().Boxes().back().type, fw::MB_YESNO | fw::MB_ICONWARNING);
  EXPECT_TRUE(Dlg(kTrialModeSkip)->m_bShown);
  Backend().AnswerNextBox(fw::IDOK);
  Backend().AnswerNextBox(fw::IDYES);
  EXPECT_TRUE(Dlg(kTrialModeSkip)->HideTrialDlg());
  EXPECT_FALSE(Dlg(kTrialModeSkip)->IsWindowVisible());
  EXPECT_EQ(gwCommActivity & kCommTrialDialog, 0);
  // The servo went off before the online switch that did not take.
  EXPECT_FALSE(Now().drive.pc_servo);
}

TEST_F(TrialDlgBaseTest, AFailedSwitchOnActivationClosesTheDialog) {
  ASSERT_TRUE(Open(kTrialModePreset, {}));
  ASSERT_TRUE(Open(kTrialModeAutoOffset, {}));
  fw::input::Activate(frame_);
  Fault("end-code:50");
  NewBoxes();
  fw::input::Activate(Dlg(kTrialModePreset));
  Amp().SetFault(emu::Fault{});
  Session().Pump();  // the posted WM_CLOSE
  EXPECT_FALSE(Dlg(kTrialModePreset)->m_bShown);
  EXPECT_FALSE(Dlg(kTrialModePreset)->IsWindowVisible());
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{TrialErrText(6)});
  EXPECT_TRUE(Dlg(kTrialModeAutoOffset)->m_bShown);
  EXPECT_TRUE(Dlg(kTrialModeAutoOffset)->HideTrialDlg());
  ExpectSafeEnd("after the failed activation");
}

TEST_F(TrialDlgBaseTest, EnterDoesNothing) {
  ASSERT_TRUE(Open(kTrialModePreset, {}));
  fw::input::SetFocus(Dlg(kTrialModePreset)->GetDlgItem(IDC_PRESET_RUN));
  Amp().ClearRequests();
  Dlg(kTrialModePreset)->SendMessage(fw::WM_COMMAND, fw::IDOK, 0);
  EXPECT_TRUE(Dlg(kTrialModePreset)->IsWindowVisible());
  EXPECT_EQ(Amp().RequestCount(), 0u);
  EXPECT_TRUE(Dlg(kTrialModePreset)->HideTrialDlg());
}

// Mended: the skip-feed dialog opened with the focus on a motion button, so
// that Enter (or a key meant for another window) sent a skip feed.
TEST_F(TrialDlgBaseTest, NoOpeningLeavesTheFocusWhereEnterMovesTheMotor) {
  Quirks("control-mode=7");
  for (int mode = 1; mode <= kTrialDlgCount; ++mode) {
    SCOPED_TRACE(mode);
    COncTrialDrvDlg* dlg = Dlg(mode);
    ASSERT_TRUE(Open(mode)) << (Backend().Boxes().empty() ? "" : Backend().Boxes().back().text);
    fw::CWnd* focus = fw::CWnd::GetFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(dlg->IsChild(focus));
    const bool push = (focus->SendMessage(fw::WM_GETDLGCODE) & (fw::DLGC_DEFPUSHBUTTON | fw::DLGC_UNDEFPUSHBUTTON)) != 0;
    const int id = focus->GetDlgCtrlID();
    EXPECT_TRUE(!push || id == IDC_ONC_END || id == IDC_ONC_END_TIMED) << "focus on button " << id;
    // Enter where the focus is, and on each of the dialog's buttons: nothing
    // is sent, the dialog stays.
    std::vector<fw::CWnd*> targets{focus};
    for (fw::CWnd* c = dlg->GetWindow(fw::GW_CHILD); c; c = c->GetWindow(fw::GW_HWNDNEXT)) {
      const bool button = (c->SendMessage(fw::WM_GETDLGCODE) & (fw::DLGC_DEFPUSHBUTTON | fw::DLGC_UNDEFPUSHBUTTON)) != 0;
      const int cid = c->GetDlgCtrlID();
      if (button && cid != IDC_ONC_END && cid != IDC_ONC_END_TIMED && c->IsWindowEnabled() && c->IsWindowVisible())
        targets.push_back(c);
    }
    for (fw::CWnd* t : targets) {
      fw::input::SetFocus(t);
      Amp().ClearRequests();
      NewBoxes();
      fw::input::Key(fw::VK_RETURN);
      Run(100);
      int writes = 0;
      for (const emu::Bytes& r : Amp().Requests()) writes += r.size() > 10 && r[10] == 0x51 ? 1 : 0;
      EXPECT_EQ(writes, 0) << "Enter on " << t->GetDlgCtrlID();
      EXPECT_EQ(NewBoxes(), std::vector<std::string>{}) << "Enter on " << t->GetDlgCtrlID();
      EXPECT_TRUE(dlg->m_bShown);
    }
    EXPECT_TRUE(dlg->HideTrialDlg());
    ExpectSafeEnd(std::to_string(mode));
  }
}

// Every way of closing a dialog that drives the motor: skip feed, taken
// offline with the servo on.
TEST_F(TrialDlgBaseTest, EveryWayOfClosingEndsServoOffAndOnline) {
  struct ClosePath {
    const char* what;
    std::function<void(COncTrialDrvDlg*)> close;
  };
  const std::vector<ClosePath> paths = {
      {"end button", [](COncTrialDrvDlg* d) { fw::input::Click(d, IDC_ONC_END); }},
      {"Esc",
       [](COncTrialDrvDlg* d) {
         fw::input::SetFocus(d->GetDlgItem(IDC_MANU_FORWARD));
         fw::input::Key(fw::VK_ESCAPE);
       }},
      {"close box", [](COncTrialDrvDlg* d) { fw::input::Close(d); }},
      {"menu command", [this](COncTrialDrvDlg* d) { GetTrialDlgHost().toggleTrialDlg(d); }},
      {"posted WM_CLOSE",
       [this](COncTrialDrvDlg* d) {
         d->PostMessage(fw::WM_CLOSE);
         Session().Pump();
       }},
  };
  for (const ClosePath& p : paths) {
    SCOPED_TRACE(p.what);
    ASSERT_TRUE(Open(kTrialModeSkip));
    ASSERT_TRUE(Now().drive.pc_servo);
    fw::input::Click(Dlg(kTrialModeSkip), IDC_MANU_FORWARD);
    Run(50);
    p.close(Dlg(kTrialModeSkip));
    EXPECT_FALSE(Dlg(kTrialModeSkip)->m_bShown);
    EXPECT_FALSE(Dlg(kTrialModeSkip)->IsWindowVisible());
    ExpectSafeEnd(p.what);
  }
}

// Mended: after the amplifier had been restarted (online again, whatever the
// dialog had set), the close of easy tuning, forced OUT and forced pulses said
// "(STR1 bit6)" where the homing's close said that the amplifier was not
// offline. One meaning, one text.
TEST_F(TrialDlgBaseTest, AClosesRefusalByARestartedAmplifierSaysItIsNotOffline) {
  const std::string not_offline = TrialErrText(OncSigned(kOncNotOffline));
  struct Case {
    int mode;
    std::vector<int> answers;
    std::function<void()> start;
  };
  const std::vector<Case> cases = {
      {kTrialModeHoming, {}, [this] { fw::input::Click(Dlg(kTrialModeHoming), IDC_HOMING_START); }},
      {kTrialModeEasyTune, {}, [this] { fw::input::Click(Dlg(kTrialModeEasyTune), IDC_EASY_START); }},
      {kTrialModeSignalOutput, {fw::IDOK},
       [this] {
         fw::input::Click(Dlg(kTrialModeSignalOutput), kStsOutRadio[1]);
         fw::input::Click(Dlg(kTrialModeSignalOutput), IDC_STSOUT_ON);
       }},
      {kTrialModePulseOutput, {fw::IDOK},
       [this] {
         fw::input::Click(Dlg(kTrialModePulseOutput), IDC_PLSOUT_Z);
         fw::input::Click(Dlg(kTrialModePulseOutput), IDC_PLSOUT_Z_ON);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FreshAmp();
    ASSERT_TRUE(Open(c.mode, c.answers));
    c.start();
    Run(200);
    NewBoxes();
    FreshAmp();  // killed and started again: online, nothing set
    fw::input::Close(Dlg(c.mode));
    Run(100);
    const std::vector<std::string> boxes = NewBoxes();
    EXPECT_EQ(boxes.size(), 1u);
    for (const std::string& box : boxes) EXPECT_EQ(box, not_offline);
    EXPECT_FALSE(Dlg(c.mode)->IsWindowVisible());
    ExpectSafeEnd("restarted");
  }
}

// Mended: the amplifier power-cycled under a homing (the homing's cancel,
// owed while the line was down, answered by the fresh amplifier online): the
// box that said so gave the activation back to the dialog, whose activation
// asked "OFFLINEに切り換えます。" with nothing pressed and took the fresh
// amplifier offline with the servo on. Only the user's next deliberate act,
// the dialog's own start or its reopening, asks and switches it again.
TEST_F(TrialDlgBaseTest, AnAmplifierThatEndedTheControlIsSwitchedOnlyByTheUsersNextAct) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  const std::string offline_question = Text(IDS_ONC_SWITCH_OFFLINE);
  const std::string not_offline = TrialErrText(OncSigned(kOncNotOffline));
  const auto shown = [](const std::vector<std::string>& boxes, const std::string& text) {
    return std::find(boxes.begin(), boxes.end(), text) != boxes.end();
  };
  COncTrialDrvDlg* homing = Dlg(kTrialModeHoming);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"the dialog's own start", [&] { fw::input::Click(homing, IDC_HOMING_START); }},
      {"its reopening",
       [&] {
         ASSERT_TRUE(homing->HideTrialDlg());
         ASSERT_TRUE(Open(kTrialModeHoming));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartHoming());
    Fault("no-answer");  // the line down: the watch fails, its cancel is owed
    Run(500);
    FreshAmp();  // started again: online, servo off; the owed cancel reaches it
    Run(2000);
    ASSERT_TRUE(theOncManager.GetControlLost());
    // The activation the boxes gave back, and once more by a click on the dialog.
    fw::input::Activate(frame_);
    fw::input::Activate(homing);
    Run(100);
    std::vector<std::string> boxes = NewBoxes();
    EXPECT_TRUE(shown(boxes, not_offline));
    EXPECT_FALSE(shown(boxes, offline_question));
    EXPECT_FALSE(Now().Offline());
    EXPECT_FALSE(emu::Energised(Now()));
    EXPECT_TRUE(homing->m_bShown);
    c.act();
    Run(100);
    EXPECT_TRUE(shown(NewBoxes(), offline_question));
    EXPECT_TRUE(Now().Offline());
    EXPECT_TRUE(emu::Energised(Now()));
    EXPECT_FALSE(theOncManager.GetControlLost());
    EXPECT_TRUE(homing->HideTrialDlg());
    ExpectSafeEnd(c.what);
  }
}

// Mended: the amplifier power-cycled under a homing while the line stayed up:
// the homing's poll met the fresh amplifier (online, no homing) and said
// "the homing did not complete"; the manager took no notice that the
// amplifier had ended the control, so the dialog's close sent a cancel that
// the amplifier refused and an activation of another dialog would have
// switched it again. Now the watch ends, one box says that the amplifier is
// not offline, and no activation switches it.
TEST_F(TrialDlgBaseTest, AHomingWhoseAmplifierRestartedIsToldInOneBoxAndSwitchesNothing) {
  const std::string not_offline = TrialErrText(OncSigned(kOncNotOffline));
  COncTrialDrvDlg* homing = Dlg(kTrialModeHoming);
  ASSERT_NO_FATAL_FAILURE(StartHoming());
  FreshAmp();  // killed and started again at once: online, servo off, no homing
  Run(2000);
  EXPECT_TRUE(theOncManager.GetControlLost());
  fw::input::Activate(frame_);
  fw::input::Activate(homing);
  Run(100);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{not_offline});
  EXPECT_FALSE(Now().Offline());
  EXPECT_FALSE(emu::Energised(Now()));
  Amp().ClearRequests();
  EXPECT_TRUE(homing->HideTrialDlg());
  EXPECT_TRUE(NewBoxes().empty()) << "the close sent a cancel the fresh amplifier refused";
  ExpectSafeEnd("restarted under a homing");
}

}  // namespace
