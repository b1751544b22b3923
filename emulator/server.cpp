/*
 * Carries an amplifier's conversations over byte streams: each stream has a poll loop that gathers
 * bytes, cuts them into requests, hands these to the Amplifier and writes back the replies, some
 * of them spoilt or cut short. ListenTcp starts a thread that accepts connections and gives each a
 * ServeStream thread, while OpenPty starts one on the controlling side of a pseudo-terminal. The
 * threads watch a shared stop pipe, whose byte is left unread so that it wakes them all. mu_
 * guards the thread list and the line format. Stop joins the threads before it closes the
 * descriptors they use.
 */
#include "emulator/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "emulator/modbus.h"
#include "platform/qli/qli_wire.h"

namespace emu {

namespace {

// A client that hung up must not end the process with SIGPIPE: sockets are
// written with MSG_NOSIGNAL; a terminal line reports EIO instead.
ssize_t WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
  // On a terminal send fails with ENOTSOCK before any byte has moved, so the same bytes can go out
  // through write.
  const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
  if (n < 0 && errno == ENOTSOCK) return ::write(fd, data, size);
  return n;
}

// Returns false on a hard error, when the first part of the data may already be out.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = WriteSome(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The descriptor is in non-blocking mode and its buffer is full: wait for room, at most 1 s
      // at a time, and try again.
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 1000);
        continue;
      }
      return false;
    }
    // A short write is normal: if 4 of 10 bytes were taken, the next pass offers the other 6.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// B0 stands for a rate that is not listed; ParseLineFormat refuses a text on it.
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// Whether the amplifier hears what arrives: the terminal side's rate and stop
// bits are those of the format.
bool Hears(int master_fd, const LineFormat& f) {
  // On Linux the settings read through the controlling side are those of the terminal side, so
  // this sees what the tool has set.
  termios t{};
  if (::tcgetattr(master_fd, &t) != 0) return false;
  if (f.baud != 0 && ::cfgetospeed(&t) != SpeedOf(f.baud)) return false;
  // CSTOPB set means two stop bits, so both sides of the comparison ask "is it two?".
  if (f.stop_bits != 0 && ((t.c_cflag & CSTOPB) != 0) != (f.stop_bits == 2)) return false;
  return true;
}

// Answers the whole Modbus requests gathered in `pending`; false when the
// line could not be written.
bool ServeModbus(Amplifier& amp, int fd, std::vector<std::uint8_t>& pending) {
  // A tail shorter than one request stays in `pending` until the next arrival completes it.
  while (pending.size() >= kModbusRequestSize) {
    // A bad CRC costs one byte and not a whole request, so the window slides on until it lines up
    // with a request that starts later in the buffer.
    if (!ModbusCrcGood(pending.data(), kModbusRequestSize)) {
      pending.erase(pending.begin());  // noise, or a damaged request: nobody answers it
      continue;
    }
    const Reply reply = amp.ModbusExchange(pending.data(), kModbusRequestSize);
    pending.erase(pending.begin(), pending.begin() + kModbusRequestSize);
    if (reply.kind == ReplyKind::kSilent) {
      amp.CountTraffic(kModbusRequestSize, 0, false);
      continue;
    }
    std::vector<std::uint8_t> frame = ModbusFramed(reply.bytes);
    // Modbus RTU ends a frame with its CRC, so inverting the last byte spoils the check and leaves
    // the length right.
    if (reply.kind == ReplyKind::kBadCrc) frame.back() ^= 0xFF;
    amp.CountTraffic(kModbusRequestSize, frame.size(), true);
    if (!WriteAll(fd, frame.data(), frame.size())) return false;
  }
  return true;
}

}  // namespace

std::optional<LineFormat> ParseLineFormat(std::string_view text) {
  LineFormat f;
  // Without a colon substr(0, npos) is the whole text, and the rate and stop bits keep their 0 for
  // "any".
  const auto colon = text.find(':');
  const std::string_view protocol = text.substr(0, colon);
  if (protocol == "loader")
    f.protocol = LineFormat::Protocol::kLoader;
  else if (protocol == "modbus")
    f.protocol = LineFormat::Protocol::kModbus;
  else
    return std::nullopt;
  if (colon == std::string_view::npos) return f;
  std::string_view rest = text.substr(colon + 1);
  const auto colon2 = rest.find(':');
  const std::string baud(rest.substr(0, colon2));
  char* end = nullptr;
  f.baud = static_cast<int>(std::strtol(baud.c_str(), &end, 10));
  // strtol stops at the first character that is no digit, so *end turns down "9600x". A written
  // rate of 0 is refused too, through B0: any rate is asked for by leaving the field out.
  if (baud.empty() || *end != '\0' || SpeedOf(f.baud) == B0) return std::nullopt;
  if (colon2 == std::string_view::npos) return f;
  const std::string_view stop = rest.substr(colon2 + 1);
  if (stop == "1")
    f.stop_bits = 1;
  else if (stop == "2")
    f.stop_bits = 2;
  else
    return std::nullopt;
  return f;
}

std::string FormatLineFormat(const LineFormat& f) {
  std::string text = f.protocol == LineFormat::Protocol::kModbus ? "modbus" : "loader";
  if (f.baud != 0) text += ":" + std::to_string(f.baud);
  // The text has no place for stop bits without a rate ahead of them, so they are written only
  // after one.
  if (f.baud != 0 && f.stop_bits != 0) text += ":" + std::to_string(f.stop_bits);
  return text;
}

void ServeStream(Amplifier& amp, int fd, bool is_tty, int stop_fd, const std::function<LineFormat()>& format,
                 int silence_fd) {
  qli_wire::Decoder decoder(qli_wire::kRequest);
  std::vector<std::uint8_t> modbus;
  std::uint8_t buf[4096];
  std::chrono::steady_clock::time_point line_free{};  // a paced line is busy until then
  if (!is_tty) StampArrivals(fd);
  while (true) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int r = ::poll(p, stop_fd >= 0 ? 2 : 1, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Looked at ahead of the data, so that a busy stream still stops.
    if (stop_fd >= 0 && (p[1].revents & (POLLIN | POLLHUP))) break;
    if (p[0].revents & POLLNVAL) break;
    // A hang-up or an error goes on to the read, which returns what is still buffered and then the
    // end of the stream.
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    std::chrono::steady_clock::time_point arrived;
    const ssize_t n = ReadArrived(fd, buf, sizeof buf, arrived);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // A terminal whose other side is not open reads as an error: wait for it.
      if (is_tty) {
        ::poll(nullptr, 0, 20);
        // poll reports the hang-up again at once, so without the 20 ms pause this loop would spin.
        continue;
      }
      break;
    }
    if (format) {
      // Asked anew after each read, so a SetLineFormat applies from the next bytes on.
      const LineFormat f = format();
      if (!Hears(fd, f)) {
        // Half a request heard before the mismatch must not join up with bytes that arrive after
        // it.
        decoder.Clear();
        modbus.clear();
        continue;
      }
      if (f.protocol == LineFormat::Protocol::kModbus) {
        modbus.insert(modbus.end(), buf, buf + n);
        if (!ServeModbus(amp, fd, modbus)) modbus.clear();
        continue;
      }
    }
    decoder.Feed(buf, static_cast<std::size_t>(n));
    qli_wire::Message m;
    bool dropped = false;
    // The peer in this process hears that no answer it can take is coming.
    auto tell_silence = [silence_fd] {
      if (silence_fd < 0) return;
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t w = ::write(silence_fd, &one, sizeof one);
    };
    while (decoder.Next(m)) {
      const Reply reply = amp.Exchange(m.payload.data(), m.payload.size());
      // The size on the wire: the payload plus the header and CRC around it.
      const std::size_t request_bytes = qli_wire::kHeaderSize + m.payload.size() + qli_wire::kCrcSize;
      if (reply.kind == ReplyKind::kSilent) {
        amp.CountTraffic(request_bytes, 0, false);
        tell_silence();
        continue;
      }
      // A command that takes the amplifier time answers that much later.
      amp.WaitFor(reply.delay_us);
      auto frame = qli_wire::Encode(qli_wire::kAnswer, m.seq, reply.bytes.data(), reply.bytes.size());
      if (reply.kind == ReplyKind::kBadCrc) frame.back() ^= 0xFF;
      // Half a frame, rounded down, is what a dropped answer puts on the line (21 bytes give 10),
      // so the traffic count and the pacing use that too.
      const std::size_t answer_bytes = reply.kind == ReplyKind::kDrop ? frame.size() / 2 : frame.size();
      amp.CountTraffic(request_bytes, answer_bytes, true);
      // A paced line: the answer is complete when the request and the answer
      // have crossed it.
      const LinePacing pacing = amp.Pacing();
      if (pacing.baud > 0) {
        // The line starts on this exchange when the request arrived or when the previous one left
        // it, whichever is later. With 10 ms of line time, a request arriving at 100 ms on a line
        // busy until 104 ms is complete at 114 ms; on an idle line, at 110 ms. Counting from the
        // arrival lets the time spent in Exchange and WaitFor run within the line time.
        line_free = std::max(arrived, line_free) + LineTime(pacing, request_bytes + answer_bytes);
        WaitUntil(line_free);
      }
      if (reply.kind == ReplyKind::kDrop) {
        WriteAll(fd, frame.data(), frame.size() / 2);
        tell_silence();
        dropped = true;
        break;
      }
      if (!WriteAll(fd, frame.data(), frame.size())) {
        dropped = true;
        break;
      }
      if (reply.kind == ReplyKind::kBadCrc) tell_silence();  // the library skips the frame
    }
    if (dropped) {
      // Requests decoded but not yet answered are given up with the connection.
      if (!is_tty) break;
      decoder.Clear();  // a dropped terminal line goes silent; the next request starts afresh
    }
  }
  // A socket belongs to this loop; a terminal's descriptor stays with its owner, here the Server,
  // which closes it in Stop.
  if (!is_tty) ::close(fd);
}

Server::Server(Amplifier& amp) : amp_(amp) {
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
}

Server::~Server() { Stop(); }

int Server::ListenTcp(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only: no amplifier on the network
  socklen_t len = sizeof addr;
  // getsockname overwrites addr with the bound address, so a requested port 0 comes back as the
  // one the kernel chose.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  listen_fd_ = fd;
  tcp_port_ = ntohs(addr.sin_port);
  std::lock_guard lock(mu_);
  threads_.emplace_back([this, fd] { AcceptLoop(fd); });
  return tcp_port_;
}

void Server::AcceptLoop(int listen_fd) {
  while (true) {
    pollfd p[2] = {{listen_fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    const int c = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // Without this, Nagle's algorithm could hold a small answer back until earlier data is
    // acknowledged.
    const int one = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The flag is tested and the thread added under one lock. Stop sets the flag under the same
    // lock before it takes the list, so a new thread is either in the list to be joined or is not
    // started.
    std::lock_guard lock(mu_);
    if (stopped_) {
      ::close(c);
      return;
    }
    threads_.emplace_back([this, c] { ServeStream(amp_, c, false, stop_pipe_[0]); });
  }
}

std::string Server::OpenPty() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return {};
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return {};
  }
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return {};
  }
  // Raw mode keeps the terminal from echoing, translating line ends or acting on control
  // characters, which would corrupt binary frames.
  termios t{};
  if (::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  pty_master_ = master;
  pty_slave_ = slave;
  pty_path_ = name;
  std::lock_guard lock(mu_);
  // Handing over line_format makes this stream check its format; TCP streams pass none and speak
  // the library's framing.
  threads_.emplace_back([this, master] {
    ServeStream(amp_, master, true, stop_pipe_[0], [this] { return line_format(); });
  });
  return pty_path_;
}

void Server::SetLineFormat(const LineFormat& format) {
  std::lock_guard lock(mu_);
  line_format_ = format;
}

LineFormat Server::line_format() const {
  std::lock_guard lock(mu_);
  return line_format_;
}

void Server::Stop() {
  {
    std::lock_guard lock(mu_);
    // A later call, such as the destructor's after an explicit Stop, finds the flag set and
    // leaves.
    if (stopped_.exchange(true)) return;
  }
  if (stop_pipe_[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(stop_pipe_[1], &c, 1);
  }
  // The list is moved out under the lock and joined without it: AcceptLoop and line_format() take
  // mu_ in those threads, so joining with it held could deadlock.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  // Only after the joins, because a closed number can be reused while a thread still polls it.
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (pty_master_ >= 0) ::close(pty_master_);
  if (pty_slave_ >= 0) ::close(pty_slave_);
  listen_fd_ = pty_master_ = pty_slave_ = -1;
  for (int& fd : stop_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace emu
