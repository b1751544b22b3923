#pragma once
// The command generator of the amplifier's own runs: a trapezoidal profile on
// the position command, by velocity (jog) or to a target (positioning, skip
// feed, homing moves, back-and-forth runs). Positions in encoder pulses,
// velocities in pulses per second, accelerations in pulses per second squared
// (0: at once). Plain and deterministic; one call per control step.
#include <algorithm>
#include <cmath>

namespace emu {

struct Profile {
  double velocity = 0;

  // Ramps the velocity toward `target` and moves `position` by one step.
  void TowardVelocity(double target, double accel, double decel, double dt, double& position) {
    velocity = Ramp(velocity, target, accel, decel, dt);
    position += velocity * dt;
  }

  // Moves `position` toward `target` at no more than `vmax`, so that it stops
  // there; true once it stands on it.
  bool TowardPosition(double target, double vmax, double accel, double decel, double dt, double& position) {
    const double remaining = target - position;
    if (remaining == 0 && velocity == 0) return true;
    // The fastest speed from which the deceleration still stops on the target.
    const double reach = decel > 0 ? std::sqrt(2 * decel * std::abs(remaining)) : vmax;
    const double wanted = std::copysign(std::min(vmax, reach), remaining);
    velocity = Ramp(velocity, wanted, accel, decel, dt);
    const double next = position + velocity * dt;
    if ((target - next) * remaining <= 0 || std::abs(target - next) < 1e-6) {
      position = target;
      velocity = 0;
      return true;
    }
    position = next;
    return false;
  }

 private:
  static double Ramp(double v, double target, double accel, double decel, double dt) {
    if (v == target) return v;
    // Speeding up away from zero takes the acceleration, everything else the deceleration.
    const bool speeding_up = std::abs(target) > std::abs(v) && (v == 0 || (v > 0) == (target > 0));
    const double rate = speeding_up ? accel : decel;
    if (rate <= 0) return target;
    const double step = rate * dt;
    return v < target ? std::min(v + step, target) : std::max(v - step, target);
  }
};

}  // namespace emu
