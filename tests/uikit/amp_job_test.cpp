// The amplifier job over the real link to the in-process emulated amplifier,
// behind the progress dialog on the model's clock: the body in its session,
// the failures of the link step, the cells settled after the body, the cancel
// as -31 and the status a late cancel leaves, a job that may not be
// cancelled, and a dialog that cannot open.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "emulator/quirks.h"
#include "link/core/connection.h"
#include "link/core/status.h"
#include "platform/fw/fw.h"
#include "platform/win/worker.h"
#include "tests/link/folder_fixture.h"
#include "tests/uikit/link_ui_fixture.h"
#include "uikit/amp_job.h"
#include "uikit/progress_dlg.h"

namespace {

// A body held at a gate the test opens.
struct JobGate {
  std::mutex mu;
  std::condition_variable cv;
  bool reached = false, open = false;
  void Wait() {
    std::unique_lock l(mu);
    reached = true;
    cv.wait(l, [&] { return open; });
  }
  bool Reached() {
    std::lock_guard l(mu);
    return reached;
  }
  void Open() {
    std::lock_guard l(mu);
    open = true;
    cv.notify_all();
  }
};

class AmpJobTest : public LinkUiTest<PrdFolderTest> {
 protected:
  void SetUp() override {
    LinkUiTest::SetUp();
    // A serial link without a device (the built-in emulator), direct.
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
    Connection(1);
  }
  // The connection file with row `current` current: row 1 station 1, row 2 unused.
  void Connection(int current) {
    Write("V9_SERVO.CON", "SERVO," + std::to_string(current) + "\n2\nheader\n001,0,one\n999,0,\n");
  }
};

TEST_F(AmpJobTest, TheBodyRunsInASessionAtTheCurrentStationBehindTheDialog) {
  CUieAmpJob job;
  job.caption = "読出し";
  job.message = "読出し中です";
  job.clip = kUieJobReadClip;
  job.link = UieJobLink{};
  job.progress().SetTotal(4);
  JobGate gate;
  int station = -1, open_count = -1;
  bool served = false;
  job.body = [&](CUieAmpJob& j) {
    station = j.session()->station();
    served = j.session()->condition().Served();
    open_count = Onc_Net_State().open_count;
    j.progress().Add(1);
    gate.Wait();
    return 0;
  };
  Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
    auto& dlg = static_cast<CUieProgressDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), "読出し");
    EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_PROGRESS_TEXT), "読出し中です");
    EXPECT_EQ(dlg.m_strAnimation, Path("amp2pc.avi"));
    EXPECT_TRUE(d.GetDlgItem(fw::IDCANCEL)->IsWindowVisible());
    ASSERT_TRUE(Session().PumpUntil([&] { return gate.Reached(); }));
    Session().RunFor(400);
    EXPECT_EQ(dlg.m_Progress.GetPos(), 25);
    gate.Open();
    ASSERT_TRUE(Session().PumpUntil([&] { return !dlg.WorkerRunning(); }));
    Session().RunFor(400);
    EXPECT_EQ(dlg.m_nState, kUieProgressCompleted) << "a body that ends well completes its count";
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(400);
      return !dlg.ContinueModal();
    }));
  });
  EXPECT_EQ(job.Run(), 0);
  EXPECT_EQ(job.result(), 0);
  EXPECT_EQ(station, 1);
  EXPECT_TRUE(served);
  EXPECT_EQ(open_count, 1);
  EXPECT_EQ(Onc_Net_State().open_count, 0) << "the session closed after the body";
  EXPECT_EQ(job.progress().total(), 4);
  EXPECT_EQ(job.session(), nullptr);
}

TEST_F(AmpJobTest, ALinkStepThatFailsIsTheResultAndTheBodyNeverRuns) {
  struct Case {
    const char* what;
    int current_row;
    const char* quirks;
    const char* target;
    int expect;  // 0: any failure but -31
  } cases[] = {
      {"unused current row", 2, "", nullptr, -19},
      {"amplifier of another series", 1, "foreign-model", nullptr, -22},
      {"nobody at the link's end", 1, "", "tcp:127.0.0.1:1", 0},
  };
  for (const Case& c : cases) {
    Connection(c.current_row);
    if (*c.quirks) {
      const auto q = emu::ParseQuirks(c.quirks);
      ASSERT_TRUE(q) << c.quirks;
      Amp().UpdateState([&](emu::AmpState& s) { emu::ApplyQuirks(s, *q); });
    }
    if (c.target) ::setenv("V9_QLI_TARGET", c.target, 1);
    CUieAmpJob job;
    job.link = UieJobLink{};
    bool ran = false;
    job.body = [&](CUieAmpJob&) {
      ran = true;
      return 0;
    };
    int polls_to_close = 0;
    Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
      auto& dlg = static_cast<CUieProgressDlg&>(d);
      ASSERT_TRUE(Session().PumpUntil([&] { return !dlg.WorkerRunning(); }));
      while (dlg.ContinueModal() && polls_to_close < 10) {
        Session().RunFor(400);
        ++polls_to_close;
      }
    });
    const int status = job.Run();
    ::unsetenv("V9_QLI_TARGET");
    if (c.expect != 0) {
      EXPECT_EQ(status, c.expect) << c.what;
    } else {
      EXPECT_NE(status, 0) << c.what;
      EXPECT_NE(status, -31) << c.what;
    }
    EXPECT_FALSE(ran) << c.what;
    EXPECT_EQ(polls_to_close, 1) << c.what << ": a failure closes the dialog at its first poll";
    EXPECT_EQ(Onc_Net_State().open_count, 0) << c.what;
    Amp().Reset();
  }
}

TEST_F(AmpJobTest, TheCellsAreSettledAfterTheBody) {
  // A record's cells, as the data services count in them.
  struct CellRecord {
    PrdSharedInt32 ProgressTotal, ProgressDone, CancelRequest;
  };
  struct Case {
    const char* what;
    std::int32_t total, done;  // what the body leaves
    int status;
    std::int32_t expect_total, expect_done;
  } cases[] = {
      {"no count at all", 0, 0, 0, 1, 1},
      {"a count below its total", 10, 4, 0, 10, 10},
      {"a failure", 10, 4, -6, 10, -1},
      {"a failure without a total", 0, 0, 2, 0, -1},
  };
  for (const Case& c : cases) {
    CellRecord rec;
    rec.ProgressDone = 7;  // left from an earlier run: the run starts at 0
    rec.CancelRequest = -31;
    CUieAmpJob job(rec);
    std::int32_t done_at_start = -2, cancel_at_start = -2;
    job.body = [&](CUieAmpJob& j) {
      done_at_start = rec.ProgressDone;
      cancel_at_start = rec.CancelRequest;
      j.progress().SetTotal(c.total);
      j.progress().SetDone(c.done);
      return c.status;
    };
    RunDialogs();
    EXPECT_EQ(job.Run(), c.status) << c.what;
    EXPECT_EQ(done_at_start, 0) << c.what;
    EXPECT_EQ(cancel_at_start, 0) << c.what;
    EXPECT_EQ(rec.ProgressTotal, c.expect_total) << c.what;
    EXPECT_EQ(rec.ProgressDone, c.expect_done) << c.what;
  }
}

TEST_F(AmpJobTest, CancelAsksTheBodyToStopWithMinus31) {
  CUieAmpJob job;
  job.progress().SetTotal(10);
  std::atomic<bool> counted{false};
  job.body = [&](CUieAmpJob& j) {
    j.progress().Add(3);
    counted = true;
    while (!j.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return OncSigned(kOncCancelled);
  };
  Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
    auto& dlg = static_cast<fw::CDialog&>(d);
    ASSERT_TRUE(Session().PumpUntil([&] { return counted.load(); }));
    Session().RunFor(400);
    EXPECT_EQ(static_cast<CUieProgressDlg&>(d).m_Progress.GetPos(), 30);
    fw::input::Key(fw::VK_ESCAPE);
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(400);
      return !dlg.ContinueModal();
    }));
  });
  EXPECT_EQ(job.Run(), -31);
  EXPECT_EQ(job.progress().total(), 10);
  EXPECT_TRUE(job.Cancelled());
}

// The user's Cancel came after the body's last step: the work was done, and
// its status says so (it was once turned into -31, so that a finished write
// was reported as cancelled).
TEST_F(AmpJobTest, ACancelAfterTheLastStepKeepsTheFinishedWorksStatus) {
  for (const int status : {0, -6}) {
    CUieAmpJob job;
    job.body = [&](CUieAmpJob&) { return status; };
    Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
      auto& dlg = static_cast<CUieProgressDlg&>(d);
      // The worker has returned; no poll has seen its end yet.
      ASSERT_TRUE(Session().PumpUntil([&] { return !dlg.WorkerRunning(); }));
      EXPECT_EQ(dlg.m_nState, kUieProgressRunning);
      fw::input::Key(fw::VK_ESCAPE);
      EXPECT_FALSE(dlg.ContinueModal());
    });
    EXPECT_EQ(job.Run(), status);
  }
}

TEST_F(AmpJobTest, AJobThatCannotBeCancelledHidesCancelAndIgnoresEscape) {
  CUieAmpJob job;
  job.cancellable = false;
  job.progress().SetTotal(2);
  JobGate gate;
  job.body = [&](CUieAmpJob& j) {
    j.progress().Add(1);
    gate.Wait();
    return j.Cancelled() ? OncSigned(kOncCancelled) : 0;
  };
  Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
    auto& dlg = static_cast<CUieProgressDlg&>(d);
    fw::CWnd* cancel = d.GetDlgItem(fw::IDCANCEL);
    EXPECT_FALSE(cancel->IsWindowVisible());
    EXPECT_FALSE(cancel->IsWindowEnabled());
    ASSERT_TRUE(Session().PumpUntil([&] { return gate.Reached(); }));
    fw::input::Key(fw::VK_ESCAPE);
    Session().RunFor(400);
    EXPECT_EQ(dlg.m_Progress.GetPos(), 50) << "the dialog still shows the progress";
    EXPECT_NE(d.GetDlgItemText(mqd9::IDC_PROGRESS_TEXT), fw::LoadString(mqd9::IDS_PROGRESS_CANCELLING));
    gate.Open();
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(400);
      return !dlg.ContinueModal();
    }));
    EXPECT_EQ(dlg.m_nResult, 0) << "completed";
  });
  EXPECT_EQ(job.Run(), 0);
  EXPECT_FALSE(job.Cancelled());
}

// The dialog's window destroyed from outside while the body runs: the body
// is asked to stop, and the job's status is the one it ended with (it was once
// read before the worker had ended, and a cancelled read came back as done).
TEST_F(AmpJobTest, AWindowDestroyedFromOutsideGivesTheStatusTheBodyEndedWith) {
  CUieAmpJob job;
  std::atomic<bool> started{false};
  job.body = [&](CUieAmpJob& j) {
    started = true;
    while (!j.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return OncSigned(kOncCancelled);
  };
  Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
    ASSERT_TRUE(Session().PumpUntil([&] { return started.load(); }));
    d.DestroyWindow();
  });
  EXPECT_EQ(job.Run(), -31);
  EXPECT_EQ(win::RunningWorkers(), 0);
}

// Without the dialog's template the worker never starts: nothing was done,
// and the job says so (it once reported success).
TEST_F(AmpJobTest, ADialogThatCannotOpenIsNoSuccess) {
  fw::AfxSetResourceHandle(0);
  CUieAmpJob job;
  bool ran = false;
  job.body = [&](CUieAmpJob&) {
    ran = true;
    return 0;
  };
  EXPECT_EQ(job.Run(), OncSigned(kOncNotStarted));
  EXPECT_FALSE(ran);
  EXPECT_EQ(Backend().Boxes().size(), 1u) << "the person learns the window cannot open";
}

// A program whose language module numbers the completion's texts its own way
// (the safety loader) gives them to the job; without them the dialog's stay.
TEST_F(AmpJobTest, TheCompletionShowsTheJobsOwnTexts) {
  const struct Case {
    const char* done;
    const char* close;
  } cases[] = {{"", ""}, {"済み", "終わり"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.done);
    CUieAmpJob job;
    job.done_text = c.done;
    job.close_text = c.close;
    job.body = [](CUieAmpJob&) { return 0; };
    Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
      auto& dlg = static_cast<CUieProgressDlg&>(d);
      ASSERT_TRUE(Session().PumpUntil([&] {
        Session().RunFor(100);
        return dlg.m_nState != kUieProgressRunning;
      }));
      EXPECT_EQ(dlg.m_nState, kUieProgressCompleted);
      EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_PROGRESS_TEXT), *c.done ? c.done : fw::LoadString(mqd9::IDS_PROGRESS_DONE));
      EXPECT_EQ(d.GetDlgItem(fw::IDCANCEL)->GetWindowText(),
                *c.close ? c.close : fw::LoadString(mqd9::IDS_PROGRESS_CLOSE));
      EXPECT_TRUE(Session().PumpUntil([&] {
        Session().RunFor(400);
        return !dlg.ContinueModal();
      }));
    });
    EXPECT_EQ(job.Run(), 0);
  }
}

TEST_F(AmpJobTest, AJobWithoutABodyShowsNothing) {
  CUieAmpJob job;
  EXPECT_EQ(job.Run(), 0);
  EXPECT_TRUE(Backend().Boxes().empty());
}

}  // namespace
