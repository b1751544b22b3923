#include "platform/loader/shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/loader/backend_choice.h"
#include "platform/loader/headless_backend.h"
#include "platform/loader/plugin_library.h"
#include "platform/loader/script.h"
#include "platform/loader/shell_app.h"
#include "platform/loader/shell_frame.h"
#include "platform/loader/transcript.h"
#include "platform/win/paths.h"
#include "platform/win/worker.h"

namespace motiq {

namespace {

HeadlessShellBackend* g_headless = nullptr;
// SIGTERM, SIGINT or SIGHUP (a logout, a shutdown, a service manager, Ctrl+C):
// the loop closes the main window as the user would, so a test run or a
// tuning in progress is stopped and the amplifier left servo off and online
// (the default action ended the process where it stood). Nobody is there to
// answer, so the boxes of that close do not wait (fw::RequestSessionEnd).
std::atomic<bool> g_stop_signal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// The handler's byte wakes a thread that tells the framework: only write()
// and atomics are safe in the handler itself.
std::atomic<int> g_signal_pipe_write{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

void OnStopSignal(int) {
  const int saved_errno = errno;
  g_stop_signal.store(true);
  if (g_headless) g_headless->StopRequest().store(true);
  if (const int fd = g_signal_pipe_write.load(); fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

// Owns the signals' handling for the shell's run: the handlers, the pipe and
// the thread that passes a signal on to the framework.
class StopSignals {
 public:
  StopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read_fd_ = fds[0];
      write_fd_ = fds[1];
      // The reading end blocks: the thread sleeps until a byte or the end.
      ::fcntl(read_fd_, F_SETFL, 0);
      g_signal_pipe_write.store(write_fd_);
      watcher_ = std::thread([fd = read_fd_] {
        char byte;
        while (true) {
          const ssize_t n = ::read(fd, &byte, 1);
          if (n == 1) {
            fw::RequestSessionEnd();
            continue;
          }
          if (n < 0 && errno == EINTR) continue;
          return;  // the writing end is closed: the run is over
        }
      });
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction sa {};
      sa.sa_handler = &OnStopSignal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      ::sigaction(sig, &sa, nullptr);
    }
  }
  ~StopSignals() {
    g_signal_pipe_write.store(-1);
    if (write_fd_ >= 0) ::close(write_fd_);
    if (watcher_.joinable()) watcher_.join();
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::thread watcher_;
};

// Serves the workers' requests until none runs, for ten seconds at most.
bool WaitForWorkers() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (win::RunningWorkers() > 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    fw::PumpUntilIdle();
    fw::WaitForQueuedWork(std::nullopt, 10);
  }
  return true;
}

// Tells the person (and the transcript) why the shell cannot go on.
void Fail(const std::string& text) {
  std::fprintf(stderr, "motiq: %s\n", Transcript::Show(text).c_str());
  Out().Line("motiq: " + text);
}

}  // namespace

int RunShell(const ShellOptions& options, int* argc, char** argv) {
  if (!options.program_folder.empty()) win::SetProgramFolder(options.program_folder);
  const std::string folder = win::ProgramFolder();

  // ---- The presentation
  const std::string presentation = ChoosePresentation(options.presentation, folder);
  const bool headless = presentation == kHeadless;
  const bool scripted = !options.script.empty() || options.exit_after_startup;
  if (scripted && !headless) {
    Fail("a script runs headless only (--headless)");
    return kExitUsage;
  }
  // A script that cannot be read stops the shell before the plug-in starts.
  // A folder opens as a file does: only its first read fails.
  std::ifstream script_file;
  if (!options.script.empty() && options.script != "-") {
    script_file.open(options.script);  // a name of the command line, not a text of the system
    if (script_file) script_file.peek();
    if (!script_file) {
      Fail("cannot read the script " + options.script);
      return kExitUsage;
    }
  }
  std::unique_ptr<HeadlessShellBackend> headless_backend;
  LoadedBackend loaded_backend;
  fw::ManualClock manual_clock;
  if (headless) {
    headless_backend = std::make_unique<HeadlessShellBackend>(scripted);
    g_headless = headless_backend.get();
    fw::SetBackend(headless_backend.get());
    Out().SetOn(true);
    if (scripted) fw::SetClock(&manual_clock);
  } else {
    std::string error;
    if (!loaded_backend.Load(PresentationLibrary(folder, presentation), argc, argv, error)) {
      Fail(error + " (start with --headless to run without a display)");
      return kExitNoPresentation;
    }
    fw::SetBackend(loaded_backend.Get());
    if (!LoadOutsidePainters(folder, presentation, error))
      std::fprintf(stderr, "motiq: %s (the controls draw through the model)\n", Transcript::Show(error).c_str());
  }
  fw::BindUiThread();
  StopSignals stop_signals;
  // Nobody asked for headless: say so, and how the run ends. Only now: a
  // Ctrl+C that follows the words must find its handler in place.
  if (headless && options.presentation.empty() && !scripted)
    std::fprintf(stderr, "motiq: no display, running without windows (Ctrl+C ends it)\n");
  Out().Line("motiq: program folder " + folder + ", presentation " + presentation);

  // The shell's application is the process's application: it exists before
  // the plug-in's own is built with the library.
  auto app = std::make_unique<CShellApp>();
  gnTtoolCase = options.started_by_tool ? 1 : 0;
  dwDlgBackColor = fw::GetSysColor(fw::COLOR_BTNFACE);

  int status = kExitOk;
  PluginLibrary plugin;
  const std::string plugin_path = options.plugin_path.empty() ? win::PathJoin(folder, kPluginFile) : options.plugin_path;
  std::string error;
  if (!plugin.Load(plugin_path, error)) {
    Fail(error);
    fw::ShowMessageBox(0, "The series plug-in cannot be used:\n" + error, "motiq", fw::MB_OK | fw::MB_ICONERROR, 0);
    status = kExitNoPlugin;
  }

  IF::IMotiqAppDLL* app_if = nullptr;
  bool started = false;
  if (status == kExitOk) {
    const IF::PluginExports& ex = plugin.Exports();
    Out().Line("plug-in " + plugin_path);
    // The library start.
    started = ex.app->InitInstance();
    Out().Line(std::string("InitInstance = ") + (started ? "1" : "0"));
    if (!started) {
      Fail("the plug-in refused to start");
      status = kExitStartFailed;
    }
  }
  if (status == kExitOk) {
    const IF::PluginExports& ex = plugin.Exports();
    app_if = ex.SetHost(app.get());
    app->AttachPlugin(app_if, ex.app, &ex);
    Out().Line("SetHost");
    app_if->InitDocument();
    Out().Line("InitDocument: " + std::to_string(app->GetDocTemplates().size()) + " templates");

    auto* frame = new CShellFrame(ex);
    app->m_pMainWnd = frame;
    if (!frame->CreateShellWindow(fw::LoadString(fw::AFX_IDS_APP_TITLE).c_str())) {
      // A frame whose window was never made is not deleted by its window.
      if (ShellFrameObjectExists(frame)) delete frame;
      app->m_pMainWnd = nullptr;
      Fail("the main window cannot be created");
      status = kExitStartFailed;
    } else {
      frame->PluginFrame()->resumeWindowSize(app->m_nCmdShow);
      frame->PluginFrame()->modifyBackGround();
      frame->UpdateWindow();
      // With no amplifier type chosen yet (or when asked to always), the user chooses one first.
      frame->PluginFrame()->OnSetupAmpTypeInitial();
      Out().Line("ready");
    }
  }

  if (status == kExitOk) {
    if (scripted) {
      ScriptContext context{app.get(), headless_backend.get(), &manual_clock, &g_stop_signal};
      Settle(app.get());
      if (!options.script.empty()) {
        status = RunScript(options.script == "-" ? static_cast<std::istream&>(std::cin) : script_file, context);
      }
    } else {
      // A stop signal wakes the loop; its idle step closes the main window.
      // When the window is still there at the next idle step (a close
      // refused), the loop ends and the window is closed anyway below.
      bool close_posted = false;
      fw::RunMessageLoop([&](long count) {
        if (g_stop_signal.load() || fw::SessionEnding()) {
          // The signal's watcher thread may not have told the framework yet
          // (a busy machine): the close's first box already goes unattended.
          if (!fw::SessionEnding()) fw::RequestSessionEnd();
          if (!close_posted) {
            close_posted = true;
            if (CShellFrame* frame = ShellFrame()) frame->PostMessage(fw::WM_CLOSE);
          } else {
            fw::PostQuitMessage(kExitOk);
          }
          return false;
        }
        return app->OnIdle(count);
      });
    }
    // The loop or the script is over: the window closes as the user would
    // close it, and a headless run ends whatever the plug-in says.
    if (CShellFrame* frame = ShellFrame()) {
      frame->SendMessage(fw::WM_CLOSE);
      if (ShellFrame()) {
        Out().Line("closing anyway");
        ShellFrame()->DestroyWindow();
      }
    }
  }

  // ---- The stop: the interface's ExitInstance, then the library end's.
  if (app_if) {
    Out().Line("ExitInstance = " + std::to_string(app_if->ExitInstance()));
    app->DetachPlugin();
  }
  if (started) Out().Line("library end: ExitInstance = " + std::to_string(plugin.Exports().app->ExitInstance()));
  // The templates (and the documents' classes they name) go before the library.
  app.reset();
  fw::ShutdownWindows();
  // No worker thread may run in the plug-in's code once it is unmapped.
  if (WaitForWorkers()) {
    plugin.Unload();
    Out().Line("plug-in unloaded");
  } else {
    Fail(std::to_string(win::RunningWorkers()) + " worker threads still run: the plug-in stays loaded");
  }
  fw::SetClock(nullptr);
  fw::SetBackend(nullptr);
  g_headless = nullptr;
  return status;
}

}  // namespace motiq
