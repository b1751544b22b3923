// The windowed program told to end (a logout, a shutdown, a service manager)
// while a motion runs: no person is there to answer, so every question is
// answered for safety before any box can wait: the motor stops, the servo
// goes off once the motor is at rest under it, the amplifier goes online,
// and the program ends within 3 s.
#include <signal.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

enum class EndingMotion { kJogHeld, kJogHeldAtFullSpeed, kEasyTuningRunning, kPatternRunning };
struct EndSignal {
  const char* name;
  int signal;
  EndingMotion motion;
};
std::ostream& operator<<(std::ostream& os, const EndSignal& e) { return os << e.name; }

class ProgramEndTest : public RunningTest, public ::testing::WithParamInterface<EndSignal> {};

// Each row: the motion runs (正転 held in the jog dialog, at speed 1 or at
// speed 7, 3000 r/min; an easy tuning or a pattern operation started), then
// the signal. motiq ends within 3 s, no box comes after the signal, the motor
// stops within a second and does not start again, the servo goes off with the
// motor at rest, and the amplifier ends servo off, online, outputs released.
// The faults: SIGTERM and SIGINT stopped the jog, then
// "ONLINEに切り換えます。" (the pattern operation: its question whether to
// end) waited and motiq did not end, the amplifier offline; SIGHUP ended
// motiq at once, the amplifier left offline with the servo on; and the servo
// went off 1 ms after the stop, the motor still at full speed, so that it
// coasted to rest.
TEST_P(ProgramEndTest, EndsTheMotionAsItsCloseWouldAndEndsWithin3s) {
  const EndSignal& e = GetParam();
  ASSERT_TRUE(Start());
  if (e.motion == EndingMotion::kJogHeld || e.motion == EndingMotion::kJogHeldAtFullSpeed) {
    const ShownDialog jog = OpenTrial('m', IDD_ONC_MANU_DRV);
    ASSERT_TRUE(jog);
    if (e.motion == EndingMotion::kJogHeldAtFullSpeed) {
      // 速度選択(V), the last of its seven speeds.
      desk_->Key("alt+v");
      desk_->Key("End");
    }
    Press(jog, IDC_MANU_FORWARD);
  } else if (e.motion == EndingMotion::kEasyTuningRunning) {
    const ShownDialog tuning = OpenTrial('e', IDD_ONC_EASY_TUNE2);
    ASSERT_TRUE(tuning);
    ClickControl(tuning, IDC_EASY_START);
  } else {
    const ShownDialog pattern = OpenTrial('d', IDD_ONC_EASY_DRIVE2);
    ASSERT_TRUE(pattern);
    ClickControl(pattern, IDC_PATTERN_START);
  }
  ASSERT_TRUE(WaitRunning(3)) << "the motion did not start";
  if (e.motion == EndingMotion::kJogHeldAtFullSpeed) {
    ASSERT_TRUE(WaitAmp([](const AmpLine& a) { return a.Runs() && std::atoi(a.Get("speed").c_str()) >= 2900; }, 0,
                        AmpNow() + 3))
        << "the jog did not reach speed 7";
  }
  // The signal's time on the log's own clock (its last line before it): on
  // a busy machine this process's clock may lag the log's.
  const double signal_at = AmpLog().back().t;
  const std::size_t boxes_before = Boxes().size();
  ::kill(motiq_, e.signal);
  const bool ended = Ended(3);
  EXPECT_TRUE(ended) << "motiq did not end within 3 s";
  const auto stop = WaitStopped(signal_at, 1);
  EXPECT_TRUE(stop && stop->t - signal_at < 1) << "the motor did not stop within a second";
  EXPECT_TRUE(EndsSafe(ended ? 0.5 : 0)) << "the amplifier was not left servo off, online, at rest";
  EXPECT_EQ(Boxes().size(), boxes_before) << "a box came after the signal, with no person to answer it";
  EXPECT_FALSE(StartedAgainAfter(signal_at)) << "the motor started again";
  const auto off = WaitAmp([](const AmpLine& a) { return a.Get("servo") == "0"; }, signal_at, 0);
  ASSERT_TRUE(off) << "the servo did not go off";
  EXPECT_EQ(off->Get("speed"), "0") << "the servo went off at " << off->Get("speed") << " r/min, t=" << off->t;
  desk_->MouseUp();
}

const EndSignal kEndSignals[] = {
    {"JogHeldThenSigterm", SIGTERM, EndingMotion::kJogHeld},
    {"JogHeldThenSigint", SIGINT, EndingMotion::kJogHeld},
    {"JogHeldThenSighup", SIGHUP, EndingMotion::kJogHeld},
    {"JogHeldAtSpeed7ThenSigterm", SIGTERM, EndingMotion::kJogHeldAtFullSpeed},
    {"EasyTuningThenSigterm", SIGTERM, EndingMotion::kEasyTuningRunning},
    {"PatternOperationThenSigterm", SIGTERM, EndingMotion::kPatternRunning},
};
INSTANTIATE_TEST_SUITE_P(ProgramEnd, ProgramEndTest, ::testing::ValuesIn(kEndSignals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace v9test
