#pragma once
// Code page 932 at the platform boundary.
//
// Inside the system every narrow string holds CP932 bytes (literals are
// compiled to CP932). Conversion to UTF-8 happens only where text leaves the
// system: the display, file-system paths and the terminal.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace win {

class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// CP932 bytes to UTF-8. Throws CodePageError on a byte sequence that is not CP932.
std::string Cp932ToUtf8(std::string_view cp932);
// UTF-8 to CP932 bytes. Throws CodePageError on a character CP932 cannot hold
// (never replaced silently) or on malformed UTF-8.
std::string Utf8ToCp932(std::string_view utf8);

// Non-throwing forms: false and `out` untouched on failure.
bool TryCp932ToUtf8(std::string_view cp932, std::string& out);
bool TryUtf8ToCp932(std::string_view utf8, std::string& out);

// First byte of a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsDbcsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes of the character at byte `i` of `s` (i < s.size()): 2 for a lead byte
// with its second byte, else 1 (a lead byte at the end stands alone).
constexpr std::size_t Cp932CharLength(std::string_view s, std::size_t i) {
  return IsDbcsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Length of the longest prefix of `s` of at most `max_bytes` that does not cut
// a double-byte character in two.
std::size_t Cp932SafePrefix(std::string_view s, std::size_t max_bytes);

// Searches for ASCII bytes in CP932 text that step over double-byte
// characters. The bytes 0x40-0x7E ("|", "\\", "@", "[", "]", "^", "_", "`",
// "{", "}", "~" and the letters) are also second bytes ("ポ" is 83 7C, "ソ"
// 83 5C, "ド" 83 68), so a plain byte search finds them inside a character;
// controls, blanks, digits and ",.:;=/\"'%-" never are. `from` must be the
// start of a character. A lead byte that ends the text stands alone.
// Each answers the byte position, or npos.
std::size_t Cp932Find(std::string_view s, char c, std::size_t from = 0);
std::size_t Cp932FindFirstOf(std::string_view s, std::string_view set, std::size_t from = 0);
std::size_t Cp932FindLastOf(std::string_view s, std::string_view set);
// `text` starting on a character boundary of `s`.
std::size_t Cp932FindText(std::string_view s, std::string_view text, std::size_t from = 0);
// Whether the last character of `s` is the single byte `c`.
bool Cp932EndsWith(std::string_view s, char c);

// Equality without regard to the case of ASCII letters, as Windows compares
// section, key and file names. The second byte of a double-byte character is
// never folded ("ア" 83 41 and "ヂ" 83 61 differ).
bool Cp932EqualsNoCase(std::string_view a, std::string_view b);
// ASCII letters to upper case, double-byte characters untouched.
std::string Cp932ToUpper(std::string_view s);

}  // namespace win
