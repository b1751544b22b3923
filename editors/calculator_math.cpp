#include "editors/calculator_math.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

double UieAbBaseTravel(int mechanism, const SUieAbMachine_Data& m) {
  switch (mechanism) {
    case kUieAbBallScrew:
      return m.value;
    case kUieAbRackPinion:
      return m.mode == 1 ? m.value * kUieAbPi : m.teeth * m.module * kUieAbPi;
    case kUieAbChain:
      return m.mode == 1 ? m.value * kUieAbPi : m.teeth * m.chainPitch;
    case kUieAbTable:
      return 360.0;
    default:  // conveyor pulley, feed roll
      return m.value * kUieAbPi;
  }
}

double UieAbTravelPerTurn(int mechanism, const SUieAbMachine_Data& m) {
  return (static_cast<double>(m.gear1Motor) / m.gear1Work) * UieAbBaseTravel(mechanism, m) *
         (static_cast<double>(m.gear2Motor) / m.gear2Work);
}

std::int32_t UieAbEncoderBase(int encoder_code, std::int32_t other) {
  switch (encoder_code) {
    // The 16-bit choice is never offered; its base gives the 65536 pulses
    // per turn its label names.
    case kUieAbEnc16: return 16384;
    case kUieAbEnc18: return 65536;
    case kUieAbEnc20: return 262144;
    case kUieAbEnc24: return 4194304;
    default: return other;
  }
}

double UieAbUnitFactor(int unit_code) {
  switch (unit_code) {
    case kUieAbUnitM: return 1000.0;
    case kUieAbUnitInch: return 25.4;
    default: return 1.0;
  }
}

double UieAbStepSize(int step_code) {
  constexpr double kSteps[kUieAbStepCount] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001};
  return step_code >= 0 && step_code < kUieAbStepCount ? kSteps[step_code] : 0.01;
}

double UieAbPulsesPerUnit(int mechanism, const SUieAbMachine_Data& m, int encoder_code, std::int32_t other,
                          int unit_code, int step_code) {
  const double pulses = 4.0 * UieAbEncoderBase(encoder_code, other);
  return UieAbStepSize(step_code) * UieAbUnitFactor(unit_code) * pulses / UieAbTravelPerTurn(mechanism, m);
}

void UieAbNearestFraction(double x, std::int32_t* n, std::int32_t* d) {
  std::int32_t best_n = 1, best_d = 1;
  double best = 9.9e89;
  for (std::int32_t den = 1; den <= kUieAbMaxDenominator; ++den) {
    const double dd = den;
    const auto m = static_cast<std::int32_t>(std::trunc(dd * x));
    const double at_m = std::fabs(x - m / dd);
    if (at_m < best) {
      best = at_m;
      best_n = m;
      best_d = den;
    }
    // Then the numerators above m while the error keeps falling. Those below
    // m never come closer: m = trunc(d x) lies at or below d x (or within a
    // rounding above it) for x >= 0, each step down adding 1/d to the error,
    // and for x < 0 the walk down stops at 1 before it starts.
    double prev = at_m;
    for (std::int32_t num = m + 1; num <= kUieAbMaxNumerator; ++num) {
      const double err = std::fabs(x - num / dd);
      if (!(err < prev)) break;
      prev = err;
      if (err < best) {
        best = err;
        best_n = num;
        best_d = den;
      }
    }
  }
  *n = best_n;
  *d = best_d;
}

void UieAbGearFraction(double e, std::int32_t* numerator, std::int32_t* denominator) {
  if (e >= 1.0 || e <= -1.0) {
    UieAbNearestFraction(1.0 / e, denominator, numerator);
  } else {
    UieAbNearestFraction(e, numerator, denominator);
  }
}

double ArfResonance(double fa, double ratio) {
  if (ratio == 0) return 0.0;
  return std::sqrt(fa * fa / (1.0 - ratio / 100.0));
}

bool ArfRatio(double fa, double fr, double* ratio) {
  if (fr == 0) {
    *ratio = 0.0;
    return true;
  }
  // Rounded as the edit shows it, and read back.
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", (1.0 - fa * fa / (fr * fr)) * 100.0);
  const double r = std::atof(text);
  if (r < kArfRatioMin || r > kArfRatioMax) return false;
  *ratio = r == 0 ? 0.0 : r;  // "-0" reads back as -0.0
  return true;
}
