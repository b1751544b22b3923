// The pictures of the test-run dialogs, drawn by rule when the module is
// built: the sequence test's five (the host controller testing its sequence
// on an amplifier without a motor, the status display blinking, the power
// switched off to leave the mode).
#include <cmath>

#include "resources/mqd9/draw/canvas.h"
#include "resources/mqd9/draw/pictures.h"

namespace rsc::mqd9 {

namespace {

constexpr std::uint32_t kPaper = 0xFFF0F0F0, kInk = 0xFF2A3038, kCase = 0xFFC8CCD0, kBody = 0xFF8C9AA8,
                        kDark = 0xFF303840, kDisplay = 0xFF102010, kSegment = 0xFF40E040, kLed = 0xFFFF8000,
                        kCable = 0xFF5E6A76, kMotor = 0xFF505860, kCross = 0xFFD03020, kModule = 0xFFE8ECF0,
                        kGreen = 0xFF30B040, kRay = 0xFFE0C020;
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
    case kTrialPictureCount: break;
  }
}

}  // namespace rsc::mqd9
