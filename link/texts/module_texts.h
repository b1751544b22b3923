#pragma once
// Texts of the data-services language module "prd9", and the formatting helpers
// the data services share. The module is loaded when a service call starts and
// freed when it ends.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/module.h"

class PrdTexts {
 public:
  PrdTexts();
  ~PrdTexts();
  PrdTexts(const PrdTexts&) = delete;
  PrdTexts& operator=(const PrdTexts&) = delete;

  // The text, or "" when the module or the text is missing.
  std::string Text(int id) const;
  // The k-th comma-separated word of a text (0 first), "" when it has none.
  std::string Word(int id, int k) const;

 private:
  win::ModuleHandle module_ = 0;
};

// printf into a string.
std::string PrdFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One printf conversion of a text, as written ("%-4.4s"). A '%' that no
// conversion character ends (a percent sign of the text, as in "[%]") is
// handed back too, as not valid.
struct PrdFormatConversion {
  std::string text;
  bool valid = false;   // ends with one of "diouxXeEfgGcsp"
  bool star = false;    // a width or precision taken from the arguments
  std::string length;   // the length modifier as written (h, hh, l, ll, L, z, j, t, I64), empty for none
  char conversion = 0;  // the conversion character when valid
};
// The conversions of a text in order: "%%" is none, and a double-byte
// character is skipped whole, so that its trail byte is never taken for a '%'.
std::vector<PrdFormatConversion> PrdFormat_Conversions(std::string_view text);

// Whether a format text from the language module carries exactly the given
// conversions, in order: 'i' for an integer conversion (d, i, u, x, X, o, c),
// 's' for a string; flags, widths and precisions in digits are allowed, '*',
// length modifiers and every other conversion are not. A text that fails is
// never handed to printf.
bool PrdFormatCarries(const std::string& format, const char* kinds);

// Whether a format text carries exactly one conversion `conversion` with the
// length modifier `length` ("" for none); flags, widths and precisions in
// digits are allowed, '*' is not.
bool PrdFormatCarriesOne(const std::string& format, char conversion, std::string_view length);
