#pragma once
// The stations' state as a person (or a test in another process) follows it:
// v9amp --state=FILE writes one line per station whenever what it shows
// changes. A line is words NAME=VALUE, always these, in this order:
//
//   t=12.345 station=1 offline=1 servo=1 seq=1 mode=manual run=jog speed=100
//   position=1234 alarm=0 forced=none out=00 fz=0 pulse=0 freq=0
//
//   t          seconds since the log began (the emulator's clock)
//   station    the station number
//   offline    1 under the PC's test-run control, 0 online
//   servo      1 the motor is energised under the loops, 0 servo off
//   seq        the sequence mode the tool reads (0 servo off, 1 servo on, 2
//              running, 3 speed/torque command 0, 4 pulses 0, 5 +OT, 6 -OT,
//              7 main power low, 8 positioning, 9 homing)
//   mode       the PC's operating mode: normal, manual or easy
//   run        the amplifier's own run: none, stopping, jog, skip, homing,
//              point, pattern (the easy mode's and the back-and-forth runs)
//   speed      feedback speed [r/min], as the monitors show it
//   position   feedback position [command units], as the monitors show it
//   alarm      the current alarm code in hexadecimal (as --alarm takes it), 0 none
//   forced     the forced output mode: none, signal or pulse (only a power
//              cycle of the amplifier ends it)
//   out        the OUT signals forced on, two hex digits, bit 0 OUT1 ... bit 7
//              OUT8 (00 outside the forced output modes)
//   fz         1 while the FZ output is forced on
//   pulse      1 while the forced pulse output (A/B phase or Z phase) runs
//   freq       the forced pulse output's frequency [kHz]
//
// A change of anything but speed and position writes a line at once; while
// only those two change (the motor moves) a line comes at most every 100 ms.
// Every line is flushed as it is written.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "emulator/amp_state.h"

namespace emu {

class StateLog {
 public:
  // Writes to `out` (not owned; nullptr writes nothing).
  explicit StateLog(std::FILE* out) : out_(out) {}

  // Looks at a station at emulator time `now_us` and writes its line when it
  // changed. Called under the amplifier's lock (Amplifier::SetObserver).
  void Observe(const AmpState& s, std::int64_t now_us);

 private:
  // A line for speed and position alone at most this often.
  static constexpr std::int64_t kMovingEveryUs = 100'000;
  struct Last {
    std::string fixed, moving;
    std::int64_t at_us = 0;
  };
  std::FILE* out_;
  bool started_ = false;
  std::int64_t start_us_ = 0;
  std::map<std::uint8_t, Last> last_;
};

}  // namespace emu
