// The calculators' arithmetic: the electronic gear of a machine as a reduced
// fraction, and the relation of the vibration-suppression columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "editors/calculator_math.h"

namespace {

// Checks how a machine's mechanics become a gear fraction, and the vibration relation in both
// directions. Mechanism, value and gears give the travel per motor turn; the encoder's pulses over
// that travel, counted in steps, give the ratio e, which UieAbGearFraction turns into numerator
// and denominator. The two vibration tests share value pairs, so the formula and its inverse are
// held to each other. Gear terms left out of Machine are 1 and leave the travel unchanged.
SUieAbMachine_Data Machine(double value, std::int32_t g1m = 1, std::int32_t g1w = 1, std::int32_t g2m = 1,
                           std::int32_t g2w = 1) {
  SUieAbMachine_Data m;
  m.value = value;
  m.gear1Motor = g1m;
  m.gear1Work = g1w;
  m.gear2Motor = g2m;
  m.gear2Work = g2w;
  return m;
}

TEST(GearFraction, MachinesGiveTheirReducedFractions) {
  struct Case {
    const char* what;
    int mechanism;
    SUieAbMachine_Data machine;
    int unit, step;
    std::int32_t numerator, denominator;
  } cases[] = {
      {"ball screw lead 10, step 0.001", kUieAbBallScrew, Machine(10), kUieAbUnitMm, 3, 1048576, 625},
      {"rotary table, step 0.01", kUieAbTable, Machine(20), kUieAbUnitDeg, 2, 524288, 1125},
      {"lead 15 through gears 1/3 and 2/5", kUieAbBallScrew, Machine(15, 1, 3, 2, 5), kUieAbUnitMm, 3, 1048576, 125},
      {"lead 25.4 in inch, step 0.001", kUieAbBallScrew, Machine(25.4), kUieAbUnitInch, 3, 2097152, 125},
  };
  for (const auto& c : cases) {
    // First row by hand: 10 mm hold 10000 steps of 0.001, and 16777216/10000 reduces by 16 to
    // 1048576/625. In the third, the gears cut 15 mm to 15 * 1/3 * 2/5 = 2 mm, so 2000 steps and
    // 1048576/125. The resolution argument 2000 does not enter with this encoder.
    const double e = UieAbPulsesPerUnit(c.mechanism, c.machine, kUieAbEnc24, 2000, c.unit, c.step);
    std::int32_t n = -1, d = -1;
    UieAbGearFraction(e, &n, &d);
    EXPECT_EQ(n, c.numerator) << c.what << " e=" << e;
    EXPECT_EQ(d, c.denominator) << c.what;
  }
}

TEST(GearFraction, RackAndPinionByModuleTravelsTeethTimesModuleTimesTheOldPi) {
  SUieAbMachine_Data m;  // 36 teeth, module 2.0, by module
  EXPECT_DOUBLE_EQ(UieAbBaseTravel(kUieAbRackPinion, m), 72 * 3.1415929203539825);
  // In mode 1 the value is the diameter, and teeth and module drop out.
  m.mode = 1;
  m.value = 50;
  EXPECT_DOUBLE_EQ(UieAbBaseTravel(kUieAbRackPinion, m), 50 * 3.1415929203539825);
  // 29622272/399375 exactly: beyond the terms' limit, so the nearest fraction.
  m.mode = 0;
  const double e = UieAbPulsesPerUnit(kUieAbRackPinion, m, kUieAbEnc24, 0, kUieAbUnitMm, 3);
  std::int32_t n = 0, d = 0;
  UieAbGearFraction(e, &n, &d);
  EXPECT_LE(n, kUieAbMaxNumerator);
  EXPECT_LE(d, kUieAbMaxDenominator);
  // The tolerance is relative: with e near 74.17 the fraction may be off by about 7e-10.
  EXPECT_NEAR(static_cast<double>(n) / d, e, e * 1e-11);
}

TEST(GearFraction, TravelsOfTheOtherMechanisms) {
  SUieAbMachine_Data m = Machine(30, 2, 1);
  m.teeth = 20;
  EXPECT_DOUBLE_EQ(UieAbTravelPerTurn(kUieAbConveyor, m), 2 * 30 * kUieAbPi);
  EXPECT_DOUBLE_EQ(UieAbTravelPerTurn(kUieAbFeedRoll, m), 2 * 30 * kUieAbPi);
  // Teeth times the 12.7 mm pitch of chain number 40, doubled by gear 1 at 2/1.
  EXPECT_DOUBLE_EQ(UieAbTravelPerTurn(kUieAbChain, m), 2 * 20 * 12.7);
  m.mode = 1;
  EXPECT_DOUBLE_EQ(UieAbTravelPerTurn(kUieAbChain, m), 2 * 30 * kUieAbPi);
  // A table's turn is 360 degrees whatever the value, so just the gear counts.
  EXPECT_DOUBLE_EQ(UieAbTravelPerTurn(kUieAbTable, m), 720.0);
  EXPECT_DOUBLE_EQ(UieAbStepSize(-1), 0.01);  // no step chosen
  EXPECT_EQ(UieAbEncoderBase(kUieAbEncOther, 1234), 1234);
  EXPECT_DOUBLE_EQ(UieAbUnitFactor(kUieAbUnitInch), 25.4);
}

TEST(GearFraction, ExactRatiosComeBackReducedAndTheSmallestTieWins) {
  struct Case {
    double x;
    std::int32_t n, d;
  } cases[] = {{0.5, 1, 2}, {0.6, 3, 5}, {0.25, 1, 4}, {2.0, 2, 1}, {1.0, 1, 1}, {-0.75, -3, 4}};
  // 0.5 is also 2/4 or 3/6, equally near, so the lowest terms must win; a negative ratio carries
  // its sign in the numerator.
  for (const auto& c : cases) {
    std::int32_t n = 0, d = 0;
    UieAbGearFraction(c.x, &n, &d);
    EXPECT_EQ(n, c.n) << c.x;
    EXPECT_EQ(d, c.d) << c.x;
  }
}

TEST(GearFraction, ARatioNoFractionReachesHasAZeroTerm) {
  std::int32_t n = -1, d = -1;
  UieAbGearFraction(1e9, &n, &d);  // 1/e below half of 1/2^22
  EXPECT_EQ(d, 0);
  UieAbGearFraction(0.0, &n, &d);  // an "other" resolution of 0
  EXPECT_EQ(n, 0);
}

std::string Fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

TEST(VibrationRelation, ResonanceOfFrequencyAndRatio) {
  struct Case {
    double fa, r;
    const char* fr;
  } cases[] = {{100.0, 36, "125.000"}, {300.0, 80, "670.820"}, {100.0, 0, "0.000"}, {1.0, 50, "1.414"}};
  // The relation is fa / sqrt(1 - r/100): 100 Hz at 36 % gives 100 / 0.8 = 125. A ratio of 0
  // yields 0, not fa.
  for (const auto& c : cases) EXPECT_EQ(Fixed(ArfResonance(c.fa, c.r), 3), c.fr) << c.fa << " " << c.r;
}

TEST(VibrationRelation, RatioOfFrequencyAndResonance) {
  struct Case {
    double fa, fr;
    bool ok;
    double r;
  } cases[] = {{100.0, 125.0, true, 36}, {100.0, 100.0, true, 0}, {100.0, 0.0, true, 0},
               {100.0, 90.0, false, 0},  {300.0, 670.820, true, 80}, {100.0, 500.0, false, 0}};
  for (const auto& c : cases) {
    // The -7 shows that a refused pair leaves r untouched. Refused are a resonance below fa and a
    // ratio too high, as 100 and 500 give 96 %; 670.820 must come back as exactly 80, so the
    // result is rounded.
    double r = -7;
    EXPECT_EQ(ArfRatio(c.fa, c.fr, &r), c.ok) << c.fa << " " << c.fr;
    EXPECT_EQ(r, c.ok ? c.r : -7) << c.fa << " " << c.fr;
  }
}

}  // namespace
