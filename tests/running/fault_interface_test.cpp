// The interface of the test-run dialogs while the line fails under a motion
// or a forced output, in the running program: the line of the test's own
// loses every answer (the requests still reach the emulator) or drops every
// connection, or the emulator is frozen (SIGSTOP). While the stop keeps
// trying, the window stays live; the person's Esc, the close box and SIGTERM
// act within a second; one failure gives one box; the motor stops within
// one time-out of the fault where requests get through, and every ending
// leaves the amplifier online, servo off, outputs released.
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

enum class Fault { kLoseAnswers, kDropLine, kFreeze };
enum class Action { kEsc, kCloseBox, kSigterm };

struct Motion {
  char item_key;
  int dialog;
  bool forced;              // a forced output: its own question when it opens, not the offline one
  std::vector<int> clicks;  // what starts it
  bool held = false;        // clicks[0] is held down instead (the jog)
  const char* running;      // what the emulator's log shows while it runs
};

const Motion kJog{'m', IDD_ONC_MANU_DRV, false, {IDC_MANU_FORWARD}, true, "run=jog"};
const Motion kHoming{'h', IDD_ONC_ORG_RET, false, {IDC_HOMING_START}, false, "run=homing"};
const Motion kEasyTuning{'e', IDD_ONC_EASY_TUNE2, false, {IDC_EASY_START}, false, "run=pattern"};
const Motion kPattern{'d', IDD_ONC_EASY_DRIVE2, false, {IDC_PATTERN_START}, false, "run=pattern"};
const Motion kForcedOut{'s', IDD_ONC_STS_OUT, true, {IDC_STSOUT_ON}, false, "out=01"};
const Motion kPulses{'p', IDD_ONC_PLS_OUT, true, {IDC_PLSOUT_Z, IDC_PLSOUT_Z_ON}, false, "pulse=1"};

struct FaultCase {
  const char* name;
  Motion motion;
  Fault fault;
  Action action;
};
std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.name; }

// The questions a close asks, which are no failure's box.
bool IsQuestion(const ShownBox& b) {
  return b.text.find("ONLINEに切り換えます。") != std::string::npos ||
         b.text.find("パターン運転を終了します。") != std::string::npos;
}

class FaultInterfaceTest : public RunningTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void Apply(Fault f) {
    if (f == Fault::kLoseAnswers) proxy_->LoseAnswers();
    if (f == Fault::kDropLine) proxy_->DropLine();
    if (f == Fault::kFreeze) amp_->Stop();
  }
  void Clear() {
    amp_->Continue();
    proxy_->Pass();
  }
};

// Each row: the motion runs (with the link's own time-out, 3 s a try, six
// tries); the fault comes; half a second later the person's action. The
// program answers the window manager's ping within a second of the action
// and again 1.5 s later (it is live while the stop keeps trying); where the
// requests get through (lost answers) the motor stops within one time-out
// (3.3 s) of the fault. The fault ends 3.5 s after it began; then the
// dialog closes (its questions answered with Enter), or motiq ends within
// 4 s of SIGTERM; the amplifier ends online, servo off, at rest, outputs
// released; nothing started again; at most one box told of the failure.
// The fault: the interface was blocked 18-22 s (one lost command or poll,
// then up to six 3-s tries of the stop), so the ping went unanswered.
TEST_P(FaultInterfaceTest, StaysLiveAndActsWithinASecond) {
  const FaultCase& c = GetParam();
  ASSERT_TRUE(Start());
  std::vector<std::string> more;
  if (c.motion.forced) more.push_back("アンプを強制出力モードに切り換えます。");
  const ShownDialog d = OpenTrial(c.motion.item_key, c.motion.dialog, !c.motion.forced, more);
  ASSERT_TRUE(d);
  if (c.motion.held) {
    Press(d, c.motion.clicks[0]);
  } else {
    for (int id : c.motion.clicks) {
      ClickControl(d, id);
      Sleep(0.2);
    }
  }
  ASSERT_TRUE(WaitShows(c.motion.running, kGuard)) << "the motion did not start";

  const double fault_at = AmpNow();
  const std::size_t boxes_before = Boxes().size();
  Apply(c.fault);
  Sleep(0.5);
  const double act_at = AmpNow();
  if (c.action == Action::kEsc) desk_->Key("Escape");
  if (c.action == Action::kCloseBox) ClickCloseBox(d.window.id);
  if (c.action == Action::kSigterm) ::kill(motiq_, SIGTERM);
  if (c.motion.held) desk_->MouseUp();
  if (c.action != Action::kSigterm) {
    // The window the program shows now: the dialog, or a box of it over it.
    const auto live = [&] {
      const auto box = ActiveBox();
      return desk_->Answers(box ? box->id : (desk_->Find(d.window.id) ? d.window.id : main_.id), 1.0);
    };
    ASSERT_TRUE(live()) << "the interface did not answer within a second of the action";
    Sleep(1.5);
    ASSERT_TRUE(live()) << "the interface did not stay live while the stop keeps trying";
  }
  if (c.fault == Fault::kLoseAnswers) {
    // A forced output is released; a motion stops.
    const auto stop =
        c.motion.forced
            ? WaitAmp([](const AmpLine& a) { return a.Get("out") == "00" && a.Get("pulse") == "0"; }, fault_at, 3.3)
            : WaitStopped(fault_at, 3.3);
    EXPECT_TRUE(stop) << "the motion or output went on more than one time-out into the fault (t=" << fault_at
                      << ")";
  }
  Sleep(std::max(0.0, fault_at + 3.5 - AmpNow()));
  Clear();
  if (c.action == Action::kSigterm) {
    EXPECT_TRUE(Ended(std::max(0.0, act_at + 4 - AmpNow())))
        << "motiq did not end within 4 s of SIGTERM (t=" << act_at << ")";
  } else {
    // The failure's box may have come up as the action went and taken it:
    // the action goes again once the box is answered.
    Input action{[&] {
                   Activate(d.window.id);
                   if (c.action == Action::kEsc) desk_->Key("Escape");
                   if (c.action == Action::kCloseBox) ClickCloseBox(d.window.id);
                 },
                 act_at};
    EXPECT_TRUE(AnswerBoxesUntil([&] { return !desk_->Find(d.window.id); }, kGuard, &action))
        << "the dialog did not close";
  }
  EXPECT_TRUE(EndsSafe(kGuard)) << "the amplifier was not left online, servo off, at rest, outputs released";
  EXPECT_FALSE(StartedAgainAfter(fault_at + 3.5)) << "the motor started again";
  int told = 0;
  const std::vector<ShownBox> boxes = Boxes();
  for (std::size_t i = boxes_before; i < boxes.size(); ++i) told += IsQuestion(boxes[i]) ? 0 : 1;
  EXPECT_LE(told, 1) << "more than one box for one failure";
}

const FaultCase kFaultCases[] = {
    {"JogHeldAnswersLostEsc", kJog, Fault::kLoseAnswers, Action::kEsc},
    {"HomingFrozenCloseBox", kHoming, Fault::kFreeze, Action::kCloseBox},
    {"EasyTuningLineDroppedEsc", kEasyTuning, Fault::kDropLine, Action::kEsc},
    {"EasyTuningAnswersLostSigterm", kEasyTuning, Fault::kLoseAnswers, Action::kSigterm},
    {"PatternAnswersLostCloseBox", kPattern, Fault::kLoseAnswers, Action::kCloseBox},
    {"PatternAnswersLostSigterm", kPattern, Fault::kLoseAnswers, Action::kSigterm},
    {"ForcedOutFrozenEsc", kForcedOut, Fault::kFreeze, Action::kEsc},
    {"PulsesLineDroppedCloseBox", kPulses, Fault::kDropLine, Action::kCloseBox},
};
INSTANTIATE_TEST_SUITE_P(Fault, FaultInterfaceTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace v9test
