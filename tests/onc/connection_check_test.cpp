// The idle connection check on a stand-in of the host's main window: its
// timing from the setup record, the stored state, the first tick, and the
// user's activity that keeps pushing the poll away.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "onc/connection_check.h"
#include "platform/fw/frame.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "tests/onc/onc_fixture.h"

namespace {

// The host's main window: timer 218 ticks the check, the alarm timer 219 only
// marks its tick, as the main frame does.
class HostFrame : public fw::CFrameWnd {
 public:
  explicit HostFrame(COncConnectionCheckManager& check) : check_(check) {}
  void OnTimer(fw::UINT_PTR id) override {
    ++ticks[id];
    if (id == kConnectionCheckTimer) check_.OnTimer();
    else if (id == 219) gbConnectionCheckIdleSkip = 1;
  }
  std::map<fw::UINT_PTR, int> ticks;

 private:
  COncConnectionCheckManager& check_;
};

class ConnectionCheckTest : public OncTest {
 protected:
  void SetUp() override {
    OncTest::SetUp();
    gbConnectionCheckIdleSkip = 0;
    frame_ = new HostFrame(check_);
    ASSERT_TRUE(frame_->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 800, 600), nullptr, 0));
  }
  void TearDown() override {
    if (frame_->m_hWnd) frame_->DestroyWindow();
    OncTest::TearDown();
  }

  // The host's loop for `ms`: messages as they come (a mouse move every
  // `mouse_every` ms when not 0), and after each batch the application's
  // first idle call, which tells the check.
  void Live(std::uint64_t ms, std::uint64_t mouse_every = 0) {
    fw::ManualClock& clock = Session().clock();
    const std::uint64_t end = clock.NowMs() + ms;
    std::uint64_t next_mouse = mouse_every ? clock.NowMs() + mouse_every : std::numeric_limits<std::uint64_t>::max();
    for (;;) {
      if (fw::PumpUntilIdle() > 0) check_.OnIdle();
      const std::uint64_t timer = fw::NextTimerDue().value_or(std::numeric_limits<std::uint64_t>::max());
      const std::uint64_t next = std::min(timer, next_mouse);
      if (next > end) break;
      clock.Set(std::max(clock.NowMs(), next));
      if (next == next_mouse) {
        frame_->PostMessage(fw::WM_MOUSEMOVE, 0, 0);
        next_mouse += mouse_every;
      }
    }
    clock.Set(end);
  }

  COncConnectionCheckManager check_;
  HostFrame* frame_ = nullptr;
};

TEST_F(ConnectionCheckTest, PeriodAndIdleThresholdFromTheSetupRecord) {
  struct Case {
    int timeout, retries, period, threshold;
  };
  const Case cases[] = {
      {3000, 5, 18000, 18000}, {100, 0, 3000, 5000}, {5000, 20, 33000, 33000},
      {2, 0, 3000, 5000},      {200, 5, 3600, 5000}, {1000, 1, 6000, 6000},
      {500, -4, 3000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.timeout) + " ms, " + std::to_string(c.retries) + " retries");
    EXPECT_EQ(COncConnectionCheckManager::PeriodOf(c.timeout, c.retries), c.period);
    EXPECT_EQ(COncConnectionCheckManager::IdleThresholdOf(c.period), c.threshold);
  }
  Write("V9_SERVO.SET", SetupFile(5000, 20));
  check_.Init(frame_, &M());
  EXPECT_EQ(check_.Period(), 33000);
  EXPECT_EQ(check_.IdleThreshold(), 33000);
  // Without a setup file the record's defaults give a valid period.
  fs::remove(root_ / "V9_SERVO.SET");
  check_.SetEnabled(true, false);
  EXPECT_EQ(check_.Period(), 3000);
}

TEST_F(ConnectionCheckTest, AnAbsentSettingStartsOffAndIsWritten) {
  check_.Init(frame_, &M());
  EXPECT_FALSE(check_.IsEnabled());
  EXPECT_NE(Read("Motiq.INI").find("ConnectionCheck=0"), std::string::npos);
  Live(60000);
  EXPECT_EQ(frame_->ticks[kConnectionCheckTimer], 0);
  EXPECT_EQ(StatusReads(), 0);
}

TEST_F(ConnectionCheckTest, SwitchingOnPollsAtOnceAndOffWarnsOnlyWhenItWasOn) {
  check_.Init(frame_, &M());
  Backend().ClearBoxes();
  check_.SetEnabled(true, true);
  EXPECT_NE(Read("Motiq.INI").find("ConnectionCheck=1"), std::string::npos);
  fw::PumpUntilIdle();  // the posted first tick
  EXPECT_EQ(StatusReads(), 1);
  EXPECT_EQ(M().IsOnline(), 1);
  EXPECT_TRUE(Backend().Boxes().empty());
  check_.SetEnabled(false, true);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, kConnectionCheckOffWarning);
  EXPECT_EQ(Backend().Boxes()[0].type & 0x0F, fw::MB_OK);
  check_.SetEnabled(false, true);
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  Live(60000);
  EXPECT_EQ(StatusReads(), 1);  // the timer is gone
}

TEST_F(ConnectionCheckTest, TheStoredStateStartsTheTimerAndItsFirstTick) {
  Write("Motiq.INI", "[Amp]\nConnectionCheck=1\n");
  check_.Init(frame_, &M());
  EXPECT_TRUE(check_.IsEnabled());
  EXPECT_EQ(check_.DueTick(), 0);
  fw::PumpUntilIdle();
  EXPECT_EQ(StatusReads(), 1);
  EXPECT_TRUE(Backend().Boxes().empty());
}

TEST_F(ConnectionCheckTest, AUserAtWorkIsNotPolledAnIdleOneEveryPeriod) {
  frame_->SetTimer(219, 300);  // the alarm watch's ticks are no activity
  Write("Motiq.INI", "[Amp]\nConnectionCheck=1\n");
  check_.Init(frame_, &M());  // 3000 ms time-out and 5 retries: every 18 s after 18 s idle
  Live(100, 50);
  const int first = StatusReads();  // the first tick came at once
  EXPECT_EQ(first, 1);
  // A minute of mouse moves: the timer keeps ticking, nothing is polled.
  Live(60000, 50);
  EXPECT_EQ(StatusReads(), first);
  EXPECT_GE(frame_->ticks[kConnectionCheckTimer], 3);
  // Idle: the poll comes at the first tick an idle threshold after the last move.
  Live(18000);
  EXPECT_EQ(StatusReads(), first);
  Live(18000);
  EXPECT_EQ(StatusReads(), first + 1);
  Live(18000);
  EXPECT_EQ(StatusReads(), first + 2);
  // Without a manager a tick does nothing.
  COncConnectionCheckManager lone;
  EXPECT_EQ(lone.OnTimer(), 0);
}

}  // namespace
