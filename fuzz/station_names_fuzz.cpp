// Station naming files (line 1 the file's own name, lines 2-32 the names of
// stations 1-31): every name read holds its terminator, at most 99 bytes cut
// on a character boundary; the names written and read back are the names
// read, as the writer keeps them (without line breaks), and writing them again
// gives the same file.
#include <cstring>

#include "fuzz/fuzz.h"
#include "onc/station_dlgs.h"
#include "onc/station_state.h"
#include "platform/win/codepage.h"

namespace {

using Names = char[kAmpStations + 1][kAmpNameSize];

// A name as the writer puts it into the file.
std::string Written(const char (&entry)[kAmpNameSize]) {
  std::string name(entry, ::strnlen(entry, kAmpNameSize));
  std::erase_if(name, [](char c) { return c == '\r' || c == '\n'; });
  return name;
}

int Run(std::string_view input) {
  const std::string path = fuzz::WorkPath("input.txt");
  fuzz::WriteFile(path, input);
  static Names first, second;
  std::memset(first, 0x5A, sizeof first);
  V9_FUZZ_CHECK(ReadAmpNameFile(path, first), "a naming file that is there cannot be read");
  for (const auto& entry : first) {
    const std::size_t n = ::strnlen(entry, kAmpNameSize);
    V9_FUZZ_CHECK(n < kAmpNameSize, "a name lost its terminator");
    const std::string text(entry, n);
    V9_FUZZ_CHECK(win::Cp932SafePrefix(text, text.size()) == text.size(), "a name cut inside a character");
  }

  const std::string again = fuzz::WorkPath("names.txt");
  V9_FUZZ_CHECK(WriteAmpNameFile(again, first), "the names read cannot be written");
  const std::string file = fuzz::ReadFile(again);
  std::memset(second, 0x5A, sizeof second);
  V9_FUZZ_CHECK(ReadAmpNameFile(again, second), "the written naming file cannot be read");
  for (int i = 0; i <= kAmpStations; ++i)
    V9_FUZZ_CHECK(std::string(second[i], ::strnlen(second[i], kAmpNameSize)) == Written(first[i]),
                  "name " + std::to_string(i) + " reads back otherwise");
  V9_FUZZ_CHECK(WriteAmpNameFile(again, second) && fuzz::ReadFile(again) == file,
                "the names read back write another file");
  return 0;
}

// Files the naming dialog's writer makes: names of every length up to the
// field's, half-width katakana, a cut name, an empty file name.
std::vector<std::string> Seeds() {
  static Names names;
  std::vector<std::string> seeds;
  for (int kind = 0; kind < 2; ++kind) {
    std::memset(names, 0, sizeof names);
    SetAmpNameEntry(names[0], kind == 0 ? "ﾗｲﾝ1 の局名" : "");
    for (int i = 1; i <= kAmpStations; ++i) {
      std::string name = kind == 0 ? "AMP" + std::to_string(i) : std::string(static_cast<std::size_t>(i * 3), 'x');
      if (i == 5) name = "ｻｰﾎﾞ, \"5\"";
      if (i == 31) name = std::string(98, 'a') + "表";  // cut before the second byte of its last character
      SetAmpNameEntry(names[i], name.substr(0, win::Cp932SafePrefix(name, kAmpNameSize - 1)));
    }
    const std::string path = fuzz::WorkPath("seed.txt");
    if (WriteAmpNameFile(path, names)) seeds.push_back(fuzz::ReadFile(path));
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "station_names", .run = Run, .seeds = Seeds, .separators = "",
               .refused_note = "not refused: every file that can be read gives names");
