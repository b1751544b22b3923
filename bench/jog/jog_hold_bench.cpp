// A held jog while a real-time trace records and its graph redraws.
//
// The program as a user has it: an MDI main window with the real-time trace
// window recording (its default channels, the graph following the newest
// sample) and the manual-operation dialog, on Qt's offscreen platform, with
// the program's own message loop; the amplifier is an emulated one on
// loopback TCP behind the real link, on the machine's clock. The mouse holds
// the forward button through Qt's own input for 3 s a hold; the button
// repeats its jog command every 150 ms, and the amplifier ends a jog 300 ms
// after the last one. The emulator stamps every jog command as it arrives.
// The machine is busy meanwhile, as one that builds is: a spinning thread per
// core (the fault this watches for, the trace thread keeping the jog's
// requests out of the link, showed mostly on a loaded machine). Figures of
// each hold: the jog commands, the largest gap between two of
// them, the jogs the amplifier ended on its own (a stop and start the user
// sees), and the longest time the interface thread kept away from the window
// system's events (a long paint, a wait for the link, a queue that never
// empties). Goal: no such end, and no gap above 225 ms in any hold.
//
// Run: build/bench/jog_hold_bench [--holds=N] [--busy=N] [--pace=BAUD]
// (5 holds, a busy thread per core by default; --busy=0 on the machine as it
// is; --pace answers at a serial line's rate, as v9amp's option does).
// The exit status is 1 when the goal is missed.
#define QTEST_QPA_MOUSE_HANDLING
#include <stdlib.h>
#include <strings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_folder.h"
#include "emulator/amplifier.h"
#include "emulator/drive.h"
#include "emulator/line_pacing.h"
#include "emulator/server.h"
#include "monitor/onc_manu_drv_dlg.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/grid.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "traces/htm_view.h"
#include "traces/rtm_view.h"
#include "traces/trace_docs.h"
#include "traces/trace_state.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

namespace {

constexpr int kHoldMs = 3000;
constexpr double kGoalGapMs = 225.0;  // a repeat at most half a period late, well inside the time-out

// What the amplifier saw, stamped by its observer (under its lock, on the
// server's threads): each jog command's arrival, and each jog it ended by
// itself because the commands stopped coming.
struct AmpWatch {
  std::mutex mu;
  std::vector<std::int64_t> jog_us;
  int timed_out = 0;
  std::int64_t last_until = 0;
  emu::Run last_run = emu::Run::kNone;

  void See(const emu::AmpState& s, std::int64_t now_us) {
    std::lock_guard lock(mu);
    const emu::DriveState& d = s.drive;
    if (d.run == emu::Run::kJog && d.jog_until_us != last_until) jog_us.push_back(now_us);
    if (last_run == emu::Run::kJog && d.run != emu::Run::kJog && d.time_us >= last_until) ++timed_out;
    last_until = d.jog_until_us;
    last_run = d.run;
  }
  void Clear() {
    std::lock_guard lock(mu);
    jog_us.clear();
    timed_out = 0;
  }
};

struct Hold {
  std::size_t commands = 0;
  double largest_gap_ms = 0;
  int timed_out = 0;
  double longest_away_ms = 0;  // of the interface thread from the window system's events
  std::uint32_t samples = 0;   // recorded by the trace during the hold
  std::size_t requests = 0;    // every request the amplifier answered during the hold
};

// The program's message loop for `ms` of real time.
void RunFor(fw::CWinApp& app, int ms) {
  QTimer::singleShot(ms, [] { fw::PostQuitMessage(0); });
  fw::RunMessageLoop([&app](long count) { return app.OnIdle(count); });
}

void Settle() {
  for (int i = 0; i < 3; ++i) {
    fw::PumpUntilIdle();
    fw::qt::Sync();
  }
}

QWidget* WidgetOf(fw::CWnd* wnd) { return wnd ? static_cast<QWidget*>(fw::qt::WidgetOf(wnd)) : nullptr; }

int Fail(const char* what) {
  std::fprintf(stderr, "jog_hold_bench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int holds = 5;
  int busy = static_cast<int>(std::thread::hardware_concurrency());
  emu::LinePacing pacing;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pace=", 7) == 0) {
      const std::optional<emu::LinePacing> p = emu::ParsePacing(argv[i] + 7);
      if (!p) return Fail("--pace takes a rate, as v9amp's does");
      pacing = *p;
    }
    if (std::strncmp(argv[i], "--holds=", 8) == 0) holds = std::max(1, std::atoi(argv[i] + 8));
    if (std::strncmp(argv[i], "--busy=", 7) == 0) busy = std::max(0, std::atoi(argv[i] + 7));
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // A direct serial link, as the setup file the build lays down: the trace
  // asks for blocks of 40 samples.
  const bench::ProgramFolder folder("jog_hold_bench");
  folder.Write("V9_SERVO.SET", "SERVO\ncaption\nVEL, COM1,38400,5,3000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,1\n\n\n");
  folder.Write("V9_SERVO.CON", "SERVO,1\n1\nheader\n001,0,one\n");

  AmpWatch watch;
  emu::Amplifier amp;
  amp.SetClock(emu::SteadyMicros);
  amp.SetPacing(pacing);
  amp.SetObserver([&watch](const emu::AmpState& s, std::int64_t now_us) { watch.See(s, now_us); });
  emu::Server server(amp);
  const int port = server.ListenTcp(0);
  if (port < 0) return Fail("the emulator did not listen");
  ::setenv("V9_QLI_TARGET", ("tcp:127.0.0.1:" + std::to_string(port)).c_str(), 1);

  if (!fw::qt::InstallBackend(&argc, argv)) return Fail("Qt did not start");
  const win::ModuleHandle module = win::LoadModule(folder.path() + "/RSC/mqd90411.DLL");
  if (!module) return Fail("no language module");
  fw::AfxSetResourceHandle(module);
  fw::CWinApp app("Motiq");
  fw::AfxSetApp(&app);
  IF::updateStatusBar = [] {};
  ocx::RegisterGraphControl();
  ocx::RegisterGridControl();
  using T = fw::CMultiDocTemplate;
  auto* rtm = new T(mqd9::IDR_RTM_DOC, FW_RUNTIME_CLASS(CRtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CRtmView));
  auto* htm = new T(mqd9::IDR_HTM_DOC, FW_RUNTIME_CLASS(CHtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CHtmView));
  auto* trace =
      new T(mqd9::IDR_TRACE_DOC, FW_RUNTIME_CLASS(CTraceDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CRtmView));
  for (fw::CDocTemplate* t : {static_cast<fw::CDocTemplate*>(rtm), static_cast<fw::CDocTemplate*>(htm),
                              static_cast<fw::CDocTemplate*>(trace)})
    app.AddDocTemplate(t);
  srvUieSetAppServices({[&](const char* ext) -> fw::CDocTemplate* {
                          for (fw::CDocTemplate* t : {static_cast<fw::CDocTemplate*>(rtm),
                                                      static_cast<fw::CDocTemplate*>(htm),
                                                      static_cast<fw::CDocTemplate*>(trace)})
                            if (strcasecmp(t->GetDocString(fw::CDocTemplate::filterExt).c_str(), ext) == 0) return t;
                          return nullptr;
                        },
                        {}, {}, {}, {}, {}});
  auto* main_frame = new fw::CMDIFrameWnd;
  app.m_pMainWnd = main_frame;
  if (!main_frame->CreateFrame("Motiq", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 1400, 900), nullptr, 0))
    return Fail("the main window was not made");
  main_frame->ShowWindow(fw::SW_SHOW);

  // Every box is answered at once: OK, and Yes to a question.
  std::vector<std::string> boxes;
  QTimer box_poll;
  box_poll.setInterval(5);
  QObject::connect(&box_poll, &QTimer::timeout, [&boxes] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    boxes.push_back(box->text().toStdString());
    QAbstractButton* answer = box->button(QMessageBox::Yes);
    if (!answer) answer = box->button(QMessageBox::Ok);
    if (!answer) answer = box->buttons().value(0);
    if (answer) answer->click();
  });
  box_poll.start();

  // The real-time trace window, recording with its default channels.
  auto* container = dynamic_cast<CTraceDoc*>(trace->OpenDocumentFile(nullptr));
  if (!container || !container->SetTraceType(TRACE_TYPE_REALTIME) || !gRtmTrace.view)
    return Fail("the real-time trace window did not open");
  CRtmView* view = gRtmTrace.view;
  view->GetParentFrame()->MoveWindow(0, 0, 1300, 600);
  Settle();
  fw::input::Click(view, mqd9::IDC_RTM_START_STOP);
  if (gRtmTrace.state != 1) return Fail("the trace did not start");

  // The manual-operation dialog, as the main frame opens it.
  COncManuDrvDlg* jog = nullptr;
  TrialDlgHost host;
  host.toggleTrialDlg = [](COncTrialDrvDlg* dlg) {
    if (dlg->m_bShown) dlg->HideTrialDlg();
    else dlg->ShowTrialDlg();
  };
  host.getShownTrialDrvDlgCount = [&jog] { return jog && jog->m_bShown ? 1 : 0; };
  host.checkSysCondition = [] { return 0; };
  SetTrialDlgHost(std::move(host));
  jog = static_cast<COncManuDrvDlg*>(CreateTrialDrvDlg(kTrialModeManual, main_frame));
  if (!jog || !jog->ShowTrialDlg()) return Fail("the jog dialog did not open");
  Settle();
  QWidget* button = WidgetOf(jog->GetDlgItem(mqd9::IDC_MANU_FORWARD));
  if (!button) return Fail("no forward button");

  // The interface thread's absences from the window system's events: a
  // precise 5 ms timer of Qt's that ticks whenever its events are handled.
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_tick = Clock::now();
  double longest_away_ms = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(5);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest_away_ms = std::max(longest_away_ms, std::chrono::duration<double, std::milli>(now - last_tick).count());
    last_tick = now;
  });
  heartbeat.start();

  // Other programs keep every core busy, as on a machine that builds.
  std::atomic<bool> spinning{true};
  std::vector<std::thread> spinners;
  for (int i = 0; i < busy; ++i)
    spinners.emplace_back([&spinning] {
      while (spinning.load(std::memory_order_relaxed)) {
      }
    });

  // A hold whose loop does not come back: the interface thread no longer
  // handles the window system's events, and a person's release would not be
  // seen either. Said, and the benchmark ends.
  std::atomic<std::int64_t> hold_started_ms{-1};
  std::thread watchdog([&] {
    while (spinning.load()) {
      const std::int64_t started = hold_started_ms.load();
      const std::int64_t now =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
      if (started >= 0 && now - started > 10 * kHoldMs) {
        std::printf("  the 3 s hold has not come back after %lld s: the interface thread handles none of the"
                    " window system's events (a release would not be seen either) MISSED\n",
                    static_cast<long long>((now - started) / 1000));
        std::fflush(stdout);
        std::_Exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  std::vector<Hold> results;
  bool active = true;
  for (int h = 0; h < holds; ++h) {
    QApplication::setActiveWindow(WidgetOf(jog));
    RunFor(app, 200);
    // Told once the busy threads are joined: leaving main with them running
    // would abort the program instead of exiting with 1.
    if (fw::CWnd::GetActiveWindow() != jog) {
      active = false;
      break;
    }
    watch.Clear();
    const std::uint32_t samples_before = gRtmTrace.record.count;
    const std::size_t requests_before = amp.RequestCount();
    QTest::mousePress(button, Qt::LeftButton);
    last_tick = Clock::now();
    longest_away_ms = 0;
    hold_started_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    RunFor(app, kHoldMs);
    hold_started_ms = -1;
    QTest::mouseRelease(button, Qt::LeftButton);
    Hold r;
    r.longest_away_ms = longest_away_ms;
    r.requests = amp.RequestCount() - requests_before;
    r.samples = gRtmTrace.record.count - samples_before;
    RunFor(app, 700);  // the motor comes to rest
    std::lock_guard lock(watch.mu);
    r.commands = watch.jog_us.size();
    for (std::size_t i = 1; i < watch.jog_us.size(); ++i)
      r.largest_gap_ms = std::max(r.largest_gap_ms, (watch.jog_us[i] - watch.jog_us[i - 1]) / 1000.0);
    r.timed_out = watch.timed_out;
    results.push_back(r);
  }

  spinning = false;
  for (std::thread& t : spinners) t.join();
  watchdog.join();
  if (!active) return Fail("the jog dialog is not active");
  fw::input::Click(view, mqd9::IDC_RTM_START_STOP);
  jog->HideTrialDlg();
  Settle();

  std::printf("a held jog (150 ms repeats, 3 s a hold) while a real-time trace records and redraws,"
              " %d busy threads beside, %s:\n",
              busy, pacing.baud > 0 ? ("the line paced at " + emu::FormatPacing(pacing)).c_str() : "the line unpaced");
  bool ok = true;
  double most = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Hold& r = results[i];
    std::printf("  hold %zu: %2zu jog commands, largest gap %6.1f ms, %d stopped by the amplifier;"
                " interface thread away %5.1f ms at most (trace: %u samples, %zu requests)\n",
                i + 1, r.commands, r.largest_gap_ms, r.timed_out, r.longest_away_ms, r.samples, r.requests);
    most = std::max(most, r.largest_gap_ms);
    ok = ok && r.commands >= 2 && r.timed_out == 0 && r.largest_gap_ms <= kGoalGapMs && r.samples > 0;
  }
  std::printf("  largest gap of all holds %.1f ms (goal <= %.0f ms, no stop by the amplifier) %s\n", most, kGoalGapMs,
              ok ? "met" : "MISSED");
  for (const std::string& b : boxes)
    if (b.find("OFFLINE") == std::string::npos && b.find("ONLINE") == std::string::npos)
      std::printf("  box: %s\n", b.c_str());

  heartbeat.stop();
  box_poll.stop();
  SetTrialDlgHost({});
  if (jog->m_hWnd) jog->DestroyWindow();
  delete jog;
  if (main_frame->m_hWnd) main_frame->DestroyWindow();
  fw::ShutdownWindows();
  fw::qt::Sync();
  srvUieSetAppServices({});
  server.Stop();
  return ok ? 0 : 1;
}
