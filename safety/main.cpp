// Wardlok: the safety loader. Started by the plug-in without arguments; shown
// through the Qt presentation when there is a display, headless otherwise.
#include <csignal>

#include "platform/fw/loop.h"
#include "platform/fw/messages.h"
#include "platform/fw/ui_thread.h"
#include "platform/win/paths.h"
#include "safety/presentation.h"
#include "safety/wardlok_app.h"

namespace {

wardlok::HeadlessBackend* g_headless = nullptr;

void OnStopSignal(int) {
  if (g_headless) g_headless->StopRequest().store(true);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = win::ProgramFolder();
  wardlok::HeadlessBackend headless;
  wardlok::LoadedPresentation qt;
  std::string error;
  if (wardlok::DisplayPresent() && qt.Load(folder, &argc, argv, error)) {
    fw::SetBackend(qt.Get());
  } else {
    g_headless = &headless;
    fw::SetBackend(&headless);
    wardlok::SetTraceOn(true);
    std::signal(SIGINT, &OnStopSignal);
    std::signal(SIGTERM, &OnStopSignal);
  }
  fw::BindUiThread();
  int status = 0;
  {
    CWardlokApp app;
    if (app.InitInstance()) {
      wardlok::Trace("ready");
      fw::RunMessageLoop([&](long count) {
        if (g_headless && g_headless->StopRequest().exchange(false))
          if (fw::CWnd* main = app.m_pMainWnd) main->PostMessage(fw::WM_CLOSE);
        return app.OnIdle(count);
      });
    } else {
      status = 1;
    }
    // The end of the instance whether or not it started (the mutex goes back).
    app.ExitInstance();
    fw::ShutdownWindows();
  }
  wardlok::Trace("end " + std::to_string(status));
  fw::SetBackend(nullptr);
  return status;
}
