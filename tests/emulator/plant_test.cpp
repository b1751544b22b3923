// The simulated machine and its loops: the frequency response the servo
// analysis will measure, with and without a notch.
#include "emulator/plant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Response {
  double speed_per_motor_torque;  // the machine alone
  double speed_per_excitation;    // through the loops and filters
};

// Holds position and excites the torque command with a sine; the amplitude of
// the motor speed against the motor's torque and against the excitation,
// from 0.2 s of samples after 0.2 s of settling (lock-in).
Response Measure(emu::Plant plant, double hz, double amplitude) {
  emu::PlantCommand c;
  c.mode = emu::LoopMode::kPosition;
  const double w = 2 * emu::kPi * hz;
  constexpr int kSettle = 4000, kMeasure = 4000;
  double ws = 0, wc = 0, ts = 0, tc = 0;
  for (int k = 0; k < kSettle + kMeasure; ++k) {
    const double t = k * emu::kPlantStep;
    c.injection = amplitude * std::sin(w * t);
    plant.Step(c);
    if (k < kSettle) continue;
    ws += plant.MotorSpeed() * std::sin(w * t);
    wc += plant.MotorSpeed() * std::cos(w * t);
    ts += plant.MotorTorque() * std::sin(w * t);
    tc += plant.MotorTorque() * std::cos(w * t);
  }
  const double speed = std::hypot(ws, wc) * 2 / kMeasure;
  return {speed / (std::hypot(ts, tc) * 2 / kMeasure), speed / amplitude};
}

TEST(Plant, TorqueToSpeedResponsePeaksAtTheResonanceAndANotchThereLowersIt) {
  struct Case {
    double resonance_hz, load_ratio;
  };
  const Case cases[] = {{560, 4}, {400, 2}, {800, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.resonance_hz);
    emu::Mechanics m;
    m.resonance_hz = k.resonance_hz;
    m.load_ratio = k.load_ratio;
    emu::ServoSettings s;
    s.inertia_ratio = k.load_ratio;  // tuned to the machine, so the loops stay linear
    emu::Plant plant;
    plant.Configure(m, s);
    const double torque = 0.3 * m.rated_torque;
    // The peak of the machine's response, searched in 2 Hz steps within 8 %.
    double peak_hz = 0, peak = 0;
    for (double f = k.resonance_hz * 0.92; f <= k.resonance_hz * 1.08; f += 2) {
      const double r = Measure(plant, f, torque).speed_per_motor_torque;
      if (r > peak) {
        peak = r;
        peak_hz = f;
      }
    }
    EXPECT_NEAR(peak_hz, k.resonance_hz, k.resonance_hz * 0.02);
    // The anti-resonance below it is a dip.
    const double anti = emu::AntiResonanceHz(m);
    EXPECT_LT(Measure(plant, anti, torque).speed_per_motor_torque, peak / 20);

    // A notch of 20 dB on the peak takes the excitation's response there down.
    const double open = Measure(plant, peak_hz, torque).speed_per_excitation;
    s.notches[0] = {peak_hz, 20, 2};
    plant.Configure(m, s);
    const double notched = Measure(plant, peak_hz, torque).speed_per_excitation;
    EXPECT_LT(notched, open / 10);
    // An octave above it the notch takes little.
    const double above_notched = Measure(plant, 2 * peak_hz, torque).speed_per_excitation;
    s.notches[0] = {4000, 0, 2};
    plant.Configure(m, s);
    EXPECT_GT(above_notched, 0.75 * Measure(plant, 2 * peak_hz, torque).speed_per_excitation);
  }
}

TEST(Plant, ServoOffBringsTheMotorToRestAndTheLimitsHoldTheTorque) {
  emu::Plant plant;
  emu::Mechanics m;
  emu::ServoSettings s;
  s.forward_limit_pct = 150;
  s.reverse_limit_pct = 80;
  plant.Configure(m, s);
  emu::PlantCommand c;
  c.mode = emu::LoopMode::kSpeed;
  c.speed = 300;  // rad/s, far above what 150 % gives in a few steps
  double most = 0;
  for (int k = 0; k < 2000; ++k) {
    plant.Step(c);
    most = std::max(most, plant.TorqueCommand());
  }
  EXPECT_NEAR(most, 1.5 * m.rated_torque, 1e-9);
  EXPECT_TRUE(plant.TorqueLimited() || plant.MotorSpeed() > 290);
  c.speed = -300;
  double least = 0;
  for (int k = 0; k < 200; ++k) {
    plant.Step(c);
    least = std::min(least, plant.TorqueCommand());
  }
  EXPECT_NEAR(least, -0.8 * m.rated_torque, 1e-9);
  // Servo off: the dynamic brake and friction stop it within half a second.
  c.mode = emu::LoopMode::kOff;
  for (int k = 0; k < 10000; ++k) plant.Step(c);
  EXPECT_EQ(plant.MotorSpeed(), 0);
  EXPECT_EQ(plant.TorqueCommand(), 0);
}

}  // namespace
