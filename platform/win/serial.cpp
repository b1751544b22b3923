/*
 * Runs a serial line over a non-blocking terminal descriptor. Open turns a COM name into a device
 * path through the environment, and OpenDevice checks, locks and adopts the descriptor; SetLine
 * then makes the line raw. Read and Write try the transfer first and wait in poll only when
 * nothing moves, measuring against a deadline fixed at entry. Failures are kept in error_ until
 * ClearError or a successful open resets it.
 */
#include "platform/win/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/win/time.h"

namespace win {

namespace {

std::int64_t NowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

// Clamped at 0 because poll takes a negative time-out as "wait for ever".
int Remaining(std::int64_t deadline) {
  const std::int64_t left = deadline - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A device path: under /dev/, with no component "..".
bool DevicePath(const std::string& path) {
  if (path.rfind("/dev/", 0) != 0 || path.size() <= 5) return false;
  // Compares whole components between slashes: "/dev/../x" splits into "", "dev", ".." and is
  // refused at the third, while "/dev/..x" passes. At the last component end is path.size(), so
  // from steps past it and the loop stops.
  for (std::size_t from = 0; from <= path.size();) {
    std::size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    if (path.compare(from, end - from, "..") == 0 && end - from == 2) return false;
    from = end + 1;
  }
  return true;
}

bool Speed(int baud, speed_t& out) {
  switch (baud) {
    case 1200: out = B1200; return true;
    case 2400: out = B2400; return true;
    case 4800: out = B4800; return true;
    case 9600: out = B9600; return true;
    case 19200: out = B19200; return true;
    case 38400: out = B38400; return true;
    case 57600: out = B57600; return true;
    case 115200: out = B115200; return true;
    case 230400: out = B230400; return true;
    default: return false;
  }
}

SerialError OpenError(int e) {
  switch (e) {
    case EBUSY: return SerialError::kBusy;
    case EACCES:
    case EPERM: return SerialError::kDenied;
    default: return SerialError::kNoSuchPort;
  }
}

}  // namespace

std::optional<int> ComPortNumber(std::string_view name) {
  // Four to six characters leave one to three digits, so n stays at 999 or less and cannot
  // overflow. "COM256" builds 2, 25, 256; "COM01" fails on its leading zero, and lower-case "com1"
  // on the prefix.
  if (name.size() < 4 || name.size() > 6 || name.substr(0, 3) != "COM" || name[3] == '0') return std::nullopt;
  int n = 0;
  for (const char c : name.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 256) return std::nullopt;
  return n;
}

std::string ComPortSetting(int n) {
  const char* value = std::getenv(("V9_COM" + std::to_string(n)).c_str());
  return value ? std::string(value) : std::string();
}

std::string ComPortDevice(std::string_view name) {
  const auto n = ComPortNumber(name);
  if (!n) return {};
  std::string device = ComPortSetting(*n);
  return DevicePath(device) ? device : std::string();
}

SerialPort::~SerialPort() { Close(); }

// The member defaults leave fd_ at -1, so the Close inside the assignment has nothing to close.
SerialPort::SerialPort(SerialPort&& other) noexcept { *this = std::move(other); }

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this == &other) return *this;
  Close();
  fd_ = other.fd_;
  exclusive_ = other.exclusive_;
  pty_ = other.pty_;
  parity_left_out_ = other.parity_left_out_;
  device_ = std::move(other.device_);
  error_ = other.error_;
  timeouts_ = other.timeouts_;
  // Ownership has moved: with -1 here the source's destructor does not close the descriptor now
  // held by this port.
  other.fd_ = -1;
  other.exclusive_ = other.pty_ = false;
  other.device_.clear();
  return *this;
}

// Returns false so that a caller can record the error and leave in one statement.
bool SerialPort::Fail(SerialError e) {
  error_ = e;
  return false;
}

bool SerialPort::Open(std::string_view name) {
  const std::string device = ComPortDevice(name);
  if (device.empty()) {
    // A port that was open is closed even when the new name is refused, as OpenDevice does for a
    // refused path.
    Close();
    return Fail(SerialError::kNoSuchPort);
  }
  return OpenDevice(device, true);
}

bool SerialPort::OpenDevice(const std::string& path, bool exclusive) {
  Close();
  if (!DevicePath(path)) return Fail(SerialError::kNoSuchPort);
  // O_NONBLOCK keeps open from waiting for a carrier and lets Read and Write do their own timing.
  // O_NOCTTY keeps the device from becoming the process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(OpenError(errno));
  // The checks run on the open descriptor, not on the path, so they hold for the very device that
  // is used.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) {
    ::close(fd);
    return Fail(SerialError::kNotTerminal);
  }
  if (exclusive) {
    // The advisory lock keeps out a second opener that the terminal's
    // exclusive mode lets through (root).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
      ::close(fd);
      return Fail(SerialError::kBusy);
    }
  }
  const unsigned m = major(st.st_rdev);
  pty_ = m >= 136 && m <= 143;  // the Unix98 pty slave majors
  // Members are set only after the checks and locks succeed; a failed open leaves the port closed.
  fd_ = fd;
  exclusive_ = exclusive;
  device_ = path;
  error_ = SerialError::kNone;
  return true;
}

// May be called repeatedly. The error and the time-outs survive, so time-outs set before an open
// still apply after it.
void SerialPort::Close() {
  if (fd_ < 0) return;
  // The terminal's exclusive mode outlives this descriptor while another one
  // (a peer on a pseudo-terminal) holds the device open: it ends here.
  if (exclusive_) ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  exclusive_ = pty_ = false;
  device_.clear();
}

bool SerialPort::SetLine(const SerialLine& line) {
  if (fd_ < 0) return Fail(SerialError::kIo);
  speed_t speed{};
  if (!Speed(line.baud, speed) || line.data_bits < 5 || line.data_bits > 8 || line.parity < 0 || line.parity > 4 ||
      line.stop_bits < 0 || line.stop_bits > 2)
    return Fail(SerialError::kSettings);
  // One and a half stop bits exist only beside 5 data bits, where the line's
  // "two" gives them.
  if (line.stop_bits == 1 && line.data_bits != 5) return Fail(SerialError::kSettings);
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return Fail(SerialError::kIo);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  // cfmakeraw has set CS8, and the size codes share bits: without this clearing, or-ing in CS7
  // would still give 8 data bits.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  // CLOCAL ignores the modem status lines, so a cable without carrier detect works; CREAD enables
  // the receiver.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag |= line.data_bits == 5 ? CS5 : line.data_bits == 6 ? CS6 : line.data_bits == 7 ? CS7 : CS8;
  if (line.stop_bits != 0) t.c_cflag |= CSTOPB;
  switch (line.parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0 (space).
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // With IGNPAR and PARMRK off, INPCK delivers a byte with a parity error as 0, as SerialLine
  // promises. XON and XOFF bytes pass as data.
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK | IXON | IXOFF | IXANY);
  if (line.parity != 0 && line.check_parity) t.c_iflag |= INPCK;
  parity_left_out_ = pty_ && line.parity != 0;
  if (parity_left_out_) {
    // The kernel clears a parity on a pseudo-terminal and then refuses the
    // same settings the next time, so the line would set up only once.
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  // With both at 0 a read returns at once even when nothing has arrived; the waiting is left to
  // poll in Read.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return Fail(SerialError::kSettings);
  return true;
}

void SerialPort::Purge() {
  if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

// Successful transfers do not reset the error, so it may stem from an earlier call.
SerialError SerialPort::ClearError() {
  const SerialError e = error_;
  error_ = SerialError::kNone;
  return e;
}

long SerialPort::Write(const void* data, std::size_t size) {
  // The comma operator drops Fail's false and returns -1.
  if (fd_ < 0) return Fail(SerialError::kIo), -1;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const bool limited = timeouts_.write_total_ms != 0;
  const std::int64_t deadline = NowMs() + timeouts_.write_total_ms;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, p + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Fail(SerialError::kIo), -1;
    // A write total of 0 means no limit and becomes poll's -1; in Read a total of 0 means no
    // waiting at all.
    const int wait = limited ? Remaining(deadline) : -1;
    // Time is up: the count so far is returned, which may be less than size and is not an error.
    if (wait == 0) break;
    pollfd pf{fd_, POLLOUT, 0};
    if (::poll(&pf, 1, wait) < 0 && errno != EINTR) return Fail(SerialError::kIo), -1;
  }
  return static_cast<long>(done);
}

long SerialPort::Read(void* buffer, std::size_t size) {
  if (fd_ < 0) return Fail(SerialError::kIo), -1;
  auto* p = static_cast<std::uint8_t*>(buffer);
  const std::int64_t deadline = NowMs() + timeouts_.read_total_ms;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd_, p + got, size - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    // errno has meaning only after a failure; a read of 0 bytes counts as a quiet line and goes on
    // to the wait.
    const int err = n < 0 ? errno : 0;
    if (err == EINTR) continue;
    // A pseudo-terminal whose other side has gone reads as an error (EIO): no bytes.
    if (n < 0 && err != EAGAIN && err != EIO) return Fail(SerialError::kIo), -1;
    // The interval limits the wait only once a byte has come. With a total of 500 and an interval
    // of 20, the first wait may last 500 ms and later ones 20; 490 ms in, the 10 ms left are
    // shorter and win.
    int wait = Remaining(deadline);
    if (got > 0 && timeouts_.interval_ms != 0 && wait > static_cast<int>(timeouts_.interval_ms))
      wait = static_cast<int>(timeouts_.interval_ms);
    // Tested after the read attempt, so a total time-out of 0 still collects what has already
    // arrived.
    if (wait == 0) break;
    pollfd pf{fd_, POLLIN, 0};
    const int r = ::poll(&pf, 1, wait);
    if (r < 0 && errno != EINTR) return Fail(SerialError::kIo), -1;
    if (r == 0) break;  // quiet for the interval, or the total time-out passed
    // poll reports a hang-up at once, so going round again would spin until the deadline.
    if (err == EIO && !(pf.revents & POLLIN)) {
      // The other side is not there: wait out the time-out as a silent line does.
      ::poll(nullptr, 0, Remaining(deadline));
      break;
    }
  }
  return static_cast<long>(got);
}

}  // namespace win
