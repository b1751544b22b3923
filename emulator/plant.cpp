#include "emulator/plant.h"

#include <algorithm>
#include <cmath>

namespace emu {

namespace {

constexpr double kDefaultMotorInertia = 0.2e-4;
constexpr double kPerStep = 1.0 / kPlantStep;
// Time constant of the dynamic brake on the motor alone [s].
constexpr double kBrakeTime = 0.01;
// Damping ratio of the notch's poles by its width setting.
constexpr double kNotchWidth[4] = {0.15, 0.25, 0.4, 0.6};

// Gain of a first-order lag of time constant `tau` for one step.
double LagGain(double tau) { return tau <= 0 ? 1.0 : 1.0 - std::exp(-kPlantStep / tau); }

}  // namespace

double AntiResonanceHz(const Mechanics& m) { return m.resonance_hz / std::sqrt(1.0 + m.load_ratio); }

Plant::Plant() { Configure(Mechanics{}, ServoSettings{}); }

Plant::Biquad Plant::Notch(const NotchSetting& n) {
  // Bilinear transform of (s^2 + 2 zz w s + w^2) / (s^2 + 2 zp w s + w^2),
  // pre-warped so the centre lands on its frequency.
  const double w = 2 * kPi * n.hz;
  const double k = w / std::tan(w * kPlantStep / 2);
  const double zp = kNotchWidth[std::clamp(n.width, 0, 3)];
  const double zz = zp * std::pow(10.0, -n.depth_db / 20.0);
  const double a0 = k * k + 2 * zp * w * k + w * w;
  Biquad q;
  q.b0 = (k * k + 2 * zz * w * k + w * w) / a0;
  q.b1 = 2 * (w * w - k * k) / a0;
  q.b2 = (k * k - 2 * zz * w * k + w * w) / a0;
  q.a1 = q.b1;
  q.a2 = (k * k - 2 * zp * w * k + w * w) / a0;
  return q;
}

void Plant::Configure(const Mechanics& m, const ServoSettings& s) {
  const double jm = m.motor_inertia > 0   ? m.motor_inertia
                    : s.motor_inertia > 0 ? s.motor_inertia
                                          : kDefaultMotorInertia;
  const double jl = jm * std::max(m.load_ratio, 1e-3);
  inv_jm_ = 1.0 / jm;
  inv_jl_ = 1.0 / jl;
  // The shaft's mode: w_r^2 = K (Jm + JL) / (Jm JL).
  const double mu = jm * jl / (jm + jl);
  const double wr = 2 * kPi * m.resonance_hz;
  stiffness_ = wr * wr * mu;
  damping_ = 2 * m.shaft_damping * std::sqrt(stiffness_ * mu);
  viscous_ = m.viscous;
  coulomb_ = m.coulomb;
  rated_torque_ = m.rated_torque;
  jammed_ = m.jammed;
  pulses_per_rev_ = std::ldexp(1.0, std::clamp(m.encoder_bits, 10, 30));
  pulses_per_rad_ = pulses_per_rev_ / (2 * kPi);
  rad_per_pulse_ = 1.0 / pulses_per_rad_;
  a_current_ = LagGain(m.current_lag);

  const double j_estimate = (s.motor_inertia > 0 ? s.motor_inertia : jm) * (1.0 + s.inertia_ratio);
  kp_ = s.position_gain;
  kv_ = 2 * kPi * s.speed_gain_hz * j_estimate;
  ti_inv_ = s.integral_ms > 0 ? 1000.0 / s.integral_ms : 0.0;
  a_speed_ = LagGain(s.speed_filter_ms / 1000.0);
  a_torque_ = LagGain(s.torque_filter_ms / 1000.0);
  forward_limit_ = rated_torque_ * s.forward_limit_pct / 100.0;
  reverse_limit_ = rated_torque_ * s.reverse_limit_pct / 100.0;
  max_speed_ = s.max_speed_rpm * 2 * kPi / 60.0;
  torque_speed_limit_ = s.torque_speed_limit_rpm * 2 * kPi / 60.0;
  brake_gain_ = s.dynamic_brake ? jm / kBrakeTime : 0.0;

  // Keep the filter states of notches that stay as they were.
  std::array<Biquad, kNotchCount> active{};
  int count = 0;
  for (const NotchSetting& n : s.notches) {
    if (n.hz >= 4000 || n.hz <= 0 || n.depth_db <= 0) continue;
    Biquad q = Notch(n);
    const Biquad& old = notches_[static_cast<std::size_t>(count)];
    if (count < notch_count_ && old.b0 == q.b0 && old.b1 == q.b1 && old.b2 == q.b2 && old.a2 == q.a2) q = old;
    active[static_cast<std::size_t>(count++)] = q;
  }
  notches_ = active;
  notch_count_ = count;
}

void Plant::Reset() {
  motor_speed_ = load_speed_ = motor_angle_ = load_angle_ = motor_accel_ = motor_torque_ = 0;
  encoder_ = 0;
  ClearLoops();
}

void Plant::Halt() {
  motor_speed_ = load_speed_ = motor_accel_ = 0;
  load_angle_ = motor_angle_;
  motor_torque_ = 0;
  ClearLoops();
}

void Plant::ClearLoops() {
  speed_feedback_ = speed_command_ = integral_ = deviation_ = 0;
  torque_reference_ = filtered_torque_ = torque_command_ = 0;
  limited_ = false;
  for (Biquad& q : notches_) q.z1 = q.z2 = 0;
}

void Plant::Step(const PlantCommand& c) {
  // ---- The amplifier: speed from the encoder, then the loops ------------------------
  const std::int64_t previous = encoder_;
  const double counts = motor_angle_ * pulses_per_rad_;
  encoder_ = static_cast<std::int64_t>(counts);
  if (counts < static_cast<double>(encoder_)) --encoder_;  // floor, without a library call in every step
  const double measured = static_cast<double>(encoder_ - previous) * rad_per_pulse_ * kPerStep;
  const bool energised = c.mode != LoopMode::kOff;
  if (energised && !energised_) ClearLoops();
  energised_ = energised;

  double brake = 0;
  if (!energised) {
    ClearLoops();
    speed_feedback_ = measured;
    torque_command_ = 0;
    brake = -brake_gain_ * motor_speed_;
  } else {
    speed_feedback_ += a_speed_ * (measured - speed_feedback_);
    double reference = 0;
    if (c.mode == LoopMode::kTorque) {
      speed_command_ = 0;
      reference = c.torque;
      // The speed limit of torque control takes the torque back above it.
      if (speed_feedback_ > torque_speed_limit_)
        reference = std::min(reference, kv_ * (torque_speed_limit_ - speed_feedback_));
      if (speed_feedback_ < -torque_speed_limit_)
        reference = std::max(reference, kv_ * (-torque_speed_limit_ - speed_feedback_));
    } else {
      if (c.mode == LoopMode::kPosition) {
        deviation_ = c.position - static_cast<double>(encoder_);
        speed_command_ = kp_ * deviation_ * rad_per_pulse_ + c.speed;
      } else {
        deviation_ = 0;
        speed_command_ = c.speed;
      }
      speed_command_ = std::clamp(speed_command_, -max_speed_, max_speed_);
      const double error = speed_command_ - speed_feedback_;
      // No integration while the limit holds the torque in the error's direction.
      if (!limited_ || (error > 0) != (torque_command_ > 0)) integral_ += error * kPlantStep * ti_inv_;
      reference = kv_ * (error + integral_);
    }
    torque_reference_ = reference;
    filtered_torque_ += a_torque_ * (reference + c.injection - filtered_torque_);
    double t = filtered_torque_;
    if (!c.bypass_notches)
      for (int i = 0; i < notch_count_; ++i) t = notches_[static_cast<std::size_t>(i)].Run(t);
    limited_ = t > forward_limit_ || t < -reverse_limit_;
    torque_command_ = std::clamp(t, -reverse_limit_, forward_limit_);
  }
  motor_torque_ += a_current_ * (torque_command_ - motor_torque_);

  // ---- The machine: semi-implicit Euler, velocities first -----------------------------
  const double shaft = stiffness_ * (motor_angle_ - load_angle_) + damping_ * (motor_speed_ - load_speed_);
  const double net = motor_torque_ + brake - shaft - viscous_ * motor_speed_;
  const double before = motor_speed_;
  const double free = motor_speed_ + net * kPlantStep * inv_jm_;
  if (motor_speed_ == 0 && std::abs(net) <= coulomb_) {
    motor_speed_ = 0;  // sticks
  } else {
    // Friction against the motion of this step; where it would reverse it, it stops it.
    const double direction = free != 0 ? free : motor_speed_;
    double w = free - std::copysign(coulomb_ * kPlantStep * inv_jm_, direction);
    if ((w > 0) != (direction > 0) || w == 0) w = 0;
    motor_speed_ = w;
  }
  motor_accel_ = (motor_speed_ - before) * kPerStep;
  if (jammed_) {
    load_speed_ = 0;
  } else {
    load_speed_ += (shaft + c.load_torque) * kPlantStep * inv_jl_;
  }
  motor_angle_ += motor_speed_ * kPlantStep;
  load_angle_ += load_speed_ * kPlantStep;
}

}  // namespace emu
