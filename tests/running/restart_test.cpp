// The close of a test-run dialog after the emulator was ended and started
// again (as an amplifier's power cycle): the amplifier is simply online
// again, and every close says so in the same words.
#include <ostream>
#include <string>
#include <vector>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

struct Restarted {
  const char* name;
  char item_key;
  int dialog;
  bool forced;              // the forced output mode's question when it opens, not the offline one
  std::vector<int> clicks;  // what it runs before the restart
  const char* running;      // what the emulator's log shows of it
  int end;                  // its end button
};
std::ostream& operator<<(std::ostream& os, const Restarted& r) { return os << r.name; }

class RestartedAmplifierTest : public RunningTest, public ::testing::WithParamInterface<Restarted> {};

// Each row: the dialog open and running (easy tuning's run, OUT1 forced on,
// the Z phase on; homing's run, whose close already says it), the emulator
// ended and started again, the line to the new one; then the end button.
// A box says "サーボアンプがOFFLINEではないため実行できません。" and none
// "サーボアンプがコマンドを受け付けませんでした。(STR1 bit6)"; the dialog closes
// (its boxes answered with Enter) and the amplifier is left online. The
// fault: easy tuning, forced OUT and pulses said the STR1 bit6 text.
TEST_P(RestartedAmplifierTest, TheCloseSaysTheAmplifierIsNotOffline) {
  const Restarted& r = GetParam();
  ASSERT_TRUE(Start());
  std::vector<std::string> more;
  if (r.forced) more.push_back("アンプを強制出力モードに切り換えます。");
  const ShownDialog d = OpenTrial(r.item_key, r.dialog, !r.forced, more);
  ASSERT_TRUE(d);
  for (int id : r.clicks) {
    ClickControl(d, id);
    Sleep(0.2);
  }
  ASSERT_TRUE(WaitShows(r.running, kGuard)) << "it did not run before the restart";
  ASSERT_TRUE(RestartAmp());
  const std::size_t boxes_before = Boxes().size();
  // The watch may tell of the restart as the click goes: its box takes the
  // click, which goes again once the box is answered.
  EXPECT_TRUE(GiveUntil([&] { ClickControl(d, r.end); }, [&] { return !desk_->Find(d.window.id); }, kGuard))
      << "the dialog did not close";
  bool not_offline = false, bit6 = false;
  const std::vector<ShownBox> boxes = Boxes();
  for (std::size_t i = boxes_before; i < boxes.size(); ++i) {
    not_offline = not_offline || boxes[i].text.find("サーボアンプがOFFLINEではないため実行できません。") != std::string::npos;
    bit6 = bit6 || boxes[i].text.find("(STR1 bit6)") != std::string::npos;
  }
  EXPECT_TRUE(not_offline) << "no box said that the amplifier is not offline";
  EXPECT_FALSE(bit6) << "a box said that the amplifier did not take the command (STR1 bit6)";
  EXPECT_TRUE(EndsSafe(kGuard)) << "the amplifier was not left online";
}

const Restarted kRestarted[] = {
    {"EasyTuning", 'e', IDD_ONC_EASY_TUNE2, false, {IDC_EASY_START}, "run=pattern", IDC_ONC_END_TIMED},
    {"ForcedOut", 's', IDD_ONC_STS_OUT, true, {IDC_STSOUT_ON}, "out=01", IDC_ONC_END},
    {"Pulses", 'p', IDD_ONC_PLS_OUT, true, {IDC_PLSOUT_Z, IDC_PLSOUT_Z_ON}, "pulse=1", IDC_ONC_END},
    {"Homing", 'h', IDD_ONC_ORG_RET, false, {IDC_HOMING_START}, "run=homing", IDC_ONC_END},
};
INSTANTIATE_TEST_SUITE_P(Restart, RestartedAmplifierTest, ::testing::ValuesIn(kRestarted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace v9test
