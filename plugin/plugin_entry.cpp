// The series plug-in's entry: what the loader shell finds in the library.
#include "platform/fw/frame.h"
#include "platform/loader/motiqif.h"
#include "shell/main_frame.h"
#include "shell/motiq_app.h"
#include "shell/setup_data.h"

namespace {

IF::IMotiqAppDLL* SetHost(fw::CWinApp* shell_app) { return V9::theApp.SetHost(shell_app); }

// Each call makes a new frame and hands its raw pointer to the caller.
IF::IMainFrameDLL* CreateMainFrame(fw::CMDIFrameWnd* shell_frame) { return new V9::CMainFrame(shell_frame); }

// Static storage keeps the address that MotiqPluginEntry returns good while the library stays
// loaded. The initialisers are positional, so their order must follow the members of
// IF::PluginExports.
const IF::PluginExports kExports = {
    IF::kPluginInterfaceVersion, sizeof(IF::PluginExports), &V9::theApp, &SetHost, &CreateMainFrame, &initSetupData,
    &V9::CMainFrame::CommandReady,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const IF::PluginExports* MotiqPluginEntry() { return &kExports; }
