/*
 * Translates between the command-line text of a fault and the Fault struct. ParseFault cuts off
 * the @K suffix first, then hands the rest to ParseFaultKind, which splits it at the colons and
 * reads the name, the value some kinds require, and the optional count. Malformed text gives
 * nullopt, which differs from "none", a valid Fault of kind kNone. FormatFault goes the other way
 * and builds the text from the fields. No state is kept between calls.
 */
#include "emulator/faults.h"

#include <charconv>
#include <vector>

namespace emu {

// Nothing ties this text to the code: a kind added or renamed in ParseFaultKind has to be changed
// here and in FormatFault by hand.
const char* const kFaultHelp =
    "  none                 answer every request normally\n"
    "  no-answer[:N]        answer nothing (to the next N requests, else always)\n"
    "  busy[:N]             answer end code 0x28 to the next N requests (default 1);\n"
    "                       the busy re-ask then gets the answer\n"
    "  busy-stuck           answer 0x28 to every request and every busy re-ask\n"
    "  end-code:XX[:N]      answer with end code XX (hex: E1, A0, a refused code...)\n"
    "  bad-echo[:N]         answer with a memory kind and address that differ from the request\n"
    "  route-mismatch[:N]   answer with a route byte zero where the request's is not, or the reverse\n"
    "  drop[:N]             drop the line in the middle of the answer\n"
    "  length:L[:N]         answer with an L (bytes 14-15) of L, whatever the answer holds\n"
    "  bad-crc[:N]          answer with wrong check bytes (of the framing, or of a Modbus RTU answer)\n"
    "  ...@K                any of these from the request after the next K on (drop@100)\n";

namespace {

// The result holds at least one part, even for empty text, so the caller may read parts[0]
// unchecked. A trailing colon yields an empty last part. The parts are views into the caller's
// text.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto colon = text.find(':');
    parts.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  return parts;
}

// The whole text must be digits of the base: from_chars stops at the first other character, so
// "12x" fails the pointer check, and a value too large for unsigned fails through ec.
bool ParseNumber(std::string_view text, int base, unsigned& out) {
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::optional<Fault> ParseFaultKind(std::string_view text);

}  // namespace

std::optional<Fault> ParseFault(std::string_view text) {
  int after = 0;
  // With "drop:3@100", after becomes 100 and "drop:3" goes on to ParseFaultKind.
  if (const auto at = text.rfind('@'); at != std::string_view::npos) {
    unsigned k = 0;
    if (!ParseNumber(text.substr(at + 1), 10, k) || k > 1000000) return std::nullopt;
    after = static_cast<int>(k);
    text = text.substr(0, at);
    if (text == "none") return std::nullopt;
  }
  auto f = ParseFaultKind(text);
  if (f) f->after = after;
  return f;
}

namespace {

std::optional<Fault> ParseFaultKind(std::string_view text) {
  const auto parts = Split(text);
  const std::string_view name = parts[0];
  Fault f;
  // Index of the optional count among the parts: 1 after a bare name, 2 where a required value
  // comes first, as in "end-code:E1:3".
  std::size_t count_at = 1;
  if (name == "none") {
    return parts.size() == 1 ? std::optional<Fault>(f) : std::nullopt;
  } else if (name == "no-answer") {
    f.kind = FaultKind::kNoAnswer;
  } else if (name == "busy") {
    f.kind = FaultKind::kBusy;
    f.count = 1;
  } else if (name == "busy-stuck") {
    f.kind = FaultKind::kBusyStuck;
    return parts.size() == 1 ? std::optional<Fault>(f) : std::nullopt;  // takes no count
  } else if (name == "end-code") {
    f.kind = FaultKind::kEndCode;
    if (parts.size() < 2 || !ParseNumber(parts[1], 16, f.end_code) || f.end_code > 0xFF) return std::nullopt;
    count_at = 2;
  } else if (name == "bad-echo") {
    f.kind = FaultKind::kBadEcho;
  } else if (name == "route-mismatch") {
    f.kind = FaultKind::kRouteMismatch;
  } else if (name == "drop") {
    f.kind = FaultKind::kDrop;
  } else if (name == "bad-crc") {
    f.kind = FaultKind::kBadCrc;
  } else if (name == "length") {
    f.kind = FaultKind::kLength;
    if (parts.size() < 2 || !ParseNumber(parts[1], 10, f.length) || f.length > 0xFFFF) return std::nullopt;
    count_at = 2;
  } else {
    return std::nullopt;
  }
  // One part beyond count_at is the count, more are refused. An empty one, as in "drop:", fails in
  // ParseNumber.
  if (parts.size() > count_at + 1) return std::nullopt;
  if (parts.size() == count_at + 1) {
    unsigned n = 0;
    if (!ParseNumber(parts[count_at], 10, n) || n > 1000000) return std::nullopt;
    f.count = static_cast<int>(n);
  }
  return f;
}

}  // namespace

std::string FormatFault(const Fault& f) {
  std::string name;
  switch (f.kind) {
    case FaultKind::kNone: return "none";
    case FaultKind::kNoAnswer: name = "no-answer"; break;
    case FaultKind::kBusy: name = "busy"; break;
    case FaultKind::kBusyStuck: return "busy-stuck";
    case FaultKind::kEndCode: {
      static const char* hex = "0123456789ABCDEF";
      name = "end-code:";
      name += hex[(f.end_code >> 4) & 0xF];
      name += hex[f.end_code & 0xF];
      break;
    }
    case FaultKind::kBadEcho: name = "bad-echo"; break;
    case FaultKind::kRouteMismatch: name = "route-mismatch"; break;
    case FaultKind::kDrop: name = "drop"; break;
    case FaultKind::kLength: name = "length:" + std::to_string(f.length); break;
    case FaultKind::kBadCrc: name = "bad-crc"; break;
  }
  // The count goes before the @ part because ParseFault cuts at the @ first. A count of -1 is left
  // out, while 0 is written as ":0".
  if (f.count >= 0) name += ":" + std::to_string(f.count);
  if (f.after > 0) name += "@" + std::to_string(f.after);
  return name;
}

}  // namespace emu
