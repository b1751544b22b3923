#include "tests/running/line_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace v9test {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in a = Loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// A send may take part of the data, so this loops until the rest is gone. MSG_NOSIGNAL makes a
// closed peer a false return instead of a SIGPIPE that would end the test process.
bool SendAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

int LineProxy::PortOf(const std::string& target) {
  const std::size_t colon = target.rfind(':');
  if (target.rfind("tcp:", 0) != 0 || colon == std::string::npos) return 0;
  return std::atoi(target.c_str() + colon + 1);
}

// The port is bound before the thread starts, so target() is valid once the constructor returns.
// If the pipe or the listener fails, no thread exists and target() stays empty.
LineProxy::LineProxy(int upstream_port) : upstream_(upstream_port) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  Listen();
  if (listener_ < 0) return;
  thread_ = std::thread([this] { Run(); });
}

LineProxy::~LineProxy() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  // Without this the join could wait out the poll's 1000 ms.
  Wake();
  if (thread_.joinable()) thread_.join();
  for (Pair& p : pairs_) ClosePair(p);
  if (listener_ >= 0) ::close(listener_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

std::string LineProxy::target() const {
  std::lock_guard lock(mu_);
  return port_ > 0 && thread_.joinable() ? "tcp:127.0.0.1:" + std::to_string(port_) : std::string();
}

// On the port it had before, once it had one: the program keeps its target.
void LineProxy::Listen() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // port_ is 0 the first time, which lets the system choose a free port; getsockname below reads
  // it back, and later calls bind that same number.
  sockaddr_in a = Loopback(port_);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return;
  }
  port_ = ntohs(a.sin_port);
  listener_ = fd;
}

void LineProxy::Wake() {
  const char c = 1;
  // The pipe is non-blocking, so a full one fails here at no cost: the bytes already in it wake
  // the poll.
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
}

void LineProxy::Pass() {
  {
    std::lock_guard lock(mu_);
    lose_all_ = false;
    lose_next_ = 0;
    refuse_ = false;
    dropping_ = false;
  }
  Wake();
}

void LineProxy::LoseAnswers() {
  {
    std::lock_guard lock(mu_);
    lose_all_ = true;
  }
  Wake();
}

void LineProxy::LoseNextAnswers(int requests) {
  {
    std::lock_guard lock(mu_);
    lose_next_ = requests;
  }
  Wake();
}

void LineProxy::DropLine() {
  {
    std::lock_guard lock(mu_);
    dropping_ = true;
  }
  Wake();
}

void LineProxy::RefuseConnections() {
  {
    std::lock_guard lock(mu_);
    refuse_ = true;
  }
  Wake();
}

void LineProxy::Reconnect(int upstream_port) {
  {
    std::lock_guard lock(mu_);
    upstream_ = upstream_port;
    close_all_ = true;
  }
  Wake();
}

std::vector<LineProxy::Passed> LineProxy::Traffic() const {
  std::lock_guard lock(mu_);
  return traffic_;
}

void LineProxy::Note(bool request, const char* data, std::size_t size) {
  std::lock_guard lock(mu_);
  traffic_.push_back({std::chrono::steady_clock::now(), request, std::string(data, size)});
}

void LineProxy::ClosePair(Pair& p) {
  if (p.program >= 0) ::close(p.program);
  if (p.amp >= 0) ::close(p.amp);
  // The -1 makes a second call harmless and marks the pair for removal in Run().
  p.program = p.amp = -1;
}

void LineProxy::Run() {
  char buf[8192];
  while (true) {
    bool refuse = false, drop = false;
    {
      std::lock_guard lock(mu_);
      if (stop_) return;
      refuse = refuse_;
      drop = dropping_ || refuse_ || close_all_;
      // Taken once, so connections made after a Reconnect() survive; the other two flags stay set
      // and close pairs round after round.
      close_all_ = false;
    }
    if (drop)
      for (Pair& p : pairs_) ClosePair(p);
    // Must come before the poll list is built, since pair i is found there at 2 + 2 * i and 3 + 2
    // * i.
    std::erase_if(pairs_, [](const Pair& p) { return p.program < 0; });
    // Refusing: nothing listens, so a connection is refused as by a host
    // whose port is closed; listening again on the same port after.
    if (refuse && listener_ >= 0) {
      ::close(listener_);
      listener_ = -1;
    } else if (!refuse && listener_ < 0) {
      // Listen() writes port_, which target() reads from other threads.
      std::lock_guard lock(mu_);
      Listen();
    }

    std::vector<pollfd> fds;
    fds.push_back({wake_[0], POLLIN, 0});
    // While refusing this is -1, which poll skips, but the entry keeps its place so the pairs'
    // indexes hold.
    fds.push_back({listener_, POLLIN, 0});
    for (const Pair& p : pairs_) {
      fds.push_back({p.program, POLLIN, 0});
      fds.push_back({p.amp, POLLIN, 0});
    }
    // The pairs polled; one accepted below waits for the next round.
    const std::size_t polled = pairs_.size();
    // The time-out also brings a new try at listening if the last one failed.
    if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) return;
    if (fds[0].revents) {
      while (::read(wake_[0], buf, sizeof buf) > 0) {
      }
    }
    if (listener_ >= 0 && (fds[1].revents & POLLIN)) {
      const int program = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (program >= 0) {
        int upstream = 0;
        bool dropping = false;
        {
          std::lock_guard lock(mu_);
          // Read afresh, as a switch may have been thrown during the poll; the connect itself runs
          // outside the lock.
          upstream = upstream_;
          dropping = dropping_;
        }
        // The line drops, or no emulator listens: the connection ends at once.
        const int amp = dropping ? -1 : ConnectTo(upstream);
        if (amp < 0) {
          ::close(program);
        } else {
          const int one = 1;
          ::setsockopt(program, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          pairs_.push_back({program, amp, false});
          ++connections_;
        }
      }
    }
    for (std::size_t i = 0; i < polled; ++i) {
      Pair& p = pairs_[i];
      const pollfd& from_program = fds[2 + 2 * i];
      const pollfd& from_amp = fds[3 + 2 * i];
      if (p.program >= 0 && (from_program.revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::read(p.program, buf, sizeof buf);
        if (n <= 0) {
          ClosePair(p);
          continue;
        }
        {
          std::lock_guard lock(mu_);
          // Counted per read. After LoseNextAnswers(2) the first two reads take the count 2, 1, 0
          // and set losing; the third clears it. The flag holds until the pair's next request, so
          // an answer arriving in several chunks is lost whole.
          p.losing = lose_next_ > 0;
          if (lose_next_ > 0) --lose_next_;
        }
        ++requests_;
        if (!SendAll(p.amp, buf, n)) {
          ClosePair(p);
          continue;
        }
        Note(true, buf, static_cast<std::size_t>(n));
      }
      if (p.amp >= 0 && (from_amp.revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::read(p.amp, buf, sizeof buf);
        if (n <= 0) {
          ClosePair(p);
          continue;
        }
        bool lose = false;
        {
          std::lock_guard lock(mu_);
          lose = lose_all_ || p.losing;
        }
        if (lose) {
          ++lost_;
        } else if (!SendAll(p.program, buf, n)) {
          ClosePair(p);
        } else {
          Note(false, buf, static_cast<std::size_t>(n));
        }
      }
    }
  }
}

}  // namespace v9test
