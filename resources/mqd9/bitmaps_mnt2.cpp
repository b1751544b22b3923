// The monitor-2 window's pictures: the strip's monitoring lamp (120 x 20: the
// live pulse on blue while it is lit, the same on grey in the blink's other
// phase, a flat line on grey while monitoring is off) and the pages' signal
// lamps (15 x 15: bright and dark green for inputs, bright and dark red for
// outputs and warnings).
#include <array>

#include "resources/mqd9/detail/tables.h"

namespace rsc::mqd9 {

namespace {

constexpr int kW = kMnt2LampWidth, kH = kMnt2LampHeight, kS = kMnt2SignalSide;
using Lamp = std::array<std::uint32_t, kW * kH>;
using Signal = std::array<std::uint32_t, kS * kS>;

constexpr std::uint32_t kEdge = 0xFF404850, kBlue = 0xFF2860C8, kGrey = 0xFFB4B8BC, kWhite = 0xFFFFFFFF,
                        kDarkLine = 0xFF606468;

// The pulse's height above the middle row at column x of the trace (0 flat).
constexpr int Pulse(int x) {
  const int p = (x - 6) % 36;  // one beat every 36 columns
  if (p == 10) return 3;
  if (p == 11) return 7;
  if (p == 12) return -5;
  if (p == 13) return 2;
  return 0;
}

constexpr int Abs(int v) { return v < 0 ? -v : v; }

constexpr Lamp Strip(std::uint32_t background, std::uint32_t line, bool live) {
  Lamp px{};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool edge = x == 0 || y == 0 || x == kW - 1 || y == kH - 1;
      px[static_cast<std::size_t>(y * kW + x)] = edge ? kEdge : background;
    }
  const int mid = kH / 2;
  int last = mid;
  for (int x = 4; x < kW - 4; ++x) {
    const int y = live ? mid - Pulse(x) : mid;
    // A vertical stroke joins the previous column's point to this one.
    const int from = last < y ? last : y, to = last < y ? y : last;
    for (int yy = from; yy <= to; ++yy)
      if (yy > 1 && yy < kH - 2) px[static_cast<std::size_t>(yy * kW + x)] = line;
    last = y;
  }
  return px;
}

constexpr Signal Round(std::uint32_t fill, std::uint32_t shine) {
  Signal px{};
  const int c = kS / 2;
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
      std::uint32_t v = 0;  // transparent outside the lamp
      if (d2 <= 36) v = fill;
      if (d2 > 25 && d2 <= 42) v = kEdge;
      if (Abs(x - (c - 2)) + Abs(y - (c - 2)) <= 1 && d2 <= 25) v = shine;
      px[static_cast<std::size_t>(y * kS + x)] = v;
    }
  return px;
}

}  // namespace

constexpr Lamp gMnt2LampLit = Strip(kBlue, kWhite, true);
constexpr Lamp gMnt2LampUnlit = Strip(kGrey, kDarkLine, true);
constexpr Lamp gMnt2LampIdle = Strip(kGrey, kDarkLine, false);
constexpr Signal gMnt2InputOn = Round(0xFF30E040, 0xFFC8FFD0);
constexpr Signal gMnt2InputOff = Round(0xFF1C5024, 0xFF2E6838);
constexpr Signal gMnt2OutputOn = Round(0xFFFF3030, 0xFFFFC8C8);
constexpr Signal gMnt2OutputOff = Round(0xFF5C1C1C, 0xFF763030);

}  // namespace rsc::mqd9
