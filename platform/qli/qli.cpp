// The communication library: links by handle, each a byte stream to a peer
// (TCP, a serial line, or a registered transport such as the emulator) that
// carries one framed request and one framed answer per exchange (see qli.h).
#include "platform/qli/qli.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qli/detail/observer.h"
#include "platform/qli/qli_config.h"
#include "platform/qli/qli_notes.h"
#include "platform/qli/qli_transport.h"
#include "platform/qli/qli_usbdriver.h"
#include "platform/qli/qli_wait.h"
#include "platform/qli/qli_wire.h"
#include "platform/win/serial.h"

namespace qli {

// Monotonic milliseconds (<chrono> cannot be compiled with the CP932 execution character set).
std::int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace qli

namespace {

using qli::NowMs;

std::atomic<qli::WaitHook> g_wait_hook{nullptr};
thread_local std::int64_t t_answer_deadline = std::numeric_limits<std::int64_t>::max();
thread_local int t_answer_cap_ms = std::numeric_limits<int>::max();

// A wait of `total_ms` on `fds` in slices, the hook asked between them: the
// poll's result, or 0 also when the hook gave the wait up (`given_up` set).
int PollWaiting(pollfd* fds, nfds_t count, int total_ms, std::int64_t started, bool* given_up) {
  const qli::WaitHook hook = g_wait_hook.load();
  if (!hook || total_ms <= qli::kWaitSliceMs) return ::poll(fds, count, total_ms);
  const std::int64_t until = NowMs() + total_ms;
  while (true) {
    const int left = static_cast<int>(std::max<std::int64_t>(0, until - NowMs()));
    const int r = ::poll(fds, count, std::min(left, qli::kWaitSliceMs));
    if (r != 0 || left <= qli::kWaitSliceMs) return r;
    if (!hook(static_cast<int>(NowMs() - started))) {
      *given_up = true;
      return 0;
    }
  }
}

int RemainingMs(std::int64_t deadline) {
  const std::int64_t left = deadline - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// What the library left out since the caller last asked (TakeNotes).
std::mutex g_notes_mu;
std::vector<std::string> g_notes;

void Note(std::string text) {
  std::lock_guard lock(g_notes_mu);
  if (g_notes.size() < 16) g_notes.push_back(std::move(text));
}

// A stream of the library's own transports: a descriptor it opened.
class FdStream : public qli::Stream {
 public:
  FdStream(int fd, bool is_socket) : fd_(fd), is_socket_(is_socket) {}
  ~FdStream() override { ::close(fd_); }
  int fd() const override { return fd_; }
  bool is_socket() const override { return is_socket_; }

 private:
  int fd_;
  bool is_socket_;
};

// A serial line of the library's own.
class SerialStream : public qli::Stream {
 public:
  int fd() const override { return port.fd(); }
  bool is_socket() const override { return false; }
  win::SerialPort port;
};

class Link {
 public:
  Link(qli::Target target, int timeout_ms) : target_(std::move(target)), timeout_ms_(timeout_ms) {}
  ~Link() { Close(); }

  bool Open() {
    switch (target_.kind) {
      case qli::Target::Kind::kEmulator:
        if (const qli::Transport transport = qli::FindTransport(qli::kEmulatorTransport)) stream_ = transport();
        break;
      case qli::Target::Kind::kTcp: stream_ = OpenTcp(); break;
      case qli::Target::Kind::kSerial: stream_ = OpenSerial(); break;
    }
    fd_ = stream_ ? stream_->fd() : -1;
    is_socket_ = stream_ && stream_->is_socket();
    silence_fd_ = stream_ ? stream_->silence_fd() : -1;
    return stream_ != nullptr;
  }

  void Close() {
    stream_.reset();
    fd_ = -1;
    silence_fd_ = -1;
  }

  std::uint16_t Exchange(const std::uint8_t* request, std::uint8_t* answer) {
    std::lock_guard lock(mu_);
    const std::size_t size = 16 + static_cast<std::size_t>(request[14] | (request[15] << 8));
    if (size > kQliBufferSize - 3) return kQliBadRequest;  // more than the frame can hold
    if (fd_ < 0 && !Open()) return kQliLinkLost;
    Discard();
    const std::uint8_t seq = ++seq_;
    const auto frame = qli_wire::Encode(qli_wire::kRequest, seq, request, size);
    const std::int64_t started = NowMs();
    const std::int64_t deadline =
        std::min({started + timeout_ms_, started + t_answer_cap_ms, t_answer_deadline});
    if (!Send(frame.data(), frame.size(), started + timeout_ms_)) {
      Close();
      return kQliLinkLost;
    }
    qli_wire::Message m;
    std::uint8_t buf[4096];
    // The time-out holds for every peer, also for one that tells its silence
    // (a peer that neither answers nor tells must not hold the caller for
    // ever). When the time is up, what has already arrived is still read, a
    // few buffers at most, so that a caller woken late does not lose an answer
    // that came in time.
    int late_reads = 0;
    constexpr int kLateReads = 4;  // more than a whole message of kMaxPayload
    while (true) {
      while (decoder_.Next(m)) {
        if (m.seq != seq) continue;  // a late answer to an earlier try
        // An answer holds at least its end code; an empty one is no answer to take.
        if (m.payload.empty() || m.payload.size() > kQliBufferSize) return kQliBadAnswer;
        std::memset(answer, 0, kQliBufferSize);
        std::memcpy(answer, m.payload.data(), m.payload.size());
        return kQliAnswered;
      }
      const int wait = RemainingMs(deadline);
      if (wait <= 0 && late_reads++ >= kLateReads) return kQliNoAnswer;
      pollfd p[2] = {{fd_, POLLIN, 0}, {silence_fd_, POLLIN, 0}};
      bool given_up = false;
      const int r = PollWaiting(p, silence_fd_ >= 0 ? 2 : 1, wait, started, &given_up);
      if (given_up) return kQliNoAnswer;
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        Close();
        return kQliLinkLost;
      }
      if (r == 0) {
        if (wait <= 0) return kQliNoAnswer;  // nothing more has arrived
        continue;                            // the time is up: what has arrived is read
      }
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        // The peer told that it leaves the request unanswered: nothing more
        // comes, and the rest of the time-out passes as on a real line.
        TakeSilence();
        continue;
      }
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {  // the peer closed the line, perhaps in the middle of the answer
        Close();
        return kQliLinkLost;
      }
      decoder_.Feed(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  std::unique_ptr<qli::Stream> OpenTcp() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(target_.port);
    if (::getaddrinfo(target_.host.c_str(), port.c_str(), &hints, &list) != 0) return nullptr;
    const std::int64_t deadline = NowMs() + timeout_ms_;
    int connected = -1;
    for (addrinfo* a = list; a != nullptr && connected < 0; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) continue;
      bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
      if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        bool given_up = false;
        ok = PollWaiting(&p, 1, RemainingMs(deadline), NowMs(), &given_up) == 1 &&
             ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
      if (!ok) {
        ::close(fd);
        continue;
      }
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      connected = fd;
    }
    ::freeaddrinfo(list);
    return connected >= 0 ? std::make_unique<FdStream>(connected, true) : nullptr;
  }

  std::unique_ptr<qli::Stream> OpenSerial() {
    const qli::SerialSettings& s = target_.serial;
    auto stream = std::make_unique<SerialStream>();
    win::SerialPort& port = stream->port;
    if (!port.OpenDevice(target_.device, false)) return nullptr;
    // "1.5" reaches here as two stop bits, the nearest the line can do.
    if (!port.SetLine({s.baud, s.data_bits, s.parity, s.two_stop_bits ? 2 : 0, true})) return nullptr;
    if (port.parity_left_out())
      Note(target_.device + ": a pseudo-terminal holds no parity; parity " + std::to_string(s.parity) +
           " left out");
    return stream;
  }

  // Whatever arrived since the last exchange belongs to no request of ours.
  void Discard() {
    decoder_.Clear();
    if (!is_socket_) ::tcflush(fd_, TCIFLUSH);
    std::uint8_t buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
    TakeSilence();
  }

  void TakeSilence() {
    if (silence_fd_ < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(silence_fd_, &count, sizeof count);
  }

  bool Send(const std::uint8_t* data, std::size_t size, std::int64_t deadline) {
    while (size > 0) {
      const ssize_t n = is_socket_ ? ::send(fd_, data, size, MSG_NOSIGNAL) : ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
        continue;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  qli::Target target_;
  int timeout_ms_;
  std::unique_ptr<qli::Stream> stream_;
  int fd_ = -1;  // the stream's, while it is open
  int silence_fd_ = -1;  // the stream's, when its peer tells its silence
  bool is_socket_ = false;
  std::uint8_t seq_ = 0;
  qli_wire::Decoder decoder_{qli_wire::kAnswer};
  std::mutex mu_;
};

std::mutex g_mu;
std::map<qliHandle, std::shared_ptr<Link>> g_links;
qliHandle g_next_handle = 1;

std::shared_ptr<Link> Find(qliHandle handle) {
  std::lock_guard lock(g_mu);
  const auto it = g_links.find(handle);
  return it == g_links.end() ? nullptr : it->second;
}

std::uint16_t Connect(const char* config, qliHandle* handle, const std::int32_t* time_block) {
  if (config == nullptr || handle == nullptr) return kQliBadConfig;
  const auto target = qli::ResolveTarget(std::string_view(config, ::strnlen(config, kQliConfigSize)));
  if (!target) return kQliBadConfig;
  int timeout = time_block ? time_block[0] : 0;
  if (timeout <= 0) timeout = kQliDefaultTimeoutMs;
  auto link = std::make_shared<Link>(*target, timeout);
  if (!link->Open()) return kQliUnreachable;
  std::lock_guard lock(g_mu);
  const qliHandle h = g_next_handle++;
  if (g_next_handle <= 0) g_next_handle = 1;
  g_links[h] = std::move(link);
  *handle = h;
  return kQliConnected;
}

}  // namespace

namespace qli {

std::string TakeNotes() {
  std::lock_guard lock(g_notes_mu);
  std::string text;
  for (const std::string& n : g_notes) text += n + "\n";
  g_notes.clear();
  return text;
}

}  // namespace qli

extern "C" {

std::uint16_t qliInit(int version) {
  if (const auto observer = qli::CurrentObserver(); observer && observer->init) observer->init(version);
  return 0;
}

std::uint16_t qliConnectConfig(const char* config, qliHandle* handle, const std::int32_t* time_block) {
  qli::SyncUsbDriverStandIn();
  const std::uint16_t result = Connect(config, handle, time_block);
  if (const auto observer = qli::CurrentObserver(); observer && observer->connect && config != nullptr)
    observer->connect(std::string_view(config, kQliConfigSize), time_block ? time_block[0] : 0, result,
                      result == kQliConnected && handle ? *handle : 0);
  return result;
}

std::uint16_t qliTransRecvLcmd(qliHandle handle, const std::uint8_t* request, std::uint8_t* answer) {
  if (request == nullptr || answer == nullptr) return kQliBadRequest;
  const auto link = Find(handle);
  if (!link) return kQliBadHandle;
  return link->Exchange(request, answer);
}

void qliDisconnectConfig(qliHandle handle) {
  if (const auto observer = qli::CurrentObserver(); observer && observer->disconnect) observer->disconnect(handle);
  std::shared_ptr<Link> link;
  {
    std::lock_guard lock(g_mu);
    const auto it = g_links.find(handle);
    if (it == g_links.end()) return;  // closing a link that is not open does nothing
    link = std::move(it->second);
    g_links.erase(it);
  }
}

void qliExit() {
  if (const auto observer = qli::CurrentObserver(); observer && observer->exit) observer->exit();
  std::map<qliHandle, std::shared_ptr<Link>> links;
  {
    std::lock_guard lock(g_mu);
    links.swap(g_links);
  }
}

}  // extern "C"

namespace qli {

void SetWaitHook(WaitHook hook) { g_wait_hook.store(hook); }

WaitDeadline::WaitDeadline(std::int64_t at_ms) : outer_(t_answer_deadline) {
  t_answer_deadline = std::min(outer_, at_ms);
}

WaitDeadline::~WaitDeadline() { t_answer_deadline = outer_; }

WaitCap::WaitCap(int ms) : outer_(t_answer_cap_ms) { t_answer_cap_ms = std::min(outer_, ms); }

WaitCap::~WaitCap() { t_answer_cap_ms = outer_; }

}  // namespace qli
