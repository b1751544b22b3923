#include "link/texts/module_texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "link/texts/languages.h"
#include "platform/win/codepage.h"

PrdTexts::PrdTexts() {
  CICMCountry country;
  module_ = country.LoadLangDll("prd9");
}

PrdTexts::~PrdTexts() {
  if (module_) win::FreeModule(module_);
}

std::string PrdTexts::Text(int id) const {
  if (!module_) return std::string();
  std::optional<std::string> s = win::LoadString(module_, id);
  return s ? *s : std::string();
}

std::string PrdTexts::Word(int id, int k) const {
  std::string s = Text(id);
  std::size_t start = 0;
  for (int i = 0; i < k; ++i) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) return std::string();
    start = comma + 1;
  }
  std::size_t end = s.find(',', start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string PrdFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

bool PrdFormatCarries(const std::string& format, const char* kinds) {
  const std::size_t want = std::strlen(kinds);
  std::size_t found = 0;
  const std::string& s = format;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (win::IsDbcsLeadByte(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    if (s[i] != '%') continue;
    std::size_t j = i + 1;
    if (j < s.size() && s[j] == '%') {
      i = j;
      continue;
    }
    while (j < s.size() && std::strchr("-+ #0", s[j]) != nullptr) ++j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j < s.size() && s[j] == '.') {
      ++j;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    }
    if (j >= s.size()) return false;
    char kind = 0;
    if (std::strchr("diuxXoc", s[j]) != nullptr) kind = 'i';
    if (s[j] == 's') kind = 's';
    if (kind == 0 || found >= want || kinds[found] != kind) return false;
    ++found;
    i = j;
  }
  return found == want;
}

