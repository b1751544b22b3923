#pragma once
// The positioning points one emulated station holds, in both layouts: 99
// points of 16 bytes and 31 points of 24 bytes, as the amplifier's point
// images (status byte, BCD stop position, speed and stop timer, M code, and
// in the second layout the acceleration and deceleration times).
//
// Requests (memory kind 7; address low = the point count, middle = the first
// point as BCD; address high selects the request):
//   0x50 high 4 / 6   read 1..6 / 1..4 points of the first / second layout
//   0x51 high 5 / 7   write them: the 16-bit byte count, then the images
// A request for points outside the table, a write whose images are not valid
// BCD or carry the not-set bit, and a write to a point the station refuses
// are answered with STR1 bit 6 (setting error) and change nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

namespace emu {

class Amplifier;

constexpr int kPoints1 = 99;
constexpr int kPoints2 = 31;
constexpr std::size_t kPointImage1 = 16;
constexpr std::size_t kPointImage2 = 24;
constexpr std::uint8_t kPointNotSet = 0x80;  // status bit of a point that was never set

struct PointMemory {
  std::array<std::array<std::uint8_t, kPointImage1>, kPoints1> first{};
  std::array<std::array<std::uint8_t, kPointImage2>, kPoints2> second{};
  // Point numbers whose writes the station refuses (in either layout).
  std::set<int> refused;
  // Called at every point request, before it is answered (under the
  // amplifier's lock: it must not call back into the amplifier).
  std::function<void(bool write, int first_point, int count)> on_request;
  std::uint32_t reads = 0, writes = 0;  // point requests answered, refused ones included

  // Every point set: ABS, no step mode, position 0, speed 100.00, timer 0.00,
  // M code 0; times 100.0.
  PointMemory();
};

// The image of a default point of either layout.
std::array<std::uint8_t, kPointImage1> DefaultPointImage1();
std::array<std::uint8_t, kPointImage2> DefaultPointImage2();

void InstallPointHandlers(Amplifier& amp);

}  // namespace emu
