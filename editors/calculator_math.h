#pragma once
// The arithmetic of page 1's two calculators, apart from their dialogs.
//
// Electronic gear: the machine (one of six mechanisms, up to two gear
// stages), the encoder and the command unit with its smallest step give the
// encoder pulses per command unit e, and e is written as the nearest fraction
// numerator/denominator with both terms at most 2^22 (+1).
//
// Vibration suppression: per stage the anti-resonance frequency fa, the
// workpiece inertia ratio r [%] and the resonance frequency fr are tied by
// fr = sqrt(fa^2 / (1 - r / 100)).
//
// Plain functions; any thread.
#include <cstdint>

// The mechanisms, in the order of the calculator's tabs.
enum UieAbMechanism : int {
  kUieAbBallScrew = 0,
  kUieAbRackPinion = 1,
  kUieAbConveyor = 2,
  kUieAbChain = 3,
  kUieAbTable = 4,
  kUieAbFeedRoll = 5,
  kUieAbMechanismCount = 6,
};

// pi as the calculator has always taken it: 355/113, not the exact value, so
// that results stay those users know.
constexpr double kUieAbPi = 355.0 / 113.0;

// The description of one mechanism (one record per tab).
struct SUieAbMachine_Data {
  std::uint8_t mode = 0;    // pinion: 1 by diameter, 0 by module and teeth; chain: 1 by diameter, 0 by number
  double value = 20.0;      // lead, pinion, pulley, sprocket or roll diameter [mm]
  std::int32_t teeth = 36;  // pinion or sprocket
  double module = 2.0;      // pinion module [mm]
  std::int32_t gear1Motor = 1, gear1Work = 1;
  std::int32_t gear2Motor = 1, gear2Work = 1;
  std::int32_t chainNumber = 40;
  double chainPitch = 12.7;  // [mm]
};

// The result and the choices remembered for the next opening.
struct SUieAbResult_Data {
  std::int32_t numerator = 0;
  std::int32_t denominator = 0;
  std::int32_t step = 0;      // smallest step 1, 0.1, ... 0.00001 (code 0..5)
  std::int32_t unit = 0;      // 0 mm, 1 m, 2 inch
  std::int32_t encoder = 4;   // 0 16 bits, 2 18 bits, 3 20 bits, 4 24 bits, 5 other
  std::int32_t baseValue = 2000;
  std::int32_t tab = 0;
};

// Encoder codes and the unit codes.
constexpr int kUieAbEnc16 = 0, kUieAbEnc18 = 2, kUieAbEnc20 = 3, kUieAbEnc24 = 4, kUieAbEncOther = 5;
constexpr int kUieAbUnitMm = 0, kUieAbUnitM = 1, kUieAbUnitInch = 2, kUieAbUnitDeg = 3;
constexpr int kUieAbStepCount = 6;

// The roller-chain table of the chain settings (number, pitch in mm).
struct UieAbChainRow {
  std::int32_t number;
  double pitch;
};
constexpr UieAbChainRow kUieAbChains[] = {
    {11, 3.7465}, {15, 4.762},  {25, 6.35},   {35, 9.525},  {37, 12.7},   {38, 12.7},  {40, 12.7},
    {41, 12.7},   {50, 15.875}, {60, 19.05},  {80, 25.4},   {100, 31.75}, {120, 38.1}, {140, 44.45},
    {160, 50.8},  {180, 57.15}, {200, 63.5},  {240, 76.2},  {320, 101.6}, {400, 127.0},
};

// Travel of the work per turn of the mechanism's own shaft b [mm, or degrees
// for the table].
double UieAbBaseTravel(int mechanism, const SUieAbMachine_Data& m);
// Travel per motor turn L: b through both gear stages.
double UieAbTravelPerTurn(int mechanism, const SUieAbMachine_Data& m);
// Encoder base value R of an encoder code (4 x R pulses per motor turn); the
// "other" code takes `other`.
std::int32_t UieAbEncoderBase(int encoder_code, std::int32_t other);
// Unit factor [mm per unit]: mm 1, m 1000, inch 25.4, deg 1.
double UieAbUnitFactor(int unit_code);
// Smallest step of a step code; 0.01 for a code outside 0..5 (no step chosen).
double UieAbStepSize(int step_code);

// Pulses per command unit e = s x u x 4R / L.
double UieAbPulsesPerUnit(int mechanism, const SUieAbMachine_Data& m, int encoder_code, std::int32_t other,
                          int unit_code, int step_code);

// Largest denominator the search visits, and the largest numerator.
constexpr std::int32_t kUieAbMaxDenominator = 4194304;
constexpr std::int32_t kUieAbMaxNumerator = kUieAbMaxDenominator + 1;

// Nearest fraction n/d of x (|x| < 1) over d = 1..2^22: the smallest
// denominator wins a tie, so an exact ratio comes back reduced. Starts from
// 1/1, so the answer may have n = 0 when x is tinier than any 1/d can reach.
void UieAbNearestFraction(double x, std::int32_t* n, std::int32_t* d);
// e as numerator/denominator: |e| >= 1 searches 1/e and swaps the terms.
void UieAbGearFraction(double e, std::int32_t* numerator, std::int32_t* denominator);

// ---- Vibration suppression
constexpr double kArfFaMin = 1.0, kArfFaMax = 300.0;
constexpr int kArfRatioMin = 0, kArfRatioMax = 80;
constexpr double kArfFrMin = 0.0, kArfFrMax = 3000.0;

// fr of fa and r; 0 when r is 0.
double ArfResonance(double fa, double ratio);
// r of fa and fr, rounded to an integer as "%.0f" prints it; 0 when fr is 0.
// False when it falls outside 0..80 (then `ratio` is not written).
bool ArfRatio(double fa, double fr, double* ratio);
