#pragma once
// The parameter memory of one emulated amplifier: 693 numbered parameters with
// the attribute word, limits and initial value that the installed definition
// table of the amplifier's model kind and motor type gives them.
//
// The amplifier keeps every value as an integer count of its last decimal (a
// position of 12.345 with three decimals is 12345): the decimal point is only
// how the value is shown. The BCD values on the wire carry these digits, and
// the limits are compared with them. Parameters whose attribute has bit 4 set
// (the position values) take their number of decimals from the decimal-point
// parameter (class "SS"), so their digits stay and the point moves.
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

constexpr int kParamCount = 693;
// The parameter-write prohibition (PA2 74): while its value is not 0 the
// amplifier refuses to change any other parameter.
constexpr int kParamWriteProhibit = 173;

// Attribute bits the amplifier reads itself.
constexpr std::uint16_t kParamAttrHex = 0x0002;       // raw value, no sign, no decimals
constexpr std::uint16_t kParamAttrFollowsSS = 0x0010;  // decimals from the "SS" parameter

struct ParamCell {
  std::uint16_t attr = 0;      // as the amplifier reports it; 0: no parameter at this number
  bool absolute = false;       // class "ZZ": the limits bound the absolute value
  bool option = false;         // a terminal of the I/O option (classes C1, C2, O1, O2): there
                               // only when the system condition's option byte (14) is not 0
  std::int64_t initial = 0;    // counts
  std::int64_t max = 0;
  std::int64_t min = 0;
  std::int64_t value = 0;
  bool set = true;             // false: reported as not set (flag bit 3)
};

struct ParamStore {
  // The system condition (model kind, motor type) the memory was loaded for;
  // -1 before the first load. A change of either loads the memory afresh.
  int model = -1;
  int motor = -1;
  std::string table;           // the table it came from; empty when none was found
  int ss_number = 0;           // the decimal-point parameter, 0 none
  std::vector<ParamCell> cells;  // kParamCount once loaded

  // For tests: block writes still to refuse with STR1 bit 6 (whatever they hold).
  int refuse_writes = 0;
  std::uint32_t values_written = 0;  // values the amplifier took
  // Grows with every change of a value (writes, SetParamValue, a load), so
  // that what follows the memory knows when to look again.
  std::uint64_t generation = 0;
  std::uint32_t writes_refused = 0;  // write requests it refused
};

}  // namespace emu
