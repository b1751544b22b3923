/*
 * Parses a pacing text into a LinePacing, turns byte counts into time on the line and waits for a
 * moment on the steady clock. ParsePacing hands the part after the colon to FrameBits, and the
 * LinePacing it yields feeds both LineTime overloads. ReadArrived reports arrivals on the same
 * clock that WaitUntil waits on, so an arrival plus a LineTime can serve as a deadline as it is.
 */
#include "emulator/line_pacing.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace emu {

std::optional<double> FrameBits(std::string_view t) {
  if (t.size() < 3) return std::nullopt;
  const char data = t[0];
  if (data < '5' || data > '8') return std::nullopt;
  const char parity = t[1];
  int parity_bits = 0;
  switch (parity) {
    case 'N': case 'n': parity_bits = 0; break;
    case 'E': case 'e': case 'O': case 'o': case 'M': case 'm': case 'S': case 's': parity_bits = 1; break;
    default: return std::nullopt;
  }
  const std::string_view stop = t.substr(2);
  double stop_bits = 0;
  if (stop == "1") stop_bits = 1;
  else if (stop == "1.5") stop_bits = 1.5;
  else if (stop == "2") stop_bits = 2;
  else return std::nullopt;
  // The leading 1 is the start bit: "8E1" gives 1 + 8 + 1 + 1 = 11, "7N1.5" gives 9.5.
  return 1 + (data - '0') + parity_bits + stop_bits;
}

std::optional<LinePacing> ParsePacing(std::string_view text) {
  if (text == "off" || text == "0") return LinePacing{};
  const auto colon = text.find(':');
  const std::string_view rate = text.substr(0, colon);
  int baud = 0;
  const auto [end, ec] = std::from_chars(rate.data(), rate.data() + rate.size(), baud);
  // from_chars stops at the first character that is no digit, so the end check is what refuses
  // "9600x"; it also accepts a minus sign, hence the lower bound.
  if (rate.empty() || ec != std::errc{} || end != rate.data() + rate.size() || baud < 0 || baud > 100000000)
    return std::nullopt;
  LinePacing p;
  p.baud = baud;
  if (colon != std::string_view::npos) {
    const auto bits = FrameBits(text.substr(colon + 1));
    if (!bits) return std::nullopt;
    p.bits_per_byte = *bits;
  }
  return p;
}

std::string FormatPacing(const LinePacing& p) {
  if (p.baud <= 0) return "off";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d baud, %.1f bits per byte", p.baud, p.bits_per_byte);
  return buf;
}

std::chrono::nanoseconds LineTime(const LinePacing& p, std::uint64_t bytes) {
  if (p.baud <= 0) return std::chrono::nanoseconds{0};
  const double seconds = static_cast<double>(bytes) * p.bits_per_byte / p.baud;
  // Adding 0.5 rounds to the nearest nanosecond: 10 bytes of 10 bits at 115200 baud take 868056
  // ns.
  return std::chrono::nanoseconds{static_cast<std::int64_t>(seconds * 1e9 + 0.5)};
}

std::chrono::nanoseconds LineTime(const LinePacing& p, const LineTraffic& t) {
  return LineTime(p, t.request_bytes + t.answer_bytes);
}

void WaitUntil(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  // The default timer slack (50 us) would add itself to every wait.
  static thread_local bool slack_set = false;
  // Timer slack belongs to a thread, so each thread that waits sets its own once.
  if (!slack_set) {
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    slack_set = true;
  }
  // The sleep ends this much early and a busy loop covers the rest, since a sleeping thread may
  // wake late.
  constexpr auto kSpin = microseconds(250);
  const auto sleep_to = deadline - kSpin;
  if (steady_clock::now() < sleep_to) {
    const auto ns = duration_cast<nanoseconds>(sleep_to.time_since_epoch()).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // The wake-up time is absolute, so resuming after a signal does not lengthen the wait.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
  while (steady_clock::now() < deadline) {
  }
}

void StampArrivals(int fd) {
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);  // fails harmlessly on a terminal
}

long ReadArrived(int fd, void* buffer, std::size_t size, std::chrono::steady_clock::time_point& arrived) {
  using namespace std::chrono;
  iovec iov{buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr m{};
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t n = ::recvmsg(fd, &m, 0);
  // A terminal is no socket: recvmsg fails on it and a plain read takes over.
  if (n < 0 && errno == ENOTSOCK) n = ::read(fd, buffer, size);
  const auto now = steady_clock::now();
  arrived = now;
  if (n <= 0 || m.msg_controllen == 0) return static_cast<long>(n);
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec ts;
    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
    timespec real;
    ::clock_gettime(CLOCK_REALTIME, &real);
    // The stamp is wall-clock time: its distance from now, on the steady clock.
    const auto ago = nanoseconds((real.tv_sec - ts.tv_sec) * 1000000000LL + (real.tv_nsec - ts.tv_nsec));
    // A stamp in the future or a second old or more, as after a step of the wall clock, is ignored
    // and the time of the read stands.
    if (ago > nanoseconds::zero() && ago < seconds(1)) arrived = now - ago;
  }
  return static_cast<long>(n);
}

}  // namespace emu
