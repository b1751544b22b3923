/*
 * Carries a Windows-style named pipe over Unix stream sockets, with a server that holds one client
 * at a time and a client that connects to it. Both ends turn the pipe name into the same socket
 * path, and each drops a peer that runs under another user id. A server is made first, then goes
 * round Connect, reads and writes, and Disconnect; a lock file beside the socket decides which
 * server owns the name. Reads and writes loop until the full size has moved, and an eventfd lets
 * Cancel() end the server's waits.
 */
#include "platform/win/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/win/detail/internal.h"
#include "platform/win/paths.h"
#include "platform/win/time.h"

namespace win {
namespace {

// "\\.\pipe\" before the name is the Windows spelling of the same pipe.
std::string_view StripPipePrefix(std::string_view name) {
  constexpr std::string_view kPrefix = "\\\\.\\pipe\\";
  // A name shorter than the prefix cannot carry it, and this check keeps the indexing below in
  // range. Case is ignored, so "\\.\PIPE\abc" and "abc" both give "abc".
  if (name.size() < kPrefix.size()) return name;
  for (std::size_t i = 0; i < kPrefix.size(); ++i)
    if (internal::AsciiLower(name[i]) != kPrefix[i]) return name;
  return name.substr(kPrefix.size());
}

// The socket address of `path`; false when the path does not fit.
bool AddressOf(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The size must stay below that of sun_path so that a terminating zero from the memset remains:
  // with 108 bytes, a path of 107 fits and one of 108 is refused. An empty path, which
  // NamedPipePath returns on failure, stops here too.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

// Resetting to -1 makes a second call harmless and keeps a descriptor number the system has reused
// from being closed by mistake.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Waits until `fd` is readable; false when `cancel_fd` fired first, the
// deadline (GetTickCount64 milliseconds, -1 none) passed or poll failed.
bool WaitReadable(int fd, int cancel_fd, std::int64_t deadline = -1) {
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      // Worked out anew on each turn, so a poll cut short by a signal does not lengthen the whole
      // wait. Once the deadline has passed, wait is 0 and the poll still notices data that has
      // already arrived.
      const std::int64_t left = deadline - static_cast<std::int64_t>(GetTickCount64());
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    const int n = ::poll(p, cancel_fd >= 0 ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Tested before `fd`, so a cancel wins even when data is waiting as well.
    if (cancel_fd >= 0 && (p[1].revents & POLLIN)) return false;
    // A hang-up or error counts as readable, because the recv or accept4 that follows then reports
    // it.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) return true;
    if (n == 0 && deadline >= 0) return false;
  }
}

// Reads exactly `size` bytes or fails; `count` receives the bytes that did arrive in either case.
// The deadline covers the whole read, not each piece: with timeout_ms 250 at tick 1000, every wait
// ends by tick 1250. A size of 0 succeeds without waiting if `fd` is open.
bool ReadAll(int fd, int cancel_fd, void* buffer, std::size_t size, std::size_t* count, int timeout_ms = -1) {
  const std::int64_t deadline = timeout_ms >= 0 ? static_cast<std::int64_t>(GetTickCount64()) + timeout_ms : -1;
  std::size_t got = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  bool ok = fd >= 0;
  while (ok && got < size) {
    if (!WaitReadable(fd, cancel_fd, deadline)) {
      ok = false;
      break;
    }
    const ssize_t n = ::recv(fd, out + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;  // the peer left, or the read failed
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (count) *count = got;
  return ok && got == size;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  if (fd < 0) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    // MSG_NOSIGNAL turns a write to a departed peer into an error return instead of a SIGPIPE,
    // which by default ends the process. A send may take only part of the data, hence the loop.
    const ssize_t n = ::send(fd, in + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string NamedPipePath(std::string_view name) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  std::filesystem::path p;
  if (!internal::TryFsPath(PathJoin(folder, internal::ObjectFileName("pipe-", StripPipePrefix(name), 60)), p))
    return {};
  return p.string();
}

// ---- Server ---------------------------------------------------------------------

struct NamedPipeServer::Impl {
  int listen_fd = -1;
  int lock_fd = -1;  // held while this server serves the name
  int client_fd = -1;
  int cancel_fd = -1;  // an eventfd: readable once Cancel() was called
  // Set only once the socket is bound and listening; Close() removes the file it names.
  std::string path;
};

NamedPipeServer::NamedPipeServer() : impl_(std::make_unique<Impl>()) {
  // A failure here is not reported by the constructor; Make() checks the descriptor and returns
  // kFailed.
  impl_->cancel_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

NamedPipeServer::~NamedPipeServer() {
  Close();
  CloseFd(impl_->cancel_fd);
}

bool NamedPipeServer::Create(std::string_view name) { return Make(name) == Made::kMade; }

bool NamedPipeServer::CreateWhenFree(std::string_view name, int retry_ms) {
  for (;;) {
    const Made made = Make(name);
    // Only a lock held elsewhere is worth another try; every other failure ends the loop.
    if (made != Made::kHeld) return made == Made::kMade;
    // The lock says nothing when it comes free: look again after the pause,
    // unless Cancel() comes first.
    pollfd p{impl_->cancel_fd, POLLIN, 0};
    int n;
    do {
      n = ::poll(&p, 1, retry_ms);
    } while (n < 0 && errno == EINTR);
    // 0 means the pause ran out and the name is tried again; a positive result is Cancel(), a
    // negative one a failed poll.
    if (n != 0) return false;
  }
}

// Takes the lock before touching the socket file, so a live server's socket is never unlinked.
// Each failure path gives back what was opened so far, leaving the object closed.
NamedPipeServer::Made NamedPipeServer::Make(std::string_view name) {
  Close();
  Impl& m = *impl_;
  const std::string path = NamedPipePath(name);
  sockaddr_un addr{};
  if (!AddressOf(path, addr) || m.cancel_fd < 0) return Made::kFailed;
  // Whoever holds the lock serves the name; a socket left without a holder is stale.
  m.lock_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m.lock_fd < 0) return Made::kFailed;
  if (::flock(m.lock_fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before CloseFd, since close may overwrite errno.
    const bool held = errno == EWOULDBLOCK;
    CloseFd(m.lock_fd);
    return held ? Made::kHeld : Made::kFailed;
  }
  ::unlink(path.c_str());
  m.listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m.listen_fd < 0) {
    CloseFd(m.lock_fd);
    return Made::kFailed;
  }
  // Nobody else can enter the folder, so the socket is the owner's alone
  // before its mode is narrowed too.
  const bool bound = ::bind(m.listen_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(m.listen_fd, kPipeWaitingClients) != 0) {
    if (bound) ::unlink(path.c_str());
    CloseFd(m.listen_fd);
    CloseFd(m.lock_fd);
    return Made::kFailed;
  }
  m.path = path;
  return Made::kMade;
}

bool NamedPipeServer::Valid() const { return impl_->listen_fd >= 0; }

bool NamedPipeServer::Connect() {
  Impl& m = *impl_;
  if (m.listen_fd < 0) return false;
  // The previous client is dropped before waiting, so there is at most one at a time.
  CloseFd(m.client_fd);
  for (;;) {
    if (!WaitReadable(m.listen_fd, m.cancel_fd)) return false;
    const int fd = ::accept4(m.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // The client may have gone between the poll and the accept; that costs only another turn,
      // not the server.
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      return false;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
      ::close(fd);  // another user: nothing of it is read
      continue;
    }
    m.client_fd = fd;
    return true;
  }
}

bool NamedPipeServer::ReadFull(void* buffer, std::size_t size, std::size_t* count, int timeout_ms) {
  return ReadAll(impl_->client_fd, impl_->cancel_fd, buffer, size, count, timeout_ms);
}

bool NamedPipeServer::Write(const void* data, std::size_t size) { return WriteAll(impl_->client_fd, data, size); }

// Nothing is buffered in this class, as Write hands its bytes straight to send; the result only
// tells whether a client is held.
bool NamedPipeServer::Flush() { return impl_->client_fd >= 0; }

bool NamedPipeServer::Disconnect() {
  if (impl_->client_fd < 0) return false;
  ::shutdown(impl_->client_fd, SHUT_RDWR);
  // The listening socket and the lock stay, so Connect() can take the next client under the same
  // name.
  CloseFd(impl_->client_fd);
  return true;
}

// The socket file goes before the lock is released. In the reverse order a new server could take
// the lock and bind, and then have its own socket file removed here.
void NamedPipeServer::Close() {
  Impl& m = *impl_;
  CloseFd(m.client_fd);
  if (m.listen_fd >= 0) {
    ::unlink(m.path.c_str());
    CloseFd(m.listen_fd);
  }
  m.path.clear();
  CloseFd(m.lock_fd);
}

// Nothing in this class reads the eventfd back, so it stays readable: later waits on this object
// end at once too, even after Close() and a new Create().
void NamedPipeServer::Cancel() {
  if (impl_->cancel_fd >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(impl_->cancel_fd, &one, sizeof one);
  }
}

// ---- Client ---------------------------------------------------------------------

NamedPipeClient::NamedPipeClient() = default;
NamedPipeClient::~NamedPipeClient() { Close(); }

bool NamedPipeClient::Open(std::string_view name) {
  Close();
  sockaddr_un addr{};
  if (!AddressOf(NamedPipePath(name), addr)) return false;
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  int r;
  do {
    r = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  // The server's credentials (as it began to listen) must be this user's.
  ucred peer{};
  socklen_t size = sizeof peer;
  // The credentials are asked for only after a successful connect; any failure closes the socket
  // and leaves the client not Valid().
  if (r != 0 || ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
    Close();
    return false;
  }
  server_pid_ = static_cast<int>(peer.pid);
  return true;
}

bool NamedPipeClient::Valid() const { return fd_ >= 0; }
bool NamedPipeClient::Write(const void* data, std::size_t size) { return WriteAll(fd_, data, size); }
bool NamedPipeClient::ReadFull(void* buffer, std::size_t size, std::size_t* count, int timeout_ms) {
  // The client has no cancel descriptor, so -1 makes the wait watch the socket alone.
  if (timeout_ms < 0) return ReadAll(fd_, -1, buffer, size, count);
  // A limit: each wait gets what is left of it.
  const std::uint64_t deadline = GetTickCount64() + static_cast<std::uint64_t>(timeout_ms);
  std::size_t got = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  bool ok = fd_ >= 0;
  while (ok && got < size) {
    const std::uint64_t now = GetTickCount64();
    pollfd p{fd_, POLLIN, 0};
    // Past the deadline n becomes 0 without a poll, so a timeout_ms of 0 fails at once unless
    // `size` is 0.
    const int n = now >= deadline ? 0 : ::poll(&p, 1, static_cast<int>(deadline - now));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    const ssize_t r = ::recv(fd_, out + got, size - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = false;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  if (count) *count = got;
  return ok && got == size;
}
void NamedPipeClient::Close() {
  CloseFd(fd_);
  // The process id is kept only while connected, so 0 means there is no server.
  server_pid_ = 0;
}

}  // namespace win
