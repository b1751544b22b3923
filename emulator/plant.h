#pragma once
// The simulated machine of one station and the amplifier's control loops
// around it: a motor and a load on a shaft with stiffness and damping,
// viscous and Coulomb friction on the motor, an encoder, and the position
// loop, the velocity PI loop, the speed-detection and torque filters, five
// notch filters in the torque path, the torque limits and the current loop.
//
// Plain C++ and deterministic: Step() advances exactly kPlantStepUs; the same
// commands give the same states, bit for bit. No clock, no thread, no lock:
// the station's drive (emulator/drive.h) calls it under the amplifier's lock.
//
// Units inside: radians, rad/s, N m, seconds; positions of the position loop
// in encoder pulses.
#include <array>
#include <cstdint>

namespace emu {

constexpr std::int64_t kPlantStepUs = 50;
constexpr double kPlantStep = 50e-6;
constexpr double kPi = 3.14159265358979323846;

// The machine on the shaft. Settable per station (DriveState::mechanics);
// the defaults are a 400 W motor with a load of four times its inertia on a
// shaft whose resonance lies near 560 Hz (anti-resonance near 250 Hz).
struct Mechanics {
  double motor_inertia = 0;     // Jm [kg m^2]; 0: the motor data PA6_22 (0.2e-4 without it)
  double load_ratio = 4.0;      // JL / Jm
  double resonance_hz = 560.0;  // the anti-resonance follows: resonance / sqrt(1 + ratio)
  double shaft_damping = 0.05;  // damping ratio of the shaft's mode
  double viscous = 2e-5;        // [N m s/rad] on the motor
  double coulomb = 0.0127;      // [N m] on the motor (1 % of the rated torque)
  double rated_torque = 1.27;   // [N m]
  double current_lag = 1e-4;    // [s] the current loop as a first-order lag
  int encoder_bits = 24;
  bool jammed = false;  // the load is held where it stands

  bool operator==(const Mechanics&) const = default;
};

double AntiResonanceHz(const Mechanics& m);

// One notch of the torque path: off while its frequency is 4000 Hz or more or
// its depth 0 dB. Width 0-3 widens it.
struct NotchSetting {
  double hz = 4000;
  double depth_db = 0;
  int width = 2;

  bool operator==(const NotchSetting&) const = default;
};
constexpr int kNotchCount = 5;

// What the loops take from the parameter memory (the drive fills it).
struct ServoSettings {
  double motor_inertia = 0.2e-4;  // the amplifier's motor data [kg m^2]
  double inertia_ratio = 5.0;     // the amplifier's idea of JL / Jm (PA1_14)
  double position_gain = 37;      // [1/s]
  double speed_gain_hz = 60;
  double integral_ms = 20;
  double speed_filter_ms = 0.5;
  double torque_filter_ms = 0.63;
  std::array<NotchSetting, kNotchCount> notches{};
  double forward_limit_pct = 300;  // of the rated torque
  double reverse_limit_pct = 300;
  double max_speed_rpm = 6000;           // the speed command's limit
  double torque_speed_limit_rpm = 6000;  // speed limit of torque control
  bool dynamic_brake = true;             // braking of a servo-off motor

  bool operator==(const ServoSettings&) const = default;
};

enum class LoopMode : std::uint8_t {
  kOff,       // not energised; the dynamic brake brings the motor to rest
  kPosition,  // position, velocity and torque loops
  kSpeed,     // velocity and torque loops
  kTorque,    // torque command with the speed limit
};

// The commands of one step.
struct PlantCommand {
  LoopMode mode = LoopMode::kOff;
  double position = 0;     // [pulses] position command (kPosition)
  double speed = 0;        // [rad/s] speed command (kSpeed); feed-forward added to the position loop
  double torque = 0;       // [N m] torque command (kTorque)
  double injection = 0;    // [N m] added to the torque command ahead of the filters (excitation)
  double load_torque = 0;  // [N m] an outside torque on the load
  // The torque path skips the notch filters (the servo analysis measures
  // without them unless it is asked to measure with them).
  bool bypass_notches = false;
};

class Plant {
 public:
  Plant();

  // Takes new machine data and loop settings; the states stay.
  void Configure(const Mechanics& mechanics, const ServoSettings& settings);
  void Step(const PlantCommand& command);
  // Everything at rest at angle 0, the loops cleared.
  void Reset();
  // The machine at rest where it stands, the loops cleared.
  void Halt();

  // ---- What the amplifier measures and computes -----------------------------------
  double PulsesPerRev() const { return pulses_per_rev_; }
  std::int64_t EncoderPulses() const { return encoder_; }
  double SpeedFeedback() const { return speed_feedback_; }      // [rad/s] after the detection filter
  double SpeedCommand() const { return speed_command_; }        // [rad/s] into the velocity loop
  double Deviation() const { return deviation_; }               // [pulses] position command - feedback
  double TorqueReference() const { return torque_reference_; }  // [N m] the loops' output
  double TorqueCommand() const { return torque_command_; }      // [N m] after the filters and the limits
  double MotorTorque() const { return motor_torque_; }          // [N m] what the current makes
  bool TorqueLimited() const { return limited_; }
  double RatedTorque() const { return rated_torque_; }

  // ---- The machine ------------------------------------------------------------------
  double MotorSpeed() const { return motor_speed_; }  // [rad/s]
  double LoadSpeed() const { return load_speed_; }
  double MotorAngle() const { return motor_angle_; }  // [rad]
  double LoadAngle() const { return load_angle_; }
  double MotorAcceleration() const { return motor_accel_; }  // [rad/s^2] of the last step

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double Run(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  static Biquad Notch(const NotchSetting& n);
  void ClearLoops();

  // Coefficients.
  double inv_jm_ = 0, inv_jl_ = 0, stiffness_ = 0, damping_ = 0, viscous_ = 0, coulomb_ = 0;
  double rated_torque_ = 0, pulses_per_rev_ = 0, pulses_per_rad_ = 0, rad_per_pulse_ = 0;
  double kp_ = 0, kv_ = 0, ti_inv_ = 0;
  double a_speed_ = 1, a_torque_ = 1, a_current_ = 1;
  double forward_limit_ = 0, reverse_limit_ = 0, max_speed_ = 0, torque_speed_limit_ = 0, brake_gain_ = 0;
  bool jammed_ = false;
  std::array<Biquad, kNotchCount> notches_{};
  int notch_count_ = 0;  // the active ones, first in notches_

  // States.
  double motor_speed_ = 0, load_speed_ = 0, motor_angle_ = 0, load_angle_ = 0, motor_accel_ = 0;
  std::int64_t encoder_ = 0;
  double speed_feedback_ = 0, speed_command_ = 0, integral_ = 0, deviation_ = 0;
  double torque_reference_ = 0, filtered_torque_ = 0, torque_command_ = 0, motor_torque_ = 0;
  bool limited_ = false;
  bool energised_ = false;
};

}  // namespace emu
