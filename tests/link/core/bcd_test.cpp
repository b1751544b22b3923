/*
 * Checks the conversions between packed decimal values, doubles and text, mostly through tables
 * that pair an input with its status and exact output. Outputs are filled with a marker before
 * many of the calls, so a row can tell a refused call from one that wrote something. Status -26
 * marks a packed value whose digits or decimals cannot be used, and -15 a double that does not fit
 * the asked width. Text output also depends on the global PrdFileTextMode, so a test that changes
 * it has to put it back to 0 for the ones that follow.
 */
#include "link/core/bcd.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bcd = std::array<std::uint8_t, 6>;

// Byte 0 holds the number of decimals in its high nibble and the sign in bit 0; the digits follow,
// two to a byte. So 0x21 0x12 0x34 0x56 is 123456 with two decimals and a minus, -1234.56. The
// width counts digits, except that 16 selects a raw big-endian integer.
struct ToDoubleCase {
  const char* what;
  Bcd bcd;
  int width;
  std::int16_t status;
  double value;  // expected out; kUntouched when out must not be written
};

constexpr double kUntouched = 424242.0;

// A bad nibble ends the number but the digits before it are still written: 12 A4 56 returns -26
// with 12 in out, and 12 34 5B with two decimals leaves -1234.5. Too many decimals for the width
// are refused before anything is written. EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the
// signed zero row accepts either.
TEST(PrdBcdToDouble, Table) {
  const std::vector<ToDoubleCase> cases = {
      {"sign and two decimals", {0x21, 0x12, 0x34, 0x56, 0xFF, 0xFF}, 6, 0, -1234.56},
      {"positive integer", {0x00, 0x12, 0x34, 0x56, 0, 0}, 6, 0, 123456},
      {"all six digits decimals", {0x61, 0x12, 0x34, 0x56, 0, 0}, 6, 0, -0.123456},
      {"zero with sign bit", {0x21, 0x00, 0x00, 0x00, 0, 0}, 6, 0, 0.0},
      {"largest width 6", {0x00, 0x99, 0x99, 0x99, 0, 0}, 6, 0, 999999},
      {"largest width 8", {0x41, 0x99, 0x99, 0x99, 0x99, 0}, 8, 0, -9999.9999},
      {"largest width 10", {0x00, 0x99, 0x99, 0x99, 0x99, 0x99}, 10, 0, 9999999999.0},
      {"width 10 with decimals", {0x31, 0x00, 0x00, 0x12, 0x34, 0x56}, 10, 0, -123.456},
      {"raw form ignores the flag byte", {0xFF, 0x00, 0x00, 0x01, 0x23, 0x45}, 16, 0, 74565},
      {"raw form largest", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 16, 0, 1099511627775.0},
      {"width 6 reads only bytes 1-3", {0x00, 0x00, 0x00, 0x01, 0xAA, 0xAA}, 6, 0, 1},
      {"nibble A keeps the digits before it", {0x00, 0x12, 0xA4, 0x56, 0, 0}, 6, -26, 12},
      {"nibble E is no exponent", {0x00, 0x12, 0xE4, 0x56, 0, 0}, 6, -26, 12},
      {"bad nibble among the decimals", {0x21, 0x12, 0x34, 0x5B, 0, 0}, 6, -26, -1234.5},
      {"bad first nibble", {0x01, 0xF0, 0x00, 0x00, 0, 0}, 6, -26, 0.0},
      {"decimals above width 6", {0x70, 0x12, 0x34, 0x56, 0, 0}, 6, -26, kUntouched},
      {"decimals above width 10", {0xB0, 0x12, 0x34, 0x56, 0x78, 0x90}, 10, -26, kUntouched},
  };
  for (const auto& c : cases) {
    double out = kUntouched;
    EXPECT_EQ(srvPrd_Bcd_to_Double(c.bcd.data(), c.width, out), c.status) << c.what;
    EXPECT_DOUBLE_EQ(out, c.value) << c.what;
  }
}

TEST(PrdBcdToDouble, ParameterTakesDecimalsFromTheAttribute) {
  double out = kUntouched;
  // The value's own decimals (3) are replaced by the attribute's (2); its sign stays.
  const Bcd v = {0x31, 0x00, 0x00, 0x01, 0x23, 0x45};
  EXPECT_EQ(srvPrd_ParaBcd_to_Double(v.data(), 0x0200, out), 0);
  EXPECT_DOUBLE_EQ(out, -123.45);

  const Bcd hex = {0x00, 0x00, 0x00, 0x00, 0x12, 0x34};
  // With the hex attribute the bytes are a plain integer and the attribute's 3 decimals do not
  // scale it.
  EXPECT_EQ(srvPrd_ParaBcd_to_Double(hex.data(), kPrdAttrHex | 0x0300, out), 0);
  EXPECT_DOUBLE_EQ(out, 0x1234);

  out = kUntouched;
  const Bcd bad = {0x00, 0x00, 0x00, 0x00, 0x1C, 0x34};
  EXPECT_EQ(srvPrd_ParaBcd_to_Double(bad.data(), 0x0000, out), -26);
  EXPECT_DOUBLE_EQ(out, kUntouched) << "a failed parameter conversion writes nothing";
  // 0x0B00 asks for 11 decimals, more than the 10 digits of a parameter.
  EXPECT_EQ(srvPrd_ParaBcd_to_Double(v.data(), 0x0B00, out), -26);
  EXPECT_DOUBLE_EQ(out, kUntouched);
}

// The text is a sign column, then the digits with the point put in. Only the first digit is
// blanked when it is zero, so six zeros become two spaces and 00000. Unlike the conversion to
// double, a nibble above 9 is no error here.
TEST(PrdBcdToStr, Table) {
  struct Case {
    Bcd bcd;
    int width;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{0x10, 0x01, 0x23, 0x45, 0, 0}, 6, "  1234.5"},  // odd integer digits split the last byte
      {{0x21, 0x12, 0x34, 0x56, 0, 0}, 6, "-1234.56"},
      {{0x00, 0x12, 0x34, 0x56, 0, 0}, 6, " 123456"},
      {{0x00, 0x00, 0x00, 0x00, 0, 0}, 6, "  00000"},
      {{0x30, 0x01, 0x23, 0x45, 0x67, 0x89}, 10, "  123456.789"},
      {{0x41, 0x99, 0x99, 0x99, 0x99, 0}, 8, "-9999.9999"},
      {{0x60, 0x12, 0x34, 0x56, 0, 0}, 6, " .123456"},
      {{0x00, 0x1A, 0xBC, 0x0F, 0, 0}, 6, " 1ABC0F"},  // bad digits shown as letters
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(srvPrd_Bcd_to_Str(c.bcd.data(), c.width, out), 0);
    EXPECT_EQ(out, c.text);
  }
}

// Decimals beyond the attribute's count are cut: 12.345 with two gives the digits 1234. The width
// less the decimals is the room for the integer part, so 100000 with three decimals fails at width
// 8, where only five digits are left. A refused call leaves the whole buffer as it was.
TEST(PrdDoubleToBcd, Table) {
  struct Case {
    double x;
    std::uint32_t attr;
    int width;
    std::int16_t status;
    Bcd bcd;  // bytes not written keep 0xEE
  };
  constexpr std::uint8_t E = 0xEE;
  const std::vector<Case> cases = {
      {-12.5, 0x0100, 6, 0, {0x11, 0x00, 0x01, 0x25, E, E}},
      {12.345, 0x0200, 10, 0, {0x20, 0x00, 0x00, 0x00, 0x12, 0x34}},
      {1234.5678, 0x0400, 8, 0, {0x40, 0x12, 0x34, 0x56, 0x78, E}},
      {999999, 0x0000, 6, 0, {0x00, 0x99, 0x99, 0x99, E, E}},
      {-9999999999.0, 0x0000, 10, 0, {0x01, 0x99, 0x99, 0x99, 0x99, 0x99}},
      {0.000001, 0x0600, 6, 0, {0x60, 0x00, 0x00, 0x01, E, E}},
      {1000000, 0x0000, 6, -15, {E, E, E, E, E, E}},
      {100000, 0x0300, 8, -15, {E, E, E, E, E, E}},
      {1, 0x0000, 12, -15, {E, E, E, E, E, E}},
      {74565, 0x0000, 16, 0, {0x00, 0x00, 0x00, 0x01, 0x23, 0x45}},
      {double(0x123456789ABCull), 0x0000, 16, 0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {65535.9, 0x0000, 16, 0, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    Bcd out;
    out.fill(E);
    EXPECT_EQ(srvPrd_Double_to_Bcd(c.x, c.attr, c.width, out.data()), c.status) << c.x;
    EXPECT_EQ(out, c.bcd) << c.x;
  }
}

TEST(PrdDoubleToBcd, RoundTripsThroughDouble) {
  const struct {
    double x;
    std::uint32_t attr;
    int width;
  } cases[] = {{-1234.56, 0x0200, 6}, {0.5, 0x0100, 6},         {-0.001, 0x0300, 8},
               {8388607, 0x0000, 10}, {-99999.9999, 0x0400, 10}, {65535, kPrdAttrHex, 16}};
  for (const auto& c : cases) {
    Bcd b{};
    ASSERT_EQ(srvPrd_Double_to_Bcd(c.x, c.attr, c.width, b.data()), 0);
    double back = 0;
    EXPECT_EQ(srvPrd_Bcd_to_Double(b.data(), c.width, back), 0);
    EXPECT_DOUBLE_EQ(back, c.x);
    if (c.width == 10 || c.width == 16) {  // parameters are 10 digits or raw
      EXPECT_EQ(srvPrd_ParaBcd_to_Double(b.data(), c.attr, back), 0);
      EXPECT_DOUBLE_EQ(back, c.x);
    }
  }
}

// In file mode the text form is padded with spaces instead of zeros, so digits taken from it would
// come out wrong. The bytes expected here are those of the same input in the table above.
TEST(PrdDoubleToBcd, DigitsDoNotDependOnTheFileOutputMode) {
  PrdFileTextModeScope file_mode;
  Bcd b;
  b.fill(0xEE);
  ASSERT_EQ(srvPrd_Double_to_Bcd(-12.5, 0x0100, 6, b.data()), 0);
  EXPECT_EQ(b, (Bcd{0x11, 0x00, 0x01, 0x25, 0xEE, 0xEE}));
}

TEST(PrdDoubleToStr, Table) {
  struct Case {
    double x;
    std::uint32_t attr;
    int options;
    int width;
    bool file_mode;
    std::int16_t status;
    const char* text;
  };
  const std::vector<Case> cases = {
      {12.345, 0x0200, 0, 10, false, 0, "00000012.34"},
      {0.016, 0x0200, 0, 6, false, 0, "0000.01"},
      {1.239, 0x0200, 0, 6, false, 0, "0001.23"},  // cut, not rounded
      {1.2396, 0x0200, 0, 6, false, 0, "0001.24"},  // rounded at the third decimal first
      {123, 0x0000, 0, 6, false, 0, "000123"},
      {-123, 0x0000, 0, 8, false, 0, "-00000123"},
      {-0.5, 0x0100, 0, 6, false, 0, "-00000.5"},
      {9999.9949, 0x0200, 0, 6, false, 0, "9999.99"},
      {9999.9996, 0x0200, 0, 6, false, -15, ""},  // rounding carries into a fifth digit
      {1000000, 0x0000, 0, 6, false, -15, ""},
      {1, 0x0B00, 0, 10, false, -15, ""},  // integer part negative
      {1, 0x0000, 0, 16, false, -15, ""},  // integer part above 10 digits
      {-0.5, 0x0100, 0, 6, true, 0, "-0.5"},
      {-0.25, 0x0200, 0, 10, true, 0, "-0.25"},
      {123, 0x0000, 0, 6, true, 0, "     123"},
      {-123, 0x0000, 0, 10, true, 0, "        -123"},
      {123, 0x0000, 0, 8, true, 0, "       123"},
      {12, 0x4000, kPrdStrZeroPad, 10, true, 0, "        0012"},
      {-12.34, 0x0200, 0, 6, true, 0, "  -12.34"},
      {12.34, 0x0200, 0, 10, true, 0, "       12.34"},
      {0.5, 0x0100, 0, 8, true, 0, "       0.5"},
  };
  for (const auto& c : cases) {
    PrdFileTextMode = c.file_mode ? 1 : 0;
    std::string out = "unchanged";
    EXPECT_EQ(srvPrd_Double_to_StrEx(c.x, c.attr, c.options, c.width, out), c.status) << c.x;
    EXPECT_EQ(out, c.text) << c.x;
  }
  // The checks in the loop are EXPECT, which carry on after a failure, so this reset is reached
  // and the next test finds mode 0.
  PrdFileTextMode = 0;
}

TEST(PrdDoubleToStr, ModeScopeRestoresThePreviousMode) {
  {
    PrdFileTextModeScope scope;
    EXPECT_EQ(PrdFileTextMode.load(), 1);
  }
  EXPECT_EQ(PrdFileTextMode.load(), 0);
}

// Each decimal digit becomes one hex nibble, and a negative number is the negated form of its
// magnitude: -12 gives -0x12, which is -18. Starting out at -1 shows that the row for 0 really
// writes.
TEST(PrdDecToBcd, Table) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{173, 0x173}, {0, 0}, {693, 0x693}, {-12, -0x12}, {99, 0x99}};
  for (const auto& [n, expected] : cases) {
    std::int32_t out = -1;
    EXPECT_EQ(srvPrd_Dec_to_Bcd(n, out), 0);
    EXPECT_EQ(out, expected) << n;
  }
}

}  // namespace
