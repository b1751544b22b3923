#pragma once
// The easy mode's runs of one station (memory kind 8 code 0x33, values 2 slow
// run, 3 easy tuning, 4 pattern operation) and what its status blocks report
// of them (memory kind 1, address high 0x40: 20 bytes for the extended
// parameters' dialogs, 0x30: 10 bytes for the older ones; handlers_easy.cpp).
//
//   - the slow run makes one back-and-forth run at 10 r/min and lowers the
//     auto-tuning gain (PA1_15) only when the machine resonates at it;
//   - easy tuning runs back and forth (at most 25 times) with an acceleration
//     time it computes from the machine's inertia, raising the gain by one a
//     run up to PA1_19 and lowering it by two a run while the machine
//     resonates; it ends when the gain has settled, writes the gain and the
//     inertia ratio it found (the plant's) into PA1_15 and PA1_14, and
//     reports NG3 when the gain ended below 5;
//   - the pattern run repeats until the PC stops it; a braking whose energy
//     lies above `regen_limit_j` raises the regeneration warning;
//   - the easy mode itself is refused (STR1 bit 7, with the offline bit) while
//     an alarm is active, +OT, -OT or EMG is off or BX is on;
//   - a start is refused (STR1 bit 7) while an alarm is active, +OT, -OT or
//     EMG is off, BX is on, and for the slow run and easy tuning while PA1_13
//     is not 0 or 1 or PA2_74 prohibits writing;
//   - a run that ends by anything but its end or the PC's stop (servo off, an
//     alarm, an overtravel) reports NG2.
#include <cstdint>
#include <vector>

namespace emu {

constexpr std::uint8_t kEasyNg1 = 0x01, kEasyNg2 = 0x02, kEasyNg3 = 0x04, kEasyDone = 0x80;

struct EasyRun {
  std::uint8_t kind = 0;       // the run last started: 0 none, 2 slow run, 3 easy tuning, 4 pattern
  std::uint8_t end_flags = 0;  // 0 while it runs or after the PC's stop; kEasy* once it ended
  bool stopped = false;        // the PC stopped it
  bool pattern_started = false;  // a pattern run started since the easy mode was entered
  int start_gain = 0;
  std::vector<int> gains;      // the gain after each run, as planned at the start
  double inertia_ratio = 0;    // shown from the first run on
  double accel_ms = 0;         // easy tuning's acceleration time
  double braking_j = 0;        // energy of one braking of the run
  // Braking energy above which the pattern run warns of the regenerative
  // resistor; 0: the station has no such check.
  double regen_limit_j = 0;
};

}  // namespace emu
