// Easy tuning, pattern operation and the forced outputs on a faulty line, in
// the running program: the line of the test's own loses answers (the requests
// still reach the emulator) or refuses connections. A click meant to stop
// never starts a run, a run stops within one time-out of the fault, an owed
// stop is sent once the line answers again, and a release of a forced output
// reaches the amplifier at once. The emulator's log shows what the motor and
// the outputs did.
#include <ostream>
#include <string>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

struct EasyDialog {
  const char* name;
  char item_key;  // in 試運転(R)
  int dialog;
  int start;      // START / STOP
};
std::ostream& operator<<(std::ostream& os, const EasyDialog& d) { return os << d.name; }

const EasyDialog kEasyDialogs[] = {
    {"EasyTuning", 'e', IDD_ONC_EASY_TUNE2, IDC_EASY_START},
    {"PatternOperation", 'd', IDD_ONC_EASY_DRIVE2, IDC_PATTERN_START},
};

std::string Name(const ::testing::TestParamInfo<EasyDialog>& info) { return info.param.name; }

class EasyLineTest : public RunningTest {
 protected:
  // The dialog opened and its run started, until the emulator shows it.
  ShownDialog StartRun(const EasyDialog& e) {
    ShownDialog d = OpenTrial(e.item_key, e.dialog);
    if (!d) return d;
    ClickControl(d, e.start);
    if (!WaitRunning(kGuard)) {
      Fail("the run did not start");
      return {};
    }
    return d;
  }

  // The line answers again; the dialog closed by Esc, every box answered
  // with its default button (a late failure's box may take the Esc, which
  // goes again): the amplifier ends online, at rest.
  void CloseAfterTheFault(const ShownDialog& d) {
    proxy_->Pass();
    AnswerBoxesUntil([] { return true; }, 0.5);
    EXPECT_TRUE(GiveUntil(
        [&] {
          Activate(d.window.id);
          desk_->Key("Escape");
        },
        [&] { return !desk_->Find(d.window.id); }, kGuard))
        << "the dialog did not close";
    EXPECT_TRUE(EndsSafe(kGuard)) << "the amplifier was not left online, servo off, at rest";
  }
};

// ---- A click meant to stop

enum class ClickAt { kDuringTheFault, kAfterTheBox };
struct StopClick {
  const char* name;
  EasyDialog dialog;
  ClickAt at;
};
std::ostream& operator<<(std::ostream& os, const StopClick& c) { return os << c.name; }

class EasyStopClickTest : public EasyLineTest, public ::testing::WithParamInterface<StopClick> {};

// Each row: a run going; the answer to the next request (the run's status
// poll) is lost, with a try of 1.5 s; the stop after the failed poll gets
// through. The person clicks START/STOP to stop the run, either while the
// dialog waits for the lost answer or as the first click after the
// failure's box (answered with Enter). The run stops and no new run starts
// (5 s watched), unless the box had told that the run was stopped (the
// dialog's own text of a stopped or ended run, "…を中止しました。" or
// "…を終了しました。"; not the one saying that the stop is unconfirmed),
// which makes the next click a deliberate start. The fault: the click
// during the fault was lost under the failure's box (a guard for the window
// that stays live in a fault); the first click after the box started a new
// run, the box having said only that the amplifier did not answer.
TEST_P(EasyStopClickTest, NeverStartsANewRun) {
  const StopClick& c = GetParam();
  Write("V9_SERVO.SET", SetupWithTimeout(1500, 0));
  ASSERT_TRUE(Start());
  const ShownDialog d = StartRun(c.dialog);
  ASSERT_TRUE(d);
  const double fault_at = AmpNow();
  const std::size_t boxes_before = Boxes().size();
  proxy_->LoseNextAnswers(1);
  if (c.at == ClickAt::kDuringTheFault) {
    // The answer lost: the dialog waits out its try.
    ASSERT_TRUE(WaitUntil([&] { return proxy_->AnswersLost() > 0; }, kGuard)) << "no answer was lost";
    ClickControl(d, c.dialog.start);
    AnswerBoxesUntil([] { return false; }, 4);
  } else {
    ASSERT_TRUE(Answer("", "Return", kGuard, boxes_before)) << "the failed poll was not told";
    AnswerBoxesUntil([&] { return desk_->ActiveWindow() == d.window.id; }, kGuard);
    ClickControl(d, c.dialog.start);
    AnswerBoxesUntil([] { return false; }, 2.5);
  }
  const auto stop = WaitStopped(fault_at, 1);
  ASSERT_TRUE(stop) << "the run did not stop after the failed poll";
  bool told_stopped = false;
  const std::vector<ShownBox> boxes = Boxes();
  for (std::size_t i = boxes_before; i < boxes.size(); ++i)
    told_stopped = told_stopped || boxes[i].text.find("を中止しました。") != std::string::npos ||
                   boxes[i].text.find("を終了しました。") != std::string::npos;
  const auto again = StartedAgainAfter(fault_at);
  EXPECT_FALSE(again && !(c.at == ClickAt::kAfterTheBox && told_stopped))
      << "the click meant to stop started a new run";
  CloseAfterTheFault(d);
}

const StopClick kStopClicks[] = {
    {"EasyTuningClickedDuringTheFault", kEasyDialogs[0], ClickAt::kDuringTheFault},
    {"EasyTuningClickedAfterTheBox", kEasyDialogs[0], ClickAt::kAfterTheBox},
    {"PatternOperationClickedDuringTheFault", kEasyDialogs[1], ClickAt::kDuringTheFault},
    {"PatternOperationClickedAfterTheBox", kEasyDialogs[1], ClickAt::kAfterTheBox},
};
INSTANTIATE_TEST_SUITE_P(Easy, EasyStopClickTest, ::testing::ValuesIn(kStopClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Lost answers under a run

class EasyAnswersLostTest : public EasyLineTest, public ::testing::WithParamInterface<EasyDialog> {};

// Each row: a run going with the link's own time-out (3 s a try, six tries);
// then every answer is lost, the requests still reach the emulator. The run
// stops within one time-out (3 s, the log's 0.3 s beside) of the fault.
// The fault: its status poll took the six tries of 3 s, and the run went on
// 19-22 s into the fault.
TEST_P(EasyAnswersLostTest, StopsWithinOneTimeOut) {
  ASSERT_TRUE(Start());
  const ShownDialog d = StartRun(GetParam());
  ASSERT_TRUE(d);
  const double fault_at = AmpNow();
  proxy_->LoseAnswers();
  const auto stop = WaitStopped(fault_at, 3.3);
  ASSERT_TRUE(stop) << "the run went on more than one time-out into the fault";
  Sleep(0.5);
  EXPECT_FALSE(StartedAgainAfter(fault_at)) << "the motor started again";
  CloseAfterTheFault(d);
}

INSTANTIATE_TEST_SUITE_P(Easy, EasyAnswersLostTest, ::testing::ValuesIn(kEasyDialogs), Name);

// ---- The owed stop

// A pattern operation going; the line drops and refuses new connections, so
// that the status poll and the stop after it fail at once; 1.5 s later the
// line answers again, nobody touches anything (the failure's box may stay
// up). The run stops within 2.5 s of the line's return: the owed stop goes
// out again on a timer. The fault: nothing sent it until the next click, and
// the run went on for as long as the dialog stayed open.
TEST_F(EasyLineTest, APatternRunWhoseStopFailedStopsOnceTheLineAnswersAgain) {
  ASSERT_TRUE(Start());
  const ShownDialog d = StartRun(kEasyDialogs[1]);
  ASSERT_TRUE(d);
  proxy_->RefuseConnections();
  const int box = WaitBox("", kGuard, Boxes().size());
  ASSERT_GE(box, 0) << "the failure was not told";
  const auto running = StateAt(AmpNow());
  ASSERT_TRUE(running && running->Runs()) << "the run stopped while the line was down";
  Sleep(1.5);
  const double back_at = AmpNow();
  proxy_->Pass();
  const auto stop = WaitStopped(back_at, 2.5);
  EXPECT_TRUE(stop) << "the owed stop was not sent when the line answered again";
  CloseAfterTheFault(d);
}

// ---- Releases of the forced outputs

struct ForcedRelease {
  const char* name;
  char item_key;
  int dialog;
  std::vector<int> on;  // the clicks that force the output on
  int off;              // the click that releases it
  const char* forced;   // what the emulator's log shows while it is on
  const char* released;
};
std::ostream& operator<<(std::ostream& os, const ForcedRelease& f) { return os << f.name; }

class ForcedReleaseTest : public EasyLineTest, public ::testing::WithParamInterface<ForcedRelease> {};

// Each row: a forced output on (OUT1 by 強制OUT信号出力's ON; the Z phase by
// 強制ﾊﾟﾙｽ出力's Z and Z ON), then every answer is lost and the release is
// clicked (OFF; Z OFF). The release reaches the amplifier within a second
// (out=00; pulse=0 in the log). The fault: the model check before it failed
// after all its tries (18 s) and the release was never sent; the output
// stayed on.
TEST_P(ForcedReleaseTest, ReachesTheAmplifierAtOnceOnALineThatLosesAnswers) {
  const ForcedRelease& f = GetParam();
  ASSERT_TRUE(Start());
  const ShownDialog d = OpenTrial(f.item_key, f.dialog, false, {"アンプを強制出力モードに切り換えます。"});
  ASSERT_TRUE(d);
  for (int id : f.on) {
    ClickControl(d, id);
    Sleep(0.2);
  }
  ASSERT_TRUE(WaitShows(f.forced, kGuard)) << "the output did not come on";
  proxy_->LoseAnswers();
  const double click_at = AmpNow();
  ClickControl(d, f.off);
  const auto released = WaitAmp([&](const AmpLine& a) { return a.Shows(f.released); }, click_at, 1.0);
  EXPECT_TRUE(released) << "the release did not reach the amplifier within a second";
  CloseAfterTheFault(d);
}

const ForcedRelease kForcedReleases[] = {
    {"ForcedOutOff", 's', IDD_ONC_STS_OUT, {IDC_STSOUT_ON}, IDC_STSOUT_OFF, "out=01", "out=00"},
    {"PulseZOff", 'p', IDD_ONC_PLS_OUT, {IDC_PLSOUT_Z, IDC_PLSOUT_Z_ON}, IDC_PLSOUT_Z_OFF, "pulse=1", "pulse=0"},
};
INSTANTIATE_TEST_SUITE_P(Forced, ForcedReleaseTest, ::testing::ValuesIn(kForcedReleases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace v9test
