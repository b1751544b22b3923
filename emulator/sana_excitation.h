#pragma once
// The servo analysis's excitation of one station (the answers are
// emulator/handlers_sana.cpp): a run excites the motor with a broadband
// torque and records two signals of 1024 samples, which the PC then reads in
// blocks.
//
// A run r samples every 50 us, 0.5 ms or 5 ms (r = 0, 1, 2). Its torque is a
// multisine of period 1024 samples: equal cosines on the bins 7..256 (run 0)
// or 7..130 (runs 1, 2) of the period, Schroeder phases, peak the asked torque
// in percent of the rated torque; between samples it is the same sum at the
// plant's step, so each signal holds no frequency the sampling cannot carry.
// The excitation runs min(1024, 1 s / T) samples ahead of the recording, so
// that the machine is in its periodic state when the 1024 samples are taken.
// Meanwhile the drive holds the motor with a soft speed loop of its own (a
// quarter of the set speed gain, proportional only, no position loop), which
// lets the machine answer down to the lowest bins; afterwards the loops hold
// it where it then stands.
//
// Signal B is the torque command (the soft loop's torque plus the
// excitation, ahead of the torque filter), 8191 counts to the rated torque;
// in runs 1 and 2 it passes two first-order lags of T / pi before it is
// sampled (the analysis takes their phase out again). Signal A is the motor
// speed, 12288 counts to 3000 r/min. So H = A / B is the machine as the
// torque command drives it (torque filter, notch filters, current loop,
// mechanics), per unit of rated speed and rated torque. Without the notch
// flag the notch filters are bypassed while the run excites.
//
// A run ends early when the motor leaves its allowed stroke (the blocks then
// report it), or when the motor is no longer energised (the blocks then never
// become ready). All of it runs under the amplifier's lock.
#include <array>
#include <cstdint>

namespace emu {

struct AmpState;
struct PlantCommand;

constexpr int kSanaSamples = 1024;

struct SanaExcitation {
  bool running = false;
  bool done = false;             // the 1024 samples are there (or the stroke was exceeded)
  bool stroke_exceeded = false;
  bool hooked = false;           // DriveState::before_step is this excitation's
  int run = 0;
  int period_steps = 1;          // plant steps per sample
  int lead = 0;                  // samples excited ahead of the recording
  double amplitude = 0;          // [N m] peak of the multisine
  bool notch = false;
  double stroke_rad = 0;
  double start_angle = 0;
  double kv = 0;                 // the soft speed loop [N m s/rad]
  double lag_gain = 1;           // of the two lags of signal B
  double lag1 = 0, lag2 = 0;
  double command = 0;            // the last step's torque command [N m]
  std::int64_t step = 0;         // plant steps since the start
  int recorded = 0;
  std::array<std::int16_t, kSanaSamples> a{}, b{};

  // Tests: the blocks never become ready; block reads still to refuse (STR1 bit 6);
// a run that reports its stroke exceeded whatever the motor does.
  bool never_ready = false;
  int refuse_blocks = 0;
  int exceed_in_run = -1;        // the run (0..2) that leaves its stroke at once
  std::uint32_t starts = 0;      // excitation starts taken
};

// Starts run `run` (0..2) with `torque` percent of the rated torque, the
// stroke in revolutions, the notch flag; false (nothing started) when the
// station cannot excite now or a value lies outside its range.
bool SanaStartExcitation(AmpState& s, int mode, bool notch, int torque, int run, int stroke);
// One plant step of a running excitation (the drive's before_step hook).
void SanaExcitationStep(AmpState& s, PlantCommand& c);

}  // namespace emu
