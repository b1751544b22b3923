// A key held down on the X server, as the presentation hands it to the
// model: the keyboard's auto-repeat gives a release and a press with one time
// stamp before each repeat, which Qt marks as a repeat only when the press
// has reached its queue by the time the release is handled (on a busy
// machine often not). The key is up once the X server has it up.
#include <QKeyEvent>
#include <QWidget>

#include "platform/fw/controls.h"
#include "platform/fw/ctrl_button.h"
#include "platform/fw/input.h"
#include "tests/platform/fw/qt/wm/wm_fixture.h"

namespace {

using namespace fw;

class WindowManagerKeys : public wmtest::WindowManagerTest {
 protected:
  // A dialog with two buttons, shown and active, the first focused.
  void SetUp() override {
    ASSERT_TRUE(dialog_.CreateKind(WndKind::kDialog, 0, "keys", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                   CRect(100, 100, 300, 200), nullptr, 0));
    ASSERT_TRUE(held_.Create("held", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 70, 34), &dialog_, 70));
    ASSERT_TRUE(other_.Create("other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(80, 10, 140, 34), &dialog_, 71));
    dialog_.ShowWindow(SW_SHOW);
    input::SetFocus(&held_);
    qt::Sync();
    auto* top = static_cast<QWidget*>(qt::WidgetOf(&dialog_));
    ASSERT_TRUE(top);
    top->activateWindow();
    ASSERT_TRUE(wmtest::Until([top] { return top->isActiveWindow(); })) << "the dialog did not become active";
    code_ = wmtest::KeyCode("space");
    ASSERT_NE(code_, 0u);
  }
  void TearDown() override {
    wmtest::Run({"/usr/bin/xdotool", "keyup", "space"});
    wmtest::Until([] { return false; }, 100);
    WindowManagerTest::TearDown();
  }

  bool Pushed() const { return (held_.GetState() & BST_PUSHED) != 0; }
  // A key event of the space bar as Qt gives one, to the focus widget.
  void Send(QEvent::Type type, quint64 stamp) {
    QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, code_, kSpaceKeysym, 0, QStringLiteral(" "), false);
    e.setTimestamp(stamp);
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QApplication::sendEvent(to, &e);
  }

  static constexpr quint32 kSpaceKeysym = 0x20;
  CWnd dialog_;
  CButton held_, other_;
  quint32 code_ = 0;
};

// Mended: with the space bar held, a repeat's release that Qt did not mark
// let the button go, and the repeat's press went down again: the jog held by
// the key stopped and started at each repeat. Now a release the X server
// still has down is not the key's, the press with its time stamp is the
// key's repeat, and whether the key is down is the X server's answer before
// its release reaches the program.
TEST_F(WindowManagerKeys, AReleaseTheServerStillHasDownIsTheRepeatsAndItsPressNoNewPress) {
  ASSERT_TRUE(wmtest::Run({"/usr/bin/xdotool", "keydown", "space"}));
  ASSERT_TRUE(wmtest::Until([this] { return Pushed(); })) << "the space bar did not press the button";
  EXPECT_TRUE(IsKeyDown(VK_SPACE));
  // The repeat's release, unmarked.
  Send(QEvent::KeyRelease, 4711);
  EXPECT_TRUE(Pushed()) << "a repeat's release let the button go";
  // The press ended otherwise (the focus went and came back); the repeat's
  // own press presses nothing.
  input::SetFocus(&other_);
  input::SetFocus(&held_);
  qt::Sync();
  ASSERT_FALSE(Pushed());
  Send(QEvent::KeyPress, 4711);
  EXPECT_FALSE(Pushed()) << "the repeat's press pressed the button again";
  // Up on the server: so before its release reaches the program.
  ASSERT_TRUE(wmtest::Run({"/usr/bin/xdotool", "keyup", "space"}));
  EXPECT_FALSE(IsKeyDown(VK_SPACE));
  EXPECT_TRUE(wmtest::Until([] { return GetKeyState(VK_SPACE) >= 0; })) << "the release did not come";
}

}  // namespace
