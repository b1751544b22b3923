// A failure is told as it happens: a jog held while the emulator freezes
// (SIGSTOP) and the person's Esc and release given while the jog's command
// waits for its answer. The failure's box comes while the line is still
// silent, the dialog says that its stop waits, and the close the person asked
// for follows the box.
#include <string>
#include <vector>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

class FailureToldTest : public RunningTest {};

// 正転 held; the emulator frozen; Esc and the release; then, with the line
// still frozen, the first box is the failure's alone ("サーボアンプから応答が
// ありません。…", not a close's question) and the caption ends " (停止中)".
// The emulator goes on: the stop and the servo off arrive, the caption's
// " (停止中)" goes; the box answered, the close asks "ONLINEに切り換えます。",
// the dialog closes and the amplifier ends online, servo off, at rest; one
// box told of the failure. The fault: the Esc and the release reached the
// dialog before the failure's box, whose close then ran first: nothing was
// said while the line was frozen, the stop, the servo off and the online
// switch came once it answered again, and only then the failure's box.
TEST_F(FailureToldTest, TheFailuresBoxComesWhileTheLineIsSilentAndTheCloseFollowsIt) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenTrial('m', IDD_ONC_MANU_DRV);
  ASSERT_TRUE(jog);
  Press(jog, IDC_MANU_FORWARD);
  ASSERT_TRUE(WaitShows("run=jog", 3)) << "the jog did not start";

  const std::size_t before = Boxes().size();
  amp_->Stop();
  Sleep(0.5);
  desk_->Key("Escape");
  desk_->MouseUp();
  const std::string no_answer = "サーボアンプから応答がありません。";
  const int told = WaitBox("", 12, before);
  const bool caption_said = told >= 0 && [&] {
    const auto w = desk_->Find(jog.window.id);
    return w && w->title.find(Utf8(" (停止中)")) != std::string::npos;
  }();
  const double going_on = AmpNow();
  amp_->Continue();
  ASSERT_GE(told, 0) << "no box came while the line was frozen";
  const ShownBox first = Boxes()[static_cast<std::size_t>(told)];
  EXPECT_NE(first.text.find(no_answer), std::string::npos) << "the first box: " << Utf8(first.text);
  EXPECT_EQ(first.text.find("このまま閉じますか？"), std::string::npos) << "the close went first: " << Utf8(first.text);
  EXPECT_TRUE(caption_said) << "the dialog did not say that its stop waits";

  // Under the box: the manager's owed stop and servo off.
  EXPECT_TRUE(WaitAmp([](const AmpLine& a) { return a.Shows("offline=1 servo=0 run=none"); }, going_on, 5))
      << "the stop and the servo off did not arrive";
  EXPECT_TRUE(ActiveBox()) << "the failure's box did not wait for the person";
  const auto start = Clock::now();
  bool caption_back = false;
  while (!caption_back && Seconds(start) < 3) {
    const auto w = desk_->Find(jog.window.id);
    caption_back = w && w->title.find(Utf8(" (停止中)")) == std::string::npos;
    Sleep(0.02);
  }
  EXPECT_TRUE(caption_back) << "the caption still says that the stop waits";
  EXPECT_TRUE(AnswerBoxesUntil([&] { return !desk_->Find(jog.window.id); }, 10)) << "the dialog did not close";
  EXPECT_TRUE(EndsSafe(2)) << "the amplifier was not left online, servo off, at rest";
  int failures = 0, online_question = -1;
  const std::vector<ShownBox> boxes = Boxes();
  for (std::size_t i = before; i < boxes.size(); ++i) {
    if (boxes[i].text.find("ONLINEに切り換えます。") != std::string::npos) {
      if (online_question < 0) online_question = static_cast<int>(i);
    } else {
      ++failures;
    }
  }
  EXPECT_EQ(failures, 1) << "one failure, one box";
  EXPECT_GT(online_question, told) << "the close's question came before the failure's box";
}

}  // namespace
}  // namespace v9test
