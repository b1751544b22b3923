#pragma once
// Serves an emulated amplifier over the communication library's wire framing
// (platform/qli/qli.h): over TCP on the loopback address, over a
// pseudo-terminal, or over any connected stream (a socket pair in-process).
#include <atomic>
#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "emulator/amplifier.h"

namespace emu {

// The line format of a pseudo-terminal: the protocol the amplifier speaks on
// it, and the rate and stop bits at which alone it hears a request (those the
// tool's side of the terminal is set to when the request arrives; bytes sent
// at another format are noise to it). Parity is not emulated: the kernel
// keeps none on a pseudo-terminal.
struct LineFormat {
  enum class Protocol { kLoader, kModbus };
  Protocol protocol = Protocol::kLoader;  // the library's framing, or Modbus RTU (emulator/modbus.h)
  int baud = 0;                           // 0: any rate
  int stop_bits = 0;                      // 1 or 2; 0: either
};
// "loader" or "modbus", optionally followed by ":BAUD" and ":STOP"
// ("modbus:19200:1", "loader:9600"); nothing for another text.
std::optional<LineFormat> ParseLineFormat(std::string_view text);
std::string FormatLineFormat(const LineFormat& format);

// Answers the requests arriving on `fd` until the stream ends, the line is
// dropped, or `stop_fd` (when not -1) becomes readable. `is_tty`: the stream is
// a terminal, whose line cannot be closed, so a dropped line only goes silent.
// `format` (a terminal's controlling side only): asked at every arrival.
// `silence_fd` (when not -1, an eventfd) counts each request left unanswered
// or answered with a spoilt or cut-short frame, for a peer in this process
// (qli::Stream::silence_fd). Closes `fd` unless it is a terminal.
void ServeStream(Amplifier& amp, int fd, bool is_tty, int stop_fd,
                 const std::function<LineFormat()>& format = nullptr, int silence_fd = -1);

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
  // The pseudo-terminal's line format (by default the library's framing at any format).
  void SetLineFormat(const LineFormat& format);
  LineFormat line_format() const;

 private:
  void AcceptLoop(int listen_fd);

  Amplifier& amp_;
  int stop_pipe_[2] = {-1, -1};
  int listen_fd_ = -1;
  int pty_master_ = -1;
  int pty_slave_ = -1;  // kept open so the terminal side never hangs up between users
  int tcp_port_ = -1;
  std::string pty_path_;
  mutable std::mutex mu_;
  LineFormat line_format_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopped_{false};
};

}  // namespace emu
