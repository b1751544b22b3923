#pragma once
// The safety loader's pipe server: a thread of its own, from the main frame's
// creation to its destruction, that serves the pipe "WDLComChannel". While
// another tool of the user serves it, the thread waits and takes the channel
// over as soon as that tool lets it go (ends or dies). For each
// client it reads one 10-byte request, writes it to the amplifier's safety
// relay, waits while the amplifier works on it, reads the 12-byte answer and
// replies with 16 bytes: the link status (0 answered, 1 not written, 2 not
// read) and the answer (zeros unless answered).
//
// Both halves of a request go over the fixed settings of the relay's link
// (srvPrd_Onc_Net_OpenDef), so the answer comes from the amplifier that got
// the request; the link is opened and closed around each half, so the user
// interface may use it in between. A client that leaves early, one whose
// request has not all come within the pipe's default time-out, or a reply
// that cannot be written ends that client only; only a pipe that cannot be
// created (for another reason than another tool's holding it) ends the
// thread.
//
// The safety loader this server's tool starts (StartLoader) is told in its
// environment which tool it belongs to, and talks to this server only.
//
// With [SafetyWardlok] CommunicationLog nonzero the requests and answers are
// logged to "WDL_Communication.log" in the user's own folder (WdlLogPath);
// passwords are logged with their first four bytes only.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "pipe/named_pipe.h"

namespace fw {
class CWnd;
}

// The log's folder: "Temp" in the user's application-data folder.
std::string WdlLogFolder();
std::string WdlLogPath();

class CWDLComServer {
 public:
  CWDLComServer();
  virtual ~CWDLComServer();  // Stop(), CloseLog()
  CWDLComServer(const CWDLComServer&) = delete;
  CWDLComServer& operator=(const CWDLComServer&) = delete;

  // Opens the log when it is asked for, then starts the thread; false when
  // the thread cannot be made (the server then has none).
  bool Start(fw::CWnd* main_window);
  // Wakes the thread, lets it finish the request in hand and joins it.
  void Stop();
  void CloseLog();

  // The thread's end: -1 while it runs or never ran, else 1 (the pipe could
  // not be created) or 0 (stopped).
  int ExitCode() const { return exit_code_.load(); }
  bool Running() const { return thread_.joinable() && exit_code_.load() < 0; }
  // Whether this server serves the channel now (false while another tool's does).
  bool Serving() const { return serving_.load(); }

  // Starts the safety loader "Wardlok.exe" of `folder` as this channel's own:
  // only while this server serves the channel (a loader started otherwise
  // would reach another tool's amplifier).
  enum class LoaderStart { kStarted, kNotServing, kNotStarted };
  LoaderStart StartLoader(const std::string& folder);
  // Whether this server's tool has started a safety loader (which then talks
  // to this server only).
  bool LoaderStarted() const { return loader_started_; }
  // The pause between the steps of a request; the link's wait unless replaced
  // (tests record the times asked instead of waiting).
  void SetWait(std::function<void(std::uint32_t ms)> wait) { wait_ = std::move(wait); }

  // One request relayed to the amplifier: the reply.
  WDLComReply Relay(const WDLComRequest& request);

 private:
  void Run();
  void Log(const char* label, const std::uint8_t* bytes, std::size_t count);

  CNamedPipe pipe_;
  std::thread thread_;
  bool created_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> serving_{false};
  bool loader_started_ = false;
  std::atomic<int> exit_code_{-1};
  std::function<void(std::uint32_t)> wait_;
  fw::CWnd* main_window_ = nullptr;
  std::mutex log_mutex_;
  std::FILE* log_ = nullptr;
};
