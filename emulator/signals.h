#pragma once
// What the amplifier shows of its motor and its signals, by the numbers the
// tool reads them with. One place for the monitor reads, the alarm history,
// the diagnosis' signal words and the recorders (trace, servo analysis, fine
// tuning), so that they all see the same values.
//
//   SignalValue(s, id)  the raw value of monitor item `id` in the units of the
//                       installed signal table "V9_LTRSPRM<lang>.MNT" (data/mnt):
//                       speeds r/min, torques and currents 0.1 %, positions and
//                       the deviation command units, voltages V, VREF/TREF 0.01 V,
//                       pulse frequency 0.01 kHz. A trace records the low 16 bits.
//   SignalWord(s, w)    word w (0-15) of the operation-state read: the input
//                       functions, output functions and states by bit.
//   MonitorItem(n)      the item id of monitor number n (1-28).
//
// A recorder samples a station through DriveState::after_step (every
// kPlantStepUs of emulator time) and reads it with these functions.
#include <cstdint>

namespace emu {

struct AmpState;

// Monitor item ids (the source codes of the signal table).
enum MonitorId : std::uint8_t {
  kMonCommandPosition = 0x00,
  kMonFeedbackPosition = 0x01,
  kMonDeviation = 0x02,
  kMonCommandPositionWide = 0x0E,  // the alarm history's command position
  kMonSpeed = 0x10,
  kMonCommandSpeed = 0x11,
  kMonTorque = 0x12,  // torque command
  kMonEffectiveTorque = 0x13,
  kMonDcVoltage = 0x14,
  kMonPulseFrequency = 0x15,
  kMonCurrent = 0x16,
  kMonAmpTemperature = 0x17,
  kMonInertiaRatio = 0x18,  // the load's inertia ratio, 0.1 times
  kMonLoadFactor = 0x1B,
  kMonRegenLoad = 0x1C,
  kMonPeakTorque = 0x20,
  kMonInputPulses = 0x21,        // command pulses counted [units]
  kMonFeedbackPulses = 0x22,     // encoder pulses counted
  kMonInputPulsesGeared = 0x23,  // command pulses after the gear
  kMonLsToZ = 0x24,
  kMonDcMax = 0x25,
  kMonDcMin = 0x26,
  kMonVref = 0x27,
  kMonTref = 0x28,
  kMonTargetPosition = 0x29,
  kMonMotorTemperature = 0x2A,
  kMonResonance1 = 0x2B,  // 4000: no resonance found
  kMonResonance2 = 0x2C,
  kMonEncoderErrors = 0x2D,
  kMonSpeedWide = 0x30,
  kMonCommandSpeedWide = 0x31,
  kMonAcceleration = 0x32,  // motor acceleration, 10 rad/s^2
};

std::int32_t SignalValue(const AmpState& s, std::uint8_t id);
std::uint16_t SignalWord(const AmpState& s, int word);
// 0 for a monitor number outside 1-28.
std::uint8_t MonitorItem(int number);

// The input and output terminal bytes as the DI/DO read gives them: terminal
// n (1-32) is bit (n-1) mod 8 of byte (n-1) div 8, set while the function that
// PA3_n (inputs) or PA3_(50+n) (outputs) assigns to it is active.
void TerminalBytes(AmpState& s, std::uint8_t inputs[4], std::uint8_t outputs[4]);
// The bus status word of the IQ-area read.
std::uint16_t BusStatusWord(const AmpState& s);

// Signal word bits the tool reads (word, mask).
constexpr std::uint16_t kW0ServoOn = 0x8000, kW0Forward = 0x4000, kW0Reverse = 0x2000, kW0Start = 0x1000,
                        kW0Homing = 0x0800, kW0OriginLs = 0x0400, kW0PlusOt = 0x0080, kW0MinusOt = 0x0040,
                        kW0PositionRun = 0x0008;
constexpr std::uint16_t kW1Ready = 0x8000, kW1InPosition = 0x4000, kW1Alarm = 0x2000, kW1ZeroSpeed = 0x1000,
                        kW1SpeedReached = 0x0800, kW1ZeroDeviation = 0x0400, kW1Positioning = 0x0200,
                        kW1Manual = 0x0100;
constexpr std::uint16_t kW2ForcedStop = 0x8000, kW2RegenOverheat = 0x4000, kW2FreeRun = 0x2000,
                        kW2PulseInhibit = 0x0040;
constexpr std::uint16_t kW5PulseRatio1 = 0x0004, kW5PulseRatio2 = 0x0008;
constexpr std::uint16_t kW8TorqueLimit = 0x4000, kW8HomingDone = 0x0080;
constexpr std::uint16_t kW9InPosition = 0x0200, kW9AddressError = 0x0002, kW9DataError = 0x0001;
constexpr std::uint16_t kW10PlusOtDetected = 0x8000, kW10MinusOtDetected = 0x4000, kW10PulseInput = 0x0040,
                        kW10MainPowerOff = 0x0010,
                        kW10Battery = 0x0008;

constexpr std::uint16_t kBusOnline = 0x2000, kBusError = 0x0400, kBusToggleError = 0x0001, kBusTimeOver = 0x0004;

}  // namespace emu
