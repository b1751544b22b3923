// A test-run dialog under a window manager that gives every framed window a
// minimise button, whatever its hints ask, and minimises a dialog together
// with the window it belongs to.
#include <string>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

class TrialWindowTest : public RunningTest {};

// 手動運転 minimised as its minimise button does: the window manager takes
// it and the main window off the screen, and both come back at once; the
// dialog answers, the amplifier stays as it was (offline, servo on, at rest). The fault: the whole program left the screen
// while the amplifier stayed offline with the servo on.
TEST_F(TrialWindowTest, AMinimisedJogDialogAndTheMainWindowStayOnTheScreen) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenTrial('m', IDD_ONC_MANU_DRV);
  ASSERT_TRUE(jog);
  ASSERT_TRUE(desk_->Minimize(jog.window.id, 3)) << "the window manager did not minimise the dialog";
  const auto shown = [&](unsigned long id) {
    return desk_->WaitWindow([&](const ScreenWindow& w) { return w.id == id; }, 3).has_value();
  };
  EXPECT_TRUE(shown(jog.window.id)) << "the jog dialog stayed off the screen";
  EXPECT_TRUE(shown(main_.id)) << "the main window stayed off the screen";
  EXPECT_TRUE(desk_->Answers(jog.window.id, 3)) << "the jog dialog does not answer";
  // Still there once the program has seen it all.
  EXPECT_TRUE(desk_->Find(jog.window.id) && desk_->Find(main_.id));
  const auto now = StateAt(AmpNow());
  EXPECT_TRUE(now && now->Shows("offline=1 servo=1 run=none")) << "the amplifier changed";
}

}  // namespace
}  // namespace v9test
