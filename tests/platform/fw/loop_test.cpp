// The message loop: posted and sent messages, timers on the model's clock,
// idle time and the platform's window registry.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/winmsg.h"

namespace {

using namespace fw;

// A plain window that records what reaches it.
class Recorder : public CWnd {
 public:
  struct Entry {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    std::uint64_t at;
  };
  std::vector<Entry> log;
  bool Make() { return CreateKind(WndKind::kGeneric, 0, "rec", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_TIMER || msg >= WM_USER) log.push_back({msg, wp, lp, GetTickCount64()});
    if (msg == WM_USER + 5) return static_cast<LRESULT>(wp) * 2;
    return CWnd::WindowProc(msg, wp, lp);
  }
  int Count(UINT msg, WPARAM wp) const {
    int n = 0;
    for (auto& e : log) n += (e.msg == msg && e.wp == wp) ? 1 : 0;
    return n;
  }
};

TEST(Loop, PostedMessagesArriveInOrderAndOnlyWhenPumped) {
  TestSession s;
  Recorder w;
  ASSERT_TRUE(w.Make());
  EXPECT_TRUE(w.PostMessage(WM_USER + 1, 1, 10));
  EXPECT_TRUE(fw::PostMessage(w.m_hWnd, WM_USER + 2, 2, 20));
  // Another part of the process posts by number through the platform's registry.
  EXPECT_TRUE(win::PostMessage(w.m_hWnd, WM_USER + 3, 3, 30));
  EXPECT_TRUE(w.log.empty());
  EXPECT_EQ(s.Pump(), 3);
  ASSERT_EQ(w.log.size(), 3u);
  EXPECT_EQ(w.log[0].msg, WM_USER + 1);
  EXPECT_EQ(w.log[1].msg, WM_USER + 2);
  EXPECT_EQ(w.log[2].lp, 30);
}

TEST(Loop, MessagesToAWindowThatIsGoneAreDropped) {
  TestSession s;
  HWND h;
  {
    Recorder w;
    ASSERT_TRUE(w.Make());
    h = w.m_hWnd;
    w.PostMessage(WM_USER + 1);
  }  // destroyed with its object
  EXPECT_FALSE(fw::PostMessage(h, WM_USER + 2, 0, 0));
  EXPECT_FALSE(win::PostMessage(h, WM_USER + 2, 0, 0));
  s.Pump();  // the message queued before the end finds nobody
}

TEST(Loop, MessageSentFromAWorkerWaitsUntilTheUiThreadHandlesIt) {
  TestSession s;
  Recorder w;
  ASSERT_TRUE(w.Make());
  std::atomic<bool> returned{false};
  std::atomic<LRESULT> answer{0};
  std::thread worker([&] {
    answer = w.SendMessage(WM_USER + 5, 21, 0);
    returned = true;
  });
  // Nothing runs the message until the user-interface thread pumps.
  for (int i = 0; i < 20 && !returned; ++i) std::this_thread::yield();
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(s.PumpUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  ASSERT_EQ(w.log.size(), 1u);
}

TEST(Loop, WorkerChangesControlStateThroughTheUiThread) {
  TestSession s;
  CWnd parent;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 7));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int p = 0; p <= 100; p += 25) bar.SetPos(p);
    parent.SetDlgItemText(7, "busy");
    done = true;
  });
  EXPECT_TRUE(s.PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(bar.GetPos(), 100);
  EXPECT_EQ(bar.GetWindowText(), "busy");
}

TEST(Loop, TimersFireOnTheClockAtTheirOwnPeriods) {
  TestSession s;
  Recorder w;
  ASSERT_TRUE(w.Make());
  const std::uint64_t t0 = s.clock().NowMs();
  w.SetTimer(1, 300);
  w.SetTimer(2, 500);
  s.Pump();
  EXPECT_TRUE(w.log.empty());  // nothing is due before the clock moves
  s.RunFor(1000);
  EXPECT_EQ(w.Count(WM_TIMER, 1), 3);  // 300, 600, 900
  EXPECT_EQ(w.Count(WM_TIMER, 2), 2);  // 500, 1000
  ASSERT_GE(w.log.size(), 2u);
  EXPECT_EQ(w.log[0].wp, 1u);
  EXPECT_EQ(w.log[0].at, t0 + 300);
  // A killed timer stops; a timer set again restarts its period.
  w.KillTimer(2);
  w.SetTimer(1, 400);
  w.log.clear();
  s.RunFor(1000);
  EXPECT_EQ(w.Count(WM_TIMER, 2), 0);
  EXPECT_EQ(w.Count(WM_TIMER, 1), 2);
}

// A window's timer may have the id 0: it is set (a non-zero answer), fires with
// id 0 and is killed by 0, as on the platform.
TEST(Loop, TimerIdZeroIsATimerOfItsOwn) {
  TestSession s;
  Recorder w;
  ASSERT_TRUE(w.Make());
  EXPECT_NE(w.SetTimer(0, 200), 0u);
  s.RunFor(400);
  EXPECT_EQ(w.Count(WM_TIMER, 0), 2);
  EXPECT_TRUE(w.KillTimer(0));
  s.RunFor(400);
  EXPECT_EQ(w.Count(WM_TIMER, 0), 2);
}

// A timer of no window runs its callable on the clock until killed; one that
// kills itself from its own run stops there; a reset starts its period anew.
TEST(Loop, AThreadTimerRunsItsCallableUntilKilled) {
  TestSession s;
  int runs = 0, once = 0;
  const UINT_PTR id = SetThreadTimer(250, [&] { ++runs; });
  ASSERT_NE(id, 0u);
  UINT_PTR self = 0;
  self = SetThreadTimer(100, [&] {
    ++once;
    KillThreadTimer(self);
  });
  s.RunFor(1000);
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(once, 1);
  EXPECT_TRUE(ResetThreadTimer(id, 600));
  s.RunFor(1000);
  EXPECT_EQ(runs, 5);
  EXPECT_TRUE(KillThreadTimer(id));
  EXPECT_FALSE(ResetThreadTimer(id, 10));
  s.RunFor(1000);
  EXPECT_EQ(runs, 5);
}

TEST(Loop, ATimerLateBySeveralPeriodsFiresOnce) {
  TestSession s;
  Recorder w;
  ASSERT_TRUE(w.Make());
  w.SetTimer(9, 100);
  s.clock().Advance(1000);  // the loop was busy elsewhere
  s.Pump();
  EXPECT_EQ(w.Count(WM_TIMER, 9), 1);
  // The next period counts from the late tick.
  s.clock().Advance(99);
  s.Pump();
  EXPECT_EQ(w.Count(WM_TIMER, 9), 1);
  s.clock().Advance(1);
  s.Pump();
  EXPECT_EQ(w.Count(WM_TIMER, 9), 2);
}

TEST(Loop, IdleCountRestartsAfterEachMessageAndTheLoopEndsOnQuit) {
  TestSession s;
  Recorder w;
  ASSERT_TRUE(w.Make());
  std::vector<long> counts;
  w.PostMessage(WM_USER + 1);
  const int code = RunMessageLoop([&](long count) {
    counts.push_back(count);
    if (counts.size() == 3) w.PostMessage(WM_USER + 2);  // work arrives while idle
    if (counts.size() == 6) PostQuitMessage(7);
    return count < 1 || counts.size() < 6;
  });
  EXPECT_EQ(code, 7);
  ASSERT_GE(counts.size(), 6u);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[3], 0);  // restarted by the posted message
}

}  // namespace
