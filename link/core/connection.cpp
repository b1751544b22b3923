#include "link/core/connection.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/core/debug_log.h"
#include "link/core/frame.h"
#include "link/core/link_state.h"
#include "link/core/transaction.h"
#include "platform/qli/qli.h"
#include "platform/qli/qli_notes.h"
#include "platform/win/process.h"

namespace {

std::atomic<std::int32_t> g_selected_station{1};

// The configuration text, written field by field into the zero-padded buffer.
void Text(OncNetChoice& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Text(OncNetChoice& c, const char* format, ...) {
  std::memset(c.config, 0, sizeof c.config);
  va_list args;
  va_start(args, format);
  std::vsnprintf(c.config, sizeof c.config, format, args);
  va_end(args);
}

// A text field of the setup record, which need not end with a zero byte.
void CopyField(OncNetChoice& c, const char* field, std::size_t size) {
  std::memset(c.config, 0, sizeof c.config);
  std::memcpy(c.config, field, ::strnlen(field, size));
}

void TextByMedium(OncNetChoice& c, const SPrdSup_Data& s) {
  if (s.Medium == 0) {
    Text(c, "USB 1");
  } else if (s.Medium == 1) {
    const char* stop = s.StopCode == 1 ? "1.5" : s.StopCode == 2 ? "2" : "1";
    Text(c, "V24COM COM %d 0 %d %d %s %d", s.ComIndex + 1, Onc_Baud_Rate(s.BaudCode), s.DataBits, stop,
         s.ParityCode);
  } else {
    Text(c, "ETHER %.*s", static_cast<int>(::strnlen(s.AddressText, sizeof s.AddressText)), s.AddressText);
  }
}

// The last close, or the undoing of a connection that must not stay.
void Disconnect(OncNetState& net) {
  OncLinkState& link = Onc_Link();
  if (net.library_connected) qliDisconnectConfig(link.handle);
  if (net.library_started) qliExit();
  net.library_connected = false;
  net.library_started = false;
  link.handle = 0;  // no later request may reach a link that is gone
}

}  // namespace

int Onc_Baud_Rate(std::int32_t baud_code) {
  switch (baud_code) {
    case 0: return 9600;
    case 1: return 19200;
    case 2: return 38400;
    case 3: return 2400;
    case 4: return 4800;
    case 5: return 57600;
    case 6: return 115200;
    default: return 38400;
  }
}

OncNetChoice Onc_Net_Choose(const SPrdSup_Data& s, std::int32_t selected_station) {
  OncNetChoice c{};
  if (s.CustomFlag != 0) {
    c.conn_type = kOncLinkCustom;
    c.unit = 1;
    c.station = static_cast<std::uint8_t>(s.Station);
    CopyField(c, s.CustomText, sizeof s.CustomText);
  } else if (s.RouteKind == 1) {
    c.conn_type = kOncLinkQx;
    c.unit = 1;
    c.station = static_cast<std::uint8_t>(s.Station);
    TextByMedium(c, s);
  } else if (s.RouteKind == 3) {
    c.conn_type = s.EqxFlag != 0 ? kOncLinkEqx2 : kOncLinkEqx;
    c.unit = s.Unit;
    c.station = static_cast<std::uint8_t>(s.BusStation);
    TextByMedium(c, s);
  } else {
    c.conn_type = kOncLinkDirect;
    c.unit = 0;
    if (s.Medium != 0) {
      c.station = static_cast<std::uint8_t>(selected_station);
      Text(c, "V24COM COM %d 0 %d 8 1 2", s.ComIndex + 1, Onc_Baud_Rate(s.BaudCode));
    } else {
      c.station = s.RouteKind != 0 ? static_cast<std::uint8_t>(selected_station) : 0;
      Text(c, "KTUSB 0");
    }
  }
  if (s.ToolStartFlag == 1) CopyField(c, s.CustomText, sizeof s.CustomText);
  if (s.OverrideText[0] != 0) CopyField(c, s.OverrideText, sizeof s.OverrideText);
  c.usb_check = s.CustomFlag == 0 && s.RouteKind != 1 && s.RouteKind != 3 && s.Medium == 0;
  return c;
}

// ---- Open and close -----------------------------------------------------------

OncStatus srvPrd_Onc_Net_Open() { return srvPrd_Onc_Net_OpenSup(nullptr); }

OncStatus srvPrd_Onc_Net_OpenSup(const SPrdSup_Data* setup) {
  SPrdSup_Data record;
  if (setup != nullptr)
    record = *setup;
  else
    srvPrd_Set_Rd(record);  // a missing or damaged file leaves the defaults, which serve
  return Onc_Net_Connect(record);
}

SPrdSup_Data Onc_Net_DefaultSetup() {
  SPrdSup_Data s;
  s.ModelKind = 0;
  s.ComIndex = 0;
  s.BaudCode = 2;
  s.RetryCount = 1;
  s.TimeOut = 2500;
  s.DataBits = 8;
  s.ParityCode = 2;
  s.StopCode = 0;
  s.SerialValue4 = 0;
  s.MotorType = 0;
  s.MotorValue2 = 5;
  s.MotorValue3 = 7;
  s.Medium = 0;
  s.RouteKind = 2;
  s.Station = 1;
  s.Unit = 254;
  s.EqxFlag = 0;
  s.BusStation = 1;
  s.CustomFlag = 0;
  s.ToolStartFlag = 0;
  s.OverrideFlag = 0;
  std::memset(s.AddressText, 0, sizeof s.AddressText);
  std::memset(s.CustomText, 0, sizeof s.CustomText);
  std::memset(s.OverrideText, 0, sizeof s.OverrideText);
  return s;
}

OncStatus srvPrd_Onc_Net_OpenDef() { return Onc_Net_Connect(Onc_Net_DefaultSetup()); }

OncStatus Onc_Net_Connect(const SPrdSup_Data& setup) {
  std::lock_guard lock(Onc_Net_Mutex());
  OncNetState& net = Onc_Net_State();
  OncLinkState& link = Onc_Link();
  // The switch files count from the next request on, also for a nested open.
  srvPrd_OncLog_SetOn(srvPrd_DebugFile_Chk() == 1);
  link.simulation = srvPrd_SimFile_Chk();
  if (const auto again = Onc_Net_OpenAgain(net, OncNetKind::kLibrary)) return *again;
  qliInit(1);
  net.library_started = true;
  const std::int32_t time_block[4] = {setup.TimeOut, 0, 0, 0};
  link.timeout_ms = setup.TimeOut > 0 ? setup.TimeOut : kQliDefaultTimeoutMs;
  const OncNetChoice c = Onc_Net_Choose(setup, g_selected_station.load());
  link.conn_type = c.conn_type;
  link.station = c.station;
  link.unit = c.unit;
  qliHandle handle = 0;
  const std::uint16_t connected = qliConnectConfig(c.config, &handle, time_block);
  // What the library left out of the settings (a parity a pseudo-terminal
  // cannot hold) goes to the command log, a line each.
  if (const auto line = Onc_GetLogHooks().line) {
    const std::string notes = qli::TakeNotes();
    for (std::size_t from = 0, end; from < notes.size(); from = end + 1) {
      end = notes.find('\n', from);
      if (end == std::string::npos) end = notes.size();
      line(notes.substr(from, end - from).c_str(), kPrdLogPlain);
    }
  }
  if (connected != kQliConnected) return kOncNotStarted;
  link.handle = handle;
  net.library_connected = true;
  if (c.usb_check && !net.usb_check_passed) {
    if (srvPrd_UsbDrv_Chk() != kOncSuccess) {
      // Not left connected: the link is reported closed, so nobody would release it.
      Disconnect(net);
      return kOncUsbDriverOld;
    }
    net.usb_check_passed = true;
  }
  link.retry_count = static_cast<std::uint16_t>(setup.RetryCount);
  Onc_Net_SetOpen(net, OncNetKind::kLibrary);
  return kOncSuccess;
}

OncStatus Onc_Net_Close() {
  std::lock_guard lock(Onc_Net_Mutex());
  OncNetState& net = Onc_Net_State();
  // Also after a refused open, whose caller may close all the same: only a
  // link this process made is disconnected, never a handle that is gone.
  if (Onc_Net_LastClose(net, OncNetKind::kLibrary)) Disconnect(net);
  return kOncSuccess;
}

// ---- Station and frame settings -----------------------------------------------

std::int32_t srvPrd_CurAmpKyoku_Rd() { return g_selected_station.load(); }
void srvPrd_CurAmpKyoku_Wt(std::int32_t station) { g_selected_station.store(station); }

std::uint8_t srvPrd_LinkType_Rd() { return Onc_Link().conn_type; }
void srvPrd_LinkType_Wt(std::uint8_t conn_type) { Onc_Link().conn_type = conn_type; }
std::uint8_t srvPrd_LinkRoute_Rd() { return Onc_Link().route_nibble; }
void srvPrd_LinkRoute_Wt(std::uint8_t route) { Onc_Link().route_nibble = static_cast<std::uint8_t>(route << 4); }
std::uint8_t srvPrd_LinkKyoku_Rd() { return Onc_Link().station; }
void srvPrd_LinkKyoku_Wt(std::uint8_t station) { Onc_Link().station = station; }
std::int32_t srvPrd_LinkUnit_Rd() { return Onc_Link().unit; }
void srvPrd_LinkUnit_Wt(std::int32_t unit) { Onc_Link().unit = unit; }

// ---- USB driver check ---------------------------------------------------------

namespace {

constexpr const char* kDriverHost = "PORTHOST.EXE";
constexpr const char* kDriverModule = "KTUSB.DLL";
constexpr const char* kVersionQuery = "\\StringFileInfo\\041104b0\\ProductVersion";
constexpr const char* kLowestVersion = "2, 0, 0, 1";

// The running processes, asked with a list of 100 that grows tenfold while it
// comes back full, four times at most.
std::vector<int> RunningProcesses() {
  std::size_t size = 100;
  std::vector<int> ids;
  for (int attempt = 0; attempt < 4; ++attempt, size *= 10) {
    ids = win::EnumProcesses(size);
    if (ids.size() < size) break;
  }
  return ids;
}

}  // namespace

OncStatus srvPrd_UsbDrv_Chk() {
  for (const int pid : RunningProcesses()) {
    const std::vector<std::string> modules = win::EnumProcessModules(pid, 250);
    if (modules.empty() || !win::ModuleNameIs(modules.front(), kDriverHost)) continue;
    for (std::size_t i = 1; i < modules.size(); ++i) {
      if (!win::ModuleNameIs(modules[i], kDriverModule)) continue;
      const auto version = win::GetFileVersionValue(modules[i], kVersionQuery);
      if (version && version->size() > 1 && (*version)[1] == ',' && std::strcmp(version->c_str(), kLowestVersion) < 0)
        return kOncUsbDriverOld;
      return kOncSuccess;  // the first driver module decides
    }
  }
  return kOncSuccess;
}

// ---- Shared open state --------------------------------------------------------

OncNetState& Onc_Net_State() {
  static OncNetState state;
  return state;
}

std::mutex& Onc_Net_Mutex() {
  static std::mutex mu;
  return mu;
}

std::optional<OncStatus> Onc_Net_OpenAgain(OncNetState& net, OncNetKind kind) {
  if (net.state != 1) return std::nullopt;
  if (net.kind != kind) return kOncNotStarted;  // the other kind has the line
  ++net.open_count;
  return kOncSuccess;
}

void Onc_Net_SetOpen(OncNetState& net, OncNetKind kind) {
  net.command_mutex = std::make_unique<win::NamedMutex>(kOncMutexName);
  net.open_count = 1;
  net.state = 1;
  net.kind = kind;
}

bool Onc_Net_LastClose(OncNetState& net, OncNetKind kind) {
  if (net.state == 1 && net.kind != kind) return false;  // not this close's to end
  if (net.open_count >= 2) {
    --net.open_count;
    return false;
  }
  net.open_count = 0;
  net.state = -1;
  net.kind = OncNetKind::kLibrary;
  net.command_mutex.reset();
  return true;
}
