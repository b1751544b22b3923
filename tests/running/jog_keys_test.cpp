// The jog dialog's keys and presses as a person meets them under a window
// manager: the dialog's access keys act on it, a menu or window that opens
// while a jog is held ends it, and a held jog stops as soon as the mouse
// button is no longer down over its button, wherever the release went.
#include <string>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

class JogKeysTest : public RunningTest {
 protected:
  ShownDialog OpenJog() { return OpenTrial('m', IDD_ONC_MANU_DRV); }
};

// Alt+E in the active jog dialog is its 終了(E): the dialog closes (asking to
// go online), no menu of the main window opens.
TEST_F(JogKeysTest, AltEClosesTheJogDialog) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenJog();
  ASSERT_TRUE(jog);
  desk_->Key("alt+e");
  const auto popup = WaitPopup(0.5);
  EXPECT_FALSE(popup) << "a menu opened on Alt+E";
  if (popup) desk_->Key("Escape");
  EXPECT_TRUE(Answer("ONLINEに切り換えます。", "Return", 2));
  EXPECT_TRUE(Gone(jog.window.id, 2)) << "the jog dialog stayed open";
  EXPECT_TRUE(EndsSafe(2));
}

}  // namespace
}  // namespace v9test
