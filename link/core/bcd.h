#pragma once
// Packed BCD values as the amplifier exchanges them, and the conversions
// between BCD values, doubles and the fixed-width value texts of the displays
// and data files.
//
// A BCD value is 6 bytes:
//   byte 0     flag byte: bit 0 sign (1 = negative), bit 3 value not set,
//              bits 4-7 number of decimal places
//   bytes 1..5 digits, two per byte, high nibble first, most significant first
// The digit width W is 6 (bytes 1-3), 8 (bytes 1-4) or 10 (bytes 1-5); the last
// d digits are decimals. Width 16 is the raw form: bytes 1..5 are an unsigned
// big-endian integer (hexadecimal parameters), without sign or decimals.
//
// The functions read and write only the bytes their width uses (byte 0 and
// W/2 digit bytes; all six for widths 10 and 16), so a 4-byte field of a
// point image can be converted in place with W = 6.
//
// Every function returns a 16-bit status: 0, -26 (kOncBadBcd: decimals in
// the flag byte exceed the width, or a digit nibble is above 9) or -15
// (kOncOutOfRange: the integer part of the requested width is above 10 digits
// or negative, or the value does not fit into it).
#include <atomic>
#include <cstdint>
#include <string>

constexpr std::size_t kPrdBcdSize = 6;

constexpr std::uint8_t kPrdBcdSignBit = 0x01;
constexpr std::uint8_t kPrdBcdNotSetBit = 0x08;

// Bits of a parameter's attribute word as the conversions read them.
constexpr std::uint16_t kPrdAttrHex = 0x0002;  // raw form, width 16 instead of 10
inline int PrdAttrDecimals(std::uint32_t attr) { return static_cast<int>((attr >> 8) & 0x0F); }
inline int PrdAttrPadDigits(std::uint32_t attr) { return static_cast<int>((attr >> 12) & 0x0F); }

// Option bit of srvPrd_Double_to_StrEx: an integer parameter shown zero-padded
// to the digit count of the attribute (file-output mode only).
constexpr int kPrdStrZeroPad = 0x01;

// 1 while the parameter file writer and the print maker format values, else 0.
// It changes only what srvPrd_Double_to_StrEx (and srvPrd_Double_to_Str) produce.
extern std::atomic<int> PrdFileTextMode;

// Sets PrdFileTextMode for the lifetime of the object and restores the
// previous value afterwards.
class PrdFileTextModeScope {
 public:
  PrdFileTextModeScope() : previous_(PrdFileTextMode.exchange(1)) {}
  ~PrdFileTextModeScope() { PrdFileTextMode = previous_; }
  PrdFileTextModeScope(const PrdFileTextModeScope&) = delete;
  PrdFileTextModeScope& operator=(const PrdFileTextModeScope&) = delete;

 private:
  int previous_;
};

// BCD value to double. -26 when the decimals exceed the width (out untouched),
// or when a digit nibble is above 9: out then holds the value of the digits up
// to the first bad one.
std::int16_t srvPrd_Bcd_to_Double(const std::uint8_t* bcd, int width, double& out);

// A parameter's BCD value to double: decimals from the attribute word, width 16
// for a hexadecimal parameter, else 10; the sign from the value's flag byte.
// On a nonzero status out is left untouched.
std::int16_t srvPrd_ParaBcd_to_Double(const std::uint8_t* bcd, std::uint32_t attr, double& out);

// BCD value to a display text, digits shown as they are (a nibble above 9 as a
// letter, a leading zero nibble as a blank). Always 0.
std::int16_t srvPrd_Bcd_to_Str(const std::uint8_t* bcd, int width, std::string& out);

// Double to BCD value (decimals from the attribute word). Width 16 stores the
// truncated integer in all 6 bytes; other widths 6, 8 or 10. On a nonzero status
// out is untouched.
std::int16_t srvPrd_Double_to_Bcd(double x, std::uint32_t attr, int width, std::uint8_t* out);

// Double to a text of W digits: I = W - d integer digits with leading zeros, "."
// and d decimals (cut, not rounded, after rounding at d + 1 decimals), with a
// leading "-" for a negative value. In file-output mode the text is reformatted
// without leading zeros, right-aligned. -15 (out empty) when the integer part
// would exceed 10 digits, be negative, or cannot hold the value.
std::int16_t srvPrd_Double_to_StrEx(double x, std::uint32_t attr, int options, int width, std::string& out);
std::int16_t srvPrd_Double_to_Str(double x, std::uint32_t attr, int width, std::string& out);

// The integer whose hexadecimal digits are the decimal digits of n (173 gives
// 0x173); a minus sign stays a sign. Always 0.
std::int16_t srvPrd_Dec_to_Bcd(std::int32_t n, std::int32_t& out);
// The low byte of srvPrd_Dec_to_Bcd: two decimal digits (0..99) as one BCD byte.
inline std::uint8_t PrdBcdByte(int n) {
  std::int32_t b = 0;
  srvPrd_Dec_to_Bcd(n, b);
  return static_cast<std::uint8_t>(b);
}
