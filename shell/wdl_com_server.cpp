#include "shell/wdl_com_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/transaction.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "uikit/uie_settings.h"

namespace {

constexpr std::size_t kPasswordLogBytes = 4;
// A failed wait for a client (not a stop) is tried again after this pause.
constexpr std::uint32_t kAcceptRetryMs = 100;
// While another tool serves the channel, whether it is free is asked this often.
constexpr int kTakeOverRetryMs = 250;
// The amplifier's pauses around a relayed request: before it is written, then
// the time to carry it out, longer for a maintenance write and for a store.
constexpr std::uint32_t kBeforeWriteMs = 30;
constexpr std::uint32_t kCarryOutMs = 20;
constexpr std::uint32_t kMaintenanceWriteMs = 200;
constexpr std::uint32_t kStoreMs = 3000;

// The user's own folder for the log, made 0700 when missing; false when its
// name cannot be spelled on the file system, or it is a link, not a folder, or
// others may write into it.
bool PrivateFolder(const std::string& folder) {
  const std::optional<std::filesystem::path> p = win::TryToFsPath(folder);
  if (!p) return false;
  std::error_code ec;
  std::filesystem::create_directories(p->parent_path(), ec);
  ::mkdir(p->c_str(), 0700);
  struct stat st {};
  return ::lstat(p->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string WdlLogFolder() { return win::PathJoin(win::AppDataFolder(), "Temp"); }
std::string WdlLogPath() { return win::PathJoin(WdlLogFolder(), "WDL_Communication.log"); }

CWDLComServer::CWDLComServer() : wait_([](std::uint32_t ms) { srvPrd_Wait_Msec(ms); }) {}

CWDLComServer::~CWDLComServer() {
  Stop();
  CloseLog();
  pipe_.Close();
}

bool CWDLComServer::Start(fw::CWnd* main_window) {
  if (thread_.joinable()) return true;
  if (srvUieIniIntGet("SafetyWardlok", "CommunicationLog", 0) != 0 && !log_ && PrivateFolder(WdlLogFolder())) {
    // Anew each start, never through a link, the user's alone.
    if (const std::optional<std::filesystem::path> p = win::TryToFsPath(WdlLogPath())) {
      ::unlink(p->c_str());
      const int fd = ::open(p->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0 && !(log_ = ::fdopen(fd, "w"))) ::close(fd);
    }
  }
  main_window_ = main_window;
  stopping_ = false;
  exit_code_ = -1;
  // Made here rather than on the thread, so that the pipe is there when Start
  // returns; without it the thread waits for it.
  created_ = pipe_.Create(kWdlPipeName);
  serving_ = created_;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the server does not run
  }
  return true;
}

void CWDLComServer::Stop() {
  stopping_ = true;
  pipe_.Cancel();
  if (thread_.joinable()) thread_.join();
}

void CWDLComServer::CloseLog() {
  std::lock_guard<std::mutex> lock(log_mutex_);
  if (log_) std::fclose(log_);
  log_ = nullptr;
}

void CWDLComServer::Log(const char* label, const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard<std::mutex> lock(log_mutex_);
  if (!log_) return;
  std::fprintf(log_, "%s ", label);
  for (std::size_t i = 0; i < count; ++i) std::fprintf(log_, "%02x ", bytes[i]);
  std::fputc('\n', log_);
  std::fflush(log_);
}

void CWDLComServer::Run() {
  // Another tool of this user serves the channel: ours once it lets it go.
  if (!created_ && !pipe_.CreateWhenFree(kWdlPipeName, kTakeOverRetryMs)) {
    exit_code_ = stopping_ ? 0 : 1;
    return;
  }
  serving_ = true;
  while (!stopping_) {
    if (!pipe_.Connect()) {
      if (!stopping_) wait_(kAcceptRetryMs);
      continue;
    }
    WDLComRequest request{};
    std::size_t count = 0;
    // A client that leaves before its whole request, or has not sent it
    // within the pipe's default time-out, is dropped; the next one is served.
    if (pipe_.Read(&request, sizeof request, &count)) {
      const WDLComReply reply = Relay(request);
      if (pipe_.Write(&reply, sizeof reply)) pipe_.Flush();
    }
    pipe_.Disconnect();
  }
  serving_ = false;
  pipe_.Close();
  exit_code_ = 0;
}

CWDLComServer::LoaderStart CWDLComServer::StartLoader(const std::string& folder) {
  if (!serving_) return LoaderStart::kNotServing;
  const std::string tool = std::string(kWdlToolVariable) + "=" + std::to_string(win::CurrentProcessId());
  if (!win::StartProgram(folder, "Wardlok.exe", {tool})) return LoaderStart::kNotStarted;
  loader_started_ = true;
  return LoaderStart::kStarted;
}

WDLComReply CWDLComServer::Relay(const WDLComRequest& request) {
  WDLComReply reply{};
  std::uint32_t status = kWdlAnswered;
  const int station = srvPrd_CurAmpKyoku_Rd();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&request);
  const bool secret = WdlCarriesPassword(request);
  wait_(kBeforeWriteMs);
  if (srvPrd_Onc_Net_OpenDef() != kOncSuccess) {
    status = kWdlNotWritten;
  } else {
    Log("WriteSendData", bytes, secret ? kPasswordLogBytes : sizeof request);
    std::uint16_t word = 0;
    const OncStatus written = Onc_WardlokWrite(station, bytes, &word);
    Onc_Net_Close();
    if (written != kOncSuccess) status = kWdlNotWritten;
  }
  if (status == kWdlAnswered) {
    wait_(kCarryOutMs);
    if (request.command == kWdlWrite && request.b == kWdlArgMaintenance) wait_(kMaintenanceWriteMs);
    if (request.command == kWdlStore) wait_(kStoreMs);
    if (srvPrd_Onc_Net_OpenDef() != kOncSuccess) {
      status = kWdlNotRead;
    } else {
      std::uint8_t answer[sizeof reply.answer] = {};
      const OncStatus read = Onc_WardlokRead(station, answer);
      Log("Read RecvData", answer, secret ? kPasswordLogBytes : sizeof answer);
      Onc_Net_Close();
      if (read == kOncSuccess) std::memcpy(reply.answer, answer, sizeof answer);
      else status = kWdlNotRead;
    }
  }
  WdlSetLinkStatus(reply, status);
  return reply;
}
