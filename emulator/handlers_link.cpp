// Requests about the line itself: the route command of a programming-tool
// route and the interlock.
#include "emulator/handlers.h"

namespace emu {

namespace {

// Route command (command 0x08, mode 1 or 2; the route blocks follow the header
// directly, from answer byte 16 on). The answer repeats the first four bytes of
// the blocks, then a route table; the route number stands where both readers
// of the answer look: at byte 18 + 8 x byte 16 and at byte 19 + 8 x byte 17
// (where one of them falls on the repeated bytes, the route number wins).
void Route(AmpState& s, const Request& r, AnswerBody& b) {
  b.use_raw = true;
  b.raw.assign(4, 0);
  for (std::size_t i = 0; i < 4 && 16 + i < r.bytes.size(); ++i) b.raw[i] = r.bytes[16 + i];
  const std::size_t at1 = 2 + 8 * static_cast<std::size_t>(b.raw[0]);
  const std::size_t at2 = 3 + 8 * static_cast<std::size_t>(b.raw[1]);
  b.raw.resize(std::max({b.raw.size(), at1 + 1, at2 + 1, std::size_t{12}}), 0);
  b.raw[at1] = s.route_number;
  b.raw[at2] = s.route_number;
}

}  // namespace

void InstallLinkHandlers(Amplifier& amp) {
  for (std::uint8_t mode : {std::uint8_t{0x01}, std::uint8_t{0x02}}) amp.SetHandler(kCmdRoute, mode, 0, Route);
  amp.SetHandler(kCmdReask, 0x00, 0, [](AmpState& s, const Request&, AnswerBody&) { s.interlock = true; });
  amp.SetHandler(kCmdReask, 0x01, 0, [](AmpState& s, const Request&, AnswerBody&) { s.interlock = false; });
}

}  // namespace emu
