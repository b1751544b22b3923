// A request waiting for its answer on the user-interface thread: the link's
// wait hook keeps the windows live (fw::KeepLive) while the model does not
// run, and what came for the model meanwhile reaches it after the wait.
#include <QThread>

#include "platform/fw/loop.h"
#include "platform/fw/wnd.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace fw;

// A window that counts what reaches it.
class Counting : public CWnd {
 public:
  static constexpr UINT kPosted = WM_USER + 7;
  void OnTimer(UINT_PTR) override { ++ticks; }
  void OnClose() override {
    ++closes;
    CWnd::OnClose();
  }
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == kPosted) {
      ++posted;
      return 0;
    }
    return CWnd::WindowProc(msg, wparam, lparam);
  }
  int ticks = 0, posted = 0, closes = 0;
};

class KeepLive : public QtFixture {};

// The window system's close of a window, asked while a handler's request
// waited, must not run that window's close inside the handler (whose state
// is half changed): it comes once the loop runs again, and so do the
// window's timer and a message posted to it during the wait.
TEST_F(KeepLive, WhileARequestWaitsTheModelDoesNotRunAndACloseAskedMeanwhileComesAfter) {
  ManualClock clock;
  SetClock(&clock);
  struct Restore {
    ~Restore() { SetClock(nullptr); }
  } restore;
  Counting other;
  ASSERT_TRUE(other.CreateKind(WndKind::kGeneric, 0, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CRect(0, 0, 300, 200), nullptr, 0));
  other.SetTimer(1, 30);
  // The close goes to a window of its own: input comes before a due timer,
  // so a closed window would never see its tick.
  Counting closing;
  ASSERT_TRUE(closing.CreateKind(WndKind::kGeneric, 0, "closing", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 CRect(0, 0, 200, 100), nullptr, 0));
  qt::Sync();
  bool close_asked = false;
  int ticks = -1, posted = -1, closes = -1;  // seen at the wait's end
  UINT_PTR request = 0;
  request = SetThreadTimer(10, [&] {
    KillThreadTimer(request);
    other.PostMessage(Counting::kPosted, 0, 0);
    clock.Advance(50);  // the window's timer falls due
    QTimer::singleShot(0, W(&closing), [&] {
      close_asked = true;
      W(&closing)->close();
    });
    // The wait: the hook keeps the windows live at every slice.
    for (int i = 0; i < 2000 && !close_asked; ++i) {
      fw::KeepLive();
      QThread::msleep(1);
    }
    for (int i = 0; i < 5; ++i) fw::KeepLive();
    ticks = other.ticks;
    posted = other.posted;
    closes = closing.closes;
  });
  clock.Advance(10);
  PumpUntilIdle();
  ASSERT_TRUE(close_asked);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(closes, 0);
  qt::Sync();
  PumpUntilIdle();
  qt::Sync();
  EXPECT_EQ(other.posted, 1);
  EXPECT_GE(other.ticks, 1);
  EXPECT_EQ(closing.closes, 1);
  EXPECT_EQ(closing.m_hWnd, HWND{0}) << "the close asked during the wait closed the window after it";
}

}  // namespace
}  // namespace fwqt_test
