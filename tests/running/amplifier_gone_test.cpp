// A motion whose amplifier goes away under it, in the running program: the
// emulator frozen (SIGSTOP) under a held jog, or ended while a homing runs
// and started again (as an amplifier's power cycle). The failure is told as
// it happens, the close the person asked for follows its box, and a fresh
// amplifier stays as it came up, online with the servo off, until the
// person starts a motion again.
#include <string>
#include <vector>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

class AmplifierGoneTest : public RunningTest {
 protected:
  // motiq started, the dialog opened from its menu with `item_key` and its
  // motion started: `control` clicked, or pressed and held down (`held`),
  // until the emulator's log shows `running`. An empty dialog when a step failed.
  ShownDialog StartMotion(char item_key, int dialog, int control, bool held, const char* running) {
    if (!Start()) return {};
    const ShownDialog d = OpenTrial(item_key, dialog);
    if (!d) return {};
    if (held) Press(d, control);
    else ClickControl(d, control);
    if (!WaitShows(running, 3)) {
      Fail(std::string("the motion did not start: no ") + running);
      return {};
    }
    return d;
  }
  // Whether a box from `from` on held `text`.
  bool BoxSince(std::size_t from, const std::string& text) const {
    const std::vector<ShownBox> boxes = Boxes();
    for (std::size_t i = from; i < boxes.size(); ++i)
      if (boxes[i].text.find(text) != std::string::npos) return true;
    return false;
  }
};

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
TEST_F(AmplifierGoneTest, TheFailuresBoxComesWhileTheLineIsSilentAndTheCloseFollowsIt) {
  const ShownDialog jog = StartMotion('m', IDD_ONC_MANU_DRV, IDC_MANU_FORWARD, true, "run=jog");
  ASSERT_TRUE(jog);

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

// The homing runs; the emulator ends, and the homing's watch tells that its
// cancel is not confirmed; the emulator starts again and the owed cancel
// reaches it: "サーボアンプがOFFLINEではないため実行できません。". Each box is
// answered with Enter, as the ones before it; the activation goes back to
// 原点復帰. No "OFFLINEに切り換えます。" comes and the amplifier stays online,
// servo off. Then 原点復帰 asks, and its OK takes the amplifier offline and
// homes. The fault: the dialog's activation asked "OFFLINEに切り換えます。"
// with nothing pressed, and the Enter meant for the boxes before it took the
// fresh amplifier offline with the servo on until the dialog was closed.
TEST_F(AmplifierGoneTest, TheRestartedAmplifierIsSwitchedOnlyByThePersonsNextStart) {
  const ShownDialog d = StartMotion('h', IDD_ONC_ORG_RET, IDC_HOMING_START, false, "run=homing");
  ASSERT_TRUE(d);

  const std::size_t before = Boxes().size();
  amp_.reset();
  ASSERT_GE(WaitBox("", 10, before), 0) << "the homing's watch told nothing of the ended amplifier";
  ASSERT_TRUE(StartAmp());
  proxy_->Reconnect(LineProxy::PortOf(amp_->target()));
  ASSERT_GE(WaitBox("サーボアンプがOFFLINEではないため実行できません。", 10, before), 0)
      << "no box said that the amplifier is not offline";
  const bool back = AnswerBoxesUntil([&] { return desk_->ActiveWindow() == d.window.id; }, 10);
  ASSERT_TRUE(back) << "the activation did not come back to the dialog";
  ASSERT_TRUE(desk_->Answers(d.window.id, 3)) << "the dialog does not answer";
  EXPECT_FALSE(BoxSince(before, "OFFLINEに切り換えます。")) << "the activation asked to switch offline";
  EXPECT_FALSE(WaitShows("offline=1", 0)) << "the fresh amplifier was taken offline";
  const std::vector<AmpLine> log = AmpLog();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().Shows("offline=0 servo=0"));

  const std::size_t started = Boxes().size();
  ClickControl(d, IDC_HOMING_START);
  ASSERT_TRUE(Answer("OFFLINEに切り換えます。", "Return", 5, started)) << "原点復帰 did not ask";
  EXPECT_TRUE(WaitShows("offline=1 servo=1 run=homing", 5)) << "原点復帰 did not home";

  ClickControl(d, IDC_ONC_END);
  EXPECT_TRUE(AnswerBoxesUntil([&] { return !desk_->Find(d.window.id); }, 10)) << "the dialog did not close";
  EXPECT_TRUE(EndsSafe(2)) << "the amplifier was not left online, servo off";
}

}  // namespace
}  // namespace v9test
