#pragma once
// Helpers for authoring the tables of a resource module. A module is data only:
// every table is a constant array, and the entry point hands out one ResModule.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/win/resource.h"

// The one symbol a module exports.
#define V9_RESOURCE_ENTRY extern "C" __attribute__((visibility("default"))) const win::ResModule* V9ResourceModule()

// The entry point of a module (its module.cpp): the module of language
// `language` over the tables of namespace `ns` (the module's detail/tables.h),
// with `named`, `named_count` its bitmaps by name (nullptr, 0 for none).
#define V9_RESOURCE_MODULE(language, ns, named, named_count)                                    \
  V9_RESOURCE_ENTRY {                                                                          \
    static const win::ResModule module = {                                                     \
        win::kResModuleMagic, win::kResModuleVersion, language,                                \
        ns::kStrings,         ns::kStringCount,       ns::kDialogs, ns::kDialogCount,          \
        ns::kMenus,           ns::kMenuCount,         ns::kBitmaps, ns::kBitmapCount,          \
        nullptr,              0,                      named,        named_count,               \
    };                                                                                         \
    return &module;                                                                            \
  }

namespace rsc {

template <typename T, std::size_t N>
constexpr std::int32_t Count(const T (&)[N]) {
  return static_cast<std::int32_t>(N);
}
template <typename T, std::size_t N>
constexpr std::int32_t Count(const std::array<T, N>&) {
  return static_cast<std::int32_t>(N);
}

// One table from the tables of several subsystems, at compile time, so that a
// module stays constant data.
template <typename T, std::size_t... N>
constexpr std::array<T, (N + ...)> Join(const T (&... parts)[N]) {
  std::array<T, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(parts, parts + N, out.begin() + at), at += N), ...);
  return out;
}

// The decimal text of a resource id, for template items that name a picture
// by its id (kIdText<IDB_X>.data()), so the number is written once.
template <int N>
inline constexpr std::array<char, 12> kIdText = [] {
  static_assert(N >= 0, "resource ids are not negative");
  std::array<char, 12> digits{}, text{};
  int n = N, count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  return text;
}();

// Short names for dialog items, so a template reads like a resource script.
using K = win::ControlKind;
namespace st = win::style;

// A picture written as text: one character per pixel, row by row, with a
// palette that maps characters to 0xAARRGGBB. Characters not in the palette
// are transparent.
struct PaletteEntry {
  char key;
  std::uint32_t argb;
};

template <int W, int H>
constexpr std::array<std::uint32_t, static_cast<std::size_t>(W) * H> Pixmap(
    const std::array<std::string_view, H>& rows, std::initializer_list<PaletteEntry> palette) {
  std::array<std::uint32_t, static_cast<std::size_t>(W) * H> px{};
  for (int y = 0; y < H; ++y) {
    if (rows[y].size() != static_cast<std::size_t>(W)) throw "picture row of the wrong width";
    for (int x = 0; x < W; ++x) {
      std::uint32_t v = 0;
      for (const PaletteEntry& e : palette)
        if (e.key == rows[y][x]) v = e.argb;
      px[static_cast<std::size_t>(y) * W + x] = v;
    }
  }
  return px;
}

}  // namespace rsc
