#pragma once
// The readers of the link's data files share these: the TAB field readers of
// the definition tables, number parsing that does not depend on the C locale,
// and bounded line reading.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace prdparse {

// Word reader of a TAB-separated line: skips blanks; no word when the field is
// empty or starts with a control character or a byte of 0x80 or above; takes
// printable ASCII characters up to a blank or TAB; then moves past the next TAB
// (stopping at a control character or a byte of 0x80 or above). Returns the
// position where the next field starts, or nullopt when there is no word.
std::optional<std::size_t> TabWord(std::string_view line, std::size_t pos, std::string& word);
// Field reader: every byte up to the next TAB, LF or the end; moves past the
// TAB, stays at the LF. Always has a result.
std::size_t TabField(std::string_view line, std::size_t pos, std::string& field);
// Moves past the next TAB without reading (used where a word column has no
// word but the line goes on).
std::size_t SkipTabField(std::string_view line, std::size_t pos);

// A decimal real as strtod would read it in the C locale: leading blanks, an
// optional sign, digits with an optional point and exponent. `used` gets the
// number of bytes read (0 when there was no number, and the value is 0).
double ParseDouble(std::string_view text, std::size_t* used = nullptr);
// A decimal integer as atoi reads it: leading blanks, optional sign, digits.
long long ParseInt(std::string_view text, std::size_t* used = nullptr);
// ParseInt clamped to the range of a 32-bit integer.
std::int32_t ParseInt32(std::string_view text, std::size_t* used = nullptr);
// A hexadecimal integer as strtoul with base 16: leading blanks, optional "0x".
unsigned long long ParseHex(std::string_view text, std::size_t* used = nullptr);

// Reads one line of at most `limit` bytes, LF included when it fits; the rest
// of a longer line is read and dropped, so an overlong line never becomes the
// next one. CR LF reads as LF. false at the end of the file.
bool ReadLine(std::FILE* f, std::size_t limit, std::string& line);

// Trims blanks, TABs, CR and LF at both ends.
std::string_view Trim(std::string_view s);

// Closes a data file when a reader leaves, on every path.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace prdparse
