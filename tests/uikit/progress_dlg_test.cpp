// The progress dialogs on the model's clock, with the language module's
// template and texts: completion and the automatic close, failure, cancel
// while the worker runs, the watchdog, clip or icon, the simple dialog's
// periods, and a worker that still writes after its last count.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "platform/win/worker.h"
#include "tests/support/test_paths.h"
#include "uikit/progress_dlg.h"

namespace {

using namespace fw;
using namespace mqd9;

// The language module's resources in force.
class Module {
 public:
  // A failed load leaves module_ at 0. The constructor cannot stop a test, so Loaded reports it
  // and SetUp asserts on it.
  Module() : module_(win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL")) { AfxSetResourceHandle(module_); }
  ~Module() {
    // Cleared first, so the resource handle never names a freed module.
    AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  bool Loaded() const { return module_ != 0; }

 private:
  win::ModuleHandle module_;
};

// A shared record as the callers keep one: counters written by the worker.
struct Record {
  // Atomic because the worker thread and the dialog's callback share them while both run.
  std::atomic<std::int32_t> done{0}, total{0}, cancel{0};
  // Plain integers, since only the callbacks write them and no worker touches them.
  int polls = 0, cancels = 0;
  std::int32_t answer = 0;  // what a worker-less callback answers
  // Written by the worker after its last count.
  std::string tail;
};

// Answers the dialog from the worker's counters. A cancel request stores -31 in cancel, which a
// worker can watch for; a poll returns a percentage, or -1 once done is negative.
std::int32_t CountsCallback(std::int32_t request, void* param) {
  auto* r = static_cast<Record*>(param);
  if (request == kUieProgressCancel) {
    ++r->cancels;
    r->cancel = -31;
    return 0;
  }
  ++r->polls;
  if (r->done < 0) return -1;
  // 3 of 10 gives 30 and 4 of 4 gives 100. A total still at 0 answers 0 instead of dividing by it.
  return r->total ? r->done * 100 / r->total : 0;
}

// For dialogs without a worker: the test sets the answer by hand and changes it between polls.
std::int32_t FixedCallback(std::int32_t request, void* param) {
  auto* r = static_cast<Record*>(param);
  if (request == kUieProgressCancel) return ++r->cancels, 0;
  ++r->polls;
  return r->answer;
}

// A worker held at a gate the test opens.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    // The flag changes under the lock, so a waiter cannot miss the notification between testing it
    // and going to sleep.
    std::lock_guard l(mu);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock l(mu);
    // The predicate covers spurious wakeups and a gate opened before the wait began.
    cv.wait(l, [&] { return open; });
  }
};
// Passed as the one void pointer that worker and callback both receive, so each finds its part in
// it.
struct Job {
  Record record;
  Gate gate;
};

struct Progress : ::testing::Test {
  // Declared before the module, so the session outlives it.
  TestSession s;
  Module module;
  void SetUp() override { ASSERT_TRUE(module.Loaded()); }
  std::string Text(CWnd& dlg, int id) { return dlg.GetDlgItemText(id); }
  bool Enabled(CWnd& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
  // Lets worker threads run until the dialog's run has ended.
  bool RunEnds(CDialog& dlg) {
    // Pumps because a closed dialog keeps its modal loop until the worker has returned, which
    // happens in real time and not on the model's clock.
    return s.PumpUntil([&] { return !dlg.ContinueModal(); });
  }
};

TEST_F(Progress, CompletionShowsTheTextTurnsCancelIntoCloseAndClosesLater) {
  // Both ways out of the completed state: the automatic close and the button.
  for (const bool press_close : {false, true}) {
    Record r;
    r.answer = 100;
    CUieProgressDlg dlg;
    dlg.m_pCallback = &FixedCallback;
    dlg.m_pParam = &r;
    dlg.m_strAnimation = std::string(v9test::BinDir()) + "/pc2amp.avi";
    // The handler runs inside DoModal, once the dialog is up, and takes the user's place; it must
    // bring the run to its end.
    s.backend().OnModal(IDD_PROGRESS, [&](CWnd& d) {
      EXPECT_EQ(d.GetWindowText(), "通信中");
      EXPECT_EQ(Text(d, IDC_PROGRESS_TEXT), "しばらくお待ち下さい");
      EXPECT_EQ(Text(d, IDCANCEL), "ｷｬﾝｾﾙ");
      EXPECT_EQ(dlg.m_nState, kUieProgressRunning);
      EXPECT_TRUE(dlg.m_Animation.IsPlaying());
      // One millisecond short of the first poll, which comes at 400 and not at the start.
      s.RunFor(399);
      EXPECT_EQ(r.polls, 0);
      s.RunFor(1);
      EXPECT_EQ(dlg.m_nState, kUieProgressCompleted);
      EXPECT_EQ(dlg.m_Progress.GetPos(), 100);
      EXPECT_EQ(Text(d, IDC_PROGRESS_TEXT), "完了しました。");
      EXPECT_EQ(Text(d, IDCANCEL), "閉じる");
      EXPECT_FALSE(dlg.m_Animation.IsPlaying());
      if (press_close) {
        input::Click(&d, IDCANCEL);
      } else {
        // The automatic close comes 1500 ms after completion: 1499 leaves the dialog up, 1 more
        // ends it.
        s.RunFor(1499);
        EXPECT_TRUE(dlg.ContinueModal());
        s.RunFor(1);
      }
      EXPECT_FALSE(dlg.ContinueModal());
    });
    // The same return value for either close, so success is read from m_nResult: 0 when completed,
    // -1 when not.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nResult, 0);
    EXPECT_EQ(dlg.m_nState, kUieProgressClosing);
    // Polling stops at completion, even over the 1500 ms wait.
    EXPECT_EQ(r.polls, 1);
  }
  EXPECT_TRUE(s.backend().Problems().empty());
}

TEST_F(Progress, ANegativeAnswerClosesAtTheNextPollUncompleted) {
  Record r;
  r.answer = 40;
  CUieProgressDlg dlg;
  dlg.m_pCallback = &FixedCallback;
  dlg.m_pParam = &r;
  s.backend().OnModal(IDD_PROGRESS, [&](CWnd&) {
    s.RunFor(400);
    EXPECT_EQ(dlg.m_Progress.GetPos(), 40);
    r.answer = -1;
    // The second poll, at 800 ms, reads -1 and closes at once, with no completion pause.
    s.RunFor(400);
    EXPECT_FALSE(dlg.ContinueModal());
    EXPECT_EQ(dlg.m_Progress.GetPos(), 40);  // a negative answer moves nothing
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_nResult, -1);
  EXPECT_EQ(r.polls, 2);
}

TEST_F(Progress, CancelWhileTheWorkerRunsAsksOncePerPeriodUntilItReturns) {
  Job job;
  job.record.total = 10;
  CUieProgressDlg dlg;
  // A lambda without captures, as the member takes a plain function pointer; the job comes in
  // through the parameter.
  dlg.m_pWorker = [](void* p) -> UINT {
    auto* j = static_cast<Job*>(p);
    j->record.done = 3;
    // Holds the worker deaf to the cancel request, so the dialog has to keep waiting.
    j->gate.Wait();
    return 0;
  };
  dlg.m_pCallback = [](std::int32_t request, void* p) { return CountsCallback(request, &static_cast<Job*>(p)->record); };
  dlg.m_pParam = &job;
  s.backend().OnModal(IDD_PROGRESS, [&](CWnd& d) {
    // Waits for the real thread before moving the clock, or the first poll could read 0. A failed
    // ASSERT leaves only this handler, not the test.
    ASSERT_TRUE(s.PumpUntil([&] { return job.record.done == 3; }));
    s.RunFor(400);
    EXPECT_EQ(dlg.m_Progress.GetPos(), 30);
    input::Key(VK_ESCAPE);
    EXPECT_EQ(Text(d, IDC_PROGRESS_TEXT), "キャンセル処理中です。");
    // The first request goes out with the key press, without waiting for a period.
    EXPECT_EQ(job.record.cancels, 1);
    s.RunFor(1200);
    // 1 at the key press and 1200 / 400 = 3 from the timer make 4.
    EXPECT_EQ(job.record.cancels, 4);  // once more per 400 ms
    EXPECT_EQ(job.record.polls, 1);    // no polling meanwhile
    EXPECT_TRUE(dlg.ContinueModal());
    job.gate.Open();
    EXPECT_TRUE(RunEnds(dlg));
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_nResult, -1);
  EXPECT_EQ(job.record.cancel, -31);
  EXPECT_FALSE(dlg.WorkerRunning());
}

TEST_F(Progress, TheRunEndsOnlyAfterTheWorkerHasWrittenItsLastWord) {
  Job job;
  job.record.total = 4;
  CUieProgressDlg dlg;
  dlg.m_pWorker = [](void* p) -> UINT {
    auto* j = static_cast<Job*>(p);
    j->record.done = 4;
    j->gate.Wait();  // the dialog has completed and closed meanwhile
    j->record.tail = "the whole record";
    return 0;
  };
  dlg.m_pCallback = [](std::int32_t request, void* p) { return CountsCallback(request, &static_cast<Job*>(p)->record); };
  dlg.m_pParam = &job;
  s.backend().OnModal(IDD_PROGRESS, [&](CWnd&) {
    ASSERT_TRUE(s.PumpUntil([&] { return job.record.done == 4; }));
    // The poll at 400 ms reads 4 * 100 / 4 = 100, and 1500 ms later the dialog closes itself while
    // the worker still stands at the gate.
    s.RunFor(400 + 1500);
    EXPECT_EQ(dlg.m_nState, kUieProgressClosing);
    EXPECT_TRUE(dlg.ContinueModal());  // still waiting for the worker
    job.gate.Open();
    EXPECT_TRUE(RunEnds(dlg));
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_nResult, 0);
  // Read without a lock: DoModal returns only after the worker has ended, so the write is over.
  EXPECT_EQ(job.record.tail, "the whole record");
}

// A dialog whose window is destroyed from outside while its worker runs asks
// the worker to stop, as Cancel does, and is gone only once the worker has ended.
TEST_F(Progress, AWindowDestroyedFromOutsideStopsItsWorkerAndWaitsForIt) {
  static Job job;  // static: a worker left behind must not run on a dead stack
  job.record.total = 10;
  // The job is static and keeps the last run's -31 if the test is repeated in one process; the
  // worker would then stop at once.
  job.record.cancel = 0;
  static std::atomic<bool> worker_ended{false};
  worker_ended = false;
  {
    CUieProgressDlg dlg;
    dlg.m_pWorker = [](void* p) -> UINT {
      auto* j = static_cast<Job*>(p);
      j->record.done = 1;
      while (j->record.cancel == 0) std::this_thread::yield();
      worker_ended = true;
      return 0;
    };
    dlg.m_pCallback = [](std::int32_t request, void* p) { return CountsCallback(request, &static_cast<Job*>(p)->record); };
    dlg.m_pParam = &job;
    s.backend().OnModal(IDD_PROGRESS, [&](CWnd& d) {
      ASSERT_TRUE(s.PumpUntil([&] { return job.record.done == 1; }));
      // Neither Cancel nor a timer is involved: destruction itself has to send the cancel request,
      // or the worker would spin forever.
      d.DestroyWindow();
    });
    dlg.DoModal();
  }
  // Checked after the inner block, when the dialog object is gone, so a worker outliving its
  // dialog would show here.
  EXPECT_TRUE(worker_ended);
  EXPECT_EQ(job.record.cancel, -31);
  EXPECT_EQ(win::RunningWorkers(), 0);
}

TEST_F(Progress, CancelNotAllowedIsDisabledUntilCompletionAndEnterEndsNothing) {
  Record r;
  r.answer = 50;
  CUieProgressDlg dlg;
  dlg.m_pCallback = &FixedCallback;
  dlg.m_pParam = &r;
  dlg.m_bCancelAllowed = false;
  dlg.m_strCaption = "初期化";
  dlg.m_strMessage = "初期化中です...";
  s.backend().OnModal(IDD_PROGRESS, [&](CWnd& d) {
    EXPECT_EQ(d.GetWindowText(), "初期化");
    EXPECT_EQ(Text(d, IDC_PROGRESS_TEXT), "初期化中です...");
    EXPECT_FALSE(Enabled(d, IDCANCEL));
    // Enter would press the default button of an ordinary dialog and close it; here the run goes
    // on.
    input::Key(VK_RETURN);
    s.RunFor(400);
    EXPECT_TRUE(dlg.ContinueModal());
    EXPECT_FALSE(Enabled(d, IDCANCEL));
    r.answer = 100;
    s.RunFor(400);
    // Completion turns the button into Close, so it is enabled even where cancelling was not
    // allowed.
    EXPECT_TRUE(Enabled(d, IDCANCEL));
    s.RunFor(1500);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_nResult, 0);
}

TEST_F(Progress, TheWatchdogGivesUpARunThatNeverCompletes) {
  Record r;
  // Stays below 100 for good, so no poll can complete the run.
  r.answer = 95;
  CUieProgressDlg dlg;
  dlg.m_pCallback = &FixedCallback;
  dlg.m_pParam = &r;
  dlg.m_nPollPeriod = 200;
  dlg.m_nWatchdog = 10000;
  s.backend().OnModal(IDD_PROGRESS, [&](CWnd&) {
    // 9800 ms is 49 periods of 200; the fiftieth reaches the limit of 10000.
    s.RunFor(9800);
    EXPECT_TRUE(dlg.ContinueModal());
    s.RunFor(200);
    EXPECT_FALSE(dlg.ContinueModal());
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_nResult, -1);
  EXPECT_EQ(r.polls, 50);
  EXPECT_EQ(r.cancels, 0);  // without a worker nothing needs telling
}

TEST_F(Progress, WithoutAClipTheIconShowsAndAMissingClipShowsNothing) {
  struct Case {
    std::string clip;
    // 0 asks for the default picture, the application icon.
    UINT icon;
    bool clip_shown, clip_open, icon_shown;
    int picture;  // bitmap resource the icon control shows
  } cases[] = {
      {"", 0, false, false, true, IDB_APP_ICON},
      {"", IDB_GRID_CHECKED, false, false, true, IDB_GRID_CHECKED},
      {std::string(v9test::BinDir()) + "/amp2pc.avi", 0, true, true, false, IDB_APP_ICON},
      {std::string(v9test::BinDir()) + "/no_such_clip.avi", 0, true, false, false, IDB_APP_ICON},
  };
  for (const Case& c : cases) {
    Record r;
    // Makes the first poll close the dialog, as only its opening look matters here.
    r.answer = -1;
    CUieProgressDlg dlg;
    dlg.m_pCallback = &FixedCallback;
    dlg.m_pParam = &r;
    dlg.m_strAnimation = c.clip;
    dlg.m_nIconId = c.icon;
    s.backend().OnModal(IDD_PROGRESS, [&](CWnd& d) {
      auto* icon = static_cast<CStatic*>(d.GetDlgItem(IDC_PROGRESS_ICON));
      EXPECT_EQ(dlg.m_Animation.IsWindowVisible(), c.clip_shown) << c.clip;
      EXPECT_EQ(dlg.m_Animation.IsOpen(), c.clip_open) << c.clip;
      EXPECT_EQ(icon->IsWindowVisible(), c.icon_shown) << c.clip;
      // The control may hold its picture as an icon or as a bitmap id, so both are tried.
      const int shown = icon->GetIcon() ? icon->GetIcon()->ResourceId() : icon->GetPictureId();
      EXPECT_EQ(shown, c.picture) << c.clip;
      s.RunFor(400);
    });
    dlg.DoModal();
  }
}

TEST_F(Progress, SimpleDialogFillsOverItsDurationAtLeast100Ms) {
  struct Case {
    UINT duration, expect_duration, expect_period;
  } cases[] = {{40, 100, 100}, {8000, 8000, 200}, {20000, 20000, 500}};
  for (const Case& c : cases) {
    CUieSimpleProgressDlg dlg(c.duration);
    EXPECT_EQ(dlg.m_nDuration, c.expect_duration);
    EXPECT_EQ(dlg.m_nPollPeriod, c.expect_period);
    EXPECT_TRUE(dlg.m_strAnimation.empty());
    s.backend().OnModal(IDD_PROGRESS, [&](CWnd& d) {
      EXPECT_EQ(Text(d, IDC_PROGRESS_TEXT), "しばらくお待ち下さい");
      s.RunFor(c.expect_duration / 2);
      // Skipped for the 100 ms dialog: its only poll falls at the end, so at 50 ms the bar has not
      // moved.
      if (c.expect_duration > 2 * c.expect_period) {
        EXPECT_EQ(dlg.m_Progress.GetPos(), 50) << c.duration;
      }
      s.RunFor(c.expect_duration / 2);
      EXPECT_EQ(dlg.m_nState, kUieProgressCompleted) << c.duration;
      s.RunFor(1500);
    });
    dlg.DoModal();
    EXPECT_EQ(dlg.m_nResult, 0);
  }
}

TEST_F(Progress, SimpleDialogCancelledEndsUncompleted) {
  CUieSimpleProgressDlg dlg(4000);
  s.backend().OnModal(IDD_PROGRESS, [&](CWnd& d) {
    s.RunFor(1000);
    input::Click(&d, IDCANCEL);
    EXPECT_TRUE(dlg.m_bCancel);
    // The click only sets the flag; the dialog ends within one more 100 ms period, far short of
    // its 4000 ms.
    s.RunFor(100);
    EXPECT_FALSE(dlg.ContinueModal());
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_nResult, -1);
}

}  // namespace
