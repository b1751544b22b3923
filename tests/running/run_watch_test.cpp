// The watch of a run and the boxes of its failures, in the running program:
// easy tuning and pattern operation with their monitor stopped, on a line
// that loses answers or is dead; the forced pulse dialog closed by Esc on a
// line that loses answers; homing cancelled on one. The emulator's log shows
// what the motor and the outputs did, the box log what was told.
#include <ostream>
#include <string>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

// The system's texts (CP932, as the sources are compiled).
const char kStopUnconfirmed[] = "停止指令の応答を確認できませんでした。";
const char kStopping[] = " (停止中)";

struct WatchedRun {
  const char* name;
  char item_key;  // in 試運転(R)
  int dialog;
  int start;      // START / STOP
  int monitor;    // モニタ STOP / モニタ START
};
std::ostream& operator<<(std::ostream& os, const WatchedRun& r) { return os << r.name; }

const WatchedRun kWatchedRuns[] = {
    {"EasyTuning", 'e', IDD_ONC_EASY_TUNE2, IDC_EASY_START, IDC_EASY_MONITOR},
    {"PatternOperation", 'd', IDD_ONC_EASY_DRIVE2, IDC_PATTERN_START, IDC_PATTERN_MONITOR},
};

class RunWatchTest : public RunningTest {
 protected:
  // The dialog opened, its run started (until the emulator shows it) and its
  // monitor stopped (until the program has handled the click).
  ShownDialog StartWithTheMonitorStopped(const WatchedRun& r) {
    ShownDialog d = OpenTrial(r.item_key, r.dialog);
    if (!d) return d;
    ClickControl(d, r.start);
    if (!WaitRunning(3)) {
      Fail("the run did not start");
      return {};
    }
    ClickControl(d, r.monitor);
    if (!desk_->Answers(d.window.id, 3)) Fail("the dialog does not answer");
    return d;
  }

  // The boxes from `from` on whose text holds `text`.
  int BoxesWith(const std::string& text, std::size_t from) const {
    int n = 0;
    const std::vector<ShownBox> boxes = Boxes();
    for (std::size_t i = from; i < boxes.size(); ++i) n += boxes[i].text.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  // The dialog's caption says that its run is stopping, or (`on` false) no
  // longer; waited for at most `seconds`.
  bool CaptionSaysStopping(const ShownDialog& d, bool on, double seconds) const {
    const std::string stopping = Utf8(kStopping);  // the window system's titles are UTF-8
    const auto start = Clock::now();
    do {
      const auto w = desk_->Find(d.window.id);
      if (w && (w->title.find(stopping) != std::string::npos) == on) return true;
      Sleep(0.02);
    } while (Seconds(start) < seconds);
    return false;
  }

  // The line answers again and the dialog is closed: the amplifier ends
  // online, at rest.
  void CloseAfterTheFault(const ShownDialog& d) {
    EXPECT_TRUE(CloseByEscOnceTheLineAnswers(d)) << "the dialog did not close";
    EXPECT_TRUE(EndsSafe(3)) << "the amplifier was not left online, servo off, at rest";
  }
};

// ---- The monitor stopped

class MonitorStoppedTest : public RunWatchTest, public ::testing::WithParamInterface<WatchedRun> {};

// Each row: a run going with its monitor stopped (モニタ STOP), the link's own
// time-out (3 s a try); then every answer is lost, the requests still reach
// the emulator. The run stops within one time-out and a poll (4 s) of the
// fault, and one box tells it (none more while it stands, 2 s). The fault:
// the monitor button stopped the poll too, and the run went on unwatched,
// pattern operation until the dialog closed, easy tuning to its own end,
// with no box at all.
TEST_P(MonitorStoppedTest, ALineThatLosesAnswersStopsTheRunAndOneBoxTellsIt) {
  ASSERT_TRUE(Start());
  const ShownDialog d = StartWithTheMonitorStopped(GetParam());
  ASSERT_TRUE(d);
  const double fault_at = AmpNow();
  const std::size_t boxes_before = Boxes().size();
  proxy_->LoseAnswers();
  const auto stop = WaitStopped(fault_at, 4);
  ASSERT_TRUE(stop) << "the run went on unwatched";
  ASSERT_GE(WaitBox("", 3, boxes_before), 0) << "no box told the failure";
  Sleep(2);
  EXPECT_EQ(Boxes().size() - boxes_before, 1u) << "more than one box for one failure";
  EXPECT_FALSE(StartedAgainAfter(fault_at)) << "the motor started again";
  CloseAfterTheFault(d);
}

INSTANTIATE_TEST_SUITE_P(Watch, MonitorStoppedTest, ::testing::ValuesIn(kWatchedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A pattern operation going with its monitor stopped; the line refuses every
// connection (a pulled cable) and STOP is clicked, OK to its question (the
// click may come after the watch has found the line dead, which disables
// it). A box says that the stop is not confirmed, the caption says " (停止中)"
// while the line stays dead, the run stops once the line answers again
// (2.5 s) and the caption loses the word. The fault: the stop's failure was
// dropped, the next tick ended the display without a word, and the dialog
// was idle while the motor ran until the owed stop reached the line's return.
TEST_F(RunWatchTest, AStopUnderAStoppedMonitorOnADeadLineSaysItIsNotConfirmed) {
  ASSERT_TRUE(Start());
  const WatchedRun& r = kWatchedRuns[1];
  const ShownDialog d = StartWithTheMonitorStopped(r);
  ASSERT_TRUE(d);
  const std::size_t boxes_before = Boxes().size();
  proxy_->RefuseConnections();
  ClickControl(d, r.start);
  EXPECT_TRUE(AnswerBoxesUntil([&] { return BoxesWith(kStopUnconfirmed, boxes_before) > 0; }, 6))
      << "no box said that the stop is not confirmed";
  EXPECT_EQ(BoxesWith(kStopUnconfirmed, boxes_before), 1);
  EXPECT_TRUE(CaptionSaysStopping(d, true, 1)) << "the caption did not say that the run is stopping";
  const auto running = StateAt(AmpNow());
  ASSERT_TRUE(running && running->Runs()) << "the run stopped while the line was dead";
  const double back_at = AmpNow();
  proxy_->Pass();
  EXPECT_TRUE(WaitStopped(back_at, 2.5)) << "the owed stop was not sent when the line answered again";
  EXPECT_TRUE(CaptionSaysStopping(d, false, 3)) << "the caption still says that the run is stopping";
  CloseAfterTheFault(d);
}

// ---- The releases of a close before its box

// 強制ﾊﾟﾙｽ出力 putting out A/B pulses at 500 kHz, a try of 1.5 s; every answer
// is lost (the requests still reach the emulator) and Esc is pressed. The
// frequency 0 reaches the amplifier while no box has been answered, and a
// box tells the failure; the line answers again and the dialog closes. The
// fault: the Z off's failure was told first, and the frequency 0 went out
// only once its box was answered.
TEST_F(RunWatchTest, EscOnThePulseDialogSendsFrequencyZeroBeforeAnyBoxIsAnswered) {
  Write("V9_SERVO.SET", SetupWithTimeout(1500, 0));
  ASSERT_TRUE(Start());
  const ShownDialog d = OpenTrial('p', IDD_ONC_PLS_OUT, false, {"アンプを強制出力モードに切り換えます。"});
  ASSERT_TRUE(d);
  ClickControl(d, IDC_PLSOUT_FREQUENCY);
  desk_->Key("ctrl+a");
  for (const char* digit : {"5", "0", "0"}) desk_->Key(digit);
  ClickControl(d, IDC_PLSOUT_SET);
  ASSERT_TRUE(WaitShows("freq=500", 3)) << "the pulses did not come on";
  const std::size_t boxes_before = Boxes().size();
  proxy_->LoseAnswers();
  const double esc_at = AmpNow();
  Activate(d.window.id);
  desk_->Key("Escape");
  const auto zero = WaitAmp([](const AmpLine& a) { return a.Shows("freq=0"); }, esc_at, 6);
  EXPECT_TRUE(zero) << "the frequency 0 did not reach the amplifier while the box stood";
  EXPECT_GE(WaitBox("", 3, boxes_before), 0) << "no box told the failure";
  CloseAfterTheFault(d);
}

// ---- One failure, one box

// 原点復帰 running, a try of 1.5 s; every answer is lost (the requests still
// reach the emulator) and キャンセル is clicked. The homing stops, and one box
// tells the failure (every box answered with Enter as it comes, 5 s). The
// fault: the cancel's failure had a box of its own, and the watch's failure
// on the same line a second one.
TEST_F(RunWatchTest, AHomingCancelledOnALineThatLosesAnswersGivesOneBox) {
  Write("V9_SERVO.SET", SetupWithTimeout(1500, 0));
  ASSERT_TRUE(Start());
  const ShownDialog d = OpenTrial('h', IDD_ONC_ORG_RET);
  ASSERT_TRUE(d);
  ClickControl(d, IDC_HOMING_START);
  ASSERT_TRUE(WaitShows("run=homing", 3)) << "the homing did not start";
  const std::size_t boxes_before = Boxes().size();
  const double fault_at = AmpNow();
  proxy_->LoseAnswers();
  ClickControl(d, IDC_HOMING_CANCEL);
  EXPECT_TRUE(WaitStopped(fault_at, 3)) << "the homing was not cancelled";
  ASSERT_GE(WaitBox("", 4, boxes_before), 0) << "no box told the failure";
  AnswerBoxesUntil([] { return false; }, 5);
  EXPECT_EQ(Boxes().size() - boxes_before, 1u) << "more than one box for one failure";
  CloseAfterTheFault(d);
}

}  // namespace
}  // namespace v9test
