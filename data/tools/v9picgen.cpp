// Draws the pictures of the parameter information pane into a folder:
//
//   v9picgen <out-folder> [<height>]
//
// Each is a plain diagram of what a group of parameters sets (the electronic
// gear, a low-pass filter, a notch filter, vibration suppression, the input
// and output terminals), made of strokes and fills with analytic edge
// smoothing; no text, so one set serves every language. They are drawn for a
// resolution of 120 pixels per inch (the pane's default ImageDPI). The gear
// and filter pictures are PNG files, the terminal pictures BMP files, the two
// formats the pane reads. With a height, each picture is scaled down to it,
// its sides in proportion (the safety loader's picture row is a short strip).
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Pt {
  double x, y;
};

constexpr std::uint32_t kWhite = 0xFFFFFF, kInk = 0x283038, kMuted = 0x8A96A2, kGrid = 0xE4E8EC, kBlue = 0x2F6FC0,
                        kOrange = 0xD9822B, kSteel = 0xA9B4BF, kSteelDark = 0x5C6873, kMotor = 0x3D6AA8,
                        kLoad = 0xE0A040, kPanel = 0xEEF2F6, kGreen = 0x3C9A5A;

class Picture {
 public:
  Picture(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), kWhite) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  std::uint32_t At(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  void Set(int x, int y, std::uint32_t rgb) { px_[static_cast<std::size_t>(y * w_ + x)] = rgb; }

  // Paints with a coverage function (0..1 for each pixel centre) inside a box.
  void Cover(double l, double t, double r, double b, std::uint32_t rgb, const std::function<double(double, double)>& cover) {
    const int x0 = std::max(0, static_cast<int>(l) - 1), x1 = std::min(w_ - 1, static_cast<int>(r) + 1);
    const int y0 = std::max(0, static_cast<int>(t) - 1), y1 = std::min(h_ - 1, static_cast<int>(b) + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double a = std::clamp(cover(x + 0.5, y + 0.5), 0.0, 1.0);
        if (a > 0) Mix(px_[static_cast<std::size_t>(y * w_ + x)], rgb, a);
      }
  }
  void Box(double l, double t, double r, double b, std::uint32_t rgb) {
    Cover(l, t, r, b, rgb, [=](double x, double y) {
      return std::min({x - l + 0.5, r - x + 0.5, y - t + 0.5, b - y + 0.5, 1.0});
    });
  }
  // A box with an outline of `edge` pixels.
  void Panel(double l, double t, double r, double b, std::uint32_t fill, std::uint32_t line, double edge = 2) {
    Box(l, t, r, b, line);
    Box(l + edge, t + edge, r - edge, b - edge, fill);
  }
  void Dot(Pt c, double rad, std::uint32_t rgb) {
    Cover(c.x - rad, c.y - rad, c.x + rad, c.y + rad, rgb,
          [=](double x, double y) { return rad + 0.5 - std::hypot(x - c.x, y - c.y); });
  }
  void Stroke(const std::vector<Pt>& line, double width, std::uint32_t rgb) {
    if (line.size() < 2) return;
    double l = line[0].x, t = line[0].y, r = l, b = t;
    for (const Pt& p : line) {
      l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
    const double half = width / 2;
    Cover(l - half, t - half, r + half, b + half, rgb, [&](double x, double y) {
      double best = 1e9;
      for (std::size_t i = 1; i < line.size(); ++i) best = std::min(best, Distance({x, y}, line[i - 1], line[i]));
      return half + 0.5 - best;
    });
  }
  // A filled polygon, 4 x 4 samples a pixel (even-odd rule).
  void Fill(const std::vector<Pt>& poly, std::uint32_t rgb) {
    double l = poly[0].x, t = poly[0].y, r = l, b = t;
    for (const Pt& p : poly) {
      l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
    Cover(l, t, r, b, rgb, [&](double x, double y) {
      int in = 0;
      for (int s = 0; s < 16; ++s) in += Inside(poly, x - 0.5 + (s % 4 + 0.5) / 4, y - 0.5 + (s / 4 + 0.5) / 4);
      return in / 16.0;
    });
  }
  // A line ending in a filled head at `to`.
  void Arrow(Pt from, Pt to, double width, std::uint32_t rgb) {
    const double len = std::hypot(to.x - from.x, to.y - from.y), ux = (to.x - from.x) / len, uy = (to.y - from.y) / len;
    const double head = width * 4;
    const Pt base{to.x - ux * head, to.y - uy * head};
    Stroke({from, base}, width, rgb);
    Fill({to, {base.x - uy * head * 0.55, base.y + ux * head * 0.55}, {base.x + uy * head * 0.55, base.y - ux * head * 0.55}}, rgb);
  }
  // A spur gear with `teeth` teeth and a hub.
  void Gear(Pt c, double rad, int teeth, std::uint32_t face) {
    std::vector<Pt> outline;
    const double root = rad * 0.8;
    for (int k = 0; k < teeth * 4; ++k) {
      const double a = 2 * M_PI * k / (teeth * 4);
      const double r = (k % 4 == 1 || k % 4 == 2) ? rad : root;
      outline.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    Fill(outline, kSteelDark);
    std::vector<Pt> inner;
    for (const Pt& p : outline) inner.push_back({c.x + (p.x - c.x) * 0.94, c.y + (p.y - c.y) * 0.94});
    Fill(inner, face);
    Dot(c, root * 0.3, kSteelDark);
    Dot(c, root * 0.12, kWhite);
  }

 private:
  static double Distance(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
  }
  static int Inside(const std::vector<Pt>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
      if ((poly[i].y > y) != (poly[j].y > y) &&
          x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
        in = !in;
    return in ? 1 : 0;
  }
  static void Mix(std::uint32_t& d, std::uint32_t s, double a) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
      const double v = ((d >> shift) & 0xFF) * (1 - a) + ((s >> shift) & 0xFF) * a;
      out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
    }
    d = out;
  }
  int w_, h_;
  std::vector<std::uint32_t> px_;
};

// A curve through y = f(x) from x0 to x1.
std::vector<Pt> Curve(double x0, double x1, const std::function<double(double)>& f) {
  std::vector<Pt> out;
  for (double x = x0; x <= x1 + 1e-9; x += 1.5) out.push_back({x, f(x)});
  return out;
}

// A square pulse train.
std::vector<Pt> Pulses(double x0, double x1, double base, double high, int count) {
  std::vector<Pt> out{{x0, base}};
  const double period = (x1 - x0) / count;
  for (int i = 0; i < count; ++i) {
    const double a = x0 + i * period + period * 0.25, b = a + period * 0.5;
    out.insert(out.end(), {{a, base}, {a, high}, {b, high}, {b, base}});
  }
  out.push_back({x1, base});
  return out;
}

// The frame of a gain plot: axes and a light grid; the plot area is returned.
struct Plot {
  double l, t, r, b;
};
Plot GainAxes(Picture& p, double l, double t, double r, double b) {
  for (double x = l + 40; x < r; x += 40) p.Stroke({{x, t}, {x, b}}, 1, kGrid);
  for (double y = b - 30; y > t; y -= 30) p.Stroke({{l, y}, {r, y}}, 1, kGrid);
  p.Arrow({l, b}, {r + 14, b}, 2, kInk);
  p.Arrow({l, b}, {l, t - 14}, 2, kInk);
  return {l, t, r, b};
}

void Motor(Picture& p, double l, double t, double w, double h) {
  p.Panel(l, t, l + w, t + h, kMotor, kInk);
  for (double x = l + 10; x < l + w - 6; x += 9) p.Stroke({{x, t + 6}, {x, t + h - 6}}, 2, 0x2A4C7C);
  p.Panel(l + w, t + h * 0.3, l + w + 14, t + h * 0.7, kSteel, kInk);
  p.Stroke({{l + w + 14, t + h / 2}, {l + w + 34, t + h / 2}}, 6, kSteelDark);
}

Picture Gear() {
  Picture p(480, 300);
  // Command pulses in, the electronic gear (numerator over denominator), the motor turning.
  p.Stroke(Pulses(20, 130, 120, 80, 4), 3, kInk);
  p.Arrow({140, 100}, {178, 100}, 3, kMuted);
  p.Panel(184, 40, 316, 160, kPanel, kMuted);
  p.Gear({228, 100}, 36, 18, 0xC7D0D8);
  p.Gear({282, 82}, 22, 11, kSteel);
  p.Stroke({{200, 200}, {300, 200}}, 3, kInk);  // the fraction bar under the pair
  p.Dot({250, 180}, 6, kOrange);
  p.Dot({250, 220}, 6, kBlue);
  p.Arrow({324, 100}, {352, 100}, 3, kMuted);
  Motor(p, 356, 72, 70, 56);
  // The pulses the motor's encoder counts: more of them.
  p.Stroke(Pulses(330, 470, 270, 240, 8), 3, kOrange);
  p.Arrow({400, 140}, {400, 226}, 2, kMuted);
  return p;
}

Picture LowPass() {
  Picture p(480, 300);
  const Plot g = GainAxes(p, 40, 30, 250, 250);
  const double fc = 140;
  p.Stroke({{fc, g.t}, {fc, g.b}}, 2, kOrange);
  p.Stroke(Curve(g.l + 2, g.r, [&](double x) {
             const double f = std::pow(10.0, (x - fc) / 60);
             return 70 + 20 * 3 * std::log10(std::sqrt(1 + f * f));
           }),
           3.5, kBlue);
  // The step response beside it: the command (grey) and the filtered signal.
  const Plot s = GainAxes(p, 290, 30, 460, 250);
  p.Stroke({{s.l + 2, 230}, {s.l + 30, 230}, {s.l + 30, 80}, {s.r, 80}}, 2.5, kMuted);
  p.Stroke(Curve(s.l + 30, s.r, [&](double x) { return 80 + 150 * std::exp(-(x - s.l - 30) / 28); }), 3.5, kBlue);
  p.Arrow({s.l + 30, 262}, {s.l + 58, 262}, 2, kOrange);
  return p;
}

Picture Notch() {
  Picture p(480, 300);
  const Plot g = GainAxes(p, 40, 30, 440, 250);
  const double f0 = 240, depth = 140, width = 26;
  p.Stroke({{f0, g.t}, {f0, g.b}}, 2, kOrange);
  p.Stroke(Curve(g.l + 2, g.r, [&](double x) {
             const double d = (x - f0) / width;
             return 70 + depth / (1 + d * d);
           }),
           3.5, kBlue);
  // The depth and the width of the notch.
  p.Arrow({f0 + 70, 70}, {f0 + 70, 70 + depth - 4}, 2, kGreen);
  p.Stroke({{f0 + 60, 70}, {f0 + 80, 70}}, 2, kGreen);
  p.Stroke({{f0 - width, 70 + depth / 2}, {f0 + width, 70 + depth / 2}}, 2.5, kOrange);
  return p;
}

Picture VibSup() {
  Picture p(480, 300);
  // The machine: the motor, a soft coupling (a spring), the load on its rail.
  Motor(p, 20, 200, 70, 56);
  std::vector<Pt> spring{{124, 228}};
  for (int i = 0; i < 10; ++i) spring.push_back({132 + i * 10.0, i % 2 ? 240.0 : 216.0});
  spring.push_back({240, 228});
  p.Stroke(spring, 3, kInk);
  p.Panel(240, 200, 320, 256, kLoad, kInk);
  p.Box(230, 262, 460, 268, kSteelDark);
  p.Arrow({330, 228}, {380, 228}, 3, kMuted);
  // The load's position over time: it swings without suppression (grey), settles with it (blue).
  const Plot g = GainAxes(p, 40, 24, 450, 170);
  auto step = [&](double x) { return g.b - 110 * (1 - std::exp(-(x - g.l) / 40)); };
  p.Stroke(Curve(g.l + 2, g.r, [&](double x) {
             const double t = x - g.l;
             return step(x) - 34 * std::exp(-t / 120) * std::sin(t / 9);
           }),
           2.5, kMuted);
  p.Stroke(Curve(g.l + 2, g.r, step), 3.5, kBlue);
  return p;
}

// The terminal block of the connector: ten pins, one with its signal.
Picture Terminals(bool inputs) {
  Picture p(480, 300);
  p.Panel(180, 20, 300, 280, kPanel, kInk, 3);
  for (int i = 0; i < 10; ++i) {
    const double y = 40 + i * 24;
    p.Panel(212, y - 8, 268, y + 8, kSteel, kSteelDark);
    p.Dot({240, y}, 5, i == 3 ? kOrange : kSteelDark);
  }
  const double y = 40 + 3 * 24;
  if (inputs) {
    // A switch outside closes the signal into the pin.
    p.Dot({40, y}, 6, kInk);
    p.Stroke({{46, y}, {96, y - 24}}, 4, kInk);
    p.Dot({110, y}, 6, kInk);
    p.Arrow({116, y}, {226, y}, 3, kOrange);
  } else {
    // The pin drives a lamp outside.
    p.Arrow({254, y}, {380, y}, 3, kOrange);
    p.Dot({410, y}, 24, kInk);
    p.Dot({410, y}, 20, 0xFFE27A);
    p.Stroke({{396, y - 14}, {424, y + 14}}, 3, kInk);
    p.Stroke({{396, y + 14}, {424, y - 14}}, 3, kInk);
  }
  return p;
}

// The picture scaled down to `height` rows, each pixel the mean of the area it covers.
Picture Shrunk(const Picture& p, int height) {
  if (height <= 0 || height >= p.Height()) return p;
  const double k = static_cast<double>(p.Height()) / height;
  Picture out(static_cast<int>(p.Width() / k), height);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      double sum[3] = {}, area = 0;
      const double l = x * k, t = y * k, r = l + k, b = t + k;
      for (int sy = static_cast<int>(t); sy < std::min(p.Height(), static_cast<int>(std::ceil(b))); ++sy)
        for (int sx = static_cast<int>(l); sx < std::min(p.Width(), static_cast<int>(std::ceil(r))); ++sx) {
          const double a = (std::min<double>(sx + 1, r) - std::max<double>(sx, l)) * (std::min<double>(sy + 1, b) - std::max<double>(sy, t));
          const std::uint32_t c = p.At(sx, sy);
          for (int i = 0; i < 3; ++i) sum[i] += a * ((c >> (8 * i)) & 0xFF);
          area += a;
        }
      std::uint32_t c = 0;
      for (int i = 0; i < 3; ++i) c |= static_cast<std::uint32_t>(std::lround(sum[i] / area)) << (8 * i);
      out.Set(x, y, c);
    }
  return out;
}

bool WritePng(const Picture& p, const std::string& path) {
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(p.Width() * p.Height() * 3));
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const std::uint32_t c = p.At(x, y);
      rgb.insert(rgb.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)});
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.Width());
  image.height = static_cast<png_uint_32>(p.Height());
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// 24 bits a pixel, rows bottom-up and padded to four bytes.
bool WriteBmp(const Picture& p, const std::string& path) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(p.Width()) * 3 + 3) & ~3u;
  const std::uint32_t bits = stride * static_cast<std::uint32_t>(p.Height());
  std::string out;
  auto u16 = [&](std::uint32_t v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>((v >> 8) & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  out += "BM";
  u32(54 + bits), u32(0), u32(54);
  u32(40), u32(static_cast<std::uint32_t>(p.Width())), u32(static_cast<std::uint32_t>(p.Height())), u16(1), u16(24);
  u32(0), u32(bits), u32(4724), u32(4724), u32(0), u32(0);  // 120 pixels per inch
  for (int y = p.Height() - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < p.Width(); ++x) {
      const std::uint32_t c = p.At(x, y);
      row += static_cast<char>(c & 0xFF), row += static_cast<char>((c >> 8) & 0xFF), row += static_cast<char>((c >> 16) & 0xFF);
    }
    row.resize(stride, '\0');
    out += row;
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << out;
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: v9picgen <out-folder> [<height>]\n";
    return 2;
  }
  const std::string dir = argv[1];
  const int height = argc == 3 ? std::atoi(argv[2]) : 0;
  auto fit = [height](const Picture& p) { return Shrunk(p, height); };
  bool ok = WritePng(fit(Gear()), dir + "/gear.png") && WritePng(fit(LowPass()), dir + "/lowpass.png") &&
            WritePng(fit(Notch()), dir + "/notch.png") && WritePng(fit(VibSup()), dir + "/vibsup.png") &&
            WriteBmp(fit(Terminals(true)), dir + "/input.bmp") && WriteBmp(fit(Terminals(false)), dir + "/output.bmp");
  if (!ok) {
    std::cerr << "v9picgen: cannot write the pictures into " << dir << "\n";
    return 1;
  }
  return 0;
}
