// Case folding of CP932 text: ASCII letters only, never a trail byte.
#include "platform/win/codepage.h"
#include "platform/win/detail/internal.h"

namespace win {

bool Cp932EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(a[i]);
    if (IsDbcsLeadByte(c) && i + 1 < a.size()) {
      // Both bytes must match exactly; the lead bytes match only when equal.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (internal::AsciiLower(a[i]) != internal::AsciiLower(b[i])) return false;
  }
  return true;
}

std::string Cp932ToUpper(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsDbcsLeadByte(c)) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace win
