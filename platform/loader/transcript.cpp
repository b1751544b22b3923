/*
 * Writes events as single UTF-8 lines to standard output through one shared Transcript object.
 * Show first converts the whole text and goes character by character only when that fails, so one
 * bad byte does not spoil the rest.
 */
#include "platform/loader/transcript.h"

#include <cstdio>

#include "platform/win/codepage.h"

namespace motiq {

Transcript& Out() {
  static Transcript t;
  return t;
}

void Transcript::Line(std::string_view cp932_line) {
  if (!on_) return;
  const std::string s = Show(cp932_line);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Transcript::Show(std::string_view cp932) {
  std::string out;
  std::string whole;
  if (win::TryCp932ToUtf8(cp932, whole)) {
    for (char c : whole) {
      if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else out += c;
    }
    return out;
  }
  std::size_t i = 0;
  while (i < cp932.size()) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    if (c == '\n') { out += "\\n"; ++i; continue; }
    if (c == '\r') { out += "\\r"; ++i; continue; }
    if (c == '\t') { out += "\\t"; ++i; continue; }
    // A lead byte at the very end has no partner and is taken alone; if it does not convert, 0x82
    // there comes out as \x82.
    const std::size_t n = (win::IsDbcsLeadByte(c) && i + 1 < cp932.size()) ? 2 : 1;
    std::string piece;
    if (win::TryCp932ToUtf8(cp932.substr(i, n), piece)) {
      out += piece;
    } else {
      char hex[8];
      for (std::size_t k = 0; k < n; ++k) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(cp932[i + k]));
        out += hex;
      }
    }
    i += n;
  }
  return out;
}

}  // namespace motiq
