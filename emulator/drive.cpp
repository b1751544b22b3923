/*
 * Simulates the servo drive of one station in fixed plant steps, up to a clock value the caller
 * passes. SyncDrive reloads the settings, runs the steps that are due and refreshes the values
 * Derive computes for the station. Each step picks its command from the host's inputs or from the
 * amplifier's own run, gives it to the plant, then updates monitors, alarms and hour counters. The
 * functions that start a run only prepare target, direction and phase in DriveState; the motion
 * comes with later steps. Positions inside are encoder pulses, and the gear and the origin turn
 * them into command units.
 */
#include "emulator/drive.h"

#include <algorithm>
#include <cmath>

#include "emulator/amp_state.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "emulator/signals.h"

namespace emu {

namespace {

constexpr std::int64_t kSecondUs = 1'000'000;
constexpr std::int64_t kHourUs = 3600 * kSecondUs;
// The torque limit holding this long is an overload (a jammed machine).
constexpr std::int64_t kOverloadUs = kSecondUs;
// Peaks are held this long.
constexpr std::int64_t kPeakHoldUs = kSecondUs;
constexpr double kDcNominal = 283.0;   // 200 V mains, rectified
constexpr double kDcRegenMax = 100.0;  // the regenerative resistor holds the rise below this
// Volts of rise per watt: 100 W regenerated lifts the link's target by 50 V, and from 200 W on the
// limit above holds it.
constexpr double kDcPerRegenWatt = 0.5;
constexpr double kRatedSpeed = 314.16;  // [rad/s] 3000 r/min, for the regenerative load factor
// Steps between the checks for a station at rest whose time can be skipped.
constexpr int kRestCheckSteps = 400;

constexpr std::uint8_t kAlarmOverspeed = 3;
constexpr std::uint8_t kAlarmOverload = 15;
constexpr std::uint8_t kAlarmDeviation = 37;
// Their sub-codes (the texts: data/tables/V9_MN2AL.TBL).
constexpr std::uint16_t kSubOverspeed = 0x0001;
constexpr std::uint16_t kSubOverload = 0x0002;
constexpr std::uint16_t kSubDeviation = 0x0001;

// The share of the remaining distance a first-order lag covers in one plant step. Repeating it
// over n steps leaves exp(-n * step / tau), which is why SettleMonitors can replace many steps by
// one exponential.
double Lag(double tau_s) { return 1.0 - std::exp(-kPlantStep / tau_s); }
// Time constants [s] of the DC link, the effective torque and the load factors.
constexpr double kDcTime = 0.02, kEffectiveTime = 1.0, kLoadTime = 10.0;
const double kDcLag = Lag(kDcTime);
const double kEffectiveLag = Lag(kEffectiveTime);
const double kLoadLag = Lag(kLoadTime);

// ---- Parameters ---------------------------------------------------------------------

double P(AmpState& s, int group, int n, double fallback) {
  const auto v = ParamValue(s, ParamNo(group, n));
  return v ? *v : fallback;
}

// Encoder resolution by the system condition's encoder code.
int EncoderBits(std::uint8_t code) {
  // Codes from 16 up have no entry and count as 24 bits.
  static constexpr int kBits[16] = {24, 16, 17, 18, 20, 22, 23, 16, 17, 18, 20, 22, 24, 26, 24, 24};
  return code < 16 ? kBits[code] : 24;
}

// The tables of DriveSettingParams and ServoSettingParams (drive.h), by group and number.
using Drive = DriveSettings;
// Each row ties a field to its parameter. The numbers are BCD written in hex, so 0x37 in group 1
// is PA1_37; ReadParams converts them.
constexpr SettingParam<Drive> kDriveParams[] = {
    {&Drive::control_mode, 1, qli_req::kPa1ControlMode},
    {&Drive::stroke_rev, 1, 0x20},
    {&Drive::pattern_rpm, 1, 0x21},
    {&Drive::dwell_s, 1, 0x22},
    {&Drive::pattern_direction, 1, 0x23},
    {&Drive::max_rpm, 1, 0x25},
    {&Drive::speed_reached_rpm, 1, 0x29},
    {&Drive::zero_speed_rpm, 1, 0x30},
    {&Drive::deviation_in_pulses, 1, qli_req::kPa1DeviationUnit},
    {&Drive::in_position, 1, 0x32},
    {&Drive::accel_ms, 1, 0x37},
    {&Drive::decel_ms, 1, 0x38},
    {&Drive::homing_rpm, 2, 0x03},
    {&Drive::creep_rpm, 2, 0x04},
    {&Drive::homing_direction, 2, 0x05},
    {&Drive::homing_reference, 2, 0x06},
    {&Drive::homing_shift, 2, 0x08},
    {&Drive::homing_decel_ms, 2, 0x09},
    {&Drive::home_position, 2, 0x10},
    {&Drive::homing_settle_ms, 2, 0x12},
    {&Drive::speed_in_units, 2, 0x19},
    {&Drive::inching, 2, 0x29},
    {&Drive::deviation_limit, 2, 0x55},
    {&Drive::vref_rpm_per_v, 3, 0x40},
    {&Drive::vref_deadband_mv, 3, 0x42},
    {&Drive::tref_v_per_100, 3, 0x43},
    {&Drive::overspeed_rpm, 4, 0x15},
};

using Servo = ServoSettings;
// The inertia carries a factor because the memory holds kg cm^2: 1e-4 turns it into kg m^2.
constexpr SettingParam<Servo> kServoParams[] = {
    {&Servo::motor_inertia, 6, 0x22, 1e-4},  // [kg cm^2]
    {&Servo::inertia_ratio, 1, 0x14},
    {&Servo::max_speed_rpm, 1, 0x25},
    {&Servo::torque_speed_limit_rpm, 1, 0x26},
    {&Servo::forward_limit_pct, 1, 0x27},
    {&Servo::reverse_limit_pct, 1, 0x28},
    {&Servo::position_gain, 1, 0x55},
    {&Servo::speed_gain_hz, 1, 0x56},
    {&Servo::integral_ms, 1, 0x57},
    {&Servo::torque_filter_ms, 1, 0x59},
    {&Servo::speed_filter_ms, 1, 0x97},
};

// The overload follows the type of the field: an int drops the fraction, a bool is true for
// anything but 0.
void Store(double& field, double value) { field = value; }
void Store(int& field, double value) { field = static_cast<int>(value); }
void Store(bool& field, double value) { field = value != 0; }

// Fills the fields listed in the table. A parameter without a value leaves its field as it was, so
// the defaults of a freshly made Settings object stand. std::visit resolves the member pointer's
// type, which in turn picks the Store overload.
template <typename Settings>
void ReadParams(AmpState& s, std::span<const SettingParam<Settings>> params, Settings& into) {
  for (const SettingParam<Settings>& p : params) {
    const auto v = ParamValue(s, ParamNo(p.group, static_cast<int>(FromBcd(p.number))));
    if (!v) continue;
    std::visit([&](auto field) { Store(into.*field, *v * p.factor); }, p.field);
  }
}

// Rebuilds both settings structures from the parameter memory. It starts from fresh defaults each
// time, so a value that has gone from the memory does not linger from an earlier load.
void LoadSettings(AmpState& s) {
  DriveState& d = s.drive;
  LoadParams(s);
  // Only when the memory, the system condition or the machine changed.
  if (d.settings_generation == s.params.generation && d.settings_condition == s.sys_condition &&
      d.mechanics == d.settings_mechanics)
    return;
  d.settings_generation = s.params.generation;
  d.settings_condition = s.sys_condition;
  d.settings_mechanics = d.mechanics;
  DriveSettings k;
  ReadParams(s, DriveSettingParams(), k);
  const double per_rev = P(s, 1, 5, 0);
  const double num = P(s, 1, 6, 16), den = P(s, 1, 7, 1);
  const double ppr = std::ldexp(1.0, EncoderBits(s.ConditionByte(qli_rec::kCondEncoder)));
  // Encoder pulses per command unit. Pulses per revolution (PA1_05) win over the ratio PA1_06 /
  // PA1_07: with a 20-bit encoder and 10000 units per revolution the gear is 1048576 / 10000 =
  // 104.8576; with PA1_05 at 0 and a ratio of 16 / 1 it is 16.
  k.gear = per_rev > 0 ? ppr / per_rev : (den > 0 ? num / den : 1.0);
  // The gear is a divisor wherever pulses become units, so it has to stay above 0.
  if (k.gear <= 0) k.gear = 1;
  // Speeds 1 to 7 come from PA1_41 to PA1_47; index 0 is not loaded, and Command clamps its index
  // to 1..7.
  for (int i = 1; i <= 7; ++i) k.manual_rpm[i] = P(s, 1, 40 + i, k.manual_rpm[i]);
  for (int i = 33; i <= 36; ++i) k.always_run = k.always_run || P(s, 3, i, 0) == 1;  // RUN always on
  // Positions and the in-position range count in units of the decimal point;
  // the memory gives them as shown.
  const int ss = ParamDecimals(s, ParamNo(2, 1));
  // With two decimals the scale is 100, so a shift shown as 1.50 becomes 150 units.
  const double scale = std::pow(10.0, ss);
  k.in_position *= scale;
  k.homing_shift *= scale;
  k.home_position *= scale;
  k.inching *= scale;
  d.settings = k;

  ServoSettings v;
  ReadParams(s, ServoSettingParams(), v);
  // Frequency, depth and width parameter of each filter; 0 in the last column means there is no
  // width parameter.
  const int notch_params[kNotchCount][3] = {{ParamNo(1, 71), ParamNo(1, 72), ParamNo(1, 73)},
                                            {ParamNo(1, 74), ParamNo(1, 75), ParamNo(1, 76)},
                                            {ParamNo(4, 51), ParamNo(4, 52), ParamNo(4, 53)},
                                            {ParamNo(4, 54), ParamNo(4, 55), ParamNo(4, 56)},
                                            {ParamNo(4, 57), ParamNo(4, 58), 0}};
  for (int i = 0; i < kNotchCount; ++i) {
    NotchSetting& n = v.notches[static_cast<std::size_t>(i)];
    // A missing parameter gives 4000 Hz at depth 0.
    n.hz = ParamValue(s, notch_params[i][0]).value_or(4000);
    n.depth_db = ParamValue(s, notch_params[i][1]).value_or(0);
    // The high-frequency filter has no width of its own: the widest.
    n.width = notch_params[i][2] ? static_cast<int>(ParamValue(s, notch_params[i][2]).value_or(2)) : 3;
  }
  v.dynamic_brake = P(s, 4, 39, 0) == 0;

  // The plant gets a copy of the mechanics with the encoder bits of the system condition filled
  // in. That copy is kept in applied_mechanics, apart from settings_mechanics, which holds the
  // unfilled original for the early return above.
  Mechanics m = d.mechanics;
  m.encoder_bits = EncoderBits(s.ConditionByte(qli_rec::kCondEncoder));
  // The plant is configured again only when something it was given differs, so writing an
  // unrelated parameter does not touch it.
  if (!(v == d.servo) || !(m == d.applied_mechanics)) {
    d.plant.Configure(m, v);
    d.servo = v;
    d.applied_mechanics = m;
  }
}

// ---- Conversions --------------------------------------------------------------------

double Ppr(const DriveState& d) { return d.plant.PulsesPerRev(); }
double PulsesPerSecond(const DriveState& d, double rpm) { return rpm / 60.0 * Ppr(d); }
// PA1_37-style times: from 0 to 2000 r/min in `ms`; 0 at once.
double Rate(const DriveState& d, double ms) { return ms > 0 ? PulsesPerSecond(d, 2000.0) / (ms / 1000.0) : 0.0; }
double Rpm(double rad_per_s) { return rad_per_s * 60.0 / (2 * kPi); }

bool PlusOt(const AmpState& s) { return PlusOtActive(s); }
bool MinusOt(const AmpState& s) { return MinusOtActive(s); }

// A digit field of a point image: flag byte (bit 0 sign, high nibble the
// decimals) and `bytes` BCD bytes; the counts of its last decimal.
double ImageCounts(const std::uint8_t* at, int bytes, int* decimals = nullptr) {
  double v = 0;
  for (int i = 1; i <= bytes; ++i) v = v * 100 + (at[i] >> 4) * 10 + (at[i] & 0x0F);
  if (decimals) *decimals = at[0] >> 4;
  return (at[0] & 1) ? -v : v;
}

// ---- Runs ---------------------------------------------------------------------------

// STR1 bit 1 changes only when a positioning run starts or ends, so that the
// bits a test sets stay.
void EndRun(AmpState& s) {
  DriveState& d = s.drive;
  if (d.run == Run::kPoint) s.str1 |= kStr1NoPlaceRun;
  d.run = Run::kNone;
  d.profile.velocity = 0;
  d.point = 0;
  d.phase = 0;
}

// Hands the station back to the host. The servo-on of the PC goes with it, so from here Energised
// looks at the host's servo-on input and the always-on setting again.
void EndPcControl(AmpState& s) {
  s.drive.pc_servo = false;
  s.operating = OperatingMode::kNormal;
  EndRun(s);
  s.str1 &= static_cast<std::uint8_t>(~kStr1Offline);
}

void Accelerations(const DriveState& d, double& accel, double& decel) {
  accel = Rate(d, d.settings.accel_ms);
  decel = Rate(d, d.settings.decel_ms);
}

// One step of the homing run. d.phase leads through three stages: travel to the reference, the
// shift at creep speed, and settling. The command advances through the profile, while the
// reference is judged by the encoder's actual position.
void HomingStep(AmpState& s, std::int64_t t) {
  DriveState& d = s.drive;
  const DriveSettings& k = d.settings;
  const double fb = static_cast<double>(d.plant.EncoderPulses());
  double accel = 0, decel = 0;
  Accelerations(d, accel, decel);
  const double homing_decel = Rate(d, k.homing_decel_ms);
  switch (d.phase) {
    case 0:  // toward the reference at the homing speed
      d.profile.TowardVelocity(d.direction * PulsesPerSecond(d, k.homing_rpm), accel, homing_decel, kPlantStep,
                               d.command);
      // Multiplying by the direction makes one test serve both ways: it holds once the encoder has
      // reached or passed the reference.
      if ((fb - d.reference) * d.direction >= 0) {
        d.target = d.reference + d.direction * k.homing_shift * k.gear;
        d.phase = 1;
      }
      break;
    case 1:  // the shift, at the creep speed
      if (d.profile.TowardPosition(d.target, PulsesPerSecond(d, k.creep_rpm), accel, homing_decel, kPlantStep,
                                   d.command)) {
        d.phase = 2;
        d.phase_until_us = t + static_cast<std::int64_t>(k.homing_settle_ms * 1000);
      }
      break;
    default:  // standing: complete once settled
      // Both are needed: the settling time must be over and the motor must have followed the
      // command into the in-position range. Otherwise the run goes on waiting.
      if (t >= d.phase_until_us && std::abs(d.plant.Deviation()) <= k.in_position * k.gear) {
        // Places the origin so that the present command reads as the home position. With a command
        // of 1000 pulses, a gear of 10 and a home position of 5, the origin becomes 950 and (1000
        // - 950) / 10 gives 5.
        d.origin = d.command - k.home_position * k.gear;
        s.homing_done = true;
        EndRun(s);
      }
      break;
  }
}

// Prepares the next leg from the present command. Setting 1 goes forward each time, 2 goes in
// reverse each time; with other values even legs go forward and odd ones back. Clearing
// phase_until_us marks the leg as moving, since PatternStep reads a positive time there as a
// dwell.
void PatternLeg(AmpState& s) {
  DriveState& d = s.drive;
  const int leg = d.phase;
  d.direction = d.settings.pattern_direction == 1 ? 1 : d.settings.pattern_direction == 2 ? -1 : (leg % 2 ? -1 : 1);
  d.target = d.command + d.direction * d.settings.stroke_rev * Ppr(d);
  d.phase_until_us = 0;
}

// One step of the back-and-forth run, either dwelling or travelling. d.phase numbers the leg under
// way and sets its direction, while d.legs counts finished legs against the optional limit.
void PatternStep(AmpState& s, std::int64_t t) {
  DriveState& d = s.drive;
  if (d.phase_until_us > 0) {  // dwelling
    if (t >= d.phase_until_us) {
      ++d.phase;
      PatternLeg(s);
    }
    return;
  }
  double accel = 0, decel = 0;
  Accelerations(d, accel, decel);
  // Values set for the legs in DriveState, where positive, take the place of the parameters, here
  // for both ramps and below for the speed.
  if (d.leg_accel_ms > 0) accel = decel = Rate(d, d.leg_accel_ms);
  const double rpm = d.leg_rpm > 0 ? d.leg_rpm : d.settings.pattern_rpm;
  if (d.profile.TowardPosition(d.target, PulsesPerSecond(d, rpm), accel, decel, kPlantStep, d.command)) {
    ++d.legs;
    if (d.leg_limit > 0 && d.legs >= d.leg_limit) {
      EndRun(s);
      return;
    }
    const double dwell = std::max(d.settings.dwell_s, d.leg_dwell_min_s);
    // A dwell of 0 still waits one plant step, so that the end time is above 0 and is taken for a
    // dwell.
    d.phase_until_us = t + std::max<std::int64_t>(kPlantStepUs, static_cast<std::int64_t>(dwell * 1e6));
  }
}

// The profile reaching its target is not enough: the run, and with it the positioning status,
// lasts until the motor's deviation is within the in-position range too.
void PointStep(AmpState& s) {
  DriveState& d = s.drive;
  if (d.profile.TowardPosition(d.target, d.run_speed, d.run_accel, d.run_decel, kPlantStep, d.command) &&
      std::abs(d.plant.Deviation()) <= d.settings.in_position * d.settings.gear)
    EndRun(s);
}

// ---- One step -------------------------------------------------------------------------

// The host's commands of an online station at rest from the amplifier's own runs.
void HostCommand(AmpState& s, std::uint8_t code, bool plus_ot, bool minus_ot, PlantCommand& c) {
  DriveState& d = s.drive;
  const DriveSettings& k = d.settings;
  const Conditions& n = d.conditions;
  // The host's commands bypass the profile, so a run started later begins its ramp from
  // standstill.
  d.profile.velocity = 0;
  if (code == 0) {
    c.mode = LoopMode::kPosition;
    if (k.control_mode == 7) return;                             // positioning operation: holds until a run starts
    double rate = n.pulse_inhibit ? 0.0 : n.pulse_khz * 1000.0;  // command units per second
    // Only movement further into the active overtravel is suppressed; pulses in the other
    // direction still count, so the host can drive back out.
    if ((plus_ot && rate > 0) || (minus_ot && rate < 0)) rate = 0;
    // The same pulses are summed before and after the gear for the pulse counters; only the geared
    // amount moves the command.
    d.input_pulses += rate * kPlantStep;
    d.input_after_gear += rate * k.gear * kPlantStep;
    d.command += rate * k.gear * kPlantStep;
    return;
  }
  if (code == 1) {
    c.mode = LoopMode::kSpeed;
    // The deadband compares the magnitude in millivolts: with 50 mV set, -0.05 V still counts as 0
    // while 0.06 V is used in full, without subtracting the band.
    double rpm = std::abs(n.vref_v) * 1000 <= k.vref_deadband_mv ? 0.0 : n.vref_v * k.vref_rpm_per_v;
    rpm = std::clamp(rpm, -k.max_rpm, k.max_rpm);
    if ((plus_ot && rpm > 0) || (minus_ot && rpm < 0)) rpm = 0;
    c.speed = rpm * 2 * kPi / 60.0;
    return;
  }
  c.mode = LoopMode::kTorque;
  // tref_v_per_100 is the voltage for 100 % torque: at 3 V, an input of 1.5 V asks for half the
  // rated torque. A setting of 0 gives no torque instead of a division by zero.
  double torque = k.tref_v_per_100 > 0 ? n.tref_v / k.tref_v_per_100 * d.plant.RatedTorque() : 0.0;
  if ((plus_ot && torque > 0) || (minus_ot && torque < 0)) torque = 0;
  c.torque = torque;
}

// The commands of a step with the motor energised.
void Command(AmpState& s, std::int64_t t, PlantCommand& c) {
  DriveState& d = s.drive;
  const DriveSettings& k = d.settings;
  const std::uint8_t code = ControlModeCode(s);
  const bool plus_ot = PlusOt(s), minus_ot = MinusOt(s);
  if (d.run == Run::kNone && !s.Offline()) {
    HostCommand(s, code, plus_ot, minus_ot, c);
  } else {
    double accel = 0, decel = 0;
    Accelerations(d, accel, decel);
    const double manual = PulsesPerSecond(d, k.manual_rpm[std::clamp<int>(s.manual_speed, 1, 7)]);
    switch (d.run) {
      case Run::kJog:
        d.profile.TowardVelocity(d.direction * manual, accel, decel, kPlantStep, d.command);
        break;
      case Run::kStopping:
        d.profile.TowardVelocity(0, accel, decel, kPlantStep, d.command);
        if (d.profile.velocity == 0) EndRun(s);
        break;
      case Run::kSkip:
        if (d.profile.TowardPosition(d.target, manual, accel, decel, kPlantStep, d.command)) EndRun(s);
        break;
      case Run::kHoming:
        HomingStep(s, t);
        break;
      case Run::kPoint:
        PointStep(s);
        break;
      case Run::kBackAndForth:
        PatternStep(s, t);
        break;
      case Run::kNone:
        break;
    }
    // The overtravel stops a run into it; a homing run toward that switch passes it.
    const bool homing_to_ot = d.run == Run::kHoming && k.homing_reference >= 2;
    // Checked after the run has made its step, so the velocity tested is the one just produced. A
    // run away from the switch goes on.
    if (!homing_to_ot && ((plus_ot && d.profile.velocity > 0) || (minus_ot && d.profile.velocity < 0))) EndRun(s);
    // Test runs of speed and torque control run on the velocity loop.
    c.mode = code == 0 ? LoopMode::kPosition : LoopMode::kSpeed;
    c.speed = code == 0 ? 0.0 : d.profile.velocity * 2 * kPi / Ppr(d);
  }
  // Outside position control the command follows the encoder, so no deviation builds up and a
  // later change to position control starts from where the motor is.
  if (c.mode != LoopMode::kPosition) d.command = static_cast<double>(d.plant.EncoderPulses());
  c.position = d.command;
}

// Holds the largest (or smallest) value of the last second.
void HoldPeak(double value, std::int64_t t, double& held, std::int64_t& at, bool largest) {
  if ((largest ? value >= held : value <= held) || t - at > kPeakHoldUs) {
    held = value;
    at = t;
  }
}

// Adds passed time to the three counters. It also takes the long spans that SyncDrive skips, hence
// the loops; what is left below one unit stays in the microsecond fields for the next call. The
// hour counters stop at 0xFFFF.
void AddTime(AmpState& s, std::int64_t us, bool energised) {
  DriveState& d = s.drive;
  d.control_us += us;
  if (!d.conditions.main_power_off) d.main_us += us;
  if (energised) d.motor_us += us;
  while (d.control_us >= kHourUs) {
    d.control_us -= kHourUs;
    if (s.control_hours < 0xFFFF) ++s.control_hours;
  }
  while (d.main_us >= kHourUs) {
    d.main_us -= kHourUs;
    if (s.main_hours < 0xFFFF) ++s.main_hours;
  }
  // The motor's time counts seconds up to 32767, then hours with bit 15.
  while (true) {
    // Looked up on each pass because the unit can change from seconds to hours within one call.
    const bool hours = (s.motor_time & 0x8000) != 0;
    const std::int64_t unit = hours ? kHourUs : kSecondUs;
    // At the highest hour count the counter stays put, and the remaining time is dropped so that
    // it does not pile up.
    if (hours && (s.motor_time & 0x7FFF) == 0x7FFF) {
      d.motor_us = 0;
      break;
    }
    if (d.motor_us < unit) break;
    d.motor_us -= unit;
    ++s.motor_time;
    // At 32767 seconds the count turns into 32767 / 3600 = 9 whole hours, stored as 0x8009.
    if (!hours && s.motor_time >= 0x7FFF) s.motor_time = static_cast<std::uint16_t>(0x8000 | (s.motor_time / 3600));
  }
}

// Updates the monitor values after a plant step. Effective torque and load are kept as the lagged
// square of the torque over the rated torque, so a reader has to take the root.
void Monitor(AmpState& s, std::int64_t t) {
  DriveState& d = s.drive;
  const Plant& p = d.plant;
  // A ring of 101 speeds: once it is filled, the entry after the newest is the oldest, 100 steps
  // back. RaiseAlarm reads that one.
  d.history_at = (d.history_at + 1) % 101;
  d.speed_history[d.history_at] = Rpm(p.SpeedFeedback());
  // The DC link rises while the motor regenerates.
  const double regen = std::max(0.0, -p.MotorTorque() * p.MotorSpeed());
  const double dc_target =
      d.conditions.main_power_off ? 0.0 : kDcNominal + std::min(kDcRegenMax, regen * kDcPerRegenWatt);
  d.dc_voltage += kDcLag * (dc_target - d.dc_voltage);
  HoldPeak(d.dc_voltage, t, d.dc_max, d.dc_max_us, true);
  HoldPeak(d.dc_voltage, t, d.dc_min, d.dc_min_us, false);
  HoldPeak(std::abs(p.TorqueCommand()), t, d.peak_torque, d.peak_us, true);
  const double r = p.MotorTorque() / p.RatedTorque();
  d.effective_sq += kEffectiveLag * (r * r - d.effective_sq);
  d.load_sq += kLoadLag * (r * r - d.load_sq);
  d.regen += kLoadLag * (regen / (p.RatedTorque() * kRatedSpeed) - d.regen);
}

// The monitors' lags over time passed at rest without steps.
void SettleMonitors(AmpState& s, std::int64_t us) {
  DriveState& d = s.drive;
  const double seconds = static_cast<double>(us) * 1e-6;
  d.effective_sq *= std::exp(-seconds / kEffectiveTime);
  d.load_sq *= std::exp(-seconds / kLoadTime);
  d.regen *= std::exp(-seconds / kLoadTime);
  const double dc_target = d.conditions.main_power_off ? 0.0 : kDcNominal;
  d.dc_voltage = dc_target + (d.dc_voltage - dc_target) * std::exp(-seconds / kDcTime);
  d.dc_max = d.dc_min = d.dc_voltage;
  d.peak_torque = 0;
}

// Raises at most one alarm per step, overspeed first, then deviation, then overload. With an alarm
// present or the motor off it only resets the overload timer, so the first alarm is kept until it
// is cleared.
void CheckAlarms(AmpState& s, std::int64_t t) {
  DriveState& d = s.drive;
  const DriveSettings& k = d.settings;
  if (s.alarm != 0 || !Energised(s)) {
    d.limited_since_us = -1;
    return;
  }
  if (std::abs(Rpm(d.plant.MotorSpeed())) > k.overspeed_rpm) {
    RaiseAlarm(s, kAlarmOverspeed, kSubOverspeed);
    return;
  }
  // The limit is either in pulses already or in command units, which the gear turns into pulses,
  // because the plant gives its deviation in pulses.
  const double limit = k.deviation_in_pulses ? k.deviation_limit : k.deviation_limit * k.gear;
  if (std::abs(d.plant.Deviation()) > limit) {
    RaiseAlarm(s, kAlarmDeviation, kSubDeviation);
    return;
  }
  // -1 means the torque is not at its limit. A single step below the limit restarts the second
  // that an overload takes.
  if (!d.plant.TorqueLimited()) {
    d.limited_since_us = -1;
  } else if (d.limited_since_us < 0) {
    d.limited_since_us = t;
  } else if (t - d.limited_since_us >= kOverloadUs) {
    RaiseAlarm(s, kAlarmOverload, kSubOverload);
  }
}

// The host's repeating move: the servo-on input and the command pulses of the moment.
void HostMoveStep(AmpState& s, std::int64_t t) {
  Conditions& n = s.drive.conditions;
  const Conditions::HostMove& m = n.host_move;
  const std::int64_t half = 2 * m.ramp_us + m.run_us + m.dwell_us;
  if (half <= 0) return;
  n.servo_on = true;
  const std::int64_t at = t % (2 * half);
  const std::int64_t u = at % half;
  double f = 0;
  if (m.ramp_us > 0 && u < m.ramp_us) {
    f = m.peak_khz * static_cast<double>(u) / static_cast<double>(m.ramp_us);
  } else if (u < m.ramp_us + m.run_us) {
    f = m.peak_khz;
  } else if (m.ramp_us > 0 && u < 2 * m.ramp_us + m.run_us) {
    f = m.peak_khz * static_cast<double>(2 * m.ramp_us + m.run_us - u) / static_cast<double>(m.ramp_us);
  }
  n.pulse_khz = at < half ? f : -f;
}

// Starts and stops of the motor (DriveState::starts).
void CountRuns(AmpState& s, std::int64_t t) {
  DriveState& d = s.drive;
  const bool moving = std::abs(SpeedRpm(s)) > d.settings.zero_speed_rpm;
  if (moving == d.moving) return;
  d.moving = moving;
  if (!moving) {
    d.rest_since_us = t;
    return;
  }
  ++d.starts;
  d.short_rest = t - d.rest_since_us < kDampingRestUs;
  if (!d.short_rest) ++d.rested_starts;
}

// One plant step. The order matters: inputs, watchdog and jog deadline come first because they
// decide whether the motor is energised and which run applies; monitors come before the alarms, so
// an alarm record holds the values of this very step.
void StepOnce(AmpState& s) {
  DriveState& d = s.drive;
  const std::int64_t t = d.time_us;
  if (d.conditions.host_move.enabled) HostMoveStep(s, t);
  if (s.Offline() && d.pc_timeout_us > 0 && t - d.last_request_us >= d.pc_timeout_us) EndPcControl(s);
  // The jog goes on only while StartJog keeps moving this deadline; after it the motor ramps down
  // instead of stopping dead.
  if (d.run == Run::kJog && t >= d.jog_until_us) d.run = Run::kStopping;
  PlantCommand c;
  const bool on = Energised(s);
  if (on) {
    Command(s, t, c);
  } else {
    if (d.run != Run::kNone) EndRun(s);
    // With the motor off the command follows the shaft, so switching the servo on later does not
    // make it jump back to an old position.
    d.command = static_cast<double>(d.plant.EncoderPulses());
    c.position = d.command;
  }
  if (d.before_step) d.before_step(s, c);
  d.plant.Step(c);
  // After a full revolution away from where the power came on, the encoder must have passed its Z
  // phase.
  if (!d.z_seen && Ppr(d) > 0 && std::abs(static_cast<double>(d.plant.EncoderPulses() - d.z_from)) >= Ppr(d))
    d.z_seen = true;
  d.time_us = t + kPlantStepUs;
  Monitor(s, d.time_us);
  CountRuns(s, d.time_us);
  CheckAlarms(s, d.time_us);
  // Uses the state from before the step, so a step that raises an alarm still counts as time with
  // the motor on.
  AddTime(s, kPlantStepUs, on);
  if (d.after_step) d.after_step(s);
}

// A station whose motor stands still with nothing to move it: its time can
// pass without steps (only the hours count). Not while a recorder watches.
bool AtRest(const AmpState& s) {
  const DriveState& d = s.drive;
  if (d.before_step || d.after_step || d.run != Run::kNone || d.plant.TorqueLimited()) return false;
  if (d.conditions.host_move.enabled) return false;
  if (std::abs(d.plant.MotorSpeed()) > 1e-6 || std::abs(d.plant.LoadSpeed()) > 1e-6) return false;
  if (!Energised(s)) return true;
  const Conditions& n = d.conditions;
  return s.Offline() || (n.pulse_khz == 0 && n.vref_v == 0 && n.tref_v == 0);
}

}  // namespace

std::span<const SettingParam<DriveSettings>> DriveSettingParams() { return kDriveParams; }
std::span<const SettingParam<ServoSettings>> ServoSettingParams() { return kServoParams; }

// ---- Time -----------------------------------------------------------------------------

void SyncDrive(AmpState& s, std::int64_t now) {
  DriveState& d = s.drive;
  if (d.time_us < 0 || now < d.time_us) {
    d.time_us = now;
    d.last_request_us = now;
    LoadSettings(s);
    Derive(s);
    return;
  }
  // The settings every time, so that a parameter just written counts at once.
  LoadSettings(s);
  if (now - d.time_us < kPlantStepUs) {
    Derive(s);
    return;
  }
  int since_check = 0;
  while (now - d.time_us >= kPlantStepUs) {
    // The rest test is made every 400 steps and only when more than a second is still due, so a
    // caller that syncs often gets plain steps.
    if (++since_check >= kRestCheckSteps && now - d.time_us > kSecondUs) {
      since_check = 0;
      if (AtRest(s)) {
        // Rounded down to a whole number of steps, so that skipping and stepping end at the same
        // time value.
        std::int64_t to = now - (now - d.time_us) % kPlantStepUs;
        // Stop short of the test-run watchdog so that it still fires as a step.
        if (s.Offline() && d.pc_timeout_us > 0) {
          const std::int64_t deadline = d.last_request_us + d.pc_timeout_us;
          // Rounded down from the deadline as well: if it lies 10.5 steps ahead, 10 steps are
          // skipped and ordinary steps take over from there.
          if (deadline > d.time_us) to = std::min(to, d.time_us + (deadline - d.time_us) / kPlantStepUs * kPlantStepUs);
        }
        AddTime(s, to - d.time_us, Energised(s));
        SettleMonitors(s, to - d.time_us);
        d.time_us = to;
        continue;
      }
    }
    StepOnce(s);
  }
  Derive(s);
}

// Refreshes the fields of AmpState that follow from the drive's state. The functions that start or
// stop a run call it at their end, so the station shows the change before the next step.
void Derive(AmpState& s) {
  DriveState& d = s.drive;
  // A quirk value of 0 or more replaces the sequence byte; a negative one leaves it to the control
  // mode.
  s.seq_first = s.quirks.sequence_byte >= 0 ? static_cast<std::uint8_t>(s.quirks.sequence_byte) : ControlModeCode(s);
  s.seq_mode = SequenceMode(s);
  s.jog = d.run == Run::kJog ? (d.direction > 0 ? Jog::kPlus : Jog::kMinus) : Jog::kStopped;
  // The small addition keeps rounding from losing a unit: 4.9999999999 reads as 5. Negative
  // positions round away from zero, so -0.5 reads as -1.
  s.position = static_cast<std::int64_t>(std::floor(FeedbackUnits(s) + 1e-9));
  if (d.run == Run::kPoint) {
    // The point number goes out as BCD: point 12 becomes 0x12.
    s.place_point = static_cast<std::uint8_t>(((d.point / 10) << 4) | (d.point % 10));
    s.stop_position = static_cast<std::int64_t>(std::llround((d.target - d.origin) / d.settings.gear));
  } else {
    s.place_point = 0;
  }
}

// ---- State ----------------------------------------------------------------------------

bool Energised(const AmpState& s) {
  const DriveState& d = s.drive;
  const Conditions& n = d.conditions;
  if (s.alarm != 0 || n.main_power_off || n.forced_stop || n.free_run) return false;
  return s.Offline() ? d.pc_servo : (n.servo_on || d.settings.always_run);
}

std::uint8_t ControlModeCode(const AmpState& s) {
  // Maps the control mode parameter to the loop in use: 0 position, 1 speed, 2 torque. Modes 1 and
  // 5 give speed, 2 gives torque, the others position, as does a value out of range.
  static constexpr std::uint8_t kCode[8] = {0, 1, 2, 0, 0, 1, 0, 0};
  const int m = s.drive.settings.control_mode;
  return m >= 0 && m < 8 ? kCode[m] : 0;
}

// The order of the tests is the priority: a homing or positioning run is shown even on an
// overtravel, while a jog gives way to it.
std::uint8_t SequenceMode(const AmpState& s) {
  const DriveState& d = s.drive;
  const Conditions& n = d.conditions;
  if (n.main_power_off) return kSeqMainPowerLow;
  if (!Energised(s)) return kSeqServoOff;
  if (d.run == Run::kHoming) return kSeqHoming;
  if (d.run == Run::kPoint) return kSeqPositioning;
  if (PlusOt(s)) return kSeqPlusOt;
  if (MinusOt(s)) return kSeqMinusOt;
  if (s.Offline()) return d.run == Run::kNone ? kSeqServoOn : kSeqRunning;
  if (d.run != Run::kNone) return kSeqRunning;
  switch (ControlModeCode(s)) {
    case 0:
      if (d.settings.control_mode == 7) return kSeqServoOn;
      return n.pulse_khz == 0 || n.pulse_inhibit ? kSeqPulseZero : kSeqRunning;
    case 1:
      return std::abs(n.vref_v) * 1000 <= d.settings.vref_deadband_mv ? kSeqCommandZero : kSeqRunning;
    default:
      return n.tref_v == 0 ? kSeqCommandZero : kSeqRunning;
  }
}

// The encoder position in command units, counted from the origin that homing or PresetPosition
// set.
double FeedbackUnits(const AmpState& s) {
  return (static_cast<double>(s.drive.plant.EncoderPulses()) - s.drive.origin) / s.drive.settings.gear;
}
double CommandUnits(const AmpState& s) { return (s.drive.command - s.drive.origin) / s.drive.settings.gear; }
double DeviationUnits(const AmpState& s) { return s.drive.plant.Deviation() / s.drive.settings.gear; }
double SpeedRpm(const AmpState& s) { return Rpm(s.drive.plant.SpeedFeedback()); }
double CommandRpm(const AmpState& s) { return Rpm(s.drive.plant.SpeedCommand()); }
double TorquePercent(const AmpState& s) { return s.drive.plant.TorqueCommand() / s.drive.plant.RatedTorque() * 100.0; }
double CurrentPercent(const AmpState& s) { return s.drive.plant.MotorTorque() / s.drive.plant.RatedTorque() * 100.0; }

// ---- Commands -------------------------------------------------------------------------

bool PlusOtActive(const AmpState& s) {
  // Active by the input itself or by the motor's angle, in revolutions, having reached the
  // switch's place.
  const Conditions& n = s.drive.conditions;
  return n.plus_ot || s.drive.plant.MotorAngle() * (1 / (2 * kPi)) >= n.plus_ot_rev;
}

bool MinusOtActive(const AmpState& s) {
  const Conditions& n = s.drive.conditions;
  return n.minus_ot || s.drive.plant.MotorAngle() * (1 / (2 * kPi)) <= n.minus_ot_rev;
}

bool MotorRunning(const AmpState& s) {
  return Energised(s) && std::abs(Rpm(s.drive.plant.MotorSpeed())) > s.drive.settings.zero_speed_rpm;
}

// Refused while the motor runs, and already done when the station is offline.
bool GoOffline(AmpState& s) {
  if (s.Offline()) return true;
  if (MotorRunning(s)) return false;
  // The PC takes over the servo as it finds it: a motor the host holds under
  // the servo stays held (the tool then sends no servo on of its own).
  const bool energised = Energised(s);
  s.str1 |= kStr1Offline;
  s.drive.pc_servo = energised;
  EndRun(s);
  Derive(s);
  return true;
}

void GoOnline(AmpState& s) {
  EndPcControl(s);
  Derive(s);
}

// Switching off ends the run at once; switching on starts none.
void SetPcServo(AmpState& s, bool on) {
  s.drive.pc_servo = on;
  if (!on) EndRun(s);
  Derive(s);
}

void StartJog(AmpState& s, int direction) {
  DriveState& d = s.drive;
  // A repeated call in the same direction only extends the deadline. On a reversal, or during a
  // stop, the profile keeps its velocity, so the motor ramps from its present speed; other runs
  // are ended first.
  if (d.run != Run::kJog || d.direction != direction) {
    if (d.run != Run::kNone && d.run != Run::kStopping && d.run != Run::kJog) EndRun(s);
    d.run = Run::kJog;
    d.direction = direction;
  }
  d.jog_until_us = d.time_us + d.jog_hold_us;
  Derive(s);
}

// Moves by the inching distance from the present command, at the manual speed.
void StartSkip(AmpState& s, int direction) {
  DriveState& d = s.drive;
  EndRun(s);
  d.run = Run::kSkip;
  d.direction = direction;
  d.target = d.command + direction * d.settings.inching * d.settings.gear;
  Derive(s);
}

void StartHoming(AmpState& s) {
  DriveState& d = s.drive;
  const DriveSettings& k = d.settings;
  EndRun(s);
  const double ppr = Ppr(d);
  const double fb = static_cast<double>(d.plant.EncoderPulses());
  d.direction = k.homing_direction == 0 ? 1 : -1;
  switch (k.homing_reference) {
    case 1:
      d.reference = d.conditions.origin_ls_rev * ppr;
      break;
    case 2:
      d.reference = d.conditions.plus_ot_rev * ppr;
      break;
    case 3:
      d.reference = d.conditions.minus_ot_rev * ppr;
      break;
    default:  // the encoder's next Z phase in the homing direction
      // Strictly the next one: going forward from 2.3 revolutions it is 3, and from exactly 2 it
      // is also 3; in reverse 2.3 gives 2 and 2 gives 1.
      d.reference = (d.direction > 0 ? std::floor(fb / ppr) + 1 : std::ceil(fb / ppr) - 1) * ppr;
      break;
  }
  // A switch has a fixed place, so the run goes towards it whatever the direction parameter says.
  if (k.homing_reference != 0 && d.reference != fb) d.direction = d.reference > fb ? 1 : -1;
  d.run = Run::kHoming;
  d.phase = 0;
  s.homing_done = false;
  Derive(s);
}

// Starts a run to a stored point. A number out of range or an unset point returns false before
// EndRun, so a refused request leaves the present run going.
bool StartPointRun(AmpState& s, int point) {
  DriveState& d = s.drive;
  const bool second = s.SecondLayout();
  if (point < 1 || point > (second ? kPoints2 : kPoints1)) return false;
  std::array<std::uint8_t, 24> img{};
  if (second) {
    std::copy_n(s.points.second[static_cast<std::size_t>(point - 1)].begin(), kPointImage2, img.begin());
  } else {
    std::copy_n(s.points.first[static_cast<std::size_t>(point - 1)].begin(), kPointImage1, img.begin());
  }
  if (img[0] & kPointNotSet) return false;
  EndRun(s);
  // The point's speed (r/min, or units/min by PA2_19) and, in the second
  // layout, its own acceleration and deceleration times.
  int decimals = 0;
  const double speed = ImageCounts(img.data() + 7, 3, &decimals) / std::pow(10.0, decimals);
  // A speed in units per minute is divided by 60 and geared. The floor of 1 pulse per second keeps
  // a point with speed 0 moving.
  d.run_speed = std::max(1.0, d.settings.speed_in_units ? speed / 60.0 * d.settings.gear : PulsesPerSecond(d, speed));
  Accelerations(d, d.run_accel, d.run_decel);
  if (second) {
    int da = 0, dd = 0;
    d.run_accel = Rate(d, ImageCounts(img.data() + 16, 3, &da) / std::pow(10.0, da));
    d.run_decel = Rate(d, ImageCounts(img.data() + 20, 3, &dd) / std::pow(10.0, dd));
  }
  const double units = ImageCounts(img.data() + 1, 5);
  d.point_image = img;
  d.point = static_cast<std::uint8_t>(point);
  // Bit 0 of the first byte makes the distance relative to the present command; without it the
  // position counts from the origin. The sign of the digits is in the next byte.
  d.target = ((img[0] & 1) ? d.command : d.origin) + units * d.settings.gear;
  d.run = Run::kPoint;
  s.str1 &= static_cast<std::uint8_t>(~kStr1NoPlaceRun);
  Derive(s);
  return true;
}

// PatternLeg needs the phase at 0 to begin with leg 0, and the present command as its starting
// point.
void StartBackAndForth(AmpState& s) {
  EndRun(s);
  s.drive.run = Run::kBackAndForth;
  s.drive.phase = 0;
  s.drive.legs = 0;
  PatternLeg(s);
  Derive(s);
}

// Lets the motor ramp down by the deceleration parameter, also for a point with its own time.
void StopRun(AmpState& s) {
  DriveState& d = s.drive;
  if (d.run != Run::kNone) {
    // Has to be set here: once the run is kStopping, EndRun no longer knows that it was a
    // positioning run.
    if (d.run == Run::kPoint) s.str1 |= kStr1NoPlaceRun;
    d.run = Run::kStopping;
    d.point = 0;
  }
  Derive(s);
}

void PresetPosition(AmpState& s) {
  s.drive.origin = s.drive.command;  // the command position becomes 0
  Derive(s);
  // After Derive, which writes the stop position itself during a positioning run.
  s.stop_position = 0;
}

void ClearPulseCounts(AmpState& s, bool feedback) {
  DriveState& d = s.drive;
  if (feedback) {
    // The encoder is not reset; its present count is kept as the zero for the feedback counter.
    d.feedback_zero = d.plant.EncoderPulses();
  } else {
    d.input_pulses = d.input_after_gear = 0;
  }
}

// Brings the drive to standstill as after switching the power off and on. The plant is halted
// first, so that the command and the Z-phase start are taken from the final encoder position. The
// origin is kept.
void PowerCycleDrive(AmpState& s) {
  DriveState& d = s.drive;
  d.pc_servo = false;
  EndRun(s);
  d.plant.Halt();
  d.command = static_cast<double>(d.plant.EncoderPulses());
  d.limited_since_us = -1;
  d.z_seen = false;
  d.z_from = d.plant.EncoderPulses();
}

// ---- Alarms ---------------------------------------------------------------------------

void RaiseAlarm(AmpState& s, std::uint8_t code, std::uint16_t sub_code) {
  AlarmEntry e;
  e.code = code;
  e.main_hours = s.main_hours;
  e.control_hours = s.control_hours;
  e.motor_time = s.motor_time;
  e.sub_code = sub_code;
  // The record has 16-bit fields: 40000 is stored as 32767 instead of wrapping to a negative
  // number.
  auto clip = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); };
  const DriveState& d = s.drive;
  e.values[0] = clip(SignalValue(s, kMonSpeed));
  e.values[1] = clip(static_cast<std::int32_t>(std::lround(d.speed_history[(d.history_at + 1) % 101])));
  e.values[2] = clip(SignalValue(s, kMonCommandSpeed));
  e.values[3] = clip(SignalValue(s, kMonTorque));
  e.values[4] = clip(SignalValue(s, kMonCurrent));
  e.values[5] = clip(SignalValue(s, kMonEffectiveTorque));
  e.values[6] = clip(SignalValue(s, kMonDcVoltage));
  e.ec_count = static_cast<std::uint16_t>(SignalValue(s, kMonEncoderErrors));
  const auto p = static_cast<std::uint32_t>(SignalValue(s, kMonCommandPositionWide));
  e.position_high = static_cast<std::uint16_t>(p >> 16);
  e.position_low = static_cast<std::uint16_t>(p);
  e.control_mode = ControlModeCode(s);
  e.mode = SequenceMode(s);
  // Newest first, so the cut below drops the oldest entry.
  s.history.insert(s.history.begin(), e);
  if (s.history.size() > kAlarmHistorySize) s.history.resize(kAlarmHistorySize);

  s.alarm = code;
  s.alarm_sub_code = sub_code;
  s.str1 |= kStr1Alarm;
  s.drive.pc_servo = false;
  EndRun(s);
  Derive(s);
}

}  // namespace emu
