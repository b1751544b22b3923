#pragma once
// The ways the emulated amplifier can be told to misbehave, so that every
// failure path of the link can be reached.
#include <optional>
#include <string>
#include <string_view>

namespace emu {

enum class FaultKind {
  kNone,
  kNoAnswer,       // reads the request, answers nothing
  kBusy,           // end code 0x28; the busy re-ask (command 0x05 mode 0x02) then gets the answer
  kBusyStuck,      // end code 0x28, and every busy re-ask is answered busy again
  kEndCode,        // the answer carries `end_code` (0xE1, 0xA0, a refused or an unknown code)
  kBadEcho,        // the answer's memory kind and address do not echo the request
  kRouteMismatch,  // the answer's route byte is zero where the request's is not, or the reverse
  kDrop,           // the line drops in the middle of the answer
  kLength,         // the answer's L claims `length` bytes, whatever follows
  kBadCrc,         // the answer leaves with its check bytes wrong (the framing's, or Modbus RTU's)
};

struct Fault {
  FaultKind kind = FaultKind::kNone;
  // How many requests it applies to, counted from when it is set: -1 every request.
  // Busy re-asks and cancels are answered by the busy state and are not counted.
  int count = -1;
  // Requests answered normally before the fault begins, counted from when it is set.
  int after = 0;
  unsigned end_code = 0;  // kEndCode
  unsigned length = 0;    // kLength
};

// Text forms (also the command-line form of v9amp):
//   none | no-answer[:N] | busy[:N] | busy-stuck | end-code:XX[:N] | bad-echo[:N]
//   | route-mismatch[:N] | drop[:N] | length:L[:N] | bad-crc[:N], each but none with @K
// XX is hexadecimal (e.g. E1, 28, A0); N the number of requests (default: all,
// for busy: 1); K the number of requests answered normally before it begins.
std::optional<Fault> ParseFault(std::string_view text);
std::string FormatFault(const Fault& fault);
extern const char* const kFaultHelp;

}  // namespace emu
