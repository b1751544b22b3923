// A key held down on the X server, as the presentation hands it to the
// model: the keyboard's auto-repeat gives a release and a press with one time
// stamp before each repeat, which Qt marks as a repeat only when the press
// has reached its queue by the time the release is handled (on a busy
// machine often not). The key is up once the X server has it up.
#include <QKeyEvent>
#include <QWidget>
#include <string>

#include "platform/fw/backend.h"
#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "platform/fw/input.h"
#include "platform/win/resource.h"
#include "tests/platform/fw/qt/wm/wm_fixture.h"

namespace {

using namespace fw;
using K = win::ControlKind;
namespace st = win::style;

constexpr int kHeld = 70, kOther = 71;
constexpr win::ResDialogItem kKeysItems[] = {
    {kHeld, K::kPushButton, "held(&F)", st::kTabStop, 7, 7, 50, 14},
    {kOther, K::kPushButton, "other", st::kTabStop, 64, 7, 50, 14},
};
constexpr win::ResDialog kKeysDialog = {9401, "keys", st::kDialogSysMenu, 0, 0, 130, 30, "ＭＳ Ｐゴシック", 9,
                                        kKeysItems, 2};

// A dialog that counts its buttons' clicks.
class KeysDialog : public CDialog {
 public:
  int clicks = 0;
  bool OnCommand(WPARAM wp, LPARAM lp) override {
    if (HIWORD(wp) == BN_CLICKED) ++clicks;
    return CDialog::OnCommand(wp, lp);
  }
};

class WindowManagerKeys : public wmtest::WindowManagerTest {
 protected:
  // The dialog shown and active, its first button focused.
  void SetUp() override {
    ASSERT_TRUE(dialog_.CreateIndirect(&kKeysDialog, nullptr));
    dialog_.ShowWindow(SW_SHOW);
    input::SetFocus(Held());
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

  CWnd* Held() { return dialog_.GetDlgItem(kHeld); }
  bool Pushed() { return (Held()->SendMessage(BM_GETSTATE) & BST_PUSHED) != 0; }
  // A key event of the space bar as Qt gives one, to the focus widget.
  void Send(QEvent::Type type, quint64 stamp) {
    QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, code_, kSpaceKeysym, 0, QStringLiteral(" "), false);
    e.setTimestamp(stamp);
    SendToFocus(e);
  }
  static void SendToFocus(QKeyEvent& e) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QApplication::sendEvent(to, &e);
  }

  static constexpr quint32 kSpaceKeysym = 0x20;
  KeysDialog dialog_;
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
  EXPECT_TRUE(GetBackend().KeyDownNow(VK_SPACE));
  // The repeat's release, unmarked.
  Send(QEvent::KeyRelease, 4711);
  EXPECT_TRUE(Pushed()) << "a repeat's release let the button go";
  // The press ended otherwise (the focus went and came back); the repeat's
  // own press presses nothing.
  input::SetFocus(dialog_.GetDlgItem(kOther));
  input::SetFocus(Held());
  qt::Sync();
  ASSERT_FALSE(Pushed());
  Send(QEvent::KeyPress, 4711);
  EXPECT_FALSE(Pushed()) << "the repeat's press pressed the button again";
  // Up on the server: so before its release reaches the program.
  ASSERT_TRUE(wmtest::Run({"/usr/bin/xdotool", "keyup", "space"}));
  EXPECT_FALSE(GetBackend().KeyDownNow(VK_SPACE));
  EXPECT_TRUE(wmtest::Until([] { return GetKeyState(VK_SPACE) >= 0; })) << "the release did not come";
}

// Mended: a held access key clicked its button at every repeat (a jog
// button held by Alt+F pressed and let go 25 times a second); it clicks once.
TEST_F(WindowManagerKeys, AHeldAccessKeyClicksItsButtonOnce) {
  for (const bool repeat : {false, true, true, true}) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"), repeat);
    SendToFocus(e);
  }
  EXPECT_EQ(dialog_.clicks, 1);
}

// Mended: a hold by the space bar went on while the keyboard's focus was in
// another window, until the program had handled the click that took it
// there (on a busy machine, seconds). Whether the key is down on the button
// is the X server's answer, also for the focus.
TEST_F(WindowManagerKeys, TheKeyIsDownOnTheButtonOnlyWhileTheServerHasTheFocusInItsWindow) {
  KeysDialog other;
  ASSERT_TRUE(other.CreateIndirect(&kKeysDialog, nullptr));
  other.ShowWindow(SW_SHOW);
  qt::Sync();
  auto* other_top = static_cast<QWidget*>(qt::WidgetOf(&other));
  ASSERT_TRUE(wmtest::Until([other_top] { return other_top->isActiveWindow(); })) << "the other window did not come up";
  auto* top = static_cast<QWidget*>(qt::WidgetOf(&dialog_));
  top->activateWindow();
  ASSERT_TRUE(wmtest::Until([top] { return top->isActiveWindow(); })) << "the dialog did not become active";
  input::SetFocus(Held());
  const auto window_id = [](CWnd* w) {
    return std::to_string(static_cast<QWidget*>(qt::WidgetOf(w))->window()->winId());
  };
  ASSERT_TRUE(wmtest::Run({"/usr/bin/xdotool", "keydown", "space"}));
  ASSERT_TRUE(wmtest::Until([this] { return Pushed(); })) << "the space bar did not press the button";
  EXPECT_TRUE(IsKeyDownOn(Held(), VK_SPACE));
  // The presentation's events do not run in between: the program has heard
  // nothing of either move.
  ASSERT_TRUE(wmtest::Run({"/usr/bin/xdotool", "windowfocus", "--sync", window_id(&other)}));
  EXPECT_FALSE(IsKeyDownOn(Held(), VK_SPACE)) << "the key held on with the focus in another window";
  ASSERT_TRUE(wmtest::Run({"/usr/bin/xdotool", "windowfocus", "--sync", window_id(&dialog_)}));
  EXPECT_TRUE(IsKeyDownOn(Held(), VK_SPACE));
}

}  // namespace
