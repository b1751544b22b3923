// The small pictures of parameters that the information window shows beside
// a parameter's texts, by the names the definition tables give them: one
// 200 x 120 picture each, drawn by rule when the module is built.
#include <cmath>
#include <vector>

#include "resources/mqd9/draw/canvas.h"
#include "resources/mqd9/draw/pictures.h"

namespace rsc::mqd9 {

namespace {

constexpr int kW = kParamPictureWidth, kH = kParamPictureHeight;
constexpr std::uint32_t kPaper = 0xFFFFFFFF, kInk = 0xFF2A3038, kAxis = 0xFF5E6A76, kGrid = 0xFFE2E6EA,
                        kCurve = 0xFF2F6FC0, kRef = 0xFFB0B8C0, kAccent = 0xFFD0602A, kSteel = 0xFF9AA6B2,
                        kGearFace = 0xFFB8C2CC, kMotor = 0xFF3F67A0, kLoad = 0xFFE39B3A, kTerminal = 0xFF6E7E8E;

// A square pulse train from x0 to x1 with `n` pulses.
void Pulses(Canvas& c, double x0, double x1, double y, int n, std::uint32_t col) {
  const double period = (x1 - x0) / n, hi = y - 14;
  std::vector<P> path{{x0, y}};
  for (int i = 0; i < n; ++i) {
    const double a = x0 + i * period, b = a + period / 2;
    path.insert(path.end(), {{a, y}, {a, hi}, {b, hi}, {b, y}});
  }
  path.push_back({x1, y});
  c.Path(path, 2, col);
}

// Axes of a frequency response with a light grid: the plot box.
void Plot(Canvas& c) {
  for (double x = 40; x < 190; x += 30) c.Line({x, 14}, {x, 100}, 1, kGrid);
  for (double y = 20; y < 100; y += 20) c.Line({24, y}, {190, y}, 1, kGrid);
  c.Arrow({24, 104}, {192, 104}, kAxis, false);
  c.Arrow({24, 104}, {24, 8}, kAxis, false);
}

void GearRatio(Canvas& c) {
  // Command pulses in, the gear pair (numerator over denominator), more pulses out.
  Pulses(c, 8, 62, 70, 3, kInk);
  c.Arrow({64, 60}, {80, 60}, kAxis, false);
  c.Gear(104, 60, 22, 16, kGearFace, kAxis);
  c.Gear(136, 52, 12, 9, kSteel, kAxis);
  c.Arrow({152, 60}, {166, 60}, kAxis, false);
  Pulses(c, 166, 196, 70, 4, kAccent);
}

void LowPass(Canvas& c) {
  Plot(c);
  std::vector<P> curve;
  for (double x = 26; x <= 188; x += 2) {
    const double f = std::pow(10.0, (x - 26) / 54.0), gain = 1 / std::sqrt(1 + std::pow(f / 8, 2));
    curve.push_back({x, 30 + (1 - gain) * 120});
  }
  for (P& p : curve) p.y = std::min(p.y, 100.0);
  c.Path(curve, 2.4, kCurve);
  c.Line({26 + 54 * std::log10(8.0), 24}, {26 + 54 * std::log10(8.0), 100}, 1.5, kAccent);
}

void Notch(Canvas& c) {
  Plot(c);
  std::vector<P> curve;
  const double centre = 110;
  for (double x = 26; x <= 188; x += 1) {
    const double d = (x - centre) / 9;
    curve.push_back({x, 30 + 66 / (1 + d * d)});
  }
  c.Path(curve, 2.4, kCurve);
  c.Line({centre, 14}, {centre, 100}, 1.5, kAccent);
}

void VibSup(Canvas& c) {
  // The motor, the spring of a soft coupling, the load; above, the load's
  // swing without suppression (grey) and with it (blue).
  c.Frame(10, 80, 46, 110, kMotor);
  std::vector<P> spring{{46, 95}};
  for (int i = 0; i < 8; ++i) spring.push_back({52 + i * 7.0, i % 2 ? 101.0 : 89.0});
  spring.push_back({110, 95});
  c.Path(spring, 2, kInk);
  c.Frame(110, 82, 150, 108, kLoad);
  c.Arrow({156, 95}, {190, 95}, kAxis, false);
  std::vector<P> free_swing, damped;
  for (double x = 10; x <= 190; x += 1) {
    const double t = (x - 10) / 180;
    const double step = 40 - 26 * (1 - std::exp(-t * 10));
    free_swing.push_back({x, step + 14 * std::exp(-t * 1.5) * std::sin(t * 40)});
    damped.push_back({x, step});
  }
  c.Path(free_swing, 1.8, kRef);
  c.Path(damped, 2.4, kCurve);
}

// A terminal block of four screws; `in` draws the signal coming in from the left.
void Terminals(Canvas& c, bool in) {
  c.Frame(70, 20, 130, 100, kTerminal);
  for (int i = 0; i < 4; ++i) {
    const double y = 32 + i * 19;
    c.Disc(100, y, 7, kSteel);
    c.Line({95, y - 5}, {105, y + 5}, 1.6, kInk);
    if (i == 1) {
      if (in) c.Arrow({14, y}, {88, y}, kAccent, false);
      else c.Arrow({112, y}, {186, y}, kAccent, false);
    }
  }
}

void Input(Canvas& c) { Terminals(c, true); }
void Output(Canvas& c) { Terminals(c, false); }

}  // namespace

void DrawParamPicture(ParamPicture which, std::uint32_t* px) {
  void (*const draw[kParamPictureCount])(Canvas&) = {GearRatio, LowPass, Notch, VibSup, Input, Output};
  Canvas canvas(px, kW, kH, kPaper, kInk);
  draw[which](canvas);
}

}  // namespace rsc::mqd9
