/*
 * Converts BCD values to doubles and texts and back. The work is done in the unnamed namespace
 * with OncStatus results, and the srvPrd_ functions hand those on as 16-bit values. A double
 * leaves by one path: FormatPadded makes the zero-padded digits, which DoubleToBcd packs into
 * bytes and DoubleToText returns directly or reshaped by FileForm. PrdFileTextMode is the only
 * shared state, and only DoubleToText reads it.
 */
#include "link/core/bcd.h"
#include "link/core/status.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

std::atomic<int> PrdFileTextMode{0};

namespace {

// Digit bytes a width uses (after the flag byte).
int DigitBytes(int width) {
  // Widths above 8 all take five bytes, 16 included, which is the whole digit area of a value.
  if (width <= 6) return 3;
  if (width <= 8) return 4;
  return 5;
}

// The mask lets a caller pass a whole byte to get its low nibble.
char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0x0F]; }

void AppendHexByte(std::string& s, std::uint8_t v) {
  s += HexDigit(v >> 4);
  s += HexDigit(v);
}

// A text of sign, digits and at most one '.' as a double. Reads with
// from_chars, so neither the locale nor an exponent letter can change it.
double ParseDecimal(const std::string& digits, bool negative) {
  double v = 0.0;
  bool any_digit = digits.find_first_of("0123456789") != std::string::npos;
  // An empty text or a lone "." is not parsed and counts as 0.
  if (any_digit) std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
  if (v == 0.0) return 0.0;  // no "-0"
  return negative ? -v : v;
}

// The zero-padded text of x: an optional "-", I = W - d integer digits and,
// when d > 0, "." and d decimals. Independent of the file-output mode.
OncStatus FormatPadded(double x, int decimals, int width, std::string& out) {
  out.clear();
  const int d = decimals;
  const int int_digits = width - d;
  // More decimals than the width has digits make int_digits negative, which must not reach the
  // size_t cast below.
  if (int_digits > 10 || int_digits < 0) return kOncOutOfRange;
  if (!std::isfinite(x)) return kOncOutOfRange;
  // Taken before rounding, so a small negative value keeps its sign: -0.001 with width 6 and two
  // decimals gives "-0000.00".
  const bool negative = x < 0;
  const double ax = std::fabs(x);
  if (ax >= 1e11) return kOncOutOfRange;  // more than the 10 integer digits any width has

  // Rounded at d + 1 decimals, then the last decimal cut off.
  char buf[64];
  // The extra decimal absorbs binary representation error: 0.29 is stored slightly below 0.29,
  // becomes "0.290" and is cut to "0.29", where cutting directly would give 0.28. Likewise 1.239
  // gives "1.23", but 1.2396 gives "1.24". With d = 0 nothing is cut, and 2.7 rounds to 3.
  auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, d > 0 ? d + 1 : 0);
  if (res.ec != std::errc()) return kOncOutOfRange;
  std::string text(buf, res.ptr);
  if (d > 0) text.pop_back();

  std::string int_part = text.substr(0, text.find('.'));
  std::string fraction = d > 0 ? text.substr(text.find('.') + 1) : std::string();
  // A zero integer part counts as no digits, so 0.5 fits even when int_digits is 0.
  const auto first = int_part.find_first_not_of('0');
  int_part = first == std::string::npos ? std::string() : int_part.substr(first);
  // Checked after rounding, which can add a digit: 9999.9996 with width 6 and two decimals becomes
  // 10000.00 and is refused.
  if (static_cast<int>(int_part.size()) > int_digits) return kOncOutOfRange;

  if (negative) out += '-';
  out.append(static_cast<std::size_t>(int_digits) - int_part.size(), '0');
  out += int_part;
  if (d > 0) {
    out += '.';
    out += fraction;
  }
  return kOncSuccess;
}

// The format needs a "*" exactly when a width of 0 or more is passed, because the width then goes
// in ahead of the value.
std::string Printf(const char* format, long long value, int width = -1) {
  char buf[64];
  if (width >= 0) {
    std::snprintf(buf, sizeof buf, format, width, value);
  } else {
    std::snprintf(buf, sizeof buf, format, value);
  }
  return buf;
}

// The file-output form of a zero-padded text: no leading zeros, right-aligned
// in 8, 12 or 10 characters (widths 6, 10, others).
std::string FileForm(const std::string& padded, std::uint32_t attr, int options, int width) {
  const int d = PrdAttrDecimals(attr);
  const bool negative = !padded.empty() && padded[0] == '-';
  const std::string body = negative ? padded.substr(1) : padded;
  const std::string int_text = body.substr(0, body.find('.'));
  long long int_value = 0;
  std::from_chars(int_text.data(), int_text.data() + int_text.size(), int_value);
  const long long signed_int = negative ? -int_value : int_value;
  char buf[64];

  if (d == 0) {
    if (options & kPrdStrZeroPad) {
      // The sign takes one of the pad positions: -5 with three pad digits gives "-05".
      std::string digits = Printf("%0*lld", signed_int, PrdAttrPadDigits(attr));
      std::snprintf(buf, sizeof buf, "%12s", digits.c_str());
      return buf;
    }
    const char* format = width == 6 ? "%8lld" : width == 10 ? "%12lld" : "%10lld";
    return Printf(format, signed_int);
  }

  const std::string decimals = body.substr(body.find('.'));  // with the "."
  // An integer zero prints without a sign, so the "-" of a value such as -0.25 has to be written
  // by hand.
  if (negative && int_value == 0) return "-0" + decimals;
  const int total = width == 6 ? 8 : width == 10 ? 12 : 10;
  // The decimals use up part of the total: "0012.50" at width 6 has 8 columns, ".50" takes 3, and
  // 12 is right-aligned in the other 5.
  int field = total - static_cast<int>(decimals.size());
  if (field < 0) field = 0;
  return Printf("%*lld", signed_int, field) + decimals;
}

OncStatus BcdToDouble(const std::uint8_t* bcd, int width, double& out) {
  if (width == 16) {
    std::uint64_t v = 0;
    // Five bytes make at most 40 bits, which a double holds exactly.
    for (int i = 1; i <= 5; ++i) v = (v << 8) | bcd[i];
    out = static_cast<double>(v);
    return kOncSuccess;
  }
  const int bytes = DigitBytes(width);
  const int digits = bytes * 2;
  const int d = bcd[0] >> 4;
  if (width < d || digits < d) return kOncBadBcd;

  // The value of the digits up to the first nibble above 9; such a nibble
  // makes the status -26.
  std::string text;
  bool bad = false;
  for (int k = 0; k < digits; ++k) {
    const std::uint8_t byte = bcd[1 + k / 2];
    const unsigned nibble = (k % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
    if (nibble > 9) {
      bad = true;
      break;
    }
    // The point goes in front of the last d digits: 12 34 56 with d = 2 reads as 1234.56. If a bad
    // nibble comes earlier, no point is written: 12 3A 56 yields 123 along with the error.
    if (d > 0 && k == digits - d) text += '.';
    text += static_cast<char>('0' + nibble);
  }
  out = ParseDecimal(text, (bcd[0] & kPrdBcdSignBit) != 0);
  return bad ? kOncBadBcd : kOncSuccess;
}

OncStatus ParaBcdToDouble(const std::uint8_t* bcd, std::uint32_t attr, double& out) {
  std::uint8_t copy[kPrdBcdSize];
  // Only the decimals go into the copy, 0x0200 in the attribute becoming flag 0x20. The sign is
  // applied at the end instead, because BcdToDouble ignores it in the raw form.
  copy[0] = static_cast<std::uint8_t>((attr >> 4) & 0xF0);
  for (std::size_t i = 1; i < kPrdBcdSize; ++i) copy[i] = bcd[i];
  double value = 0.0;
  const OncStatus status = BcdToDouble(copy, (attr & kPrdAttrHex) ? 16 : 10, value);
  if (status != 0) return status;
  out = ((bcd[0] & kPrdBcdSignBit) && value != 0.0) ? -value : value;
  return kOncSuccess;
}

OncStatus BcdToText(const std::uint8_t* bcd, int width, std::string& out) {
  out.assign(1, (bcd[0] & kPrdBcdSignBit) ? '-' : ' ');
  const int available = DigitBytes(width);
  int d = bcd[0] >> 4;
  if (d > width) d = width;
  const int int_digits = width - d;
  const int int_bytes = (int_digits + 1) / 2;
  // An odd count of integer digits puts the point inside a byte. With width 8 and d = 3, the bytes
  // 01 23 45 67 give " 1", "23", "4.5" and "67" after the sign column.
  const bool split = d > 0 && int_digits % 2 == 1;

  int index = 1;
  for (int k = 0; k < int_bytes && index <= available; ++k, ++index) {
    const std::uint8_t v = bcd[index];
    if (split && k == int_bytes - 1) {
      out += HexDigit(v >> 4);
      out += '.';
      out += HexDigit(v);
    } else if (k == 0) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%2X", static_cast<unsigned>(v));
      out += buf;
    } else {
      AppendHexByte(out, v);
    }
  }
  if (d > 0) {
    if (!split) out += '.';
    // d / 2 also suits the split case, where the first decimal is already written.
    for (int k = 0; k < d / 2 && index <= available; ++k, ++index) AppendHexByte(out, bcd[index]);
  }
  return kOncSuccess;
}

OncStatus DoubleToBcd(double x, std::uint32_t attr, int width, std::uint8_t* out) {
  if (width == 16) {
    std::int64_t v = 0;
    if (std::isfinite(x)) {
      const double t = std::trunc(x);
      // Both limits lie just inside the 64-bit range, since casting a double beyond it is
      // undefined. NaN and infinity skip this block and store 0.
      if (t >= 9.2e18) {
        v = std::numeric_limits<std::int64_t>::max();
      } else if (t <= -9.2e18) {
        v = std::numeric_limits<std::int64_t>::min();
      } else {
        v = static_cast<std::int64_t>(t);
      }
    }
    const auto u = static_cast<std::uint64_t>(v);
    // Stores the low 48 bits, highest byte first: 0x1234 ends in 12 34 after four zero bytes, and
    // -1 fills all six bytes with FF.
    for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(u >> (8 * (5 - i)));
    return kOncSuccess;
  }
  if (width != 6 && width != 8 && width != 10) return kOncOutOfRange;

  // Always the zero-padded form: the file-output mode is process-wide, and a
  // file writer on another thread must not change the digits that go to the
  // amplifier.
  std::string text;
  const OncStatus status = FormatPadded(x, PrdAttrDecimals(attr), width, text);
  if (status != 0) return status;

  std::uint8_t flag = static_cast<std::uint8_t>((attr >> 4) & 0xF0);
  std::size_t p = 0;
  if (!text.empty() && text[0] == '-') {
    flag |= kPrdBcdSignBit;
    p = 1;
  }
  std::string digits;
  for (; p < text.size(); ++p)
    if (text[p] != '.') digits += text[p];
  // The packing loop below reads exactly width digits, two for each byte.
  if (static_cast<int>(digits.size()) != width) return kOncOutOfRange;

  // For -12.5 with width 6 and two decimals, the text "-0012.50" becomes flag 0x21 and the bytes
  // 00 12 50.
  out[0] = flag;
  for (int i = 0; i < width / 2; ++i)
    out[1 + i] = static_cast<std::uint8_t>(((digits[2 * i] - '0') << 4) | (digits[2 * i + 1] - '0'));
  return kOncSuccess;
}

OncStatus DoubleToText(double x, std::uint32_t attr, int options, int width, std::string& out) {
  std::string padded;
  const OncStatus status = FormatPadded(x, PrdAttrDecimals(attr), width, padded);
  if (status != 0) {
    out.clear();
    return status;
  }
  out = PrdFileTextMode.load() ? FileForm(padded, attr, options, width) : padded;
  return kOncSuccess;
}

}  // namespace

std::int16_t srvPrd_Bcd_to_Double(const std::uint8_t* bcd, int width, double& out) {
  return OncSigned(BcdToDouble(bcd, width, out));
}

std::int16_t srvPrd_ParaBcd_to_Double(const std::uint8_t* bcd, std::uint32_t attr, double& out) {
  return OncSigned(ParaBcdToDouble(bcd, attr, out));
}

std::int16_t srvPrd_Bcd_to_Str(const std::uint8_t* bcd, int width, std::string& out) {
  return OncSigned(BcdToText(bcd, width, out));
}

std::int16_t srvPrd_Double_to_Bcd(double x, std::uint32_t attr, int width, std::uint8_t* out) {
  return OncSigned(DoubleToBcd(x, attr, width, out));
}

std::int16_t srvPrd_Double_to_StrEx(double x, std::uint32_t attr, int options, int width, std::string& out) {
  return OncSigned(DoubleToText(x, attr, options, width, out));
}

std::int16_t srvPrd_Double_to_Str(double x, std::uint32_t attr, int width, std::string& out) {
  return srvPrd_Double_to_StrEx(x, attr, 0, width, out);
}

std::int16_t srvPrd_Dec_to_Bcd(std::int32_t n, std::int32_t& out) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", n);
  const char* p = buf;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t v = 0;
  // Each decimal digit takes one nibble: 173 passes through 0x1 and 0x17 to 0x173.
  for (; *p; ++p) v = (v << 4) | static_cast<unsigned>(*p - '0');
  // Two's complement negation, so -12 gives -0x12. The cast below keeps 32 bits, which is eight
  // digits.
  if (negative) v = ~v + 1;
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return 0;
}
