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
    std::size_t len = IsDbcsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + len > max_bytes) break;
    i += len;
  }
  return i;
}

}  // namespace win
