/*
 * Fetches texts by id from a language module and examines printf formats before they are used. The
 * constructor obtains the module handle, the lookups read through it, and the destructor gives it
 * back. On the format side one parser lists the conversions of a text, and the two checks judge
 * that list. PrdFormat checks nothing itself, so a format that is not a literal has to pass a
 * check first.
 */
#include "link/texts/module_texts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "link/texts/languages.h"
#include "platform/win/codepage.h"

PrdTexts::PrdTexts() {
  // The chooser is needed only to load the module: the handle outlives it and belongs to this
  // object.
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
  // Each round steps over one comma: with "a,b,c" and k = 1, start becomes 2 and end 3, which
  // gives "b".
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
  // The measuring pass uses up its argument list, so it gets a copy and leaves args for the
  // writing pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One byte more for the terminator that vsnprintf writes; the last resize drops it again.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

std::vector<PrdFormatConversion> PrdFormat_Conversions(std::string_view s) {
  std::vector<PrdFormatConversion> out;
  auto digits = [&](std::size_t& j, bool& star) {
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '*')) {
      if (s[j] == '*') star = true;
      ++j;
    }
  };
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
    // A blank is a flag too, so "50% done" holds the valid conversion "% d".
    PrdFormatConversion c;
    while (j < s.size() && std::strchr("-+ #0", s[j]) != nullptr) ++j;
    digits(j, c.star);
    if (j < s.size() && s[j] == '.') {
      ++j;
      digits(j, c.star);
    }
    // Longer modifiers stand before their prefixes: with "h" tried first, "%hhd" would end at the
    // second h and count as not valid.
    for (const std::string_view length : {"hh", "ll", "I64", "h", "l", "L", "z", "j", "t"}) {
      if (s.substr(j, length.size()) == length) {
        j += length.size();
        c.length = std::string(length);
        break;
      }
    }
    c.valid = j < s.size() && std::string_view("diouxXeEfgGcsp").find(s[j]) != std::string_view::npos;
    if (c.valid) {
      c.conversion = s[j];
      c.text = std::string(s.substr(i, j - i + 1));
      i = j;
    } else {
      // What follows a stray '%' is read again: it may hold the next conversion.
      c.text = std::string(s.substr(i, std::min(j, s.size()) - i));
    }
    out.push_back(std::move(c));
  }
  return out;
}

bool PrdFormatCarries(const std::string& format, const char* kinds) {
  const std::vector<PrdFormatConversion> found = PrdFormat_Conversions(format);
  if (found.size() != std::strlen(kinds)) return false;
  for (std::size_t k = 0; k < found.size(); ++k) {
    const PrdFormatConversion& c = found[k];
    if (!c.valid || c.star || !c.length.empty()) return false;
    // c takes an int argument just as d does; floating-point conversions and p map to 0 and fail.
    const char kind = std::strchr("diuxXoc", c.conversion) != nullptr ? 'i' : c.conversion == 's' ? 's' : 0;
    if (kind == 0 || kinds[k] != kind) return false;
  }
  return true;
}

bool PrdFormatCarriesOne(const std::string& format, char conversion, std::string_view length) {
  const std::vector<PrdFormatConversion> found = PrdFormat_Conversions(format);
  return found.size() == 1 && found[0].valid && !found[0].star && found[0].conversion == conversion &&
         found[0].length == length;
}
