// Writes the transfer clips of the progress dialog into the program folder:
// "pc2amp.avi" (data travelling from the PC to the amplifier) and
// "amp2pc.avi" (the other way). Each is a RIFF AVI file with one video stream
// of 8-bit run-length frames, as the animation control plays them: the first
// frame whole, every later one only with the rows that changed.
//
// Usage: v9clipgen <program folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rle_avi.h"

namespace {

constexpr int kWidth = 240, kHeight = 40, kFrames = 16;
constexpr std::uint32_t kFrameUs = 90000;

// Palette: 0 is the background (the top-left pixel, shown transparent).
enum : std::uint8_t { kBack, kOutline, kCase, kScreen, kScreenLit, kBody, kDisplay, kSegment, kLed, kPath, kSheet, kSheetLine, kMotor };
const std::uint8_t kPalette[][3] = {
    {240, 240, 240}, {48, 56, 64},   {200, 200, 192}, {24, 48, 96},  {96, 160, 232}, {140, 154, 168}, {16, 32, 16},
    {64, 224, 64},   {255, 128, 0},  {160, 168, 176}, {255, 255, 255}, {64, 96, 192}, {80, 88, 96},
};
constexpr int kColours = static_cast<int>(sizeof kPalette / sizeof kPalette[0]);

using Picture = std::vector<std::uint8_t>;  // kWidth x kHeight, top row first

void Fill(Picture& p, int x0, int y0, int x1, int y1, std::uint8_t c) {
  for (int y = std::max(y0, 0); y <= std::min(y1, kHeight - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, kWidth - 1); ++x) p[y * kWidth + x] = c;
}
void Frame(Picture& p, int x0, int y0, int x1, int y1, std::uint8_t c) {
  Fill(p, x0, y0, x1, y0, c);
  Fill(p, x0, y1, x1, y1, c);
  Fill(p, x0, y0, x0, y1, c);
  Fill(p, x1, y0, x1, y1, c);
}

// A personal computer at the left: the monitor and the keyboard.
void DrawComputer(Picture& p, int x) {
  Fill(p, x, 4, x + 36, 28, kCase);
  Frame(p, x, 4, x + 36, 28, kOutline);
  Fill(p, x + 4, 8, x + 32, 24, kScreen);
  Fill(p, x + 7, 11, x + 20, 12, kScreenLit);
  Fill(p, x + 7, 15, x + 26, 16, kScreenLit);
  Fill(p, x + 7, 19, x + 16, 20, kScreenLit);
  Fill(p, x + 14, 29, x + 22, 31, kOutline);
  Fill(p, x + 4, 33, x + 32, 37, kCase);
  Frame(p, x + 4, 33, x + 32, 37, kOutline);
}

// The amplifier at the right, with its display and a motor beside it.
void DrawAmplifier(Picture& p, int x) {
  Fill(p, x, 2, x + 24, 37, kBody);
  Frame(p, x, 2, x + 24, 37, kOutline);
  Fill(p, x + 4, 6, x + 20, 13, kDisplay);
  for (int d = 0; d < 3; ++d) {
    const int sx = x + 6 + d * 5;
    Fill(p, sx, 8, sx + 2, 8, kSegment);
    Fill(p, sx, 11, sx + 2, 11, kSegment);
    Fill(p, sx + 2, 8, sx + 2, 11, kSegment);
  }
  Fill(p, x + 4, 17, x + 6, 19, kLed);
  for (int row = 0; row < 3; ++row)
    for (int t = 0; t < 4; ++t) Fill(p, x + 4 + t * 5, 24 + row * 4, x + 6 + t * 5, 25 + row * 4, kCase);
  const int cx = x + 36, cy = 26, r = 9;
  for (int y = cy - r; y <= cy + r; ++y)
    for (int xx = cx - r; xx <= cx + r; ++xx) {
      const double d = std::hypot(xx - cx, y - cy);
      if (d <= r + 0.3) Fill(p, xx, y, xx, y, d > r - 1.2 ? kOutline : kMotor);
    }
  Fill(p, cx - 1, cy - 1, cx + 1, cy + 1, kOutline);
  Fill(p, x + 25, 26, cx - r, 27, kOutline);  // the motor's cable
}

// A sheet of data on its way, at `t` (0 .. 1) along the arc from `from` to `to`.
void DrawSheet(Picture& p, double from, double to, double t) {
  const int x = static_cast<int>(std::lround(from + (to - from) * t));
  const int y = static_cast<int>(std::lround(14 - 10 * std::sin(t * 3.14159265)));
  Fill(p, x, y, x + 11, y + 14, kSheet);
  Frame(p, x, y, x + 11, y + 14, kOutline);
  for (int line = 0; line < 4; ++line) Fill(p, x + 2, y + 3 + line * 3, x + 9, y + 3 + line * 3, kSheetLine);
}

Picture Scene(int frame, bool to_amplifier) {
  Picture p(kWidth * kHeight, kBack);
  constexpr int kPcX = 8, kAmpX = 170;
  for (int x = kPcX + 40; x < kAmpX - 4; x += 6) Fill(p, x, 31, x + 2, 32, kPath);
  DrawComputer(p, kPcX);
  DrawAmplifier(p, kAmpX);
  const double t = static_cast<double>(frame) / (kFrames - 1);
  const double left = kPcX + 40, right = kAmpX - 16;
  DrawSheet(p, to_amplifier ? left : right, to_amplifier ? right : left, t);
  return p;
}

std::vector<std::uint8_t> Clip(bool to_amplifier) {
  std::vector<Picture> pictures;
  for (int f = 0; f < kFrames; ++f) pictures.push_back(Scene(f, to_amplifier));
  return rle_avi::Clip(kWidth, kHeight, kFrameUs, pictures, {kPalette, kColours});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: v9clipgen <program folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!rle_avi::Write(folder + "/pc2amp.avi", Clip(true)) || !rle_avi::Write(folder + "/amp2pc.avi", Clip(false))) {
    std::fprintf(stderr, "v9clipgen: cannot write the clips into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
