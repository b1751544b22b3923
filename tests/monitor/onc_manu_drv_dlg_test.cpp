// Manual operation and skip feed against the emulated motor: the speed list,
// a held jog button that keeps the motor turning, its release, the loss of
// activation, the other direction while one is held, a line that drops in
// the middle of a jog, and every close while the motor turns.
#include <algorithm>
#include <cmath>
#include <functional>

#include "link/core/transaction.h"
#include "link/texts/status_texts.h"
#include "emulator/handlers_params.h"
#include "monitor/onc_manu_drv_dlg.h"
#include "tests/monitor/trial_fixture.h"

namespace {

using namespace mqd9;

// The jog commands among the requests so far: "+", "-", "stop"; the speed
// selections as "speed N".
std::string JogSent() {
  std::string out;
  for (const emu::Bytes& r : emu::InProcessAmplifier().Requests()) {
    if (r.size() < 20 || r[10] != 0x51 || r[16] != 0x08) continue;
    const std::uint8_t mid = r[18], high = r[19];
    std::string name;
    if (high == 0x40) name = mid == 0 ? "+" : "-";
    else if (high == 0x41) name = "stop";
    else if (high == 0x09) name = "speed " + std::to_string(mid);
    else continue;
    out += (out.empty() ? "" : " ") + name;
  }
  return out;
}

// Repeated jog commands collapse to one: "+ + + stop" reads "+ stop".
std::string Collapsed(const std::string& sent) {
  std::string out, last;
  std::size_t at = 0;
  while (at <= sent.size()) {
    std::size_t end = sent.find(' ', at);
    if (end == std::string::npos) end = sent.size();
    const std::string word = sent.substr(at, end - at);
    if (!word.empty() && (word != last || (word != "+" && word != "-")))
      out += (out.empty() ? "" : " ") + word;
    last = word;
    at = end + 1;
  }
  return out;
}

std::string JogErrText(int code) {
  char text[600] = {};
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof text, text);
  return text;
}

class ManuDrvDlgTest : public TrialDlgTest {
 protected:
  COncManuDrvDlg* Jog() { return static_cast<COncManuDrvDlg*>(Dlg(kTrialModeManual)); }
  double Rpm() { return emu::SpeedRpm(Now()); }
};

TEST_F(ManuDrvDlgTest, EachShowingFillsTheSpeedsAndSelectsTheFirst) {
  EXPECT_EQ(Jog()->m_nSpeed, -999);
  EXPECT_EQ(Jog()->m_btnForward.m_nRepeat, 150);
  EXPECT_EQ(Jog()->m_btnReverse.m_nRepeat, 150);
  ASSERT_TRUE(Open(kTrialModeManual));
  ASSERT_EQ(Jog()->m_cmbSpeed.GetCount(), 7);
  std::string text;
  Jog()->m_cmbSpeed.GetLBText(6, text);
  char want[64];
  std::snprintf(want, sizeof want, Text(IDS_ONC_JOG_SPEED).c_str(), "7");
  EXPECT_EQ(text, want);
  EXPECT_EQ(Jog()->m_nSpeed, 1);
  EXPECT_EQ(JogSent(), "speed 1");
  fw::input::SelectItem(&Jog()->m_cmbSpeed, 3);
  EXPECT_EQ(Jog()->m_nSpeed, 4);
  EXPECT_EQ(Now().manual_speed, 4);
  // A refused selection keeps the speed the amplifier has.
  Fault("end-code:50");
  NewBoxes();
  fw::input::SelectItem(&Jog()->m_cmbSpeed, 5);
  Amp().SetFault(emu::Fault{});
  EXPECT_EQ(Jog()->m_nSpeed, 4);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{JogErrText(6)});
  EXPECT_TRUE(Jog()->HideTrialDlg());
  // The next showing starts at speed 1 again.
  ASSERT_TRUE(Open(kTrialModeManual));
  EXPECT_EQ(Jog()->m_nSpeed, 1);
  EXPECT_EQ(Jog()->m_cmbSpeed.GetCurSel(), 0);
  EXPECT_TRUE(Jog()->HideTrialDlg());
  ExpectSafeEnd("speeds");
}

TEST_F(ManuDrvDlgTest, AHeldButtonTurnsTheMotorAndItsReleaseStopsIt) {
  ASSERT_TRUE(Open(kTrialModeManual));
  Amp().ClearRequests();
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();  // the press is posted
  EXPECT_EQ(theOncManager.GetManuDirection(), kJogPlus);
  EXPECT_EQ(JogSent(), "+");  // the first command leaves on the press
  Run(1000);
  EXPECT_GT(Rpm(), 50);  // speed 1: 100 r/min
  EXPECT_EQ(Now().drive.run, emu::Run::kJog);
  fw::input::MouseUp(&Jog()->m_btnForward);
  EXPECT_EQ(theOncManager.GetManuDirection(), kJogNone);
  EXPECT_EQ(Collapsed(JogSent()), "+ stop");
  Run(1000);
  EXPECT_LT(std::abs(Rpm()), 1);
  // A repeat that comes after the release sends nothing.
  Amp().ClearRequests();
  Jog()->SendMessage(fw::WM_USER, kUieBtnRepeat, reinterpret_cast<fw::LPARAM>(&Jog()->m_btnForward));
  EXPECT_EQ(JogSent(), "");
  // Notifications from elsewhere are consumed.
  Jog()->SendMessage(fw::WM_USER, kUieBtnPressed, 0);
  EXPECT_EQ(JogSent(), "");
  EXPECT_TRUE(Jog()->HideTrialDlg());
  ExpectSafeEnd("release");
}

TEST_F(ManuDrvDlgTest, LosingActivationWhileHeldStopsTheJog) {
  ASSERT_TRUE(Open(kTrialModeManual));
  fw::input::MouseDown(&Jog()->m_btnReverse);
  Run(600);
  EXPECT_LT(Rpm(), -50);
  fw::input::Activate(frame_);
  Run(300);  // the button's next tick sees the dialog inactive
  EXPECT_EQ(theOncManager.GetManuDirection(), kJogNone);
  EXPECT_EQ(Collapsed(JogSent()), "speed 1 - stop");
  Run(1000);
  EXPECT_LT(std::abs(Rpm()), 1);
  EXPECT_TRUE(Jog()->HideTrialDlg());
  ExpectSafeEnd("deactivation");
}

// What was sent after the last stop ("" when it ended on a stop).
std::string AfterLastStop(const std::string& sent) {
  const std::size_t at = sent.rfind("stop");
  return at == std::string::npos ? sent : sent.substr(at + 4);
}

// Mended: a press that ended otherwise than by the button's own release (the
// mouse let go outside, taken, the focus or the activation moved, a box, an
// access key, the dialog hidden, the button disabled) kept the jog going
// until the button's next tick, or for ever, and a later repeat started the
// motor again.
TEST_F(ManuDrvDlgTest, EveryEndOfAPressSendsTheStopAtOnceAndNothingRepeatsTheJog) {
  struct Case {
    const char* what;
    std::function<void()> end;
    bool closes = false;
  };
  std::string sent_when_boxed;
  const std::vector<Case> cases = {
      {"let go outside the button", [this] { fw::input::MouseUp(Jog(), fw::CPoint(2, 2)); }},
      {"the mouse taken", [this] { frame_->SetCapture(); }},
      {"the focus moved", [this] { fw::input::SetFocus(&Jog()->m_cmbSpeed); }},
      {"Tab", [this] { fw::input::Key(fw::VK_TAB); }},
      {"the frame activated", [this] { fw::input::Activate(frame_); }},
      {"another program activated", [this] { fw::input::Deactivate(Jog()); }},
      {"a box over the dialog",
       [&] {
         Backend().AnswerBoxes([&](const fw::MessageBoxRequest&) {
           sent_when_boxed = JogSent();
           return fw::IDOK;
         });
         fw::ShowMessageBox(frame_->m_hWnd, "トレースが終了しました。", "", fw::MB_OK, 0);
       }},
      {"the reverse button's access key", [this] { fw::input::AccessKey(&Jog()->m_btnReverse); }},
      {"the end button's access key", [this] { fw::input::AccessKey(Jog()->GetDlgItem(IDC_ONC_END)); }, true},
      {"the dialog hidden", [this] { Jog()->ShowWindow(fw::SW_HIDE); }},
      {"the button disabled", [this] { Jog()->m_btnForward.EnableWindow(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Open(kTrialModeManual));
    Amp().ClearRequests();
    sent_when_boxed.clear();
    fw::input::MouseDown(&Jog()->m_btnForward);
    Session().Pump();
    Run(600);
    ASSERT_GT(Rpm(), 50);
    c.end();
    EXPECT_EQ(theOncManager.GetManuDirection(), kJogNone);
    const std::string at_end = JogSent();
    EXPECT_EQ(AfterLastStop(at_end), "") << at_end;
    EXPECT_EQ(at_end.find('-'), std::string::npos) << at_end;
    if (!sent_when_boxed.empty()) {
      EXPECT_EQ(AfterLastStop(sent_when_boxed), "") << sent_when_boxed;  // before the box was up
    }
    Run(1000);
    EXPECT_EQ(JogSent(), at_end);
    EXPECT_LT(std::abs(Rpm()), 1);
    // The mouse's own release comes later: nothing more goes out.
    if (fw::CWnd::GetCapture() == frame_) fw::CWnd::ReleaseCapture();
    fw::input::MouseUp(&Jog()->m_btnForward);
    Run(300);
    EXPECT_EQ(JogSent(), at_end);
    EXPECT_EQ(Jog()->m_bShown, !c.closes);
    Jog()->m_btnForward.EnableWindow(true);
    Backend().AnswerBoxes([](const fw::MessageBoxRequest& r) {
      return (r.type & 0x0F) == fw::MB_YESNO ? fw::IDNO : fw::IDOK;
    });
    if (Jog()->m_bShown) {
      EXPECT_TRUE(Jog()->HideTrialDlg());
    }
    ExpectSafeEnd(c.what);
  }
}

// Forward while reverse is held: the reverse press ends as the focus goes
// to forward (the mouse's button still down), and its stop goes out before
// forward, held by the space bar, jogs.
TEST_F(ManuDrvDlgTest, ForwardWhileReverseIsHeldStopsTheReverseFirst) {
  ASSERT_TRUE(Open(kTrialModeManual));
  Amp().ClearRequests();
  fw::input::MouseDown(&Jog()->m_btnReverse);
  Run(600);
  EXPECT_LT(Rpm(), -50);
  fw::input::SetFocus(&Jog()->m_btnForward);
  fw::input::KeyDown(fw::VK_SPACE);
  Session().Pump();
  EXPECT_EQ(theOncManager.GetManuDirection(), kJogPlus);
  EXPECT_EQ(Collapsed(JogSent()), "- stop +");
  // The reverse button's repeats are over; forward keeps the motor going.
  Run(1500);
  EXPECT_GT(Rpm(), 50);
  EXPECT_EQ(Collapsed(JogSent()), "- stop +");
  fw::input::KeyUp(fw::VK_SPACE);
  fw::input::MouseUp(&Jog()->m_btnReverse);
  EXPECT_TRUE(Jog()->HideTrialDlg());
  ExpectSafeEnd("both buttons");
}

TEST_F(ManuDrvDlgTest, ALineDroppedMidJogStopsTheMotorAndTheCloseStillEndsServoOff) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  ASSERT_TRUE(Open(kTrialModeManual));
  fw::input::MouseDown(&Jog()->m_btnForward);
  Run(600);
  ASSERT_GT(Rpm(), 50);
  // The line goes: the next jog command fails, and so does the stop after it.
  Fault("no-answer");
  NewBoxes();
  Run(150);
  EXPECT_EQ(theOncManager.GetManuDirection(), kJogNone);
  EXPECT_EQ(NewBoxes().size(), 1u);  // one box, the stop's
  // The amplifier ends the jog itself when its commands stop coming.
  Run(1000);
  EXPECT_LT(std::abs(Rpm()), 1);
  EXPECT_NE(Now().drive.run, emu::Run::kJog);
  // The line is back: the close sends the stop it owes, then servo off and online.
  Amp().SetFault(emu::Fault{});
  Amp().ClearRequests();
  fw::input::Click(Jog(), IDC_ONC_END);
  EXPECT_EQ(JogSent(), "stop");
  EXPECT_EQ(Sent(), "8:65 servo-off online");
  ExpectSafeEnd("dropped line");
}

// Mended: on a line whose answers were lost (the requests got through), each
// try of a held jog's command started the motor again, and the repeats went
// on at every tick while the line stayed so.
TEST_F(ManuDrvDlgTest, AJogCommandWhoseAnswerIsLostIsNotSentAgainAndTheMotorStopsServoOff) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});      // the pauses between tries pass at once
  ASSERT_TRUE(Open(kTrialModeManual));
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  Run(600);
  ASSERT_GT(Rpm(), 50);
  Fault("bad-crc");  // every answer from now on is spoiled
  Amp().ClearRequests();
  NewBoxes();
  Run(150);  // the next repeat
  const std::string sent = JogSent();
  EXPECT_EQ(sent.rfind("+", 0), 0u) << sent;  // the jog command once, then its stop
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '+'), 1) << sent;
  EXPECT_EQ(Sent().find("servo-off"), Sent().rfind("servo-off")) << Sent();  // servo off once, after the stop
  EXPECT_GT(Sent().find("servo-off"), Sent().find("8:65")) << Sent();
  EXPECT_EQ(theOncManager.GetManuDirection(), kJogNone);
  EXPECT_EQ(NewBoxes().size(), 1u);
  // The button is still held: its repeats send no jog while the line is so;
  // the stop, unconfirmed, goes out again each second.
  Run(2000);
  const std::string later = JogSent();
  EXPECT_EQ(std::count(later.begin(), later.end(), '+'), 1) << later;
  EXPECT_EQ(later.rfind(sent, 0), 0u) << later;
  EXPECT_GE(std::count(later.begin(), later.end(), 's'), 2) << later;
  EXPECT_EQ(NewBoxes().size(), 0u);
  const emu::AmpState s = Now();
  EXPECT_FALSE(emu::Energised(s));
  EXPECT_FALSE(emu::MotorRunning(s));
  EXPECT_NE(s.drive.run, emu::Run::kJog);
  // The line is back: the next press sends what is still owed first, then
  // takes the servo on again and jogs.
  Amp().SetFault(emu::Fault{});
  fw::input::MouseUp(&Jog()->m_btnForward);
  Amp().ClearRequests();
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  Run(600);
  EXPECT_GT(Rpm(), 50);
  EXPECT_NE(Sent().find("servo-on"), std::string::npos) << Sent();
  fw::input::MouseUp(&Jog()->m_btnForward);
  EXPECT_TRUE(Jog()->HideTrialDlg());
  Onc_SetWaitHook(nullptr);
  ExpectSafeEnd("lost answers");
}

// Mended: after the jog's motion was lost, activating another open dialog
// did not switch to its mode (the loss was the whole manager's), so that
// dialog refused every command until it was closed and opened again.
TEST_F(ManuDrvDlgTest, AfterALostJogAnotherOpenDialogStillSwitchesToItsModeWhenActivated) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});      // the pauses between tries pass at once
  ASSERT_TRUE(Open(kTrialModePreset));
  ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  Run(600);
  Fault("bad-crc");
  Run(150);  // the next repeat is lost
  ASSERT_TRUE(theOncManager.GetMotionLost());
  Amp().SetFault(emu::Fault{});
  fw::input::MouseUp(&Jog()->m_btnForward);
  fw::input::Activate(Jog());
  EXPECT_EQ(theOncManager.GetMode(), -1) << "the jog's own activation leaves the servo off";
  fw::input::Activate(Dlg(kTrialModePreset));
  EXPECT_EQ(theOncManager.GetMode(), kTrialModePreset);
  EXPECT_FALSE(theOncManager.GetMotionLost());
  EXPECT_TRUE(Now().Offline());
  EXPECT_TRUE(Jog()->HideTrialDlg());
  EXPECT_TRUE(Dlg(kTrialModePreset)->HideTrialDlg());
  Onc_SetWaitHook(nullptr);
  ExpectSafeEnd("lost jog, then the other dialog");
}

// Mended: an amplifier that stopped answering in the middle of a held jog
// gave a box for each failed request (the jog command, the release's stop),
// and the close another four (the stop, the switch back online failing, its
// question, then the online question on top), after which Esc no longer
// reached the dialog; closed anyway, it left the amplifier offline.
TEST_F(ManuDrvDlgTest, ALineLostMidJogGivesOneBoxAndItsCloseAsksOnce) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  ASSERT_TRUE(Open(kTrialModeManual));
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  Run(600);
  ASSERT_GT(Rpm(), 50);
  Fault("no-answer");  // the amplifier is gone
  NewBoxes();
  Run(150);
  const std::string lost = JogErrText(OncSigned(kOncNoAnswer));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{lost});
  Run(1000);  // the button still held: its repeats send nothing
  fw::input::MouseUp(&Jog()->m_btnForward);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  // A new press is a new try: its failure is told (once).
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  Run(300);
  fw::input::MouseUp(&Jog()->m_btnForward);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{lost});
  // The close asks once whether to close anyway; No keeps the dialog, and
  // Esc still reaches it.
  const std::string ask = lost + "\n" + JogErrText(OncSigned(kOncCloseAnyway));
  Backend().AnswerNextBox(fw::IDNO);
  fw::input::Click(Jog(), IDC_ONC_END);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{ask});
  EXPECT_TRUE(Jog()->m_bShown);
  EXPECT_TRUE(Jog()->IsWindowEnabled());
  fw::input::SetFocus(Jog()->GetDlgItem(IDC_MANU_SPEED));
  Backend().AnswerNextBox(fw::IDYES);
  fw::input::Key(fw::VK_ESCAPE);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{ask});
  EXPECT_FALSE(Jog()->m_bShown);
  EXPECT_FALSE(Jog()->IsWindowVisible());
  // The amplifier ended the jog itself when its commands stopped coming; the
  // servo off and the way back online that the close owed reach it once the
  // line answers again.
  Amp().SetFault(emu::Fault{});
  Run(2500);
  EXPECT_FALSE(emu::MotorRunning(Now()));
  EXPECT_NE(Now().drive.run, emu::Run::kJog);
  EXPECT_FALSE(Now().Offline());
  EXPECT_FALSE(Now().drive.pc_servo);
  EXPECT_EQ(theOncManager.GetOwedStops(), 0u);
  // The next opening takes the amplifier offline again, and its close ends
  // as every close does.
  NewBoxes();
  ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{fw::LoadString(IDS_ONC_SWITCH_OFFLINE)});
  fw::input::Click(Jog(), IDC_ONC_END);
  ExpectSafeEnd("after the lost line");
}

// Mended: an amplifier that ended the test-run control by itself (here a
// power cycle) left the dialog behaving as offline: no word of it, the next
// press refused, and the close asking to go online though it was.
TEST_F(ManuDrvDlgTest, AnAmplifierThatEndedTheTestRunItselfIsFollowedAndToldOnce) {
  ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
  ASSERT_TRUE(Now().Offline());
  Amp().PowerCycle();
  NewBoxes();
  // The idle check's poll sees it.
  theOncManager.ReadOnlineState();
  Session().Pump();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{JogErrText(OncSigned(kOncNotOffline))});
  EXPECT_EQ(theOncManager.GetMode(), -1);
  EXPECT_EQ(gbAmpDlgLock & kAmpDlgLockTestRun, 0);
  theOncManager.ReadOnlineState();
  Session().Pump();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});  // once
  // The next press takes the amplifier offline again, with the question,
  // whose box ends that press; the press after it jogs.
  Backend().AnswerNextBox(fw::IDOK);
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_ONC_SWITCH_OFFLINE)});
  EXPECT_TRUE(Now().Offline());
  EXPECT_TRUE(emu::Energised(Now()));
  fw::input::MouseUp(&Jog()->m_btnForward);
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  Run(600);
  EXPECT_GT(Rpm(), 50);
  fw::input::MouseUp(&Jog()->m_btnForward);
  Run(1000);
  // Ended by the amplifier again, unseen this time: the close asks nothing.
  Amp().PowerCycle();
  fw::input::Click(Jog(), IDC_ONC_END);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  ExpectSafeEnd("ended by the amplifier");
}

// Mended: a close while a button is held stops the jog before the mode ends.
TEST_F(ManuDrvDlgTest, EveryCloseWhileHeldStopsTheJogFirst) {
  const std::vector<std::pair<const char*, std::function<void()>>> paths = {
      {"end button", [this] { fw::input::Click(Jog(), IDC_ONC_END); }},
      {"Esc",
       [this] {
         fw::input::SetFocus(Jog()->GetDlgItem(IDC_MANU_SPEED));
         fw::input::Key(fw::VK_ESCAPE);
       }},
      {"close box", [this] { fw::input::Close(Jog()); }},
      {"menu command", [this] { GetTrialDlgHost().toggleTrialDlg(Jog()); }},
      {"all dialogs", [this] { Jog()->HideTrialDlg(); }},
      {"stop of all test runs, then all dialogs",
       [this] {
         Jog()->StopTrialDrv();
         EXPECT_EQ(theOncManager.GetManuDirection(), kJogNone);
         Jog()->HideTrialDlg();
       }},
  };
  for (const auto& [what, close] : paths) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(Open(kTrialModeManual));
    // Held by the space bar: the mouse is free for the end button.
    fw::input::SetFocus(&Jog()->m_btnForward);
    fw::input::KeyDown(fw::VK_SPACE);
    Run(600);
    ASSERT_GT(Rpm(), 50);
    Amp().ClearRequests();
    close();
    EXPECT_EQ(Sent().substr(0, 5), "8:65 ") << Sent();  // the jog stop before servo off and online
    EXPECT_FALSE(Jog()->IsWindowVisible());
    fw::input::KeyUp(fw::VK_SPACE);
    ExpectSafeEnd(what);
  }
}

TEST_F(ManuDrvDlgTest, SkipFeedMovesOncePerClickAndIsRefusedOnline) {
  Amp().UpdateState([](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(2, 29), 100000); });  // the skip's length
  ASSERT_TRUE(Open(kTrialModeSkip));
  const double before = emu::FeedbackUnits(Now());
  fw::input::Click(Dlg(kTrialModeSkip), IDC_MANU_FORWARD);
  Run(2000);
  const double forward = emu::FeedbackUnits(Now());
  EXPECT_GT(forward, before);
  NewBoxes();
  fw::input::Click(Dlg(kTrialModeSkip), IDC_MANU_REVERSE);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  Run(2000);
  EXPECT_LT(emu::FeedbackUnits(Now()), forward);
  // Online (the menu's switch behind the dialog's back): refused with its text.
  ASSERT_EQ(theOncManager.SwitchToOnline(false), 0);
  NewBoxes();
  fw::input::Click(Dlg(kTrialModeSkip), IDC_MANU_FORWARD);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{JogErrText(-34)});
  EXPECT_TRUE(Dlg(kTrialModeSkip)->HideTrialDlg());
  ExpectSafeEnd("skip feed");
}

// Mended: the release and the Esc given while a jog command waited for its
// lost answer reached the dialog as the failure's box came up (a box first
// hands on the input given before it), and the close ran before the box: its
// stop's tries, the way back online with its question, and only then the
// failure's box, once the line had answered again. The close now waits for
// the box, and the caption says " (停止中)" while the stop is owed.
TEST_F(ManuDrvDlgTest, ACloseAskedAsTheFailuresBoxComesUpFollowsTheBox) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
  const std::string caption = Jog()->GetWindowText();
  fw::input::MouseDown(&Jog()->m_btnForward);
  Session().Pump();
  Run(300);
  NewBoxes();
  bool first = true, shown_under_box = false;
  std::size_t boxes_under_box = 0;
  std::string caption_under_box;
  Backend().AnswerBoxes([&](const fw::MessageBoxRequest&) {
    if (first) {
      first = false;
      // What the box hands on first: the release, then the Esc.
      const std::size_t at = Backend().Boxes().size();
      fw::input::MouseUp(&Jog()->m_btnForward);
      Jog()->SendMessage(fw::WM_COMMAND, fw::IDCANCEL, 0);
      shown_under_box = Jog()->m_bShown;
      boxes_under_box = Backend().Boxes().size() - at;
      caption_under_box = Jog()->GetWindowText();
      Amp().SetFault(emu::Fault{});  // the line answers again while the box stands
    }
    return fw::IDOK;
  });
  Fault("no-answer");
  Run(150);  // the next jog command's answer is lost
  EXPECT_TRUE(shown_under_box && boxes_under_box == 0) << "the close ran before the failure's box";
  EXPECT_EQ(caption_under_box, caption + Text(IDS_ONC_RUN_STOPPING));
  Run(2000);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].substr(0, JogErrText(OncSigned(kOncNoAnswer)).size()), JogErrText(OncSigned(kOncNoAnswer)));
  EXPECT_EQ(boxes[1], Text(IDS_ONC_SWITCH_ONLINE));
  EXPECT_FALSE(Jog()->m_bShown);
  EXPECT_EQ(Jog()->GetWindowText(), caption);
  Onc_SetWaitHook(nullptr);
  ExpectSafeEnd("the close after the box");
}

}  // namespace
