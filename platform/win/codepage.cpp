/*
 * Converts text between CP932 and UTF-8 through iconv and searches CP932 text character by
 * character. ASCII input is copied directly; other input must convert completely, or the caller's
 * output stays as it was. The throwing forms wrap the Try forms. The searches step by
 * Cp932CharLength, so they depend on starting at a character boundary.
 */
#include "platform/win/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace win {
namespace {

// iconv "CP932" (not the strict "SHIFT_JIS"): it maps 81 60 to U+FF5E, 81 5F to
// U+FF3C and carries the NEC and IBM extensions (87 40 = U+2460) as Windows does.
bool Convert(const char* from, const char* to, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  result.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = result.data();
  std::size_t dst_left = result.size();
  bool ok = true;
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        // Resizing may move the buffer, so the write position is kept as an offset and the pointer
        // rebuilt. The source pointer already stands past what was converted, and the loop resumes
        // there.
        std::size_t used = static_cast<std::size_t>(dst - result.data());
        result.resize(result.size() * 2);
        dst = result.data() + used;
        dst_left = result.size() - used;
        continue;
      }
      ok = false;  // EILSEQ (unmappable or malformed) or EINVAL (cut sequence)
      break;
    }
  }
  // A call without input makes iconv write out anything it still holds back.
  if (ok && iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) ok = false;
  iconv_close(cd);
  if (!ok) return false;
  result.resize(static_cast<std::size_t>(dst - result.data()));
  out = std::move(result);
  return true;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

bool TryCp932ToUtf8(std::string_view cp932, std::string& out) {
  if (IsAscii(cp932)) {
    out.assign(cp932);
    return true;
  }
  return Convert("CP932", "UTF-8", cp932, out);
}

bool TryUtf8ToCp932(std::string_view utf8, std::string& out) {
  if (IsAscii(utf8)) {
    out.assign(utf8);
    return true;
  }
  return Convert("UTF-8", "CP932", utf8, out);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  if (!TryCp932ToUtf8(cp932, out)) throw CodePageError("text is not valid CP932");
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  if (!TryUtf8ToCp932(utf8, out)) throw CodePageError("text has characters CP932 cannot hold");
  return out;
}

std::size_t Cp932SafePrefix(std::string_view s, std::size_t max_bytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = Cp932CharLength(s, i);
    // For the bytes 83 7C 41, a limit of 1 gives 0 and a limit of 2 gives 2.
    if (i + len > max_bytes) break;
    i += len;
  }
  return i;
}

std::size_t Cp932FindFirstOf(std::string_view s, std::string_view set, std::size_t from) {
  for (std::size_t i = from; i < s.size(); i += Cp932CharLength(s, i)) {
    // Searching 83 7C 7C for "|" answers 2: the 7C at 1 belongs to the double-byte character.
    if (Cp932CharLength(s, i) == 1 && set.find(s[i]) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

std::size_t Cp932Find(std::string_view s, char c, std::size_t from) {
  return Cp932FindFirstOf(s, std::string_view(&c, 1), from);
}

std::size_t Cp932FindLastOf(std::string_view s, std::string_view set) {
  std::size_t last = std::string_view::npos;
  // Scans from the front, because a byte seen from the end does not show whether it is a second
  // byte.
  for (std::size_t i = 0; i < s.size(); i += Cp932CharLength(s, i)) {
    if (Cp932CharLength(s, i) == 1 && set.find(s[i]) != std::string_view::npos) last = i;
  }
  return last;
}

std::size_t Cp932FindText(std::string_view s, std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < s.size(); i += Cp932CharLength(s, i)) {
    if (s.compare(i, text.size(), text) == 0) return i;
  }
  // The loop does not run when `from` is the end, where an empty text still counts as found.
  return text.empty() && from == s.size() ? from : std::string_view::npos;
}

bool Cp932EndsWith(std::string_view s, char c) {
  // Without the empty check, size() - 1 would wrap round to npos and match the failed search.
  return !s.empty() && Cp932FindLastOf(s, std::string_view(&c, 1)) == s.size() - 1;
}

}  // namespace win
