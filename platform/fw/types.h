/*
 * Packs colours and pairs of 16-bit values into integers, takes them apart again, and does integer
 * rectangle arithmetic. The packers mask each part to its width first, so an oversized part is cut
 * instead of spilling into its neighbour. Points, sizes and rectangles are plain values; a
 * rectangle's right and bottom edges lie just outside it. Nothing forces left <= right or top <=
 * bottom, so a rectangle can be inverted until NormalizeRect swaps its edges.
 */
#pragma once
// Plain types of the window model: handles, message parameters, colours and
// geometry, in the shapes the system's windows are written against.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/win/winmsg.h"

namespace fw {

using HWND = win::Hwnd;  // a window's number; 0 is no window
using WPARAM = win::WParam;
using LPARAM = win::LParam;
using LRESULT = std::intptr_t;
using UINT = std::uint32_t;
using UINT_PTR = std::uintptr_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using COLORREF = std::uint32_t;  // red in the low byte
using DISPID = std::int32_t;
using CString = std::string;     // CP932 text

// RGB(255, 128, 0) is 0x000080FF. A component of 256 wraps to 0.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) {
  return static_cast<WPARAM>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16));
}
// Goes through a signed 32-bit value, so a high word of 0x8000 or more makes the result negative
// even where LPARAM is 64 bits wide. MAKEWPARAM doesn't extend the sign.
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
  return static_cast<LPARAM>(static_cast<std::int32_t>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16)));
}
constexpr DWORD MAKELONG(unsigned lo, unsigned hi) { return (lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16); }
// Signed coordinates packed in a long parameter.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(lp & 0xFFFF); }
// The 16-bit cast brings the sign back: a high word of 0xFFFF is -1, where HIWORD would give
// 65535.
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<std::int16_t>((lp >> 16) & 0xFFFF); }

struct CPoint {
  int x = 0, y = 0;
  constexpr CPoint() = default;
  constexpr CPoint(int ax, int ay) : x(ax), y(ay) {}
  void Offset(int dx, int dy) { x += dx; y += dy; }
  friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
  int cx = 0, cy = 0;
  constexpr CSize() = default;
  constexpr CSize(int w, int h) : cx(w), cy(h) {}
  friend constexpr bool operator==(const CSize&, const CSize&) = default;
};

struct CRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr CRect() = default;
  constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  constexpr CRect(CPoint p, CSize s) : left(p.x), top(p.y), right(p.x + s.cx), bottom(p.y + s.cy) {}
  // Modulo 2^32 as on the platform, where the default-position rectangle
  // (CW_USEDEFAULT, CW_USEDEFAULT, 0, 0) is CW_USEDEFAULT wide and high.
  constexpr int Width() const { return static_cast<int>(static_cast<unsigned>(right) - static_cast<unsigned>(left)); }
  constexpr int Height() const { return static_cast<int>(static_cast<unsigned>(bottom) - static_cast<unsigned>(top)); }
  constexpr CSize Size() const { return {Width(), Height()}; }
  constexpr CPoint TopLeft() const { return {left, top}; }
  constexpr CPoint BottomRight() const { return {right, bottom}; }
  constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // An inverted rectangle counts as empty too. IsRectNull is narrower: all four edges must be 0.
  constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Left and top edges are inside, right and bottom outside: in (0, 0, 10, 10) the point (9, 9)
  // hits and (10, 5) misses. Neighbours sharing an edge thus never both claim a point.
  constexpr bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { left = top = right = bottom = 0; }
  void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  void OffsetRect(CPoint p) { OffsetRect(p.x, p.y); }
  // Every side moves, so the size changes by twice the amount: 10 x 10 inflated by (2, 3) becomes
  // 14 x 16.
  void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // Rectangles that only touch don't intersect: (0, 0, 10, 10) and (10, 0, 20, 10) leave no width,
  // so the result is zeroed and false returned. Either argument may be this rectangle itself.
  bool IntersectRect(const CRect& a, const CRect& b) {
    *this = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsRectEmpty()) { SetRectEmpty(); return false; }
    return true;
  }
  // An empty rectangle adds nothing, so its position doesn't stretch the result. With both empty
  // the result is a copy of b, not zeroed, and the return is false.
  bool UnionRect(const CRect& a, const CRect& b) {
    if (a.IsRectEmpty()) { *this = b; return !IsRectEmpty(); }
    if (b.IsRectEmpty()) { *this = a; return true; }
    *this = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
    return true;
  }
  friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

// The product is formed in 64 bits, so it can't overflow before the division. A zero denominator
// gives -1, which an ordinary division can give as well. MulDiv(5, 1, 2) is (5 + 1) / 2 = 3, and
// MulDiv(-5, 1, 2) is (-5 - 1) / 2 = -3.
constexpr int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long p = static_cast<long long>(number) * numerator;
  // Rounded to the nearest, halves away from zero, as the platform's MulDiv.
  const long long half = (denominator < 0 ? -denominator : denominator) / 2;
  const long long q = ((p < 0) != (denominator < 0)) ? (p - half) / denominator : (p + half) / denominator;
  return static_cast<int>(q);
}

}  // namespace fw
