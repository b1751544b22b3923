#include "platform/loader/shell.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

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
// SIGTERM or SIGINT: the loop closes the main window as the user would, so a
// test run or a tuning in progress is stopped and the amplifier left servo
// off and online (the default action ended the process where it stood).
std::atomic<bool> g_stop_signal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnStopSignal(int) {
  g_stop_signal.store(true);
  if (g_headless) g_headless->StopRequest().store(true);
}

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
  std::ifstream script_file;
  if (!options.script.empty() && options.script != "-") {
    script_file.open(options.script);  // a name of the command line, not a text of the system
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
    // Nobody asked for headless: say so, and how the run ends.
    if (options.presentation.empty() && !scripted)
      std::fprintf(stderr, "motiq: no display, running without windows (Ctrl+C ends it)\n");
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
  std::signal(SIGINT, &OnStopSignal);
  std::signal(SIGTERM, &OnStopSignal);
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
      // The loop's idle step comes at least once a second (the presentations
      // wait for work in slices), so a stop signal is seen soon.
      fw::RunMessageLoop([&](long count) {
        if (g_stop_signal.exchange(false))
          if (CShellFrame* frame = ShellFrame()) frame->PostMessage(fw::WM_CLOSE);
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
