// The one-shot test runs under a window manager: after the box that says a
// run is done, the dialog that showed it is the active window again, so that
// the person's next key (Esc) reaches it and closes it, the amplifier online.
#include <ostream>
#include <string>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

struct OneShot {
  const char* name;
  char item_key;     // the item's access key in 試運転(R)
  int dialog;        // its template
  int run;           // the button that runs it
  const char* done;  // the completion box's text
};
std::ostream& operator<<(std::ostream& os, const OneShot& o) { return os << o.name; }

class OneShotRunTest : public RunningTest, public ::testing::WithParamInterface<OneShot> {};

// Each row: the dialog opened by keys (it asks nothing), its run clicked, the
// completion box answered with Enter; then the dialog is active again within
// a second, and Esc closes it (the window goes, the amplifier ends online,
// servo off, the test-run mode left). The fault: the main window was active
// after the box, Esc did nothing and the dialog stayed open behind it.
TEST_P(OneShotRunTest, TheDialogIsActiveAgainAfterItsCompletionBox) {
  const OneShot& o = GetParam();
  ASSERT_TRUE(Start());
  const ShownDialog dlg = OpenTrial(o.item_key, o.dialog, false);
  ASSERT_TRUE(dlg);
  ClickControl(dlg, o.run);
  ASSERT_TRUE(Answer(o.done, "Return"));
  const auto start = Clock::now();
  while (desk_->ActiveWindow() != dlg.window.id && Seconds(start) < 1) Sleep(0.02);
  EXPECT_EQ(desk_->ActiveWindow(), dlg.window.id) << "the dialog is not active after its completion box";
  desk_->Key("Escape");
  EXPECT_TRUE(Gone(dlg.window.id, kGuard)) << "Esc did not close the dialog";
  EXPECT_TRUE(EndsSafe(kGuard)) << "the amplifier was not left online";
}

const OneShot kOneShots[] = {
    {"PositionPreset", 'r', IDD_ONC_PRESET, IDC_PRESET_RUN, "位置プリセットが完了しました。"},
    {"AutomaticOffsetAdjustment", 'o', IDD_ONC_BOOT_OFFSET, IDC_OFFSET_RUN, "オフセット調整が完了しました。"},
};
INSTANTIATE_TEST_SUITE_P(OneShot, OneShotRunTest, ::testing::ValuesIn(kOneShots),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace v9test
