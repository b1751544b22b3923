// Bitmaps by name from a resource module: the name comes from a definition
// table, the entries from the module. The input's first line is the name
// asked for, each further line an entry "name,width,height[,none]" ("none":
// no pixels). What is found is an entry of that name (ASCII case ignored)
// whose sizes and pixels agree, the first such; a version 1 table finds none.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/win/module.h"

namespace {

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

int Run(std::string_view input) {
  const std::vector<std::string> lines = Split(input, '\n');
  const std::string& wanted = lines[0];
  std::vector<std::string> names;
  std::vector<std::vector<std::uint32_t>> pixels;
  std::vector<win::ResNamedBitmap> entries;
  names.reserve(lines.size());
  pixels.reserve(lines.size());
  for (std::size_t i = 1; i < lines.size() && entries.size() < 64; ++i) {
    const std::vector<std::string> f = Split(lines[i], ',');
    names.push_back(f[0]);
    auto number = [&](std::size_t k) {
      return f.size() > k ? std::clamp(std::strtol(f[k].c_str(), nullptr, 10), -1000000L, 1000000L) : 0L;
    };
    const long w = number(1), h = number(2);
    const bool none = f.size() > 3 && f[3] == "none";
    // Pixels only for the sizes a module could hold here; others keep a short array.
    const long count = w > 0 && h > 0 && w <= 64 && h <= 64 ? w * h : 1;
    pixels.emplace_back(static_cast<std::size_t>(count), 0xFF000000u | static_cast<std::uint32_t>(i));
    const bool plausible = w > 0 && h > 0 && w <= 64 && h <= 64;
    entries.push_back({names.back().c_str(), static_cast<std::int32_t>(plausible ? w : (w > 0 ? w + 100000 : w)),
                       static_cast<std::int32_t>(plausible ? h : (h > 0 ? h + 100000 : h)), none ? nullptr : pixels.back().data()});
  }
  win::ResModule table{};
  table.magic = win::kResModuleMagic;
  table.version = win::kResModuleVersion;
  table.named_bitmaps = entries.empty() ? nullptr : entries.data();
  table.named_bitmap_count = static_cast<std::int32_t>(entries.size());
  const win::ResNamedBitmap* found = win::FindNamedBitmapIn(&table, wanted);
  const win::ResNamedBitmap* first = nullptr;
  for (const win::ResNamedBitmap& e : entries)
    if (SameName(e.name, wanted) && e.width > 0 && e.height > 0 && e.width <= win::kMaxBitmapSide &&
        e.height <= win::kMaxBitmapSide && e.argb) {
      first = &e;
      break;
    }
  V9_FUZZ_CHECK(found == first, "not the first entry of that name whose sizes and pixels agree");
  table.version = win::kResModuleVersionNoNames;
  V9_FUZZ_CHECK(win::FindNamedBitmapIn(&table, wanted) == nullptr, "a version 1 table found a bitmap by name");
  return found ? 0 : 1;
}

std::vector<std::string> Seeds() {
  return {"PRM_GEAR\nPRM_LOWPASS,20,10\nprm_gear,20,12\n", "X\nX,0,5\nX,5,5,none\nx,3,3\n",
          "NOPE\nA,1,1\nB,2,2\n"};
}

}  // namespace

V9_FUZZ_TARGET(.name = "bitmap_name", .run = Run, .seeds = Seeds, .separators = ",\n", .refused_note = "nothing found");
