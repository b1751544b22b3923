// The electronic-gear calculator's pictures of the six mechanisms, one
// 252 x 240 picture each, drawn by rule (smoothed edges) when the module is
// built. Each shows the motor, gear stage 1 and gear stage 2 beside the
// places where the calculator puts its gear buttons, the drive line through
// them, and the mechanism the drive turns.
#include <algorithm>
#include <cmath>
#include <vector>

#include "resources/mqd9/draw/canvas.h"
#include "resources/mqd9/draw/pictures.h"

namespace rsc::mqd9 {

namespace {

constexpr std::uint32_t kPaper = 0xFFFAFBFD, kInk = 0xFF2A3038, kSteel = 0xFF9AA6B2, kSteelDark = 0xFF5E6A76,
                        kMotor = 0xFF3F67A0, kMotorDark = 0xFF28456E, kWork = 0xFFE39B3A, kWorkDark = 0xFFA86A1C,
                        kShaft = 0xFF4A525C, kBelt = 0xFF33373D, kGearFace = 0xFFB8C2CC, kBox = 0xFFC98F4A,
                        kSheet = 0xFF6FA8D8;

// The canvas of one picture.
Canvas GearCanvas(std::uint32_t* px) { return Canvas(px, kGearPictureWidth, kGearPictureHeight, kPaper, kInk); }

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
  c.Gear(s.large.x, s.large.y, 13.5, 14, kGearFace, kSteelDark);
  c.Gear(s.small.x, s.small.y, 8.5, 9, kSteel, kSteelDark);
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
  c.Gear(86, 86, 24, 16, kGearFace, kSteelDark);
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
  for (double x : {46.0, 206.0}) c.Gear(x, 206, 20, 14, kGearFace, kSteelDark);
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

}  // namespace

void DrawGearPicture(int index, std::uint32_t* px) {
  void (*const draw[kGearPictureCount])(Canvas&) = {BallScrew, RackPinion, Conveyor, Chain, FeedRoll, Table};
  Canvas canvas = GearCanvas(px);
  draw[index](canvas);
}

}  // namespace rsc::mqd9
