#pragma once
// The fine-tuning assistant's work on one station (the answers are
// emulator/handlers_fine_tune.cpp): the excitation, whose torque and acceleration
// the PC reads in blocks, and the pattern runs, whose trace tells the PC
// whether the loops vibrate under the gains it set.
//
// Excitation: 4096 samples every 0.5 ms, then 2048 every 0.25 ms. Each part
// drives the motor with a sweep repeated with its record's period (a cosine
// from 0 to 1000 Hz, then from 1000 to 2000 Hz, peak the asked torque in
// percent of the rated torque), so that every frequency of its record's grid
// is excited and nothing leaks between them; it starts a quarter of a second
// ahead of its record so that the machine is in its periodic state. Meanwhile a soft
// speed loop of its own (a quarter of the set speed gain, proportional only)
// holds the motor and the notch filters are bypassed. What is recorded is the
// motor's torque (the current's) averaged over the sample, in counts of 8192
// to three times the rated torque, and the motor's acceleration over the
// sample in counts of 149.8 x c rad/s^2 (c = 1/25 for samples 0..2047, 1/16
// for 2048..4095, 1/4 for the last 2048), so that the acceleration over the
// torque is the machine's response with the motor's inertia as its unit. The
// start's answer reports the rated torque and the motor's inertia. Leaving the
// allowed stroke ends it (status bit 3), the motor no longer energised ends it
// as faulted (STR1 bit 6 on the status).
//
// Pattern run: one move of PA1_20 revolutions at PA1_21 r/min with the
// acceleration and deceleration of PA1_37 and PA1_38 (ms to 2000 r/min), the
// direction changing from run to run, under the loops with the gains and
// notches of the parameter memory. Its trace holds 500 pairs every 0.5 ms, the
// last 250 from the end of the move on: the torque reference (ahead of the
// filters) and the torque command (after them), 8192 counts to 300 % of the
// rated torque. Until the trace is complete the trace reads answer not ready
// (status bit 4 clear) and the system condition's STR2 bit 7 stays clear.
//
// All of it runs under the amplifier's lock.
#include <array>
#include <cstdint>

namespace emu {

struct AmpState;
struct PlantCommand;

constexpr int kFineTuneSamples = 6144;
constexpr int kFineTunePairs = 500;

struct FineTuneState {
  // ---- Excitation
  bool exciting = false;
  bool excited = false;          // the samples are there (or it ended early)
  bool stroke_exceeded = false;
  bool faulted = false;          // ended because the motor was no longer energised
  int part = 0;                  // 0 the 0.5 ms record, 1 the 0.25 ms one
  std::int64_t step = 0;         // plant steps in the part
  int recorded = 0;              // samples of all parts
  double amplitude = 0;          // [N m] peak of the multisine
  double stroke_rad = 0, start_angle = 0;
  double kv = 0;                 // the soft speed loop [N m s/rad]
  double torque_sum = 0;         // over the sample being taken
  double speed_at_sample = 0;    // the motor speed at the last sample's end
  std::array<std::int16_t, kFineTuneSamples> torque{}, accel{};

  // ---- Pattern run
  bool pattern = false;          // a run whose trace is not complete yet
  bool moving = false;           // its move is still going on
  int direction = 1;             // of the next run
  double target = 0;             // [pulses]
  int pretrace = 0;              // ring of the move's last 250 pairs: next place, how many
  int pretrace_count = 0;
  int recorded_pairs = 0;        // after the move's end
  std::int64_t step_in_sample = 0;
  std::array<std::int16_t, kFineTunePairs> a{}, b{};
  std::array<std::int16_t, kFineTunePairs / 2> ring_a{}, ring_b{};

  bool engaged = false;  // fine tuning has used the station since it went offline
  bool hooked = false;   // DriveState::before_step is this one's

  // Tests: counts of excitation and pattern starts.
  std::uint32_t excitations = 0, pattern_runs = 0;
};

// One plant step of the excitation or the pattern run (the drive's before_step hook).
void FineTuneStep(AmpState& s, PlantCommand& c);

struct Request;
struct AnswerBody;
// The historical trace read of a station that fine tuning holds offline: its
// pattern trace; false (nothing answered) for any other station.
bool FineTunePatternTraceRead(AmpState& s, const Request& r, AnswerBody& b);

}  // namespace emu
