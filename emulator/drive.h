#pragma once
// The drive of one station: what turns the parameter memory, the PC's mode
// commands, the host's inputs and the settable conditions into the commands
// of the station's plant (emulator/plant.h), and the plant's states back into
// what the amplifier reports (sequence mode, signals, monitor values, alarms).
//
// Time: the station stands at DriveState::time_us of the emulator's clock.
// SyncDrive integrates it in steps of kPlantStepUs up to a later time; the
// amplifier does that for every station whenever a request arrives, so the
// same requests at the same times give the same answers.
//
// What this amplifier does on its own, as a careful amplifier would (tests in
// tests/emulator/drive_test.cpp rely on each):
//   - a jog runs only while jog commands keep coming: it stops jog_hold_us
//     (300 ms) after the last one;
//   - the PC keeps its test-run control for as long as it likes: an open
//     test-run window may send nothing for minutes. Only when pc_timeout_us is
//     set (v9amp --pc-timeout) does the control end (servo off, back online)
//     after that long without a request;
//   - going offline keeps the servo as it was: a motor the host holds under
//     the servo stays held, now by the PC; a running motor keeps it online;
//   - going online ends the manual and easy modes and any run;
//   - servo off (also by an alarm, a forced stop, free run or the main power
//     going off) ends every run, and the dynamic brake brings the motor to rest;
//   - the plant's own alarms: overspeed (3) above PA4_15, deviation overrun
//     (37) above PA2_55, and overload (15) after the torque limit has held for
//     a second (a jammed machine); each enters the history with the values of
//     that moment;
//   - the energising hours grow with emulator time.
//
// Every function here runs under the amplifier's lock (emulator/amplifier.h).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <variant>

#include "emulator/motion.h"
#include "emulator/plant.h"
#include "platform/qli/qli_records.h"

namespace emu {

struct AmpState;

// The station's surroundings: the host's inputs, the supply, the bus and the
// machine's switches. Each shows on the reads as an amplifier shows it.
struct Conditions {
  // Input functions as the host drives them (true = the function is active).
  bool servo_on = false;     // S-ON (function RUN)
  bool forced_stop = false;  // EMG: the forced-stop input is off
  bool free_run = false;     // BX on
  bool plus_ot = false;      // +OT held active (besides the machine's switch below)
  bool minus_ot = false;
  bool forward = false, reverse = false, start = false, homing = false;  // FWD, REV, START, ORG
  bool pulse_inhibit = false, pulse_ratio1 = false, pulse_ratio2 = false;
  bool regen_overheat = false;  // external regenerative resistor overheat
  bool position_run = false;    // position command run of the bus form
  // Analogue and pulse commands of the host (online).
  double vref_v = 0;     // speed command voltage
  double tref_v = 0;     // torque command voltage
  double pulse_khz = 0;  // command pulse frequency (signed: direction)
  // Supply, battery, bus (the bus words mean something for interface kind 1).
  bool main_power_off = false;
  bool battery_low = false;
  bool bus_offline = false, bus_error = false, bus_toggle_error = false, bus_time_over = false;
  bool address_error = false, data_error = false;
  // The machine: where its switches sit, in motor revolutions from where the
  // motor stood at power-on.
  double plus_ot_rev = 1000;
  double minus_ot_rev = -1000;
  double origin_ls_rev = 0.5;
  // A host controller's repeating move (position control, online): with the
  // servo on, command pulses ramp up to peak_khz, hold, ramp down, dwell, and
  // the same the other way.
  struct HostMove {
    bool enabled = false;
    double peak_khz = 8738;  // about 500 r/min with the default gear and encoder
    std::int64_t ramp_us = 100'000, run_us = 200'000, dwell_us = 600'000;
  } host_move;
};

// The station's own runs.
enum class Run : std::uint8_t { kNone, kStopping, kJog, kSkip, kHoming, kPoint, kBackAndForth };

// Settings taken from the parameter memory at every synchronisation (the
// defaults are the definition tables' initial values, for a memory without them).
struct DriveSettings {
  int control_mode = 0;                                                // PA1_01
  double gear = 16;                                                    // encoder pulses per command unit (PA1_05-07)
  double accel_ms = 100, decel_ms = 100;                               // PA1_37/38: 0 to 2000 r/min
  double manual_rpm[8] = {0, 100, 500, 1000, 1500, 2000, 2500, 3000};  // PA1_41-47 by speed 1-7
  double stroke_rev = 2, pattern_rpm = 500, dwell_s = 1;               // PA1_20-22
  int pattern_direction = 0;                                           // PA1_23: 0 both, 1 forward, 2 reverse
  double max_rpm = 6000;                                               // PA1_25
  double speed_reached_rpm = 50;                                       // PA1_29
  double zero_speed_rpm = 50;                                          // PA1_30
  bool deviation_in_pulses = false;                                    // PA1_31
  double in_position = 100;                                            // PA1_32
  double homing_rpm = 500, creep_rpm = 50;                             // PA2_03/04
  int homing_direction = 0;                                            // PA2_05: 0 forward
  int homing_reference = 0;                                            // PA2_06: 0 Z phase, 1 origin LS, 2 +OT, 3 -OT
  double homing_shift = 1000;                                          // PA2_08 [units]
  double homing_decel_ms = 100;                                        // PA2_09
  double home_position = 0;                                            // PA2_10 [units]
  double homing_settle_ms = 10;                                        // PA2_12
  bool speed_in_units = false;                                         // PA2_19: point speeds in units/min
  double inching = 1;                                                  // PA2_29 [units]
  double deviation_limit = 5000000;                                    // PA2_55
  double vref_rpm_per_v = 500;                                         // PA3_40
  double vref_deadband_mv = 0;                                         // PA3_42
  double tref_v_per_100 = 3;                                           // PA3_43
  double overspeed_rpm = 7200;                                         // PA4_15
  bool always_run = false;                                             // PA3_33-36 hold the function RUN on
};

// A setting the drive takes from parameter PAg_nn at every synchronisation:
// its group g, its number nn within the group in BCD as the requests address
// it (qli_req names those the tool addresses too), and the factor from the
// parameter's unit to the field's. A parameter the memory lacks leaves the
// field's default; an int field takes the value's whole part, a bool field
// whether it is not 0.
template <typename Settings>
struct SettingParam {
  std::variant<double Settings::*, int Settings::*, bool Settings::*> field;
  int group;
  std::uint8_t number;
  double factor = 1;
};
// The settings' parameters besides the few the drive reads by itself (the
// gear, the manual speeds, the RUN functions, the dynamic brake, the notches).
std::span<const SettingParam<DriveSettings>> DriveSettingParams();
std::span<const SettingParam<ServoSettings>> ServoSettingParams();

struct DriveState {
  Mechanics mechanics;
  Conditions conditions;
  Plant plant;
  ServoSettings servo;          // what the loops got at the last synchronisation
  Mechanics applied_mechanics;  // and the machine as the plant has it
  // What the settings were taken from (the memory's generation, the system
  // condition, the machine as set); all ones: never.
  std::uint64_t settings_generation = ~std::uint64_t{0};
  std::array<std::uint8_t, qli_rec::kSysConditionData> settings_condition{};
  Mechanics settings_mechanics;
  DriveSettings settings;

  std::int64_t time_us = -1;  // the emulator time the station stands at; -1: not yet
  std::int64_t last_request_us = 0;
  std::int64_t pc_timeout_us = 0;  // 0: never
  std::int64_t jog_hold_us = 300'000;
  std::int64_t jog_until_us = 0;

  bool pc_servo = false;  // servo on by the PC's test-run command
  Run run = Run::kNone;
  int direction = 1;  // of the jog, the skip feed or the pattern leg
  Profile profile;
  double command = 0;  // position command [pulses]
  double target = 0;   // end of the run's move [pulses]
  double origin = 0;   // the pulses of command position 0
  int phase = 0;       // of the homing and the back-and-forth run
  std::int64_t phase_until_us = 0;
  double reference = 0;                        // the homing reference [pulses]
  std::uint8_t point = 0;                      // the point of a positioning run (1-based)
  double run_speed = 0, run_accel = 0, run_decel = 0;  // its speed [pulses/s] and rates [pulses/s^2]
  // The back-and-forth run of the easy mode: its speed and acceleration time
  // when they are not PA1_21 and PA1_37/38 (0: the parameters), its shortest
  // dwell [s], the legs it runs (0: until stopped) and the legs done.
  double leg_rpm = 0, leg_accel_ms = 0, leg_dwell_min_s = 0;
  int leg_limit = 0;
  int legs = 0;
  std::array<std::uint8_t, 24> point_image{};  // its image as the run took it

  // Monitors.
  double dc_voltage = 283;
  double dc_max = 283, dc_min = 283;
  std::int64_t dc_max_us = 0, dc_min_us = 0;
  double peak_torque = 0;
  std::int64_t peak_us = 0;
  double effective_sq = 0, load_sq = 0, regen = 0;
  double speed_history[101] = {};  // feedback speed [r/min] of the last 5 ms, ring
  int history_at = 0;
  double input_pulses = 0;         // command pulses counted [units]
  double input_after_gear = 0;     // the same after the gear [pulses]
  std::int64_t feedback_zero = 0;  // the encoder value the feedback counter counts from
  // The encoder's Z phase has been seen since power-on: the motor turned a
  // whole revolution from where it stood then (z_from), so it passed one.
  bool z_seen = false;
  std::int64_t z_from = 0;
  std::int64_t limited_since_us = -1;

  // The motor's runs (its speed above the zero-speed level PA1_30, after
  // standing below it), for what learns from the machine's starts and stops
  // (the automatic damping): all starts, those after a rest of at least
  // kDampingRestUs, and whether the last start came after a shorter rest.
  std::uint32_t starts = 0, rested_starts = 0;
  bool moving = false, short_rest = false;
  std::int64_t rest_since_us = 0;

  // Energising time not yet counted in whole seconds [us].
  std::int64_t main_us = 0, control_us = 0, motor_us = 0;

  // Hooks for the engines that drive and record the motor (trace recorder,
  // servo analysis, fine tuning). Called under the amplifier's lock; they must
  // not call back into the amplifier.
  //   before_step: may set the step's excitation (command.injection) or load.
  //   after_step:  sees the station after each step, at DriveState::time_us;
  //                it may change only its recorder's own state in the station.
  std::function<void(AmpState&, PlantCommand&)> before_step;
  std::function<void(AmpState&)> after_step;
};

// ---- Time ---------------------------------------------------------------------------
// Integrates the station up to `now_us` (whole steps; the rest waits for the
// next call). The first call only sets the station's time.
void SyncDrive(AmpState& s, std::int64_t now_us);
// Recomputes what the reads show (sequence mode, control-mode code, positions,
// STR1 bit 1) from the drive; SyncDrive and the mode commands call it.
void Derive(AmpState& s);

// ---- State ----------------------------------------------------------------------------
bool Energised(const AmpState& s);                // the motor is under the loops' control
std::uint8_t ControlModeCode(const AmpState& s);  // 0 position, 1 speed, 2 torque
std::uint8_t SequenceMode(const AmpState& s);
double FeedbackUnits(const AmpState& s);  // feedback position [command units]
double CommandUnits(const AmpState& s);
double DeviationUnits(const AmpState& s);
double SpeedRpm(const AmpState& s);  // feedback speed
double CommandRpm(const AmpState& s);
double TorquePercent(const AmpState& s);   // torque command, % of rated
double CurrentPercent(const AmpState& s);  // the motor's current (its torque), % of rated
// The overtravel inputs: held by the conditions, or the motor beyond the switch.
bool PlusOtActive(const AmpState& s);
bool MinusOtActive(const AmpState& s);

// ---- The PC's test-run commands (handlers_modes.cpp) -------------------------------
bool GoOffline(AmpState& s);  // false when the motor runs: the amplifier stays online
bool MotorRunning(const AmpState& s);
void GoOnline(AmpState& s);
void SetPcServo(AmpState& s, bool on);
void StartJog(AmpState& s, int direction);  // also keeps a running jog alive
void StartSkip(AmpState& s, int direction);
void StartHoming(AmpState& s);
// Runs a point of the active layout; false when the point is not there.
bool StartPointRun(AmpState& s, int point);
void StartBackAndForth(AmpState& s);
void StopRun(AmpState& s);  // decelerates to rest
void PresetPosition(AmpState& s);
void ClearPulseCounts(AmpState& s, bool feedback);
// Switching off and on: the motor at rest where it stands, nothing running.
void PowerCycleDrive(AmpState& s);

// The rest before a start that the automatic damping's learning counts.
constexpr std::int64_t kDampingRestUs = 1'500'000;

// Number of a parameter PAg_nn in the memory (1-693).
constexpr int ParamNo(int group, int n) { return (group - 1) * 99 + n; }

}  // namespace emu
