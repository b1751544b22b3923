// A test-run dialog after its amplifier ended the test-run control by itself
// (the emulator ended while a homing ran, then started again, as an
// amplifier's power cycle): the program tells so, and the fresh amplifier
// stays as it came up, online with the servo off, until the person acts.
#include <string>
#include <vector>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

class ControlLostTest : public RunningTest {
 protected:
  // Whether a box from `from` on held `text`.
  bool BoxSince(std::size_t from, const std::string& text) const {
    const std::vector<ShownBox> boxes = Boxes();
    for (std::size_t i = from; i < boxes.size(); ++i)
      if (boxes[i].text.find(text) != std::string::npos) return true;
    return false;
  }
};

// The homing runs; the emulator ends, and the homing's watch tells that its
// cancel is not confirmed; the emulator starts again and the owed cancel
// reaches it: "サーボアンプがOFFLINEではないため実行できません。". Each box is
// answered with Enter, as the ones before it; the activation goes back to
// 原点復帰. No "OFFLINEに切り換えます。" comes and the amplifier stays online,
// servo off. Then 原点復帰 asks, and its OK takes the amplifier offline and
// homes. The fault: the dialog's activation asked "OFFLINEに切り換えます。"
// with nothing pressed, and the Enter meant for the boxes before it took the
// fresh amplifier offline with the servo on until the dialog was closed.
TEST_F(ControlLostTest, TheRestartedAmplifierIsSwitchedOnlyByThePersonsNextStart) {
  ASSERT_TRUE(Start());
  const ShownDialog d = OpenTrial('h', IDD_ONC_ORG_RET);
  ASSERT_TRUE(d);
  ClickControl(d, IDC_HOMING_START);
  ASSERT_TRUE(WaitShows("run=homing", 3)) << "the homing did not run";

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
