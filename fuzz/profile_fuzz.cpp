// INI files: a key written into a file leaves every other entry as it was and
// reads back as written; taking it out again gives back the file's entries.
#include <strings.h>

#include "fuzz/fuzz.h"
#include "platform/win/profile.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, Entries>>;

Sections ReadAll(const std::string& file) {
  Sections all;
  for (const std::string& name : win::GetProfileSectionNames(file)) all.emplace_back(name, win::GetProfileSection(file, name));
  return all;
}

// Whether a key of this name is already in the section (names compare without case).
bool Has(const Entries& entries, const std::string& key) {
  for (const auto& [k, v] : entries)
    if (k.size() == key.size() && ::strncasecmp(k.c_str(), key.c_str(), k.size()) == 0) return true;
  return false;
}

int Run(std::string_view input) {
  const std::string file = fuzz::WorkPath("input.ini");
  fuzz::WriteFile(file, input);
  const Sections before = ReadAll(file);
  if (before.empty()) return 1;

  // A key of its own into the first section whose name a write can address.
  const std::string key = "V9FuzzKey", value = "written value";
  for (const auto& [section, entries] : before) {
    if (section.empty() || section.find_first_of("[]\r\n") != std::string::npos || Has(entries, key)) continue;
    V9_FUZZ_CHECK(win::WriteProfileString(file, section, key, value), "a key cannot be written");
    V9_FUZZ_CHECK(win::GetProfileString(file, section, key, "missing") == value, "a written key reads otherwise");
    const Sections with = ReadAll(file);
    V9_FUZZ_CHECK(with.size() == before.size(), "writing a key changed the sections");
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (with[i].first != before[i].first) fuzz::Fail(__FILE__, __LINE__, "writing a key renamed a section");
      if (before[i].first != section) {
        V9_FUZZ_CHECK(with[i].second == before[i].second, "writing a key changed another section");
        continue;
      }
      Entries rest;
      for (const auto& e : with[i].second)
        if (e.first != key) rest.push_back(e);
      // The first section of this name gets the key; a repeated one keeps its entries.
      V9_FUZZ_CHECK(rest == before[i].second, "writing a key changed the other entries of its section");
    }
    V9_FUZZ_CHECK(win::WriteProfileString(file, section, key, std::nullopt), "a key cannot be taken out");
    V9_FUZZ_CHECK(ReadAll(file) == before, "taking the key out again did not give the file's entries back");
    break;
  }
  return 0;
}

std::vector<std::string> Seeds() {
  const std::string file = fuzz::WorkPath("seed.ini");
  fuzz::WriteFile(file, "; the settings\r\n[Motiq]\r\nScp=1\r\nIgnoreAmpCode = 0 \r\n\r\n[CurrentLangID]\r\nLangID=0x0411\r\n");
  win::WriteProfileString(file, "Window", "Placement", "\"10, 20, 300, 400\"");
  win::WriteProfileInt(file, "window", "Zoom", -3);
  win::WriteProfileSection(file, "List", {{"Item0", "ｱﾝﾌﾟ"}, {"Item1", "'quoted'"}, {"表示", "値"}});
  return {fuzz::ReadFile(file), "[LangIdSort]\nLang0000=0x0411\nLang0001=0x0409\n"};
}

}  // namespace

V9_FUZZ_TARGET(.name = "profile", .run = Run, .seeds = Seeds, .separators = "=[];",
               .refused_note = "no section to read");
