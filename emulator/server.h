#pragma once
// Serves an emulated amplifier over the communication library's wire framing
// (platform/qli/qli.h): over TCP on the loopback address, over a
// pseudo-terminal, or over any connected stream (a socket pair in-process).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/amplifier.h"

namespace emu {

// Answers the requests arriving on `fd` until the stream ends, the line is
// dropped, or `stop_fd` (when not -1) becomes readable. `is_tty`: the stream is
// a terminal, whose line cannot be closed, so a dropped line only goes silent.
// Closes `fd` unless it is a terminal.
void ServeStream(Amplifier& amp, int fd, bool is_tty, int stop_fd);

class Server {
 public:
  explicit Server(Amplifier& amp);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on 127.0.0.1:`port` (0: an ephemeral port). Returns the port, or -1.
  int ListenTcp(std::uint16_t port);
  // Opens a pseudo-terminal and serves its controlling side. Returns the device
  // path of its terminal side (for the library's "pty:" target), or "" on failure.
  std::string OpenPty();
  // Stops every listener and connection and waits for their threads.
  void Stop();

  int tcp_port() const { return tcp_port_; }
  const std::string& pty_path() const { return pty_path_; }

 private:
  void AcceptLoop(int listen_fd);
  void PtyLoop(int master_fd);

  Amplifier& amp_;
  int stop_pipe_[2] = {-1, -1};
  int listen_fd_ = -1;
  int pty_master_ = -1;
  int pty_slave_ = -1;  // kept open so the terminal side never hangs up between users
  int tcp_port_ = -1;
  std::string pty_path_;
  std::mutex mu_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopped_{false};
};

}  // namespace emu
