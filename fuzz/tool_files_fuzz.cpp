// The programming tool's files in its folder of the user's application data:
// the start file "startprm.ini" (the input up to its first NUL byte) and the
// route file "NETWORK.DEF" (the bytes after it; none without a NUL). The
// start file's request writes the tool's settings into the setup file, or,
// refused (a link type the tool cannot have), leaves the setup file as it
// was; the setup file written reads back with the start file's settings. The
// route file's blocks go to the amplifier (the built-in emulator) only when
// the file holds what its count names and they fit the send buffer; after the
// route command the link is closed and its mutex and lock file are free.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "link/core/transaction.h"
#include "link/files/setup_files.h"
#include "link/texts/status_texts.h"
#include "platform/fw/app.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/win/profile.h"
#include "platform/win/sync.h"
#include "shell/main_frame.h"
#include "shell/motiq_app.h"
#include "shell/tool_link.h"

namespace {

// A direct USB link to the built-in emulator, as the tool link's tests hold it.
const char* const kSetup = "SERVO\ncaption\nVEL, COM1, 9600, 1, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n";

// Kept to the end of the process: torn down at exit, the windows would go
// after the framework's thread state.
fw::TestSession* g_session = nullptr;
fw::CWinApp* g_host = nullptr;
V9::CMainFrame* g_main = nullptr;
std::string g_setup_file;

void NoWait(std::uint32_t) {}

void Init() {
  fuzz::InstallProgramFolder();
  std::filesystem::create_directories(fuzz::WorkPath("config"));
  ::setenv("XDG_CONFIG_HOME", fuzz::WorkPath("config").c_str(), 1);
  ::unsetenv("V9_QLI_TARGET");
  fuzz::WriteFile(fuzz::ProgramPath("V9_SERVO.SET"), kSetup);
  fuzz::WriteFile(fuzz::ProgramPath("V9_SERVO.CON"), "SERVO,1\n3\nheader\n001,0,press\n");
  g_setup_file = fuzz::ReadFile(fuzz::ProgramPath("V9_SERVO.SET"));
  Onc_SetWaitHook(&NoWait);
  g_session = new fw::TestSession;
  g_host = new fw::CWinApp("fuzz");
  fw::AfxSetApp(g_host);
  if (!V9::theApp.InitInstance()) fuzz::Fail(__FILE__, __LINE__, "the application does not start");
  V9::theApp.SetHost(g_host);
  V9::theApp.InitDocument();
  auto* frame = new fw::CMDIFrameWnd;
  g_host->m_pMainWnd = frame;
  if (!frame->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 800, 600), nullptr, 0))
    fuzz::Fail(__FILE__, __LINE__, "no main window");
  g_main = new V9::CMainFrame(frame);
  if (g_main->OnCreate(nullptr) != 0) fuzz::Fail(__FILE__, __LINE__, "no main frame");
  std::filesystem::create_directories(ToolFolder());
}

void CheckReleased() {
  V9_FUZZ_CHECK(Onc_Net_State().open_count == 0 && Onc_Net_State().state == -1, "the link was left open");
  V9_FUZZ_CHECK(!Onc_Link().lock_file.IsOpen(), "the route command kept the lock file");
  bool free = false;
  std::thread([&] {
    win::NamedMutex m(kOncMutexName);
    const win::WaitResult r = m.Wait(0);
    free = r == win::WaitResult::kSignaled || r == win::WaitResult::kAbandoned;
    if (free) m.Release();
  }).join();
  V9_FUZZ_CHECK(free, "the command mutex was left held");
}

int Run(std::string_view input) {
  const std::size_t nul = input.find('\0');
  const std::string start(input.substr(0, nul));
  const std::string start_path = ToolStartParamPath(), route_path = ToolNetworkDefPath();
  fuzz::WriteFile(start_path, start);
  std::error_code ec;
  if (nul == std::string_view::npos) std::filesystem::remove(route_path, ec);
  else fuzz::WriteFile(route_path, input.substr(nul + 1));
  const std::string setup_path = fuzz::ProgramPath("V9_SERVO.SET");
  fuzz::WriteFile(setup_path, g_setup_file);
  gnTtoolAct = gnTtoolCmdType = 0;

  const int taken = V9::theApp.LoadParaFile(1);
  srvPrd_NotifyWnd_Set(0);  // a window the start file named gets no end message from here
  if (taken == 0) {
    V9_FUZZ_CHECK(fuzz::ReadFile(setup_path) == g_setup_file, "a refused start file changed the setup file");
    return 1;
  }
  SPrdSup_Data s;
  V9_FUZZ_CHECK(srvPrd_Set_Rd(s) == 0, "the setup file the start file wrote cannot be read");
  const int qx = win::GetProfileInt(start_path, "ONLINE", "QX", 0);
  const int network = win::GetProfileInt(start_path, "ONLINE", "NETWORK", 0);
  const int timeout = win::GetProfileInt(start_path, "COMMUNICATION", "TIMEOUT", 3000);
  V9_FUZZ_CHECK(s.ToolStartFlag == 1 && s.RouteKind == 1, "the setup file does not say the tool started the link");
  V9_FUZZ_CHECK(s.Station == qx, "the setup file's station is not the start file's QX");
  V9_FUZZ_CHECK(s.TimeOut == timeout, "the setup file's time-out is not the start file's");
  V9_FUZZ_CHECK(s.CustomFlag == network, "the setup file's network flag is not the start file's");
  V9_FUZZ_CHECK(fuzz::Terminated(s.CustomText) && fuzz::Terminated(s.AddressText), "a setup text lost its terminator");

  // The route command, over the direct link to the built-in emulator whatever
  // the start file named (its address never reaches a network).
  fuzz::WriteFile(setup_path, g_setup_file);
  g_session->backend().ClearBoxes();
  const int status = g_main->SendKeiroCommand(1);
  CheckReleased();
  std::string def;
  const bool read = nul != std::string_view::npos;
  if (read) def = std::string(input.substr(nul + 1));
  const int n = read && !def.empty() ? static_cast<unsigned char>(def[0]) : -1;
  const bool fits = read && !def.empty() && n <= kToolRouteMaxCount && static_cast<int>(def.size()) >= n * 8 + 4;
  if (!fits) V9_FUZZ_CHECK(status == OncSigned(kOncFileError), "a route file that does not hold its blocks was sent");
  return status == 0 ? 0 : 2;
}

// Start files of each link type the tool names, with and without a route file.
std::vector<std::string> Seeds() {
  const std::string head = "[GENERAL]\r\nNODE_NAME=Line1\r\nMODULE_NAME=CPU2\r\nCMD=START\r\n[ONLINE]\r\nQX=3\r\nNETWORK=1\r\n";
  const std::string route = std::string("\x01\x01\x10\x20\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12);
  return {head + "[COMMUNICATION]\r\nTYPE=USB\r\nTIMEOUT=4500\r\nPARAM=USB 1\r\n" + std::string(1, '\0') + route,
          head + "[COMMUNICATION]\r\nTYPE=COM\r\nTIMEOUT=3000\r\nPARAM=COM, 1, 2, 3, 19200, 8, 1, 0\r\n",
          head + "[COMMUNICATION]\r\nTYPE=ETHER\r\nPARAM=ETHER 192.0.2.1\r\n[PROJECT]\r\nCOUNT=0\r\n" + std::string(1, '\0') +
              std::string("\x3E") + std::string(62 * 8 + 3, '\0'),
          "[GENERAL]\nCMD=UPLOAD\nCALLHANDLE=7\n[ONLINE]\nNETWORK=0\n[COMMUNICATION]\nTYPE=MODEM\nPARAM=x\n"};
}

}  // namespace

V9_FUZZ_TARGET(.name = "tool_files", .run = Run, .seeds = Seeds, .init = Init, .separators = "=,\n",
               .refused_note = "the setup file unchanged");
