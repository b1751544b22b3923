// The electronic-gear calculator's pictures of the six mechanisms, one
// 252 x 240 picture each, drawn by rule (smoothed edges) when the module
// loads. Each shows the motor, gear stage 1 and gear stage 2 beside the
// places where the calculator puts its gear buttons, the drive line through
// them, and the mechanism the drive turns.
#include <algorithm>
#include <cmath>
#include <vector>

#include "resources/mqd9/detail/tables.h"

namespace rsc::mqd9 {

std::uint32_t gGearPictures[kGearPictureCount][kGearPictureWidth * kGearPictureHeight];

namespace {

constexpr std::uint32_t kPaper = 0xFFFAFBFD, kInk = 0xFF2A3038, kSteel = 0xFF9AA6B2, kSteelDark = 0xFF5E6A76,
                        kMotor = 0xFF3F67A0, kMotorDark = 0xFF28456E, kWork = 0xFFE39B3A, kWorkDark = 0xFFA86A1C,
                        kShaft = 0xFF4A525C, kBelt = 0xFF33373D, kGearFace = 0xFFB8C2CC, kBox = 0xFFC98F4A,
                        kSheet = 0xFF6FA8D8;

struct P {
  double x, y;
};

class Canvas {
 public:
  explicit Canvas(std::uint32_t* px) : px_(px) {
    for (int i = 0; i < kGearPictureWidth * kGearPictureHeight; ++i) px_[i] = kPaper;
  }

  // Fills what `inside` holds within the box, 4 x 4 samples a pixel.
  template <class F>
  void Shape(double l, double t, double r, double b, std::uint32_t c, F inside) {
    const int x0 = std::max(0, static_cast<int>(std::floor(l))), x1 = std::min(kGearPictureWidth - 1, static_cast<int>(std::ceil(r)));
    const int y0 = std::max(0, static_cast<int>(std::floor(t))), y1 = std::min(kGearPictureHeight - 1, static_cast<int>(std::ceil(b)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
        if (hits) Blend(x, y, c, hits / 16.0);
      }
  }
  void Rect(double l, double t, double r, double b, std::uint32_t c) {
    Shape(l, t, r, b, c, [&](double x, double y) { return x >= l && x < r && y >= t && y < b; });
  }
  void Frame(double l, double t, double r, double b, std::uint32_t face, std::uint32_t edge = kInk) {
    Rect(l, t, r, b, edge);
    Rect(l + 1.2, t + 1.2, r - 1.2, b - 1.2, face);
  }
  void Disc(double cx, double cy, double rad, std::uint32_t c) {
    Shape(cx - rad, cy - rad, cx + rad, cy + rad, c,
          [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < rad * rad; });
  }
  void Ellipse(double cx, double cy, double rx, double ry, std::uint32_t c) {
    Shape(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](double x, double y) {
      const double u = (x - cx) / rx, v = (y - cy) / ry;
      return u * u + v * v < 1;
    });
  }
  // A line with round ends.
  void Line(P a, P b, double w, std::uint32_t c) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy, h = w / 2;
    Shape(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h, c,
          [&](double x, double y) {
            double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
            return ex * ex + ey * ey < h * h;
          });
  }
  void Path(const std::vector<P>& points, double w, std::uint32_t c) {
    for (std::size_t i = 1; i < points.size(); ++i) Line(points[i - 1], points[i], w, c);
  }
  // A spur gear: `teeth` teeth between the root and the tip circle, with a hub.
  void Gear(double cx, double cy, double rad, int teeth, std::uint32_t face) {
    const double tip = rad, root = rad - std::max(2.5, rad * 0.18);
    auto inside = [&](double x, double y, double grow) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d < root + grow) return true;
      if (d >= tip + grow) return false;
      const double phase = std::fmod((std::atan2(dy, dx) + M_PI) * teeth / (2 * M_PI), 1.0);
      return phase > 0.25 && phase < 0.75;
    };
    Shape(cx - tip - 1, cy - tip - 1, cx + tip + 1, cy + tip + 1, kInk,
          [&](double x, double y) { return inside(x, y, 0.9); });
    Shape(cx - tip, cy - tip, cx + tip, cy + tip, face, [&](double x, double y) { return inside(x, y, 0); });
    Disc(cx, cy, root * 0.45, kSteelDark);
    Disc(cx, cy, root * 0.2, kPaper);
  }
  void Arrow(P a, P b, std::uint32_t c) {
    Line(a, b, 2.2, c);
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy), ux = dx / len, uy = dy / len;
    for (P end : {a, b}) {
      const double s = (end.x == b.x && end.y == b.y) ? 1 : -1;
      const P tip{end.x, end.y}, back{end.x - s * ux * 8, end.y - s * uy * 8};
      Line(tip, {back.x - uy * 4.5, back.y + ux * 4.5}, 2.2, c);
      Line(tip, {back.x + uy * 4.5, back.y - ux * 4.5}, 2.2, c);
    }
  }

 private:
  void Blend(int x, int y, std::uint32_t c, double a) {
    std::uint32_t& d = px_[y * kGearPictureWidth + x];
    auto mix = [&](int shift) {
      const double s = (c >> shift) & 0xFF, t = (d >> shift) & 0xFF;
      return static_cast<std::uint32_t>(std::lround(t + (s - t) * a)) << shift;
    };
    d = 0xFF000000u | mix(16) | mix(8) | mix(0);
  }
  std::uint32_t* px_;
};

// A gear stage: the small gear on the driving shaft meshing with the large
// one on the driven shaft; `at` is the icon's top-left corner (44 x 30).
struct Stage {
  P small, large;
};
// `mirrored` puts the small gear on the right, for a drive coming from there.
Stage StageAt(P at, bool mirrored = false) {
  return mirrored ? Stage{{at.x + 34, at.y + 15}, {at.x + 15, at.y + 15}}
                  : Stage{{at.x + 10, at.y + 15}, {at.x + 29, at.y + 15}};
}
void GearStage(Canvas& c, P at, bool mirrored = false) {
  const Stage s = StageAt(at, mirrored);
  c.Gear(s.large.x, s.large.y, 13.5, 14, kGearFace);
  c.Gear(s.small.x, s.small.y, 8.5, 9, kSteel);
}

// The motor: its body with fins and the encoder cap, the flange and the
// shaft toward the gear stage (facing left when `left`); returns the shaft's end.
P Motor(Canvas& c, P at, bool left) {
  const double l = at.x, t = at.y, body = 38;
  const double bl = left ? l + 14 : l, br = bl + body;
  c.Frame(bl, t, br, t + 26, kMotor, kMotorDark);
  for (double x = bl + 6; x < br - 4; x += 6) c.Line({x, t + 4}, {x, t + 22}, 1.4, kMotorDark);
  const double cap = left ? br : bl - 7;
  c.Frame(cap, t + 5, cap + 7, t + 21, kSteel, kSteelDark);
  const double flange = left ? bl - 5 : br;
  c.Frame(flange, t - 3, flange + 5, t + 29, kSteelDark, kInk);
  const P from{left ? flange : flange + 5, t + 13}, to{left ? flange - 9 : flange + 14, t + 13};
  c.Line(from, to, 4, kShaft);
  return to;
}

// The drive: the motor, its shaft into gear stage 1, a link (through
// `via`) to stage 2, and stage 2's output along `out` to the mechanism.
struct Drive {
  P motor;
  bool motor_left;
  P stage1, stage2;  // the stages' corners
  bool mirrored;
  std::vector<P> via, out;
};
void DrawDrive(Canvas& c, const Drive& d) {
  const Stage s1 = StageAt(d.stage1, d.mirrored), s2 = StageAt(d.stage2, d.mirrored);
  std::vector<P> link{s1.large};
  link.insert(link.end(), d.via.begin(), d.via.end());
  link.push_back(s2.small);
  c.Path(link, 3, kShaft);
  std::vector<P> out{s2.large};
  out.insert(out.end(), d.out.begin(), d.out.end());
  c.Path(out, 4, kShaft);
  c.Line(Motor(c, d.motor, d.motor_left), s1.small, 3, kShaft);
  GearStage(c, d.stage1, d.mirrored);
  GearStage(c, d.stage2, d.mirrored);
}

// ---- The six pictures -------------------------------------------------------

void BallScrew(Canvas& c) {
  // The motor, stage 1 beside the gear-1 button, stage 2 beside gear 2.
  DrawDrive(c, {{6, 188}, false, {57, 186}, {57, 148}, false, {}, {{86, 96}}});
  // The screw between its two bearings, the nut and the table riding on it.
  c.Rect(14, 114, 244, 118, kSteelDark);
  for (double x : {18.0, 222.0}) c.Frame(x, 80, x + 16, 114, kSteel, kSteelDark);
  c.Rect(34, 90, 222, 102, kSteel);
  for (double x = 36; x < 220; x += 6) c.Line({x, 101}, {x + 4, 91}, 1.3, kSteelDark);
  c.Frame(80, 84, 92, 108, kSteelDark);  // the bevel box the drive comes into
  c.Frame(126, 84, 166, 108, kSteelDark);
  c.Frame(110, 58, 182, 84, kWork, kWorkDark);
  c.Arrow({112, 50}, {180, 50}, kInk);
}

void RackPinion(Canvas& c) {
  DrawDrive(c, {{6, 188}, false, {57, 186}, {57, 148}, false, {}, {{86, 86}}});
  // The rack with its teeth down, the pinion under it, the carriage on top.
  c.Frame(8, 44, 246, 58, kSteel, kSteelDark);
  for (double x = 10; x < 244; x += 8) c.Rect(x, 57, x + 4, 63, kSteelDark);
  c.Gear(86, 86, 24, 16, kGearFace);
  c.Frame(140, 32, 210, 44, kWork, kWorkDark);
  c.Arrow({144, 72}, {206, 72}, kInk);
}

void Conveyor(Canvas& c) {
  DrawDrive(c, {{8, 188}, false, {67, 186}, {105, 136}, false, {{96, 151}}, {{210, 151}, {210, 88}}});
  // Two pulleys with the belt round them and parcels on its upper run.
  c.Line({40, 68}, {210, 68}, 4, kBelt);
  c.Line({40, 108}, {210, 108}, 4, kBelt);
  for (double x : {40.0, 210.0}) {
    c.Disc(x, 88, 22, kBelt);
    c.Disc(x, 88, 18, kSteel);
    c.Disc(x, 88, 5, kSteelDark);
  }
  c.Frame(74, 42, 108, 66, kBox, kWorkDark);
  c.Frame(136, 48, 164, 66, kBox, kWorkDark);
  c.Arrow({120, 122}, {180, 122}, kInk);
}

void Chain(Canvas& c) {
  // The motor sits right of the stages, so they turn the other way round.
  DrawDrive(c, {{178, 148}, true, {125, 146}, {125, 116}, true, {}, {{140, 102}, {236, 102}, {236, 206}, {206, 206}}});
  // Two sprockets with the roller chain round them and a carrier on top.
  for (double x : {46.0, 206.0}) c.Gear(x, 206, 20, 14, kGearFace);
  for (double y : {185.0, 227.0}) {
    c.Line({46, y}, {206, y}, 5, kBelt);
    for (double x = 50; x < 204; x += 9) c.Disc(x, y, 1.6, kSteel);
  }
  c.Frame(100, 168, 150, 183, kWork, kWorkDark);
}

void Table(Canvas& c) {
  DrawDrive(c, {{8, 112}, false, {67, 110}, {110, 166}, false, {{100, 160}}, {{232, 181}, {232, 104}, {126, 104}, {126, 90}}});
  // The round table seen from above and aside, its scale and a workpiece.
  c.Rect(30, 56, 222, 78, kSteelDark);
  c.Ellipse(126, 78, 96, 22, kSteelDark);
  c.Ellipse(126, 56, 96, 22, kSteel);
  c.Ellipse(126, 56, 92, 20, kGearFace);
  for (int i = 0; i < 24; ++i) {
    const double a = i * M_PI / 12;
    c.Line({126 + 86 * std::cos(a), 56 + 18 * std::sin(a)}, {126 + 92 * std::cos(a), 56 + 20 * std::sin(a)}, 1.2, kInk);
  }
  c.Frame(108, 40, 144, 60, kWork, kWorkDark);
  c.Ellipse(126, 56, 4, 2, kInk);
}

void FeedRoll(Canvas& c) {
  DrawDrive(c, {{2, 198}, false, {52, 195}, {52, 160}, false, {}, {{81, 150}, {124, 150}, {124, 128}}});
  // The sheet pinched between two rolls, fed to the right.
  c.Rect(4, 102, 248, 106, kSheet);
  for (double y : {78.0, 128.0}) {
    c.Disc(124, y, 24, kSteelDark);
    c.Disc(124, y, 21, kSteel);
    c.Disc(124, y, 5, kSteelDark);
  }
  c.Arrow({170, 92}, {232, 92}, kInk);
}

// Drawn when the module loads, before the table is read.
const bool kDrawn = [] {
  void (*const draw[kGearPictureCount])(Canvas&) = {BallScrew, RackPinion, Conveyor, Chain, FeedRoll, Table};
  for (int i = 0; i < kGearPictureCount; ++i) {
    Canvas canvas(gGearPictures[i]);
    draw[i](canvas);
  }
  return true;
}();

}  // namespace
}  // namespace rsc::mqd9
