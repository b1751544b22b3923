// A test-run dialog under a window manager that gives every framed window a
// minimise button, whatever its hints ask, and minimises a dialog together
// with the window it belongs to: the dialog has no frame of the manager's and
// draws its own title bar with the caption and the close button.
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

// 手動運転 as the window manager shows it: a dialog of the main window's
// with no frame of the manager's (which would carry minimise and maximise
// buttons), so the window is all of it, its frame and title bar the
// program's own. The close button at the right end of that title bar closes
// it as the close box does: the question to go online, answered, and the
// amplifier ends online with the servo off. The fault: the window manager
// framed the dialog with its minimise and maximise buttons.
TEST_F(TrialWindowTest, TheJogDialogsOwnTitleBarHasTheCloseButtonThatEndsTheRun) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenTrial('m', IDD_ONC_MANU_DRV);
  ASSERT_TRUE(jog);
  EXPECT_EQ(jog.window.type, "DIALOG");
  EXPECT_EQ(jog.window.transient_for, main_.id) << "the dialog is not the main window's";
  const ScreenRect frame = desk_->Frame(jog.window.id);
  EXPECT_TRUE(frame.x == jog.window.client.x && frame.y == jog.window.client.y &&
              frame.width == jog.window.client.width && frame.height == jog.window.client.height)
      << "the window manager framed the dialog: " << frame.x << "," << frame.y << " " << frame.width << "x"
      << frame.height;
  const std::size_t before = Boxes().size();
  ClickCloseBox(jog.window.id);
  ASSERT_TRUE(Answer("ONLINEに切り換えます。", "Return", 5, before));
  EXPECT_TRUE(Gone(jog.window.id, 3)) << "the dialog stayed";
  EXPECT_TRUE(EndsSafe(3)) << "the amplifier was not left online with the servo off";
}

}  // namespace
}  // namespace v9test
