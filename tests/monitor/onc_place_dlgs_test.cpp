// Homing, positioning start and teaching against the emulated motor: homing
// to its completion and to a failed end, the buttons that follow it, a point
// run with its live position, the refusals of the start, the stop question
// of the close, the positioning-data question once per opening, and teaching.
#include <cmath>

#include "emulator/handlers.h"
#include "link/texts/status_texts.h"
#include "monitor/onc_place_dlgs.h"
#include "tests/monitor/trial_fixture.h"

namespace {

using namespace mqd9;

std::string PlaceErrText(int code) {
  char text[600] = {};
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof text, text);
  return text;
}

// Requests of memory kind 8 with code `code` among those so far.
int PlaceSentOf(std::uint8_t code) {
  int n = 0;
  for (const emu::Bytes& r : emu::InProcessAmplifier().Requests())
    n += r.size() >= 20 && r[10] == 0x51 && r[16] == 0x08 && r[19] == code ? 1 : 0;
  return n;
}

constexpr std::uint8_t kCodeCancel = 0x07, kCodePlaceRun = 0x15, kCodeTeach = 0x38;

class PlaceDlgsTest : public TrialDlgTest {
 protected:
  COncOrgRetDlg* Homing() { return static_cast<COncOrgRetDlg*>(Dlg(kTrialModeHoming)); }
  COncPldBootDlg* Place() { return static_cast<COncPldBootDlg*>(Dlg(kTrialModePositioning)); }
  COncTeachDlg* Teach() { return static_cast<COncTeachDlg*>(Dlg(kTrialModeTeach)); }
  bool Enabled(COncTrialDrvDlg* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled(); }
  std::string ItemText(COncTrialDrvDlg* d, int id) {
    std::string t;
    d->GetDlgItemText(id, t);
    return t;
  }
  // Point `n` of the layout the station runs (the second): absolute,
  // `units` away, at 100 r/min.
  void SetPoint(int n, std::int64_t units) {
    Amp().UpdateState([&](emu::AmpState& s) {
      auto& img = s.points.second[static_cast<std::size_t>(n - 1)];
      img = emu::DefaultPointImage2();
      emu::PutBcd10(img.data() + 2, units);
    });
  }
  // Runs the homing watch until the dialog says the homing ended (at most 20 s).
  void RunUntilHomingEnds() {
    for (int i = 0; i < 50 && Homing()->m_nHoming != 0; ++i) Run(400);
  }
};

TEST_F(PlaceDlgsTest, HomingRunsToItsCompletionWithTheButtonsFollowing) {
  ASSERT_TRUE(Open(kTrialModeHoming));
  EXPECT_TRUE(Homing()->m_bLockButtons);
  EXPECT_TRUE(Enabled(Homing(), IDC_HOMING_START));
  EXPECT_FALSE(Enabled(Homing(), IDC_HOMING_CANCEL));
  NewBoxes();
  fw::input::Click(Homing(), IDC_HOMING_START);
  EXPECT_EQ(Homing()->m_nHoming, 1);
  EXPECT_FALSE(Enabled(Homing(), IDC_HOMING_START));
  EXPECT_TRUE(Enabled(Homing(), IDC_HOMING_CANCEL));
  Run(400);
  EXPECT_EQ(Now().drive.run, emu::Run::kHoming);
  RunUntilHomingEnds();
  EXPECT_EQ(Homing()->m_nHoming, 0);
  EXPECT_TRUE(Now().homing_done);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_ONC_HOMING_DONE)});
  EXPECT_TRUE(Enabled(Homing(), IDC_HOMING_START));
  EXPECT_FALSE(Enabled(Homing(), IDC_HOMING_CANCEL));
  fw::input::Click(Homing(), IDC_ONC_END);
  ExpectSafeEnd("homing done");
}

TEST_F(PlaceDlgsTest, AHomingStoppedOnTheWayEndsWithCode14) {
  ASSERT_TRUE(Open(kTrialModeHoming));
  fw::input::Click(Homing(), IDC_HOMING_START);
  Run(400);
  // The forced stop comes: the servo goes off and the sequence leaves the homing.
  Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.forced_stop = true; });
  NewBoxes();
  RunUntilHomingEnds();
  EXPECT_EQ(Homing()->m_nHoming, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{PlaceErrText(14)});
  EXPECT_TRUE(Enabled(Homing(), IDC_HOMING_START));
  Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.forced_stop = false; });
  fw::input::Click(Homing(), IDC_ONC_END);
  ExpectSafeEnd("homing stopped");
}

TEST_F(PlaceDlgsTest, CancellingTheHomingStopsTheMotor) {
  ASSERT_TRUE(Open(kTrialModeHoming));
  fw::input::Click(Homing(), IDC_HOMING_START);
  Run(400);
  NewBoxes();
  fw::input::Click(Homing(), IDC_HOMING_CANCEL);
  EXPECT_EQ(Homing()->m_nHoming, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_ONC_HOMING_CANCELLED)});
  Run(1000);
  EXPECT_NE(Now().drive.run, emu::Run::kHoming);
  EXPECT_FALSE(Now().homing_done);
  fw::input::Click(Homing(), IDC_ONC_END);
  ExpectSafeEnd("homing cancelled");
}

// Mended: the close cancels a running homing (it went on with no window).
TEST_F(PlaceDlgsTest, ClosingTheHomingDialogCancelsTheRunningHoming) {
  for (const char* path : {"end button", "close box"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(Open(kTrialModeHoming));
    fw::input::Click(Homing(), IDC_HOMING_START);
    Run(400);
    ASSERT_EQ(Now().drive.run, emu::Run::kHoming);
    Amp().ClearRequests();
    if (std::string(path) == "end button") fw::input::Click(Homing(), IDC_ONC_END);
    else fw::input::Close(Homing());
    EXPECT_EQ(PlaceSentOf(kCodeCancel), 1);
    EXPECT_EQ(Homing()->m_nHoming, 0);
    ExpectSafeEnd(path);
  }
}

// Mended: a watch that failed on the line stopped watching and left the
// homing running unwatched until the close. The watch goes out once; its
// cancel on the next turn, and one box tells the failure with the homing
// cancelled or its cancel not confirmed, which the manager then sends again
// each second until the amplifier answers.
TEST_F(PlaceDlgsTest, AFailedHomingWatchCancelsTheHomingAtOnce) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  for (const char* fault : {"bad-crc", "no-answer"}) {
    SCOPED_TRACE(fault);
    const bool requests_get_through = std::string(fault) == "bad-crc";
    ASSERT_TRUE(Open(kTrialModeHoming));
    fw::input::Click(Homing(), IDC_HOMING_START);
    Run(400);
    ASSERT_EQ(Now().drive.run, emu::Run::kHoming);
    Fault(fault);
    Amp().ClearRequests();
    NewBoxes();
    Run(450);  // the next watch, then its cancel
    EXPECT_EQ(PlaceSentOf(kCodeCancel), 1);
    const std::vector<std::string> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(Text(IDS_ONC_STOP_UNCONFIRMED)), std::string::npos) << boxes[0];
    EXPECT_EQ(Homing()->m_nHoming, 0);
    if (requests_get_through) {
      EXPECT_NE(Now().drive.run, emu::Run::kHoming);
    }
    Run(2100);
    EXPECT_GE(PlaceSentOf(kCodeCancel), 2);  // again each second
    EXPECT_TRUE(NewBoxes().empty());
    Amp().SetFault(emu::Fault{});
    Run(1100);
    EXPECT_FALSE(theOncManager.IsStopOwed(COncManager::kOwedPlace));
    EXPECT_NE(Now().drive.run, emu::Run::kHoming);
    fw::input::Click(Homing(), IDC_ONC_END);
    ExpectSafeEnd("failed watch");
  }
  Onc_SetWaitHook(nullptr);
}

// Mended: キャンセル clicked on a line that loses answers told its own failure
// in a box, and the failed watch (before the click or after it) told the
// same failure in a second one. One failure, one box: it says that the
// cancel is not confirmed, which the manager then sends until it is answered.
TEST_F(PlaceDlgsTest, ACancelOnAFailingLineIsToldInOneBox) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  for (const bool after_the_watch : {true, false}) {
    SCOPED_TRACE(after_the_watch ? "clicked after the watch failed" : "clicked before the watch");
    ASSERT_TRUE(Open(kTrialModeHoming));
    fw::input::Click(Homing(), IDC_HOMING_START);
    Run(400);
    ASSERT_EQ(Now().drive.run, emu::Run::kHoming);
    Fault("bad-crc");  // the requests get through, no answer can be read
    NewBoxes();
    if (after_the_watch) {
      // The watch has failed; its cancel waits for the next turn.
      for (int i = 0; i < 100 && Homing()->m_nStopFailure == 0; ++i) Run(10);
      ASSERT_NE(Homing()->m_nStopFailure, 0);
    }
    fw::input::Click(Homing(), IDC_HOMING_CANCEL);
    Run(2000);
    const std::vector<std::string> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find(Text(IDS_ONC_STOP_UNCONFIRMED)), std::string::npos) << boxes[0];
    EXPECT_EQ(Homing()->m_nHoming, 0);
    EXPECT_NE(Now().drive.run, emu::Run::kHoming);
    Amp().SetFault(emu::Fault{});
    Run(1100);
    EXPECT_FALSE(theOncManager.IsStopOwed(COncManager::kOwedPlace));
    EXPECT_TRUE(NewBoxes().empty());
    fw::input::Click(Homing(), IDC_ONC_END);
    ExpectSafeEnd("cancel on a failing line");
  }
  Onc_SetWaitHook(nullptr);
}

TEST_F(PlaceDlgsTest, WithTheDebugSettingAllHomingButtonsStayEnabled) {
  Write("Motiq.INI", "[Debug]\nAllowAllHomeRetOperation=1\n");
  COncOrgRetDlg free_buttons(frame_);
  ASSERT_TRUE(free_buttons.Create(IDD_ONC_ORG_RET, frame_));
  EXPECT_FALSE(free_buttons.m_bLockButtons);
  free_buttons.ShowTrialDlg();
  fw::input::Click(&free_buttons, IDC_HOMING_START);
  EXPECT_EQ(free_buttons.m_nHoming, 1);
  EXPECT_TRUE(free_buttons.GetDlgItem(IDC_HOMING_START)->IsWindowEnabled());
  EXPECT_TRUE(free_buttons.GetDlgItem(IDC_HOMING_CANCEL)->IsWindowEnabled());
  free_buttons.HideTrialDlg();
  ExpectSafeEnd("debug setting");
  free_buttons.DestroyWindow();
}

TEST_F(PlaceDlgsTest, APointRunShowsItsPointAndPositionAndEndsReady) {
  Quirks("control-mode=7");
  SetPoint(2, 5'000'000);
  ASSERT_TRUE(Open(kTrialModePositioning));
  EXPECT_EQ(Place()->m_nTimer, COncPldBootDlg::kMonitorTimer);
  Place()->SetDlgItemText(IDC_PLD_POINT, "2");
  fw::input::Click(Place(), IDC_PLD_START);
  EXPECT_EQ(theOncManager.GetPlaceState(), kPlaceRunning);
  EXPECT_FALSE(Enabled(Place(), IDC_PLD_START));
  EXPECT_TRUE(Enabled(Place(), IDC_PLD_CANCEL));
  EXPECT_FALSE(Enabled(Place(), IDC_PLD_POINT_SPIN));
  Run(1000);
  EXPECT_EQ(ItemText(Place(), IDC_PLD_EXEC_POINT), "  2");  // the BCD text, sign place and a blank digit
  const double halfway = std::stod(ItemText(Place(), IDC_PLD_FEEDBACK));
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 5'000'000);
  // Start again while it runs: said, nothing sent.
  Amp().ClearRequests();
  NewBoxes();
  Place()->SendMessage(fw::WM_COMMAND, IDC_PLD_START, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_ONC_ALREADY_RUNNING)});
  EXPECT_EQ(PlaceSentOf(kCodePlaceRun), 0);
  for (int i = 0; i < 20 && theOncManager.GetPlaceState() != kPlaceReady; ++i) Run(1000);
  EXPECT_EQ(theOncManager.GetPlaceState(), kPlaceReady);
  EXPECT_NEAR(std::stod(ItemText(Place(), IDC_PLD_FEEDBACK)), 5'000'000, 10);  // in position
  EXPECT_TRUE(Enabled(Place(), IDC_PLD_START));
  EXPECT_FALSE(Enabled(Place(), IDC_PLD_CANCEL));
  fw::input::Click(Place(), IDC_ONC_END_TIMED);
  EXPECT_EQ(Place()->m_nTimer, 0u);
  ExpectSafeEnd("point run");
}

TEST_F(PlaceDlgsTest, PointsOutsideTheTableAreRefusedAndAnEmptyEditSendsPointZero) {
  Quirks("control-mode=7");
  ASSERT_TRUE(Open(kTrialModePositioning));
  Amp().ClearRequests();
  NewBoxes();
  Place()->SetDlgItemText(IDC_PLD_POINT, "100");
  fw::input::Click(Place(), IDC_PLD_START);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{PlaceErrText(-15)});
  EXPECT_EQ(PlaceSentOf(kCodePlaceRun), 0);
  Place()->SetDlgItemText(IDC_PLD_POINT, "");
  fw::input::Click(Place(), IDC_PLD_START);
  ASSERT_EQ(PlaceSentOf(kCodePlaceRun), 1);
  EXPECT_EQ(Amp().Requests().back()[18], 0x00);
  fw::input::Click(Place(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("refusals");
}

TEST_F(PlaceDlgsTest, TheCloseAsksToStopARunAndNoKeepsTheDialogOpen) {
  Quirks("control-mode=7");
  SetPoint(3, 50'000'000);
  ASSERT_TRUE(Open(kTrialModePositioning));
  Place()->SetDlgItemText(IDC_PLD_POINT, "3");
  fw::input::Click(Place(), IDC_PLD_START);
  Run(1000);
  // Mended: No keeps the dialog, its monitor and the amplifier's mode.
  NewBoxes();
  Backend().AnswerNextBox(fw::IDNO);
  fw::input::Click(Place(), IDC_ONC_END_TIMED);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_ONC_POSITIONING_STOP_ASK)});
  EXPECT_TRUE(Place()->m_bShown);
  EXPECT_TRUE(Place()->IsWindowVisible());
  EXPECT_EQ(Place()->m_nTimer, COncPldBootDlg::kMonitorTimer);
  EXPECT_EQ(theOncManager.GetMode(), kTrialModePositioning);
  EXPECT_EQ(Now().drive.run, emu::Run::kPoint);
  // Yes cancels the run, then the dialog closes.
  Backend().AnswerNextBox(fw::IDYES);
  Amp().ClearRequests();
  fw::input::Close(Place());
  EXPECT_EQ(PlaceSentOf(kCodeCancel), 1);
  EXPECT_FALSE(Place()->IsWindowVisible());
  ExpectSafeEnd("run stopped by the close");
}

TEST_F(PlaceDlgsTest, TheMonitorShowsFfForNoPointAndTheFeedbackWithItsDecimals) {
  const std::uint8_t answer[35] = {0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0x21, 0x00, 0x00, 0x01, 0x23, 0x45};
  EXPECT_EQ(PlaceExecPointText(0xFF), "ff");
  EXPECT_EQ(PlaceExecPointText(0x00), "");
  EXPECT_EQ(PlaceExecPointText(0x42), " 42");  // the BCD text's sign place is a blank
  EXPECT_EQ(PlaceFeedbackText(answer), "-123.45");
}

TEST_F(PlaceDlgsTest, ThePositioningDataQuestionComesOncePerOpening) {
  Quirks("control-mode=7");
  const std::string ask = Text(IDS_ONC_TEACHING_READ_ASK);
  const auto asked = [&] {
    int n = 0;
    for (const auto& b : Backend().Boxes()) n += b.text == ask ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(Open(kTrialModeTeach));
  EXPECT_EQ(asked(), 1);
  EXPECT_FALSE(Teach()->m_bAskPldRead);
  // Shown again (after a minimise): not asked.
  Teach()->ShowWindow(fw::SW_HIDE);
  Teach()->ShowWindow(fw::SW_SHOW);
  EXPECT_EQ(asked(), 1);
  EXPECT_TRUE(Teach()->HideTrialDlg());
  ASSERT_TRUE(Open(kTrialModeTeach));
  EXPECT_EQ(asked(), 2);
  EXPECT_TRUE(Teach()->HideTrialDlg());
  ASSERT_TRUE(Open(kTrialModePositioning));
  EXPECT_EQ(asked(), 3);
  fw::input::Click(Place(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("questions");
}

TEST_F(PlaceDlgsTest, TeachingStoresTheFeedbackPositionIntoThePoint) {
  Quirks("control-mode=7");
  SetPoint(2, 1'000'000);
  ASSERT_TRUE(Open(kTrialModePositioning));
  Place()->SetDlgItemText(IDC_PLD_POINT, "2");
  fw::input::Click(Place(), IDC_PLD_START);
  for (int i = 0; i < 20 && theOncManager.GetPlaceState() != kPlaceReady; ++i) Run(1000);
  fw::input::Click(Place(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("to the position");

  ASSERT_TRUE(Open(kTrialModeTeach));
  Run(1000);
  const std::int64_t here = std::stoll(ItemText(Teach(), IDC_TEACH_FEEDBACK));
  EXPECT_NEAR(static_cast<double>(here), 1'000'000, 10);
  Teach()->SetDlgItemText(IDC_PLD_POINT, "7");
  NewBoxes();
  Amp().ClearRequests();
  fw::input::Click(Teach(), IDC_TEACH_START);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Text(IDS_ONC_TEACHING_DONE)});
  ASSERT_EQ(PlaceSentOf(kCodeTeach), 1);
  EXPECT_EQ(Amp().Requests().back()[18], 0x07);
  std::array<std::uint8_t, 5> want{};
  emu::PutBcd10(want.data(), here);
  const auto taught = State().points.second[6];
  EXPECT_TRUE(std::equal(want.begin(), want.end(), taught.begin() + 2));
  // A failed monitor read empties the position and stops the monitor.
  Fault("end-code:50");
  NewBoxes();
  Run(1000);
  Amp().SetFault(emu::Fault{});
  EXPECT_EQ(ItemText(Teach(), IDC_TEACH_FEEDBACK), "");
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{PlaceErrText(6)});
  Amp().ClearRequests();
  Run(3000);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  fw::input::Click(Teach(), IDC_ONC_END_TIMED);
  ExpectSafeEnd("teaching");
}

}  // namespace
