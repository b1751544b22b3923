/*
 * Works out, on demand, what an amplifier shows of its motor, inputs and outputs from the AmpState
 * it is given, and keeps no state of its own. Small predicates combine the drive, the plant and
 * the set conditions; InputFunction and OutputFunction reach them by function number, for
 * TerminalBytes, and SignalWord packs them into fixed bits. A changed threshold therefore shows in
 * the terminals and the words alike. SignalValue scales quantities to integers through Round, and
 * MonitorItem turns a monitor number into the id that SignalValue takes.
 */
#include "emulator/signals.h"

#include <cmath>

#include "emulator/amp_state.h"
#include "emulator/handlers_params.h"

namespace emu {

namespace {

// Brings any double into the 32-bit range: NaN, the one value unequal to itself, gives 0, and
// values beyond the ends stick there. The rest rounds to nearest with halves away from zero, so
// 2.5 gives 3 and -2.5 gives -3.
std::int32_t Round(double v) {
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  // Written as a difference because 2147483648 does not fit an int.
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(std::lround(v));
}

const Conditions& Cond(const AmpState& s) { return s.drive.conditions; }

bool PlusOt(const AmpState& s) { return PlusOtActive(s); }
bool MinusOt(const AmpState& s) { return MinusOtActive(s); }
// A level and not a pulse: with origin_ls_rev at 1.5 it is on from about 9.42 rad upwards and off
// below.
bool OriginLs(const AmpState& s) { return s.drive.plant.MotorAngle() / (2 * kPi) >= Cond(s).origin_ls_rev; }

// The servo-on command in force: the PC's in test-run control, else the input.
bool ServoCommand(const AmpState& s) {
  // Under PC control the input and always_run have no say; otherwise either of them is enough.
  return s.Offline() ? s.drive.pc_servo : (Cond(s).servo_on || s.drive.settings.always_run);
}

bool InPosition(const AmpState& s) {
  // Stays false throughout a point run, however small the deviation. The window is set in command
  // units, and the gear brings it to the scale of Deviation: a window of 100 with a gear of 4
  // accepts up to 400 either way.
  const DriveState& d = s.drive;
  return Energised(s) && d.run != Run::kPoint &&
         std::abs(d.plant.Deviation()) <= d.settings.in_position * d.settings.gear;
}

// Does not ask for an energised motor, so one standing without power also counts as at zero speed.
bool ZeroSpeed(const AmpState& s) { return std::abs(SpeedRpm(s)) <= s.drive.settings.zero_speed_rpm; }

bool SpeedReached(const AmpState& s) {
  // With a command of 1000 r/min and a band of 50, 950 to 1050 counts as reached. Zero speed is
  // excluded, since a motor at rest with a zero command would otherwise qualify.
  return Energised(s) && !ZeroSpeed(s) && std::abs(SpeedRpm(s) - CommandRpm(s)) <= s.drive.settings.speed_reached_rpm;
}

bool TorqueLimit(const AmpState& s) { return Energised(s) && s.drive.plant.TorqueLimited(); }

// Input functions (the values of PA3_01-32) the emulator knows.
bool InputFunction(const AmpState& s, int f) {
  const Conditions& c = Cond(s);
  switch (f) {
    case 1:
      // The bare input; the servo-on bit of SignalWord follows ServoCommand instead and can differ
      // from it.
      return c.servo_on;
    case 2:
      return c.forward;
    case 3:
      return c.reverse;
    case 4:
      return c.start;
    case 5:
      return c.homing;
    case 6:
      return OriginLs(s);
    case 7:
      return PlusOt(s);
    case 8:
      return MinusOt(s);
    case 9:
      return c.forced_stop;
    case 13:
      return c.regen_overheat;
    case 15:
      return c.free_run;
    case 30:
      return c.pulse_inhibit;
    case 31:
      return c.pulse_ratio1;
    case 32:
      return c.pulse_ratio2;
    default:
      // A terminal assigned to a number without a case reads as off.
      return false;
  }
}

// Output functions (the values of PA3_51-82).
bool OutputFunction(const AmpState& s, int f) {
  const DriveState& d = s.drive;
  const bool alarm = s.alarm != 0;
  switch (f) {
    case 1:
      return Energised(s);
    case 2:
      return InPosition(s);
    case 3:
      return !alarm;
    case 4:
      return alarm;
    case 5:
      return s.homing_done;
    case 6:
      // The window of InPosition without its run condition, so this can be on during a point run.
      // SignalWord takes its zero-deviation bit from here.
      return Energised(s) && std::abs(d.plant.Deviation()) <= d.settings.in_position * d.settings.gear;
    case 7:
      return ZeroSpeed(s);
    case 8:
      return SpeedReached(s);
    case 9:
      return TorqueLimit(s);
    case 11:
      // Needs no servo-on: it is on as soon as there is main power and no alarm.
      return !alarm && !Cond(s).main_power_off;
    case 12:
      return Energised(s);
    case 13:
      return PlusOt(s);
    case 14:
      return MinusOt(s);
    case 18:
      return d.run == Run::kPoint;
    case 24:
      return Cond(s).forced_stop;
    case 25:
      return d.run == Run::kPoint;
    case 26:
      return s.operating == OperatingMode::kManual;
    case 30:
      return Cond(s).battery_low;
    case 32:
      return Cond(s).main_power_off;
    case 34:
      // Magnitudes are compared, so both directions behave alike: a profile at -50 with the motor
      // at -30 is on.
      return d.profile.velocity != 0 && std::abs(d.profile.velocity) > std::abs(d.plant.SpeedFeedback());
    case 35:
      return d.run == Run::kStopping;
    default:
      return false;
  }
}

// The position in the table is the monitor number less one, so the order matters: number 1 gives
// kMonSpeedWide, number 7 kMonFeedbackPosition. The length must agree with the bound in
// MonitorItem.
constexpr std::uint8_t kMonitorItems[28] = {kMonSpeedWide,
                                            kMonCommandSpeedWide,
                                            kMonTorque,
                                            kMonPeakTorque,
                                            kMonCurrent,
                                            kMonEffectiveTorque,
                                            kMonFeedbackPosition,
                                            kMonCommandPosition,
                                            kMonDeviation,
                                            kMonPulseFrequency,
                                            kMonInputPulses,
                                            kMonFeedbackPulses,
                                            kMonInputPulsesGeared,
                                            kMonLsToZ,
                                            kMonDcMax,
                                            kMonDcMin,
                                            kMonVref,
                                            kMonTref,
                                            kMonLoadFactor,
                                            kMonRegenLoad,
                                            kMonInertiaRatio,
                                            kMonAmpTemperature,
                                            kMonTargetPosition,
                                            kMonMotorTemperature,
                                            kMonResonance1,
                                            kMonResonance2,
                                            kMonDcVoltage,
                                            kMonEncoderErrors};

}  // namespace

// The 0 for a number out of range is also the id of kMonCommandPosition, which number 8 gives; a
// caller that must tell them apart checks the number.
std::uint8_t MonitorItem(int number) { return number >= 1 && number <= 28 ? kMonitorItems[number - 1] : 0; }

std::int32_t SignalValue(const AmpState& s, std::uint8_t id) {
  const DriveState& d = s.drive;
  const Plant& p = d.plant;
  switch (id) {
    case kMonCommandPosition:
    case kMonCommandPositionWide:
      return Round(CommandUnits(s));
    case kMonFeedbackPosition:
      // Counts whole units passed, not the nearest: 2.9 gives 2 and -0.1 gives -1. The 1e-9 keeps
      // a position that arithmetic left at 2.9999999999 from reading 2.
      return Round(std::floor(FeedbackUnits(s) + 1e-9));
    case kMonDeviation:
      return Round(DeviationUnits(s));
    case kMonSpeed:
    case kMonSpeedWide:
      return Round(SpeedRpm(s));
    case kMonCommandSpeed:
    case kMonCommandSpeedWide:
      return Round(CommandRpm(s));
    case kMonTorque:
      // From percent to steps of 0.1 %: 52.34 gives 523.
      return Round(TorquePercent(s) * 10);
    case kMonEffectiveTorque:
      // The drive keeps a squared ratio, so the root comes first: 0.25 gives 0.5, shown as 500,
      // which is 50.0 %.
      return Round(std::sqrt(d.effective_sq) * 1000);
    case kMonDcVoltage:
      return Round(d.dc_voltage);
    case kMonPulseFrequency:
      // Steps of 0.01 kHz, so 12.5 kHz reads 1250; pulses that are inhibited or shut out by PC
      // control read 0.
      return s.Offline() || Cond(s).pulse_inhibit ? 0 : Round(Cond(s).pulse_khz * 100);
    case kMonCurrent:
      return Round(CurrentPercent(s) * 10);
    case kMonAmpTemperature:
      // A model on the load and not a measurement: 35 at no load, 40 at a load_sq of 0.25 and 45
      // at 1.
      return Round(35 + 10 * std::sqrt(d.load_sq));
    case kMonInertiaRatio:
      return Round(d.applied_mechanics.load_ratio * 10);
    case kMonLoadFactor:
      return Round(d.load_sq * 100);
    case kMonRegenLoad:
      return Round(d.regen * 100);
    case kMonPeakTorque:
      return Round(d.peak_torque / p.RatedTorque() * 1000);
    case kMonInputPulses:
      return Round(d.input_pulses);
    case kMonFeedbackPulses:
      // Counted from feedback_zero, so moving that restarts the reading and leaves the encoder's
      // own count alone.
      return Round(static_cast<double>(p.EncoderPulses() - d.feedback_zero));
    case kMonInputPulsesGeared:
      return Round(d.input_after_gear);
    case kMonLsToZ:
      return 0;
    case kMonDcMax:
      return Round(d.dc_max);
    case kMonDcMin:
      return Round(d.dc_min);
    case kMonVref:
      return Round(Cond(s).vref_v * 100);
    case kMonTref:
      return Round(Cond(s).tref_v * 100);
    case kMonTargetPosition:
      // During a run this is where it will end, otherwise the present command. Taking off the
      // origin and dividing by the gear gives command units: a target of 5000 with origin 1000 and
      // gear 4 reads 1000.
      return Round(((d.run == Run::kNone ? d.command : d.target) - d.origin) / d.settings.gear);
    case kMonMotorTemperature:
      return Round(30 + 20 * std::sqrt(d.load_sq));
    case kMonResonance1:
      // The ceiling doubles as the reading for no resonance, so one at 4000 Hz or above shows as
      // none found.
      return Round(d.applied_mechanics.resonance_hz < 4000 ? d.applied_mechanics.resonance_hz : 4000);
    case kMonResonance2:
      return 4000;
    case kMonEncoderErrors:
      return 0;
    case kMonAcceleration:
      return Round(p.MotorAcceleration() / 10);
    default:
      return 0;
  }
}

std::uint16_t SignalWord(const AmpState& s, int word) {
  const Conditions& c = Cond(s);
  std::uint16_t w = 0;
  // Sets bits and clears none, so the order of the calls within a word does not matter.
  auto bit = [&w](bool on, std::uint16_t mask) {
    if (on) w |= mask;
  };
  switch (word) {
    case 0:
      bit(ServoCommand(s), kW0ServoOn);
      bit(c.forward, kW0Forward);
      bit(c.reverse, kW0Reverse);
      bit(c.start, kW0Start);
      bit(c.homing, kW0Homing);
      bit(OriginLs(s), kW0OriginLs);
      bit(PlusOt(s), kW0PlusOt);
      bit(MinusOt(s), kW0MinusOt);
      bit(c.position_run, kW0PositionRun);
      break;
    case 1:
      bit(Energised(s), kW1Ready);
      bit(InPosition(s), kW1InPosition);
      bit(s.alarm != 0, kW1Alarm);
      bit(ZeroSpeed(s), kW1ZeroSpeed);
      bit(SpeedReached(s), kW1SpeedReached);
      bit(OutputFunction(s, 6), kW1ZeroDeviation);
      bit(s.drive.run == Run::kPoint, kW1Positioning);
      bit(s.operating == OperatingMode::kManual, kW1Manual);
      break;
    case 2:
      bit(c.forced_stop, kW2ForcedStop);
      bit(c.regen_overheat, kW2RegenOverheat);
      bit(c.free_run, kW2FreeRun);
      bit(c.pulse_inhibit, kW2PulseInhibit);
      break;
    case 5:
      bit(c.pulse_ratio1, kW5PulseRatio1);
      bit(c.pulse_ratio2, kW5PulseRatio2);
      break;
    case 8:
      bit(TorqueLimit(s), kW8TorqueLimit);
      bit(s.homing_done, kW8HomingDone);
      break;
    case 9:
      // The same state as in word 1, at another bit; both come from one predicate and so agree.
      bit(InPosition(s), kW9InPosition);
      bit(c.address_error, kW9AddressError);
      bit(c.data_error, kW9DataError);
      break;
    case 10:
      bit(PlusOt(s), kW10PlusOtDetected);
      bit(MinusOt(s), kW10MinusOtDetected);
      // Command pulses arriving from the host (position control, online).
      bit(!s.Offline() && !c.pulse_inhibit && c.pulse_khz != 0 && ControlModeCode(s) == 0, kW10PulseInput);
      bit(c.main_power_off, kW10MainPowerOff);
      bit(c.battery_low, kW10Battery);
      break;
    default:
      break;
  }
  return w;
}

void TerminalBytes(AmpState& s, std::uint8_t inputs[4], std::uint8_t outputs[4]) {
  // Cleared first because the loop below only ORs bits in.
  for (int i = 0; i < 4; ++i) inputs[i] = outputs[i] = 0;
  for (int n = 1; n <= 32; ++n) {
    // Terminal 10 is bit 1 of byte 1, mask 0x02; its input function comes from PA3_10 and its
    // output function from PA3_60.
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << ((n - 1) % 8));
    const auto in = ParamValue(s, ParamNo(3, n));
    // A parameter that yields no value leaves its terminal at 0.
    if (in && InputFunction(s, static_cast<int>(*in))) inputs[(n - 1) / 8] |= mask;
    const auto out = ParamValue(s, ParamNo(3, 50 + n));
    if (out && OutputFunction(s, static_cast<int>(*out))) outputs[(n - 1) / 8] |= mask;
  }
}

std::uint16_t BusStatusWord(const AmpState& s) {
  const Conditions& c = Cond(s);
  std::uint16_t w = 0;
  // Online needs both the amplifier kind 1 and a bus not set offline; the error bits below are
  // reported whatever the kind.
  if (s.ConditionByte(qli_rec::kCondAmpKind) == 1 && !c.bus_offline) w |= kBusOnline;
  if (c.bus_error) w |= kBusError;
  if (c.bus_toggle_error) w |= kBusToggleError;
  if (c.bus_time_over) w |= kBusTimeOver;
  return w;
}

}  // namespace emu
