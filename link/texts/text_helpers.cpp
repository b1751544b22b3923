/*
 * Reads fields from comma- and tab-separated lines, and quotes, measures, cuts, splits and checks
 * texts. The field readers walk a NUL-terminated line and hand back the next position, which the
 * caller passes to the next call. The sized and the string variants of the CSV token and field
 * readers share one scanner each, so both follow the same rules. Cutting and wrapping rest on
 * srvPrd_DbcsLen_Get, which keeps double-byte characters whole. The only state carried between
 * calls is the quote flag that the caller owns.
 */
#include "link/texts/text_helpers.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "platform/win/codepage.h"

namespace {

using uchar = unsigned char;

// Plain char may be signed; without the cast a byte of 0x80 or above could compare as negative and
// pass for a control character.
uchar At(const char* p) { return static_cast<uchar>(*p); }

bool IsControl(uchar c) { return c < 0x20; }

// Moves past the next comma; stops at a control character (the line end).
const char* PastComma(const char* p) {
  for (;; ++p) {
    if (*p == ',') return p + 1;
    // NUL counts as a control character, which ends the scan at the end of the text; a TAB ends it
    // too.
    if (IsControl(At(p))) return p;
  }
}

// A sized target that refuses a word reaching size - 1 characters.
class SizedTarget {
 public:
  SizedTarget(char* target, int size) : target_(target), size_(size) { target_[0] = '\0'; }
  bool Add(char c) {
    target_[n_++] = c;
    // With size 4, "ab" is accepted, but the third character of "abc" makes n_ reach 3 and empties
    // the target.
    if (n_ >= size_ - 1) {
      target_[0] = '\0';
      return false;
    }
    return true;
  }
  void End() { target_[n_] = '\0'; }

 private:
  char* target_;
  int size_;
  int n_ = 0;
};

// Hands each character of a token to add, which may refuse it and so end the read with nullptr. A
// blank ends the token, and the rest of the field is skipped: "ab cd,ef" gives "ab" and the
// position of "ef".
template <typename Sink>
const char* CsvToken(const char* text, Sink&& add) {
  const char* p = text;
  while (At(p) < 0x21) {
    if (IsControl(At(p))) return nullptr;
    ++p;
  }
  if (*p == ',') return nullptr;
  while (*p != ',' && At(p) >= 0x21) {
    if (!add(*p)) return nullptr;
    ++p;
  }
  return PastComma(p);
}

// One CSV field into `out`; the next position or nullptr at the line end.
const char* CsvField(const char* text, std::string& out, std::uint8_t* state) {
  const char* p = text;
  // A continued field is inside quotes from its first byte, so a '"' there closes or escapes and
  // does not open.
  bool quoted = state != nullptr && *state != 0;
  if (!quoted && *p == '"') {
    quoted = true;
    ++p;
  }
  if (quoted) {
    for (;;) {
      char c = *p;
      if (c == '\0') {
        // The text ends inside the quotes: the field goes on in the next line.
        if (state != nullptr) *state = 1;
        return nullptr;
      }
      if (c == '\n') {
        out += "\r\n";
        if (state != nullptr) *state = 1;
        return nullptr;
      }
      if (c == '"') {
        if (p[1] == '"') {
          out += '"';
          p += 2;
          continue;
        }
        // Only the quoted part ends here. The loop below still appends what stands before the
        // comma, so "ab"c, gives abc.
        ++p;
        if (state != nullptr) *state = 0;
        break;
      }
      out += c;
      ++p;
    }
  }
  while (*p != '\0' && *p != ',' && *p != '\n') out += *p++;
  return *p == ',' ? p + 1 : nullptr;
}

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(kBlanks);
  // The result is a view into the caller's text and is valid only as long as that text is
  // unchanged.
  return s.substr(b, e - b + 1);
}

}  // namespace

// An empty field is no failure here: it gives "" and the next position. At the line end the
// position stays on the control character, so a calling loop has to test for it.
const char* srvPrd_CsvWord_Get(const char* text, char* target, int size) {
  if (target == nullptr || size <= 0) return nullptr;
  target[0] = '\0';
  if (text == nullptr) return nullptr;
  SizedTarget out(target, size);
  const char* p = text;
  while (*p == ' ') ++p;
  while (At(p) >= 0x21 && At(p) <= 0x7F && *p != ',') {
    if (!out.Add(*p)) return nullptr;
    ++p;
  }
  out.End();
  for (;; ++p) {
    if (*p == ',') return p + 1;
    if (IsControl(At(p)) || At(p) >= 0x80) return p;
  }
}

const char* srvPrd_CsvToken_Get(const char* text, char* target, int size) {
  if (target == nullptr || size <= 0) return nullptr;
  target[0] = '\0';
  if (text == nullptr) return nullptr;
  SizedTarget out(target, size);
  const char* next = CsvToken(text, [&](char c) { return out.Add(c); });
  // A refused or missing token has already left the target empty, so only a successful read is
  // terminated here.
  if (next != nullptr) out.End();
  return next;
}

const char* srvPrd_CsvToken_GetN(const char* text, std::string& target) {
  target.clear();
  if (text == nullptr) return nullptr;
  const char* next = CsvToken(text, [&](char c) {
    target += c;
    return true;
  });
  if (next == nullptr) target.clear();
  return next;
}

const char* srvPrd_CsvField_Get(const char* text, char* target, int size, std::uint8_t* state) {
  if (target == nullptr || size <= 0) return nullptr;
  target[0] = '\0';
  if (text == nullptr) return nullptr;
  std::string field;
  const char* next = CsvField(text, field, state);
  // The full size - 1 bytes are usable here: size 4 takes "abc", which the word and token readers
  // refuse.
  if (field.size() > static_cast<std::size_t>(size - 1)) return nullptr;
  field.copy(target, field.size());
  target[field.size()] = '\0';
  return next;
}

// The target is cleared on every call, so a field running over several lines arrives in pieces
// that the caller has to join.
const char* srvPrd_CsvField_GetN(const char* text, std::string& target, std::uint8_t* state) {
  target.clear();
  if (text == nullptr) return nullptr;
  return CsvField(text, target, state);
}

const char* srvPrd_TabWord_Get(const char* text, std::string& target) {
  target.clear();
  if (text == nullptr) return nullptr;
  const char* p = text;
  while (*p == ' ') ++p;
  // A TAB is a control character, so an empty field ends here, even one of blanks only.
  if (IsControl(At(p)) || At(p) >= 0x80) return nullptr;
  while (At(p) >= 0x21 && At(p) <= 0x7E) target += *p++;
  for (;; ++p) {
    if (*p == '\t') return p + 1;
    if (IsControl(At(p)) || At(p) >= 0x80) return p;
  }
}

const char* srvPrd_TabField_Get(const char* text, std::string& target) {
  target.clear();
  if (text == nullptr) return nullptr;
  const char* p = text;
  while (*p != '\0' && *p != '\t' && *p != '\n') target += *p++;
  // Only a TAB is stepped over. At LF or NUL the same position comes back on each further call, so
  // the caller has to test for the end.
  return *p == '\t' ? p + 1 : p;
}

void srvPrd_CsvQuote_Mak(const std::string& text, std::string& target) {
  // Built apart from the target, so text and target may be the same string.
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') continue;
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  target = std::move(out);
}

// Walks from the start because a byte's role depends on the one before it. With two double-byte
// characters and limit 3, the second would make count 4, so the result is 2. A lead byte at the
// very end of the text has no partner and is left out.
int srvPrd_DbcsLen_Get(const std::string& text, int limit) {
  if (limit <= 0) return 0;
  std::size_t len = text.size();
  std::size_t n = std::min(static_cast<std::size_t>(limit), len);
  int count = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (win::IsDbcsLeadByte(static_cast<uchar>(text[j]))) {
      // A double-byte character counts only whole: never end inside one.
      if (count + 2 > limit || j + 1 >= len) break;
      count += 2;
      ++j;
    } else {
      ++count;
    }
  }
  return count;
}

void srvPrd_DbcsCut_Mak(std::string& target, const std::string& text, int n) {
  // The sign is tested first because a negative n would become a huge size in the cast. For n = 10
  // a longer text keeps up to 7 bytes plus the dots; for n of 3 or less only "..." remains.
  if (n < 0 || text.size() > static_cast<std::size_t>(n)) {
    std::string cut = text.substr(0, static_cast<std::size_t>(srvPrd_DbcsLen_Get(text, n - 3)));
    target = cut + "...";
  } else {
    target = text;
  }
}

void srvPrd_Str_Split(std::vector<std::string>& array, const std::string& text, const std::string& separator) {
  array.clear();
  if (text.empty()) return;
  if (separator.empty()) {
    array.push_back(text);
    return;
  }
  std::size_t start = 0;
  std::size_t i = 0;
  const std::size_t len = text.size();
  while (i < len) {
    // With "," the text "a,,b," gives "a", "" and "b"; start then equals len, so no last piece
    // follows.
    if (text.compare(i, separator.size(), separator) == 0) {
      array.push_back(text.substr(start, i - start));
      i += separator.size();
      start = i;
      continue;
    }
    // Steps over a double-byte character whole, so that its trail byte is never compared with the
    // separator.
    i += win::IsDbcsLeadByte(static_cast<uchar>(text[i])) && i + 1 < len ? 2 : 1;
  }
  if (start < len) array.push_back(text.substr(start));
}

void srvPrd_Str_SplitChr(std::vector<std::string>& array, const std::string& text, char separator) {
  srvPrd_Str_Split(array, text, std::string(1, separator));
}

void srvPrd_Str_Wrap(const std::string& text, std::vector<std::string>& array, int width) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::string rest = text.substr(start, end - start);
    while (!rest.empty()) {
      int n = rest.size() <= static_cast<std::size_t>(std::max(width, 0)) ? static_cast<int>(rest.size())
                                                                          : srvPrd_DbcsLen_Get(rest, width);
      // This also keeps the loop going: a piece of 0 bytes would never shorten the rest, as with
      // width 1 before a double-byte character.
      if (n <= 0) n = static_cast<int>(rest.size());  // nothing fits: the rest stays whole
      array.push_back(rest.substr(0, static_cast<std::size_t>(n)));
      rest.erase(0, static_cast<std::size_t>(n));
    }
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
}

int srvPrd_StrArray_Find(const std::vector<std::string>& array, const std::string& text) {
  // Counts down with the test before the decrement, so the unsigned index stops at 0 and an empty
  // array is never read.
  for (std::size_t i = array.size(); i-- > 0;)
    if (array[i] == text) return static_cast<int>(i);
  return -1;
}

bool srvPrd_StrToDouble_Chk(std::string& text, double& out) {
  // The copy is complete before the assignment, which matters because the view points into text
  // itself. The trimmed text stays even when the check fails.
  text = std::string(Trimmed(text));
  if (text.empty()) return false;
  // Decimal only, whatever the process locale says about the decimal point.
  std::string_view s = text;
  bool plus = s[0] == '+';
  if (plus) s.remove_prefix(1);
  // from_chars takes no leading '+', so it was removed above; a second sign has to be refused
  // here, or "+-5" would pass as -5.
  if (s.empty() || (plus && (s[0] == '+' || s[0] == '-'))) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The end test refuses trailing characters as in "12x", and isfinite refuses "inf" and "nan",
  // which from_chars accepts. out is written only on success.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool srvPrd_HexToDouble_Chk(std::string& text, double& out) {
  text = std::string(Trimmed(text));
  double v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    // "1F" gives 1 * 16 + 15 = 31. A double does not wrap on long input but loses exactness beyond
    // 53 significant bits.
    v = v * 16 + d;
  }
  out = v;
  return true;
}
