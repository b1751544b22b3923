// The pictures of the test-run dialogs, drawn by rule when the module is
// built: the sequence test's five (the host controller testing its sequence
// on an amplifier without a motor, the status display blinking, the power
// switched off to leave the mode), and the easy dialogs' four (the speed of
// the pattern run, easy tuning and slow run over time, forward and reverse,
// and the regenerative resistor their warning asks for).
#include <cmath>
#include <vector>

#include "resources/mqd9/draw/canvas.h"
#include "resources/mqd9/draw/pictures.h"

namespace rsc::mqd9 {

namespace {

constexpr std::uint32_t kPaper = 0xFFF0F0F0, kInk = 0xFF2A3038, kCase = 0xFFC8CCD0, kBody = 0xFF8C9AA8,
                        kDark = 0xFF303840, kDisplay = 0xFF102010, kSegment = 0xFF40E040, kLed = 0xFFFF8000,
                        kCable = 0xFF5E6A76, kMotor = 0xFF505860, kCross = 0xFFD03020, kModule = 0xFFE8ECF0,
                        kGreen = 0xFF30B040, kRay = 0xFFE0C020, kSpeed = 0xFF2060C0, kGain = 0xFFE07010,
                        kAxis = 0xFF606870, kResistor = 0xFFC89858, kHeat = 0xFFE04020;
constexpr double kPi = 3.14159265358979323846;

// The programmable controller: a rack of modules with their lamps.
void Controller(Canvas& c, double x, double y, double w, double h) {
  c.Frame(x, y, x + w, y + h, kCase);
  const double mw = (w - 8) / 4;
  for (int i = 0; i < 4; ++i) {
    const double mx = x + 4 + i * mw;
    c.Frame(mx, y + 4, mx + mw - 2, y + h - 4, i == 0 ? kBody : kModule);
    for (int k = 0; k < 3; ++k) c.Disc(mx + mw / 2 - 1, y + 10 + k * 6, 1.6, i == 0 ? kLed : kGreen);
  }
}

// The amplifier with its display, its lamp and its terminals.
void Amplifier(Canvas& c, double x, double y, double w, double h) {
  c.Frame(x, y, x + w, y + h, kBody);
  c.Rect(x + 4, y + 4, x + w - 4, y + 14, kDisplay);
  for (int d = 0; d < 3; ++d) {
    const double sx = x + 6 + d * (w - 12) / 3;
    c.Line({sx, y + 7}, {sx + 4, y + 7}, 1.2, kSegment);
    c.Line({sx, y + 11}, {sx + 4, y + 11}, 1.2, kSegment);
    c.Line({sx + 4, y + 7}, {sx + 4, y + 11}, 1.2, kSegment);
  }
  c.Disc(x + 7, y + 19, 1.8, kLed);
  for (int row = 0; row < 3; ++row)
    for (int t = 0; t < 3; ++t) c.Rect(x + 5 + t * 6, y + 25 + row * 5, x + 8 + t * 6, y + 27 + row * 5, kCase);
}

// A motor, struck through: the test runs without one.
void NoMotor(Canvas& c, double cx, double cy, double r) {
  c.Disc(cx, cy, r + 1, kInk);
  c.Disc(cx, cy, r, kMotor);
  c.Disc(cx, cy, r * 0.25, kInk);
  c.Line({cx - r - 3, cy - r - 3}, {cx + r + 3, cy + r + 3}, 3, kCross);
  c.Line({cx - r - 3, cy + r + 3}, {cx + r + 3, cy - r - 3}, 3, kCross);
}

void Overview(Canvas& c) {
  Controller(c, 8, 10, 56, 44);
  c.Arrow({66, 32}, {106, 32}, kCable);
  Amplifier(c, 110, 8, 30, 48);
  c.Path({{140, 44}, {150, 44}, {150, 32}, {158, 32}}, 2, kCable);
  NoMotor(c, 176, 32, 13);
}

void ControllerOnly(Canvas& c) {
  Controller(c, 6, 6, 52, 36);
  c.Line({58, 24}, {63, 24}, 2.2, kCable);
}

void AmplifierWithoutMotor(Canvas& c) {
  Amplifier(c, 6, 2, 26, 44);
  c.Path({{32, 38}, {40, 38}, {40, 24}, {44, 24}}, 2, kCable);
  NoMotor(c, 52, 24, 7);
}

// The status display with its digits blinking.
void BlinkingDisplay(Canvas& c) {
  c.Frame(8, 10, 56, 38, kDark);
  c.Rect(11, 13, 53, 35, kDisplay);
  for (int d = 0; d < 3; ++d) {
    const double sx = 15 + d * 13;
    for (double y : {16.0, 24.0, 32.0}) c.Line({sx, y}, {sx + 7, y}, 1.8, kSegment);
    for (double x : {sx, sx + 7}) {
      c.Line({x, 16}, {x, 24}, 1.8, kSegment);
      c.Line({x, 24}, {x, 32}, 1.8, kSegment);
    }
  }
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4, cx = 32, cy = 24;
    const double rx = 31, ry = 22;
    c.Line({cx + std::cos(a) * rx, cy + std::sin(a) * ry}, {cx + std::cos(a) * (rx + 3), cy + std::sin(a) * (ry + 3)},
           1.6, kRay);
  }
}

// The main and control power switched off: a breaker with its lever down.
void PowerOff(Canvas& c) {
  c.Frame(18, 4, 46, 44, kCase);
  c.Rect(28, 12, 36, 36, kDark);
  c.Rect(27, 26, 37, 34, kModule);  // the lever, down
  c.Line({8, 8}, {18, 8}, 2, kCable);
  c.Line({8, 40}, {18, 40}, 2, kCable);
  c.Line({46, 8}, {56, 8}, 2, kCable);
  c.Line({46, 40}, {56, 40}, 2, kCable);
  c.Disc(56, 24, 5, kCross);
  c.Rect(53, 23, 59, 25, kPaper);
}

// The speed over time of the easy dialogs: a time axis through the middle,
// forward runs above it and reverse runs below.
constexpr double kRunLeft = 8, kRunAxis = 32;

void RunAxes(Canvas& c, double right) {
  c.Line({kRunLeft, 4}, {kRunLeft, 60}, 1.2, kAxis);
  c.Line({kRunLeft, 4}, {kRunLeft - 3, 9}, 1.2, kAxis);
  c.Line({kRunLeft, 4}, {kRunLeft + 3, 9}, 1.2, kAxis);
  c.Line({kRunLeft, kRunAxis}, {right, kRunAxis}, 1.2, kAxis);
  c.Line({right, kRunAxis}, {right - 5, kRunAxis - 3}, 1.2, kAxis);
  c.Line({right, kRunAxis}, {right - 5, kRunAxis + 3}, 1.2, kAxis);
}

// One run from `x`: `ramp` to reach `speed` (negative in reverse), `flat` at
// it, `ramp` to stop. Gives the time it ends.
double Run(Canvas& c, double x, double ramp, double flat, double speed) {
  const double y = kRunAxis - speed;
  c.Path({{x, kRunAxis}, {x + ramp, y}, {x + ramp + flat, y}, {x + 2 * ramp + flat, kRunAxis}}, 2, kSpeed);
  return x + 2 * ramp + flat;
}

// The pattern run: the same forward and reverse runs, again and again until
// the user stops it.
void PatternRun(Canvas& c) {
  RunAxes(c, 106);
  double x = kRunLeft + 3;
  for (int i = 0; i < 2; ++i) {
    x = Run(c, x, 5, 6, 18) + 5;
    x = Run(c, x, 5, 6, -18) + 5;
  }
  for (int k = 0; k < 3; ++k) c.Disc(x - 1 + k * 4, kRunAxis - 4, 1.2, kSpeed);
  // Round and round: a circle of an arrow.
  const double cx = 118, cy = 32, r = 6, first = -80, last = 220;
  std::vector<P> arc;
  for (double d = first; d <= last; d += 10)
    arc.push_back({cx + r * std::cos(d * kPi / 180), cy + r * std::sin(d * kPi / 180)});
  c.Path(arc, 1.8, kGain);
  const double a = last * kPi / 180, tx = -std::sin(a), ty = std::cos(a);
  const P tip{cx + r * std::cos(a) + tx * 2, cy + r * std::sin(a) + ty * 2};
  for (double turn : {-0.6, 0.6}) {
    const double bx = -(tx * std::cos(turn) - ty * std::sin(turn)), by = -(tx * std::sin(turn) + ty * std::cos(turn));
    c.Line(tip, {tip.x + bx * 4.5, tip.y + by * 4.5}, 1.8, kGain);
  }
}

// Easy tuning: forward and reverse runs while the gain (above) is raised
// run by run; the acceleration grows steeper with it.
void EasyTuning(Canvas& c) {
  RunAxes(c, 122);
  double x = kRunLeft + 3;
  std::vector<P> gain;
  for (double ramp : {7.0, 5.0, 3.0}) {
    const double start = x, level = 11 - (7 - ramp) * 1.5;
    x = Run(c, x, ramp, 3, 14) + 2;
    x = Run(c, x, ramp, 3, -14) + 2;
    gain.push_back({start, level});
    gain.push_back({x, level});
  }
  c.Path(gain, 1.6, kGain);
}

// The slow run: one forward and one reverse run at a low speed, then the end.
void SlowRun(Canvas& c) {
  RunAxes(c, 122);
  const double x = Run(c, Run(c, kRunLeft + 3, 10, 26, 9) + 6, 10, 26, -9);
  c.Line({x + 4, kRunAxis - 10}, {x + 4, kRunAxis + 10}, 2, kCross);
}

// The regenerative resistor, hot: its body on two leads, the heat rising.
void RegenResistor(Canvas& c) {
  c.Line({2, 24}, {8, 24}, 1.6, kInk);
  c.Line({24, 24}, {30, 24}, 1.6, kInk);
  c.Frame(7, 19, 25, 29, kResistor);
  for (double x : {11.0, 15.0, 19.0}) c.Rect(x, 20, x + 2, 28, kHeat);
  for (double x : {9.0, 16.0, 23.0}) {
    std::vector<P> wave;
    for (int k = 0; k <= 12; ++k) wave.push_back({x + 1.8 * std::sin(k * kPi / 3), 16.0 - k});
    c.Path(wave, 1.4, kHeat);
  }
}

}  // namespace

void DrawTrialPicture(TrialPicture which, std::uint32_t* px) {
  const TrialPictureSize size = kTrialPictureSizes[which];
  Canvas c(px, size.width, size.height, kPaper, kInk);
  switch (which) {
    case kSeqTestOverview: Overview(c); break;
    case kSeqTestController: ControllerOnly(c); break;
    case kSeqTestAmplifier: AmplifierWithoutMotor(c); break;
    case kSeqTestDisplay: BlinkingDisplay(c); break;
    case kSeqTestPowerOff: PowerOff(c); break;
    case kEasyPattern: PatternRun(c); break;
    case kEasyTuning: EasyTuning(c); break;
    case kEasySlowRun: SlowRun(c); break;
    case kEasyRegen: RegenResistor(c); break;
    case kTrialPictureCount: break;
  }
}

}  // namespace rsc::mqd9
