#include "emulator/line_pacing.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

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
  return 1 + (data - '0') + parity_bits + stop_bits;
}

std::optional<LinePacing> ParsePacing(std::string_view text) {
  if (text == "off" || text == "0") return LinePacing{};
  const auto colon = text.find(':');
  const std::string_view rate = text.substr(0, colon);
  int baud = 0;
  const auto [end, ec] = std::from_chars(rate.data(), rate.data() + rate.size(), baud);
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
  return std::chrono::nanoseconds{static_cast<std::int64_t>(seconds * 1e9 + 0.5)};
}

std::chrono::nanoseconds LineTime(const LinePacing& p, const LineTraffic& t) {
  return LineTime(p, t.request_bytes + t.answer_bytes);
}

void WaitUntil(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  // The default timer slack (50 us) would add itself to every wait.
  static thread_local bool slack_set = false;
  if (!slack_set) {
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    slack_set = true;
  }
  constexpr auto kSpin = microseconds(30);
  const auto sleep_to = deadline - kSpin;
  if (steady_clock::now() < sleep_to) {
    const auto ns = duration_cast<nanoseconds>(sleep_to.time_since_epoch()).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
  while (steady_clock::now() < deadline) {
  }
}

}  // namespace emu
