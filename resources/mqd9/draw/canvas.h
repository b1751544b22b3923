/*
 * Paints smooth-edged shapes into a caller's 32-bit pixel buffer. The figure methods all come down
 * to Shape, which puts a yes-or-no test to sample points and passes each pixel's covered share to
 * Blend. No layers are kept: later calls paint over earlier ones, so callers draw from back to
 * front.
 */
#pragma once
// Drawing by rule into a picture's pixels, once, when the module is built: shapes with
// smoothed edges (4 x 4 samples a pixel) on a paper colour, for the pictures
// this module draws itself (the gear calculator's mechanisms, the parameters'
// small pictures).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rsc::mqd9 {

struct P {
  double x, y;
};

class Canvas {
 public:
  // The canvas borrows px, which must hold width * height values and outlive it.
  Canvas(std::uint32_t* px, int width, int height, std::uint32_t paper, std::uint32_t ink)
      : px_(px), width_(width), height_(height), paper_(paper), ink_(ink) {
    for (int i = 0; i < width_ * height_; ++i) px_[i] = paper_;
  }

  // Fills what `inside` holds within the box.
  template <class F>
  void Shape(double l, double t, double r, double b, std::uint32_t c, F inside) {
    // Clipping here keeps Blend's index in range, so figures may hang over the border. A box too
    // small for its figure would cut it off; a larger one only costs time.
    const int x0 = std::max(0, static_cast<int>(std::floor(l))), x1 = std::min(width_ - 1, static_cast<int>(std::ceil(r)));
    const int y0 = std::max(0, static_cast<int>(std::floor(t))), y1 = std::min(height_ - 1, static_cast<int>(std::ceil(b)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        int hits = 0;
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel. For a Rect ending at r =
        // 10.5, column 10 gets 8 of 16 hits away from the corners, hence half cover.
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
        if (hits) Blend(x, y, c, hits / 16.0);
      }
  }
  void Rect(double l, double t, double r, double b, std::uint32_t c) {
    Shape(l, t, r, b, c, [&](double x, double y) { return x >= l && x < r && y >= t && y < b; });
  }
  void Frame(double l, double t, double r, double b, std::uint32_t face) { Frame(l, t, r, b, face, ink_); }
  void Frame(double l, double t, double r, double b, std::uint32_t face, std::uint32_t edge) {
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
            // t places the nearest point along the segment; clamping it rounds the ends. When a
            // equals b, t stays 0 and a disc of diameter w results.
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
  void Gear(double cx, double cy, double rad, int teeth, std::uint32_t face, std::uint32_t hub) {
    const double tip = rad, root = rad - std::max(2.5, rad * 0.18);
    auto inside = [&](double x, double y, double grow) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d < root + grow) return true;
      if (d >= tip + grow) return false;
      // Position within one tooth pitch, whose middle half is metal: with 16 teeth a pitch is 22.5
      // degrees and a tooth 11.25.
      const double phase = std::fmod((std::atan2(dy, dx) + M_PI) * teeth / (2 * M_PI), 1.0);
      return phase > 0.25 && phase < 0.75;
    };
    Shape(cx - tip - 1, cy - tip - 1, cx + tip + 1, cy + tip + 1, ink_,
          [&](double x, double y) { return inside(x, y, 0.9); });
    Shape(cx - tip, cy - tip, cx + tip, cy + tip, face, [&](double x, double y) { return inside(x, y, 0); });
    Disc(cx, cy, root * 0.45, hub);
    // The bore is painted in paper colour, so it hides a shaft drawn beneath it.
    Disc(cx, cy, root * 0.2, paper_);
  }
  // A line with a head at both ends.
  void Arrow(P a, P b, std::uint32_t c) { Arrow(a, b, c, true); }
  void Arrow(P a, P b, std::uint32_t c, bool both_ends) {
    Line(a, b, 2.2, c);
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy), ux = dx / len, uy = dy / len;
    for (P end : {a, b}) {
      // s is 1 at b and -1 at a, so back lies 8 pixels inside the line at either end. From (112,
      // 50) to (180, 50), the strokes at b end at (172, 54.5) and (172, 45.5).
      const double s = (end.x == b.x && end.y == b.y) ? 1 : -1;
      if (s < 0 && !both_ends) continue;
      const P tip{end.x, end.y}, back{end.x - s * ux * 8, end.y - s * uy * 8};
      Line(tip, {back.x - uy * 4.5, back.y + ux * 4.5}, 2.2, c);
      Line(tip, {back.x + uy * 4.5, back.y - ux * 4.5}, 2.2, c);
    }
  }

 private:
  void Blend(int x, int y, std::uint32_t c, double a) {
    std::uint32_t& d = px_[y * width_ + x];
    auto mix = [&](int shift) {
      const double s = (c >> shift) & 0xFF, t = (d >> shift) & 0xFF;
      return static_cast<std::uint32_t>(std::lround(t + (s - t) * a)) << shift;
    };
    // The result is opaque whatever alpha c has. A weight from 0 to 1 keeps each channel within 0
    // to 255, so none spills into its neighbour.
    d = 0xFF000000u | mix(16) | mix(8) | mix(0);
  }
  std::uint32_t* px_;
  int width_, height_;
  std::uint32_t paper_, ink_;
};

}  // namespace rsc::mqd9
