// The jog dialog (試運転(R) > 手動運転(M)) under a window manager, its keys
// and presses as a person gives them: the dialog's access keys act on the
// dialog, not on the main window's menu bar; a menu of the program that opens
// while a jog is held ends the jog; and a held jog stops as soon as the mouse
// button is no longer down over its button, wherever the release goes. The
// emulator's log shows what the motor did.
#include <ostream>
#include <string>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

class JogKeysTest : public RunningTest {
 protected:
  ShownDialog OpenJog() { return OpenTrial('m', IDD_ONC_MANU_DRV); }

  // 正転 held down with the mouse, until the emulator shows the jog.
  bool HoldForward(const ShownDialog& jog) {
    Press(jog, IDC_MANU_FORWARD);
    return WaitRunning(kGuard).has_value() || Fail("holding 正転 started no jog");
  }

  // The dialog closed by Esc as a person closes it (a menu left open by a
  // fault closed first), its question answered: the amplifier ends online.
  void CloseJog(const ShownDialog& jog) {
    if (WaitPopup(0)) desk_->Key("Escape");
    if (desk_->ButtonsDown()) desk_->MouseUp();
    Activate(jog.window.id);
    desk_->Key("Escape");
    EXPECT_TRUE(Answer("ONLINEに切り換えます。", "Return"));
    EXPECT_TRUE(Gone(jog.window.id, kGuard)) << "the jog dialog stayed open";
    EXPECT_TRUE(EndsSafe(kGuard)) << "the amplifier was not left online, servo off, at rest";
  }
};

// ---- Alt+E is the dialog's 終了(E)

struct AltECase {
  const char* name;
  bool held;  // 正転 held down while the key comes
};
std::ostream& operator<<(std::ostream& os, const AltECase& c) { return os << c.name; }

class JogAltETest : public JogKeysTest, public ::testing::WithParamInterface<AltECase> {};

// Each row: Alt+E in the active jog dialog closes it through 終了(E) (its
// question whether to go online comes, the window goes, the amplifier ends
// online and at rest); the main window's 編集(E) menu does not open; with
// 正転 held, the jog stops within half a second of the key and nothing runs
// again. The fault: 編集(E) opened and the held jog ran on.
TEST_P(JogAltETest, ClosesTheDialogThroughItsEndButton) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenJog();
  ASSERT_TRUE(jog);
  if (GetParam().held) {
    ASSERT_TRUE(HoldForward(jog));
  }
  const double key_at = AmpNow();
  desk_->Key("alt+e");
  const auto menu = WaitPopup(0.5);
  EXPECT_FALSE(menu) << "Alt+E opened a menu of the main window";
  if (GetParam().held) {
    const auto stop = WaitStopped(key_at, 1.5);
    desk_->MouseUp();
    ASSERT_TRUE(stop) << "the held jog ran on after Alt+E";
    EXPECT_LT(stop->t - key_at, 0.5) << "the jog stopped late";
  }
  ASSERT_FALSE(menu);
  EXPECT_TRUE(Answer("ONLINEに切り換えます。", "Return")) << "Alt+E did not close the dialog";
  EXPECT_TRUE(Gone(jog.window.id, kGuard)) << "the jog dialog stayed open";
  EXPECT_TRUE(EndsSafe(kGuard)) << "the amplifier was not left online, servo off, at rest";
  EXPECT_FALSE(StartedAgainAfter(key_at)) << "the motor started again";
}

const AltECase kAltECases[] = {{"Idle", false}, {"ForwardHeld", true}};
INSTANTIATE_TEST_SUITE_P(Jog, JogAltETest, ::testing::ValuesIn(kAltECases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The dialog's other access keys

struct AccessKey {
  const char* name;
  const char* key;
  bool speed;  // 速度選択(V): the speed list takes the focus, Down picks the next speed
};
std::ostream& operator<<(std::ostream& os, const AccessKey& k) { return os << k.name; }

class JogAccessKeyTest : public JogKeysTest, public ::testing::WithParamInterface<AccessKey> {};

// Each row: the access key of one of the dialog's controls, whose letter the
// main menu has too (逆転(R) and 試運転(R), 正転(F) and ファイル(F), 速度選択(V)
// and 表示(V)), acts on the dialog: no menu opens, the dialog stays active,
// no jog is left running; 速度選択(V) gives the speed list the focus (Down then
// picks speed 2, which the next jog runs at: 500 r/min). The fault: the main
// window's menu of that letter opened.
TEST_P(JogAccessKeyTest, ActsOnTheDialog) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenJog();
  ASSERT_TRUE(jog);
  const double key_at = AmpNow();
  desk_->Key(GetParam().key);
  const auto menu = WaitPopup(0.5);
  EXPECT_FALSE(menu) << GetParam().key << " opened a menu of the main window";
  EXPECT_EQ(desk_->ActiveWindow(), jog.window.id) << "the dialog lost the activation";
  if (!menu && GetParam().speed) {
    desk_->Key("Down");
    ASSERT_TRUE(HoldForward(jog));
    const auto fast = WaitAmp([](const AmpLine& a) { return a.Runs() && std::atoi(a.Get("speed").c_str()) >= 400; },
                              key_at, kGuard);
    const double up_at = AmpNow();
    desk_->MouseUp();
    EXPECT_TRUE(fast) << "the jog did not run at the speed picked after Alt+V";
    EXPECT_TRUE(WaitStopped(up_at, kGuard)) << "the jog ran on after the release";
  }
  Sleep(0.5);
  const auto now = StateAt(AmpNow());
  EXPECT_TRUE(now && !now->Runs()) << "a jog was left running";
  CloseJog(jog);
}

const AccessKey kAccessKeys[] = {
    {"Reverse", "alt+r", false}, {"Forward", "alt+f", false}, {"SpeedSelection", "alt+v", true}};
INSTANTIATE_TEST_SUITE_P(Jog, JogAccessKeyTest, ::testing::ValuesIn(kAccessKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A menu of the program while the jog is held

struct MenuKey {
  const char* name;
  const char* key;
};
std::ostream& operator<<(std::ostream& os, const MenuKey& k) { return os << k.name; }

class JogMenuWhileHeldTest : public JogKeysTest, public ::testing::WithParamInterface<MenuKey> {};

// Each row: with 正転 held, the key of a main-window menu that the dialog
// has no control for (設定(S), ツール(T)). Where a menu of the program opens
// (as today), the jog stops within half a second of its opening and does not
// start again while the menu stays and the button is held; where none opens,
// the jog may go on while held. Either way it stops on the release and does
// not start again. The fault: the menu opened and the jog ran on, also after
// the release, until the menu was closed.
TEST_P(JogMenuWhileHeldTest, EndsTheHeldJog) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenJog();
  ASSERT_TRUE(jog);
  ASSERT_TRUE(HoldForward(jog));
  const double key_at = AmpNow();
  desk_->Key(GetParam().key);
  const auto menu = WaitPopup(3);
  if (menu) {
    const double open_at = AmpNow();
    const auto stop = WaitStopped(key_at, open_at - key_at + 1);
    EXPECT_TRUE(stop && stop->t - open_at < 0.5) << "the jog ran on under the menu";
    Sleep(0.8);
    EXPECT_FALSE(StartedAgainAfter(key_at)) << "the motor started again under the menu";
  }
  const double up_at = AmpNow();
  desk_->MouseUp();
  const auto released = WaitStopped(up_at, 1.0);
  EXPECT_TRUE(released && released->t - up_at < 0.6) << "the jog ran on after the release";
  Sleep(0.5);
  EXPECT_FALSE(StartedAgainAfter(key_at)) << "the motor started again";
  CloseJog(jog);
}

const MenuKey kMenuKeys[] = {{"Settings", "alt+s"}, {"Tools", "alt+t"}};
INSTANTIATE_TEST_SUITE_P(Jog, JogMenuWhileHeldTest, ::testing::ValuesIn(kMenuKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The release where the button does not see it

enum class Away { kPointerOffOntoTheMainWindow, kAnotherProgramTakesTheFocus };
struct Release {
  const char* name;
  Away away;
};
std::ostream& operator<<(std::ostream& os, const Release& r) { return os << r.name; }

class JogReleaseTest : public JogKeysTest, public ::testing::WithParamInterface<Release> {};

// Each row: 正転 held, then the mouse button is no longer down over 正転
// while it is still down (the pointer moved off the dialog onto the main
// window; another program's window activated by the window manager); the
// release then comes over the other window. The jog stops within 0.6 s of
// the button leaving (a repeat and the emulator's 300 ms), stays stopped
// while held elsewhere and after the release. The fault: moved off, the jog
// ran on until the release; another program's focus ended it (the
// activation's end of the press).
TEST_P(JogReleaseTest, StopsAsSoonAsTheButtonIsNoLongerDownOverIt) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = OpenJog();
  ASSERT_TRUE(jog);
  ASSERT_TRUE(HoldForward(jog));
  double away_at = AmpNow();
  if (GetParam().away == Away::kPointerOffOntoTheMainWindow) {
    const int x = main_.client.x + 60, y = main_.client.y + main_.client.height - 80;
    ASSERT_FALSE(jog.window.client.Contains(x, y));
    desk_->MouseMove(x, y);
  } else {
    // Timed from the focus's going: the window is made and managed first,
    // which a busy window manager takes its time for.
    ASSERT_TRUE(desk_->OtherClientTakesFocus()) << "the other program's window took no focus";
    away_at = AmpNow();
  }
  const auto stop = WaitStopped(away_at, 1.2);
  EXPECT_TRUE(stop && stop->t - away_at < 0.6) << Utf8("the jog ran on with the button held away from 正転");
  Sleep(0.4);
  desk_->MouseUp();
  Sleep(0.5);
  EXPECT_FALSE(StartedAgainAfter(away_at)) << "the motor started again";
  CloseJog(jog);
}

const Release kReleases[] = {{"PointerMovedOffOntoTheMainWindow", Away::kPointerOffOntoTheMainWindow},
                             {"AnotherProgramTakesTheFocus", Away::kAnotherProgramTakesTheFocus}};
INSTANTIATE_TEST_SUITE_P(Jog, JogReleaseTest, ::testing::ValuesIn(kReleases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace v9test
