#pragma once
// Quirks of a station: a foreign model, another amplifier kind or control
// mode, the first positioning layout, switches that do not take, a busy sequence, a refused easy mode, an
// initialisation that fails or never ends. Tests set them on one station;
// v9amp's --quirks sets them on every station.
#include <cstdint>
#include <optional>
#include <string_view>

#include "emulator/amp_state.h"

namespace emu {

struct Quirks {
  StationQuirks behaviour;
  bool foreign_model = false;             // a series the tool does not serve (series code 0x30, flag 0)
  std::optional<std::uint8_t> model_kind;  // system-condition byte 3 (0 VEL, 1 ROR, 2 LIN)
  std::optional<std::uint8_t> amp_kind;   // system-condition byte 13
  std::optional<int> control_mode;        // PA1_01 (0-7; 7 positioning)
  bool first_layout = false;              // bit 2 of the option byte (14): the first positioning layout
  bool io_option = false;                 // bit 0 of the option byte: the I/O option's terminals
};

// Text form, comma-separated (also v9amp's --quirks):
//   foreign-model | model-kind=N | amp-kind=N | control-mode=N | first-layout | io-option
//   | offline-ignored | online-ignored
//   | servo-on-ignored | easy-refused | sequence-byte=N | init-fails | init-endless
std::optional<Quirks> ParseQuirks(std::string_view text);
extern const char* const kQuirkHelp;

// Sets the quirks and the state they imply on the station (the system
// condition, the control-mode parameter).
void ApplyQuirks(AmpState& s, const Quirks& q);

}  // namespace emu
