#pragma once
// Pacing of the emulated line: with a rate set, an answer leaves the emulator
// when it would have arrived over a serial line of that rate, counted from the
// moment its request arrived (the request's bytes and then the answer's, each
// byte with its start, data, parity and stop bits), so that a transfer takes
// the time it takes on the wire. Without a rate answers go at once.
//
// The bytes counted are those the emulator exchanges: each message of the
// library's wire framing (qli.h) whole, header and check bytes included.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace emu {

struct LinePacing {
  int baud = 0;               // bits per second; 0: no pacing
  double bits_per_byte = 10;  // 8N1: 1 start + 8 data + 1 stop
};

// Bits per byte of a frame setting "<data bits><parity N|E|O|M|S><stop 1|1.5|2>"
// such as "8N1" or "7E2"; nullopt for another text.
std::optional<double> FrameBits(std::string_view text);
// The pacing of a text "<baud>" or "<baud>:<frame>" ("115200", "115200:8E1");
// "0" or "off" is no pacing.
std::optional<LinePacing> ParsePacing(std::string_view text);
std::string FormatPacing(const LinePacing& pacing);

// What has crossed the line since the count was last cleared.
struct LineTraffic {
  std::uint64_t requests = 0;       // requests received
  std::uint64_t answers = 0;        // answers sent (whole or, for a dropped line, half)
  std::uint64_t request_bytes = 0;  // on the wire, framing included
  std::uint64_t answer_bytes = 0;
};

// Time `bytes` take on the line; 0 without pacing.
std::chrono::nanoseconds LineTime(const LinePacing& pacing, std::uint64_t bytes);
// The least time the traffic takes at that pacing.
std::chrono::nanoseconds LineTime(const LinePacing& pacing, const LineTraffic& traffic);

// Waits until `deadline`, to within some microseconds.
void WaitUntil(std::chrono::steady_clock::time_point deadline);

// Reads what has arrived on `fd`, as read(2) does, and tells when it arrived:
// on a socket the kernel's receive time (so that the emulator's own wake-up
// does not count as line time), else the time the read returned. Call
// StampArrivals once on a socket first.
void StampArrivals(int fd);
long ReadArrived(int fd, void* buffer, std::size_t size, std::chrono::steady_clock::time_point& arrived);

}  // namespace emu
