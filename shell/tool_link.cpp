/*
 * Serves a request of the outside tool. A message arms a timer, whose handler has the tool's start
 * file turned into a setup record and its projects opened, with route commands before and after.
 * The steps share globals: LoadParaFile sets gnTtoolAct, which decides on the route commands, and
 * gnTtoolCmdType, by which ProsessAmpDataLoad picks the transfer. ProsessAmpDataLoad therefore has
 * to come after LoadParaFile, which also registers the window it notifies.
 */
#include "shell/tool_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/route_command.h"
#include "link/files/setup_files.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/msgbox.h"
#include "platform/loader/motiqif.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "shell/main_frame.h"
#include "shell/motiq_app.h"
#include "uikit/uie_settings.h"

std::string ToolFolder() { return win::PathJoin(win::AppDataFolder(), "Vantor Verirevu/Framewell/QUIVREL_V4"); }
std::string ToolStartParamPath() { return win::PathJoin(ToolFolder(), "startprm.ini"); }
std::string ToolNetworkDefPath() { return win::PathJoin(ToolFolder(), "NETWORK.DEF"); }

namespace {

constexpr unsigned kPaneFlags = 0x8000;
constexpr int kPaneStation = 1;

void StationPane(const std::string& text) {
  if (IF::srvUieStatusBarSetText) IF::srvUieStatusBarSetText(text.c_str(), kPaneStation, kPaneFlags);
}

std::string Key(const char* section, const char* key) {
  return srvUieProfileStringGet(ToolStartParamPath().c_str(), section, key);
}
int KeyInt(const char* section, const char* key, int def) {
  return srvUieProfileIntGet(ToolStartParamPath().c_str(), section, key, def);
}

// The comma-separated fields of PARAM, each without its leading blanks.
std::vector<std::string> Fields(const std::string& param) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // Empty fields are kept, because ApplyComParam finds its values by position: "COM,1," gives
  // three fields, the last one empty, and an empty PARAM gives one.
  for (;;) {
    while (at < param.size() && param[at] == ' ') ++at;
    const std::size_t comma = param.find(',', at);
    std::string field = param.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    out.push_back(field);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

int BaudCode(int baud) {
  switch (baud) {
    case 2400: return 3;
    case 4800: return 4;
    case 9600: return 0;
    case 19200: return 1;
    case 57600: return 5;
    case 115200: return 6;
    // Takes every rate not listed above, also the 0 that atoi makes of an empty field.
    default: return 2;
  }
}

// The serial settings of a "COM" PARAM: field 2 the port, 4 the baud rate, 5
// the data bits, 6 the stop bits, 7 the parity; fields that are not there
// leave the record's value.
void ApplyComParam(const std::string& param, SPrdSup_Data& setup) {
  // Positions count from 0: "COM,x,3,y,19200,8,1,0" gives ComIndex 2 (the port less one), BaudCode
  // 1, 8 data bits, StopCode 0 and ParityCode 0.
  const std::vector<std::string> f = Fields(param);
  auto has = [&](std::size_t i) { return i < f.size(); };
  if (has(2)) setup.ComIndex = std::atoi(f[2].c_str()) - 1;
  if (has(4)) setup.BaudCode = BaudCode(std::atoi(f[4].c_str()));
  if (has(5)) setup.DataBits = std::atoi(f[5].c_str());
  // Compared as text, so that "1.5", like anything else but "1" and "2", gives code 1.
  if (has(6)) setup.StopCode = f[6] == "1" ? 0 : f[6] == "2" ? 2 : 1;
  if (has(7)) setup.ParityCode = std::atoi(f[7].c_str());
}

void OpenProject(const char* key) {
  const std::string path = Key("PROJECT", key);
  if (path.empty()) {
    srvUieWarnBox("Doc Open Err");
    return;
  }
  if (fw::CWinApp* host = V9::theApp.Host()) host->OpenDocumentFile(path.c_str());
}

}  // namespace

namespace V9 {

int CMotiqApp::LoadParaFile(int mode) { return LoadParaFile(mode, nullptr); }

int CMotiqApp::LoadParaFile(int mode, SPrdSup_Data*) {
  // Starts from the stored record, so whatever the tool's file does not set keeps its present
  // value.
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  // Cleared first, so that an earlier request's transfer is not run again when this one is a
  // "START" or is refused.
  gnTtoolCmdType = 0;
  std::string station;
  if (mode == 1) {
    const int qx = KeyInt("ONLINE", "QX", 0);
    const int network = KeyInt("ONLINE", "NETWORK", 0);
    station = Key("GENERAL", "NODE_NAME") + ": " + Key("GENERAL", "MODULE_NAME") + ": QX-" + std::to_string(qx);
    StationPane(station);
    const std::string param = Key("COMMUNICATION", "PARAM");
    setup.RouteKind = 1;
    setup.TimeOut = KeyInt("COMMUNICATION", "TIMEOUT", 3000);
    setup.Station = qx;
    PrdCopyText(setup.CustomText, sizeof setup.CustomText, param);
    setup.CustomFlag = network;
    setup.ToolStartFlag = 1;
    gnTtoolAct = network != 0 ? 1 : 0;
    const std::string type = Key("COMMUNICATION", "TYPE");
    if (type == "COM") {
      setup.Medium = 1;
      ApplyComParam(param, setup);
    } else if (type == "USB") {
      setup.Medium = 0;
    } else if (type == "BOARD" || type == "ETHER") {
      setup.Medium = 2;
      // Drops the first six characters, the length of "BOARD," or "ETHER,": "BOARD,1" leaves "1".
      // A PARAM of six characters or fewer leaves an empty address.
      PrdCopyText(setup.AddressText, sizeof setup.AddressText, param.size() > 6 ? param.substr(6) : std::string());
    } else {
      // Leaves before srvPrd_SetOnc_Wt, so a refused route does not replace the stored setup, and
      // no project is opened.
      srvUieMsgBoxId(mqd9::IDS_FRAME_ROUTE_NOT_SUPPORTED, fw::MB_OK | fw::MB_ICONINFORMATION);
      return 0;
    }
    const std::string command = Key("GENERAL", "CMD");
    if (command != "START") {
      // The handle is read as a decimal number; a missing one becomes 0.
      srvPrd_NotifyWnd_Set(static_cast<win::Hwnd>(std::strtoull(Key("GENERAL", "CALLHANDLE").c_str(), nullptr, 10)));
      gnTtoolCmdType = command == "DOWNLOAD" ? 1 : command == "UPLOAD" ? 2 : command == "VERIFY" ? 3 : 0;
    }
    const int count = KeyInt("PROJECT", "COUNT", 0);
    if (count > 0) OpenProject("1");
    if (count == 2) OpenProject("2");
  } else {
    // Without a tool request the text describes the stored route; a RouteKind other than 1 and 3
    // leaves the pane's text empty.
    setup.CustomFlag = 0;
    char text[128] = {};
    if (setup.RouteKind == 1)
      std::snprintf(text, sizeof text, "QX-%d", setup.Station);
    else if (setup.RouteKind == 3)
      std::snprintf(text, sizeof text, "CPU Module No.%d:  E-QX Bus Line %d:  E-QX Bus No.%d", setup.Unit, setup.EqxFlag,
                    setup.BusStation);
    station = text;
  }
  srvPrd_SetOnc_Wt(setup);
  StationPane(station);
  return 1;
}

// ---- The main frame's side ---------------------------------------------------------

fw::LRESULT CMainFrame::ProsessMessage(fw::WPARAM, fw::LPARAM) {
  // Messages that arrive before the timer acts merge into one request, as this flag does not count
  // them.
  gnTtoolCase = 2;
  if (frame_) frame_->SetTimer(kTimerTool, kToolPeriodMs);
  return 0;
}

// The tool's request, once no feature talks to the amplifier on its own.
void CMainFrame::OnToolTimer() {
  if (gnTtoolCase == 0 || gwCommActivity != 0) return;
  // Timer and flag are cleared before the work: a message box shown below runs a message loop, in
  // which the timer could otherwise start the same request again.
  if (frame_) frame_->KillTimer(kTimerTool);
  gnTtoolCase = 0;
  gnTtoolRun = 1;
  // Tests gnTtoolAct as it stood before this request, while the second test sees the value
  // LoadParaFile took from NETWORK. Going from 0 to 1 thus sends mode 1 alone, and from 1 to 0
  // mode 0 alone.
  if (gnTtoolAct == 1) SendKeiroCommand(0);
  theApp.LoadParaFile(1);
  if (gnTtoolAct == 1) SendKeiroCommand(1);
}

int CMainFrame::SendKeiroCommand(int mode) {
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  OncStatus st = srvPrd_Onc_Net_Open();
  if (st == kOncSuccess) {
    if (mode != 0) {
      // The tool's route blocks, refused unless the file holds the n x 8 + 4
      // bytes its count names and they fit the send buffer.
      std::string def;
      const bool read = win::ReadFile(ToolNetworkDefPath(), def);
      const int n = read && !def.empty() ? static_cast<unsigned char>(def[0]) : -1;
      // A count of 2 needs 20 bytes: a file of 19 is refused, and of a longer one the first 20 are
      // sent. The limit of 62 gives 500.
      const int size = n * 8 + 4;
      if (!read || def.empty() || n > kToolRouteMaxCount || static_cast<int>(def.size()) < size) {
        st = kOncFileError;
      } else {
        std::uint8_t answer[kToolRouteFileRoom] = {};
        int answered = 0;
        st = Onc_Keiro_Snd_Answered(station, mode, size, reinterpret_cast<const std::uint8_t*>(def.data()), 0, nullptr,
                                    static_cast<int>(sizeof answer), answer, &answered);
        if (st == kOncSuccess) {
          // The route number stands at 2 + 8 x the answer's count: only
          // within what the amplifier answered.
          const int at = 2 + 8 * answer[0];
          // A count of 2 puts the index at 18, so at least 19 bytes must have been answered. A
          // count of 255 would give 2042, past the buffer, and ends as kOncWrongKind with no route
          // stored.
          if (at < answered && at < static_cast<int>(sizeof answer)) srvPrd_LinkRoute_Wt(answer[at]);
          else st = kOncWrongKind;
        }
      }
    } else {
      // Sends back the stored route number without its low four bits: 0x35 goes out as 3.
      const std::uint8_t back[2] = {static_cast<std::uint8_t>(srvPrd_LinkRoute_Rd() >> 4), 0};
      st = Onc_Keiro_Snd(station, mode, sizeof back, back, 0, nullptr, 0, nullptr);
    }
    Onc_Net_Close();
  }
  const int status = OncSigned(st);
  srvUieErrorBox(status);
  return status;
}

// Returns 0 when no transfer was asked for, and 1 once one has run, whatever its result.
int CMainFrame::ProsessAmpDataLoad() {
  int result = 0;
  switch (gnTtoolCmdType) {
    case 1: result = ProsessAmpDataDownload(); break;
    case 2: result = ProsessAmpDataUpload(); break;
    case 3: result = ProsessAmpDataVerify(); break;
    default: return 0;
  }
  // The result is recorded before the end message, so it is there when the tool reacts; the window
  // is forgotten last, since the message goes to it.
  SetCmdRetIni(result);
  srvPrd_NotifyEnd_Post();
  srvPrd_NotifyWnd_Set(0);
  return 1;
}

}  // namespace V9
