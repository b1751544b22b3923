// The parameter window's command row: one 70 x 70 picture per command, five
// to a row of a 350 x 280 sheet, drawn by rule when the module is built.
// Pictures, in the row's order of making: 0 read again (amplifier to sheet),
// 1 send the changes, 2 send all, 3 compare, 4 initialise, 5 file
// information, 6 parameter information, 7 close.
#include <array>
#include <cstdlib>

#include "resources/mqd9/draw/pictures.h"

namespace rsc::mqd9 {

namespace {

constexpr int kTile = 70;
constexpr std::uint32_t kEdge = 0xFF303840, kPaper = 0xFFFFFFFF, kAmp = 0xFF5A6B7C, kPanel = 0xFF1E3A2A,
                        kLed = 0xFF40E070, kBlue = 0xFF2F6FD0, kGreen = 0xFF2E9A4A, kOrange = 0xFFE08A1E,
                        kRed = 0xFFD03030, kLines = 0xFF9AA6B2;

class Tile {
 public:
  Tile(std::uint32_t* sheet, int index) : sheet_(sheet), x0_(kTile * (index % 5)), y0_(kTile * (index / 5)) {}

  void Put(int x, int y, std::uint32_t c) const {
    if (x < 0 || y < 0 || x >= kTile || y >= kTile) return;
    sheet_[(y0_ + y) * kCommandSheetWidth + x0_ + x] = c;
  }
  void Fill(int l, int t, int r, int b, std::uint32_t c) const {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Put(x, y, c);
  }
  void Box(int l, int t, int r, int b, std::uint32_t face, std::uint32_t edge = kEdge) const {
    Fill(l, t, r, b, edge);
    Fill(l + 1, t + 1, r - 1, b - 1, face);
  }
  // A line of thickness w between two points.
  void Line(int x1, int y1, int x2, int y2, int w, std::uint32_t c) const {
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= steps; ++i) {
      const int x = steps ? x1 + (x2 - x1) * i / steps : x1, y = steps ? y1 + (y2 - y1) * i / steps : y1;
      Fill(x - w / 2, y - w / 2, x - w / 2 + w, y - w / 2 + w, c);
    }
  }
  // A ring (or disc with r_in 0) around (cx, cy).
  void Ring(int cx, int cy, int r_out, int r_in, std::uint32_t c) const {
    for (int y = -r_out; y <= r_out; ++y)
      for (int x = -r_out; x <= r_out; ++x) {
        const int d = x * x + y * y;
        if (d <= r_out * r_out && d >= r_in * r_in) Put(cx + x, cy + y, c);
      }
  }
  // An arrow pointing right (dir 1) or left (-1), its shaft from x1 to x2 at height y.
  void ArrowH(int x1, int x2, int y, int dir, std::uint32_t c) const {
    Fill(std::min(x1, x2), y - 3, std::max(x1, x2), y + 3, c);
    const int tip = dir > 0 ? std::max(x1, x2) : std::min(x1, x2);
    for (int i = 0; i < 9; ++i) Fill(tip - dir * i - (dir < 0), y - 9 + i, tip - dir * i + (dir > 0), y + 10 - i, c);
  }

  // The amplifier: a grey body with its display and status lamp.
  void Amplifier(int l, int t) const {
    Box(l, t, l + 24, t + 40, kAmp);
    Fill(l + 4, t + 5, l + 20, t + 14, kPanel);
    Fill(l + 6, t + 7, l + 11, t + 12, kLed);
    Fill(l + 13, t + 7, l + 18, t + 12, kLed);
    Fill(l + 4, t + 18, l + 8, t + 22, kOrange);
    for (int i = 0; i < 3; ++i) Fill(l + 4, t + 26 + 4 * i, l + 20, t + 28 + 4 * i, 0xFFB8C2CC);
  }
  // A parameter sheet: paper with ruled lines.
  void Sheet(int l, int t, int w = 24, int h = 32) const {
    Box(l, t, l + w, t + h, kPaper);
    for (int y = t + 6; y < t + h - 4; y += 5) Fill(l + 4, y, l + w - 4, y + 2, kLines);
  }

 private:
  std::uint32_t* sheet_;
  int x0_, y0_;
};

}  // namespace

void DrawCommandSheet(std::uint32_t* px) {
  {  // read again: amplifier to sheet
    Tile t(px, 0);
    t.Amplifier(6, 15);
    t.ArrowH(31, 45, 35, 1, kBlue);
    t.Sheet(44, 19);
  }
  {  // send the changes: sheet with a changed (blue) line to amplifier
    Tile t(px, 1);
    t.Sheet(4, 19);
    t.Fill(8, 30, 24, 33, kBlue);
    t.ArrowH(29, 43, 35, 1, kGreen);
    t.Amplifier(42, 15);
  }
  {  // send all: a stack of sheets to amplifier
    Tile t(px, 2);
    t.Sheet(8, 13);
    t.Sheet(5, 17);
    t.Sheet(2, 21);
    t.ArrowH(29, 43, 37, 1, kGreen);
    t.Amplifier(42, 15);
  }
  {  // compare: two sheets and an equals sign
    Tile t(px, 3);
    t.Sheet(4, 17, 22, 34);
    t.Sheet(44, 17, 22, 34);
    t.Fill(29, 29, 41, 32, kEdge);
    t.Fill(29, 37, 41, 40, kEdge);
  }
  {  // initialise: a sheet with a turning arrow
    Tile t(px, 4);
    t.Sheet(8, 17, 24, 34);
    t.Ring(46, 34, 15, 10, kOrange);
    t.Fill(46, 17, 62, 34, 0);  // open the ring's upper right quarter
    for (int i = 0; i < 8; ++i) t.Fill(46 + i, 14 + i, 47 + i, 30 - i, kOrange);  // its head
  }
  {  // file information: a sheet with an "i" badge
    Tile t(px, 5);
    t.Sheet(10, 12, 30, 40);
    t.Ring(46, 45, 13, 0, kBlue);
    t.Fill(44, 37, 48, 41, kPaper);
    t.Fill(44, 43, 48, 54, kPaper);
  }
  {  // parameter information: a magnifier over a sheet
    Tile t(px, 6);
    t.Sheet(10, 12, 30, 40);
    t.Ring(44, 38, 12, 8, kEdge);
    t.Line(52, 47, 62, 57, 5, kEdge);
  }
  {  // close: a red cross
    Tile t(px, 7);
    t.Line(18, 18, 52, 52, 7, kRed);
    t.Line(52, 18, 18, 52, 7, kRed);
  }
}

}  // namespace rsc::mqd9
