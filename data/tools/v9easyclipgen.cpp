// Writes the easy-tuning and pattern-operation dialogs' clips into the
// program folder, RIFF AVI files of 8-bit run-length frames as the animation
// control plays them (the first frame whole, later ones only with the rows
// that changed):
//   "EasyTune1.avi"    the motor turning (the small clip while a run goes on)
//   "EasyTune1_A.avi"  the motor turning slowly (the slow run's)
//   "EasyTune2_A.avi"  the slow run's speed over time: one run there and back
//   "EasyTune2_B.avi"  easy tuning's: the runs repeated with the response settling
//   "EasyTune2_C.avi"  the pattern run's: the runs repeated
//   "EasyTune3.avi"    the gain indicator, 81 frames: frame 40 the gain at
//                      the start, each frame one step of gain up or down
//
// Usage: v9easyclipgen <program folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "rle_avi.h"

namespace {

enum : std::uint8_t { kBack, kInk, kMotor, kShaft, kAxis, kCurve, kDone, kLow, kMid, kHigh, kMark, kFace };
const std::uint8_t kPalette[][3] = {{240, 240, 240}, {40, 48, 56},  {96, 104, 112}, {208, 212, 216},
                                    {150, 156, 162}, {32, 96, 200}, {200, 60, 40},  {60, 170, 80},
                                    {230, 190, 40},  {220, 70, 50}, {20, 20, 20},   {255, 255, 255}};
constexpr int kColours = static_cast<int>(sizeof kPalette / sizeof kPalette[0]);
constexpr double kPi = 3.14159265358979323846;

struct Picture {
  int w, h;
  std::vector<std::uint8_t> px;
  Picture(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height), kBack) {}
  void Dot(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = c;
  }
  void Fill(int x0, int y0, int x1, int y1, std::uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Dot(x, y, c);
  }
  void Line(double x0, double y0, double x1, double y1, std::uint8_t c) {
    const int n = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      Dot(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }
  void Disc(double cx, double cy, double r, std::uint8_t c) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
      for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
        if (std::hypot(x - cx, y - cy) <= r) Dot(x, y, c);
  }
};

// A motor seen from its shaft end, turned by `angle`.
Picture Motor(int w, int h, double angle) {
  Picture p(w, h);
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 3;
  p.Disc(cx, cy, r + 1.5, kInk);
  p.Disc(cx, cy, r, kMotor);
  p.Disc(cx, cy, r * 0.45, kShaft);
  for (int k = 0; k < 3; ++k) {
    const double a = angle + k * 2 * kPi / 3;
    p.Line(cx, cy, cx + std::cos(a) * r * 0.9, cy + std::sin(a) * r * 0.9, kInk);
  }
  p.Disc(cx + std::cos(angle) * r * 0.7, cy + std::sin(angle) * r * 0.7, 2.2, kDone);
  return p;
}

// Speed over time of `runs` runs there and back, drawn up to `upto` (0..1);
// `settling` adds a ringing that dies away run by run.
Picture Profile(int w, int h, int runs, double upto, bool settling) {
  Picture p(w, h);
  const int x0 = 4, x1 = w - 4, mid = h / 2;
  p.Line(x0, mid, x1, mid, kAxis);
  p.Line(x0, 3, x0, h - 4, kAxis);
  const double legs = runs * 2.0;
  double lastx = x0, lasty = mid;
  for (int x = x0; x <= x1; ++x) {
    const double t = static_cast<double>(x - x0) / (x1 - x0) * legs;  // legs so far
    const int leg = std::min(static_cast<int>(t), static_cast<int>(legs) - 1);
    const double u = t - leg;  // 0..1 within the leg: ramp, run, ramp, dwell
    double v = 0;
    if (u < 0.2) v = u / 0.2;
    else if (u < 0.6) v = 1;
    else if (u < 0.8) v = (0.8 - u) / 0.2;
    if (settling && u >= 0.2 && u < 0.6) v += 0.25 * std::exp(-leg * 0.6) * std::sin((u - 0.2) * 40);
    const double y = mid - (leg % 2 ? -1 : 1) * v * (h / 2.0 - 5);
    const bool drawn = static_cast<double>(x - x0) / (x1 - x0) <= upto;
    if (x > x0) p.Line(lastx, lasty, x, y, drawn ? kCurve : kAxis);
    lastx = x;
    lasty = y;
  }
  const int at = x0 + static_cast<int>(upto * (x1 - x0));
  p.Line(at, 3, at, h - 4, kDone);
  return p;
}

// The gain indicator at `frame` of 0..80: green below the start, red above.
Picture Gain(int w, int h, int frame) {
  Picture p(w, h);
  const int x0 = 4, x1 = w - 5, y0 = 4, y1 = h - 5;
  p.Fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, kInk);
  p.Fill(x0, y0, x1, y1, kFace);
  const int mid = (x0 + x1) / 2;
  const int at = x0 + (x1 - x0) * frame / 80;
  if (at < mid) p.Fill(at, y0 + 2, mid, y1 - 2, kLow);
  if (at > mid) p.Fill(mid, y0 + 2, at, y1 - 2, kHigh);
  p.Fill(mid, y0 - 3, mid, y1 + 3, kMark);
  p.Fill(at - 1, y0 - 3, at + 1, y1 + 3, kMid);
  return p;
}

std::vector<std::uint8_t> Clip(int w, int h, int count, std::uint32_t frame_us,
                               const std::function<Picture(int)>& draw) {
  std::vector<rle_avi::Pixels> pictures;
  for (int f = 0; f < count; ++f) pictures.push_back(draw(f).px);
  return rle_avi::Clip(w, h, frame_us, pictures, {kPalette, kColours});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: v9easyclipgen <program folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  constexpr int kMotorSide = 64, kProfileW = 112, kProfileH = 60, kGainW = 96, kGainH = 20, kSteps = 24;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } clips[] = {
      {"EasyTune1.avi", Clip(kMotorSide, kMotorSide - 16, 12, 80000, [](int f) { return Motor(64, 48, f * kPi / 6); })},
      {"EasyTune1_A.avi",
       Clip(kMotorSide, kMotorSide - 16, 24, 160000, [](int f) { return Motor(64, 48, f * kPi / 12); })},
      {"EasyTune2_A.avi", Clip(kProfileW, kProfileH, kSteps, 150000,
                               [](int f) { return Profile(112, 60, 1, f / (kSteps - 1.0), false); })},
      {"EasyTune2_B.avi", Clip(kProfileW, kProfileH, kSteps, 150000,
                               [](int f) { return Profile(112, 60, 3, f / (kSteps - 1.0), true); })},
      {"EasyTune2_C.avi", Clip(kProfileW, kProfileH, kSteps, 150000,
                               [](int f) { return Profile(112, 60, 3, f / (kSteps - 1.0), false); })},
      {"EasyTune3.avi", Clip(kGainW, kGainH, 81, 100000, [](int f) { return Gain(96, 20, f); })},
  };
  for (const auto& c : clips) {
    if (!rle_avi::Write(folder + c.name, c.bytes)) {
      std::fprintf(stderr, "v9easyclipgen: cannot write %s into %s\n", c.name, argv[1]);
      return 1;
    }
  }
  return 0;
}
