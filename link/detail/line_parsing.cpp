/*
 * Reads lines from a file, cuts them into tab-separated fields and turns text into numbers. The
 * field functions take a position and return the one where the next call goes on, so a caller
 * walks a line by passing it back in. The number parsers report the characters used; 0 used means
 * no number was found, which tells that case from a real zero.
 */
#include "link/detail/line_parsing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace prdparse {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsHigh(unsigned char c) { return c >= 0x80; }

// Leading blanks and tabs, then one sign: where the digits start.
std::size_t SkipBlanksAndSign(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  negative = false;
  // Only one sign is taken; a second one stays in the text and makes the parsers find no number.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

// Reads one ASCII word and passes over the rest of its field: "AB CD\tX" from 0 gives "AB" and 6,
// the start of "X". An empty field gives no position and an empty `word`.
std::optional<std::size_t> TabWord(std::string_view line, std::size_t pos, std::string& word) {
  word.clear();
  std::size_t i = pos;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size()) return std::nullopt;
  unsigned char c = static_cast<unsigned char>(line[i]);
  if (IsControl(c) || IsHigh(c)) return std::nullopt;  // TAB (empty field), LF, or a text byte
  while (i < line.size()) {
    c = static_cast<unsigned char>(line[i]);
    if (c <= ' ' || c >= 0x7F) break;
    word.push_back(static_cast<char>(c));
    ++i;
  }
  while (i < line.size()) {
    c = static_cast<unsigned char>(line[i]);
    if (c == '\t') return i + 1;
    // Stays on the stopping byte, so a next call from here finds no word.
    if ((IsControl(c) && c != ' ') || IsHigh(c)) return i;
    ++i;
  }
  return i;
}

// A TAB is passed over, an LF is not: "A\tB\n" gives "A" and 2, then "B" and 3. Further calls stay
// at 3 with an empty field, so a loop needs its own stop at the LF.
std::size_t TabField(std::string_view line, std::size_t pos, std::string& field) {
  if (pos >= line.size()) {
    field.clear();
    return pos;
  }
  std::size_t i = std::min(line.find_first_of("\t\n", pos), line.size());
  field.assign(line.substr(pos, i - pos));
  if (i < line.size() && line[i] == '\t') ++i;
  return i;
}

// Moves exactly as TabField does, without copying the field.
std::size_t SkipTabField(std::string_view line, std::size_t pos) {
  std::size_t i = pos;
  while (i < line.size() && line[i] != '\t' && line[i] != '\n') ++i;
  if (i < line.size() && line[i] == '\t') ++i;
  return i;
}

double ParseDouble(std::string_view text, std::size_t* used) {
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, negative);
  if (used) *used = 0;
  // std::from_chars accepts a minus itself, so "+-5" would otherwise read as -5.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;
  // No "inf", "nan" or hexadecimal forms: the tables and files never hold them.
  double v = 0.0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return 0.0;
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity, underflow as zero, as strtod gives them.
    std::string digits(first, r.ptr);
    v = std::strtod(digits.c_str(), nullptr);
  }
  if (used) *used = static_cast<std::size_t>(r.ptr - text.data());
  return negative ? -v : v;
}

long long ParseInt(std::string_view text, std::size_t* used) {
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, negative);
  long long v = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Once the value has eighteen digits, further ones are consumed but ignored. That prevents
    // overflow and still leaves it far outside 32 bits, so ParseInt32 clamps correctly.
    if (v < 100000000000000000LL) v = v * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  if (used) *used = digits ? i : 0;
  return negative ? -v : v;
}

std::int32_t ParseInt32(std::string_view text, std::size_t* used) {
  long long v = ParseInt(text, used);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

unsigned long long ParseHex(std::string_view text, std::size_t* used) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // A prefix alone is no number: "0x" gives 0 with 0 used, "0x1F" gives 31 with 4 used.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  unsigned long long v = 0;
  std::size_t digits = 0;
  while (i < text.size()) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    if (v < (1ULL << 59)) v = v * 16 + static_cast<unsigned>(d);
    ++i;
    ++digits;
  }
  if (used) *used = digits ? i : 0;
  return v;
}

// Keeps the LF if it fits. Bytes beyond `limit` are read and dropped, so the next call starts on a
// new line. An empty line still returns true; false means the input ended before any byte.
bool ReadLine(std::FILE* f, std::size_t limit, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  int previous = EOF;
  while ((c = getc(f)) != EOF) {
    any = true;
    if (c == '\n' && previous == '\r') {
      // CR LF reads as LF, as a text-mode read of a file from Windows does.
      if (!line.empty() && line.back() == '\r' && line.size() <= limit) line.pop_back();
    }
    if (line.size() < limit) line.push_back(static_cast<char>(c));
    if (c == '\n') break;
    previous = c;
  }
  return any;
}

// The result points into the caller's characters, which must outlive it.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace prdparse
