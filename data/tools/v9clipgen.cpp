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

// One row as runs of equal pixels (at most 255 each).
void EncodeRow(const std::uint8_t* row, std::vector<std::uint8_t>& out) {
  for (int x = 0; x < kWidth;) {
    int n = 1;
    while (x + n < kWidth && n < 255 && row[x + n] == row[x]) ++n;
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(row[x]);
    x += n;
  }
}

// A frame in 8-bit run-length form, bottom row first; rows equal to the
// frame before are left out (the end-of-line mark passes over them).
std::vector<std::uint8_t> EncodeFrame(const Picture& now, const Picture* before) {
  std::vector<std::uint8_t> out;
  for (int y = kHeight - 1; y >= 0; --y) {
    const std::uint8_t* row = &now[y * kWidth];
    if (!before || !std::equal(row, row + kWidth, &(*before)[y * kWidth])) EncodeRow(row, out);
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

struct Writer {
  std::vector<std::uint8_t> b;
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  std::size_t Open(const char* tag, const char* list_type = nullptr) {
    Tag(tag);
    const std::size_t at = b.size();
    U32(0);
    if (list_type) Tag(list_type);
    return at;
  }
  void Close(std::size_t at) {
    const std::uint32_t size = static_cast<std::uint32_t>(b.size() - at - 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (size & 1) b.push_back(0);
  }
};

std::vector<std::uint8_t> Clip(bool to_amplifier) {
  std::vector<std::vector<std::uint8_t>> frames;
  Picture before;
  for (int f = 0; f < kFrames; ++f) {
    Picture now = Scene(f, to_amplifier);
    frames.push_back(EncodeFrame(now, f ? &before : nullptr));
    before = std::move(now);
  }
  std::size_t largest = 0;
  for (const auto& f : frames) largest = std::max(largest, f.size());

  Writer w;
  const std::size_t riff = w.Open("RIFF", "AVI ");
  const std::size_t hdrl = w.Open("LIST", "hdrl");
  const std::size_t avih = w.Open("avih");
  w.U32(kFrameUs);
  w.U32(static_cast<std::uint32_t>(largest * 1000000 / kFrameUs));
  w.U32(0);
  w.U32(0x10);  // has an index
  w.U32(kFrames);
  w.U32(0);
  w.U32(1);
  w.U32(static_cast<std::uint32_t>(largest));
  w.U32(kWidth);
  w.U32(kHeight);
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.Close(avih);
  const std::size_t strl = w.Open("LIST", "strl");
  const std::size_t strh = w.Open("strh");
  w.Tag("vids");
  w.Tag("mrle");
  w.U32(0);
  w.U16(0);
  w.U16(0);
  w.U32(0);
  w.U32(kFrameUs / 1000);  // scale / rate = seconds per frame
  w.U32(1000);
  w.U32(0);
  w.U32(kFrames);
  w.U32(static_cast<std::uint32_t>(largest));
  w.U32(0xFFFFFFFF);
  w.U32(0);
  w.U16(0);
  w.U16(0);
  w.U16(kWidth);
  w.U16(kHeight);
  w.Close(strh);
  const std::size_t strf = w.Open("strf");
  w.U32(40);
  w.U32(kWidth);
  w.U32(kHeight);
  w.U16(1);
  w.U16(8);
  w.U32(1);  // run-length, 8 bits
  w.U32(static_cast<std::uint32_t>(largest));
  w.U32(0);
  w.U32(0);
  w.U32(kColours);
  w.U32(kColours);
  for (const auto& c : kPalette) {
    w.b.push_back(c[2]);
    w.b.push_back(c[1]);
    w.b.push_back(c[0]);
    w.b.push_back(0);
  }
  w.Close(strf);
  w.Close(strl);
  w.Close(hdrl);
  const std::size_t movi = w.Open("LIST", "movi");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> index;  // offset from "movi", size
  for (const auto& f : frames) {
    index.emplace_back(static_cast<std::uint32_t>(w.b.size() - (movi + 4)), static_cast<std::uint32_t>(f.size()));
    const std::size_t chunk = w.Open("00dc");
    w.b.insert(w.b.end(), f.begin(), f.end());
    w.Close(chunk);
  }
  w.Close(movi);
  const std::size_t idx1 = w.Open("idx1");
  for (std::size_t i = 0; i < index.size(); ++i) {
    w.Tag("00dc");
    w.U32(i == 0 ? 0x10 : 0);  // the first frame is whole
    w.U32(index[i].first);
    w.U32(index[i].second);
  }
  w.Close(idx1);
  w.Close(riff);
  return w.b;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: v9clipgen <program folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!Write(folder + "/pc2amp.avi", Clip(true)) || !Write(folder + "/amp2pc.avi", Clip(false))) {
    std::fprintf(stderr, "v9clipgen: cannot write the clips into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
