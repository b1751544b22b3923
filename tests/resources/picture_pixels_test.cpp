// Every picture of the built language modules, by number and by name, holds
// the pixels of the reference table picture_checksums.txt: a picture drawn by
// rule is drawn the same however and whenever the module comes to draw it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

namespace {

// FNV-1a (64 bits) over the pixels' bytes, lowest byte of each pixel first.
std::uint64_t PicChecksum(const std::uint32_t* argb, std::int32_t width, std::int32_t height) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < n; ++i)
    for (int b = 0; b < 4; ++b) {
      h ^= (argb[i] >> (8 * b)) & 0xFFu;
      h *= 0x100000001B3ull;
    }
  return h;
}

std::string PicLine(const std::string& file, const std::string& key, std::int32_t width, std::int32_t height,
                    const std::uint32_t* argb) {
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(PicChecksum(argb, width, height)));
  return file + " " + key + " " + std::to_string(width) + "x" + std::to_string(height) + " " + sum;
}

// "<module file> id:<number> | name:<name>" -> "<line>", the pictures of the built modules.
std::map<std::string, std::string> PicBuiltTable() {
  std::map<std::string, std::string> lines;
  for (const char* file : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "WDL0411.DLL"}) {
    const std::filesystem::path path = std::filesystem::path(v9test::BinDir()) / "RSC" / file;
    const win::ModuleHandle m = win::LoadModule(win::FromFsPath(path));
    EXPECT_NE(m, 0u) << file << ": " << win::LastModuleError();
    if (!m) continue;
    const win::ResModule* r = win::ModuleResources(m);
    EXPECT_NE(r, nullptr) << file;
    if (r) {
      for (int i = 0; i < r->bitmap_count; ++i) {
        const win::ResBitmap& b = r->bitmaps[i];
        const std::string key = "id:" + std::to_string(b.id);
        lines[std::string(file) + " " + key] = PicLine(file, key, b.width, b.height, b.argb);
      }
      for (int i = 0; i < r->named_bitmap_count; ++i) {
        const win::ResNamedBitmap& b = r->named_bitmaps[i];
        const std::string key = std::string("name:") + b.name;
        lines[std::string(file) + " " + key] = PicLine(file, key, b.width, b.height, b.argb);
      }
    }
    win::FreeModule(m);
  }
  return lines;
}

TEST(ModulePictures, EveryPictureHasTheReferencePixels) {
  std::ifstream in(std::filesystem::path(v9test::SourceDir()) / "tests" / "resources" / "picture_checksums.txt");
  ASSERT_TRUE(in.is_open());
  std::map<std::string, std::string> want;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string file, key;
    words >> file >> key;
    want[file + " " + key] = line;
  }
  const std::map<std::string, std::string> built = PicBuiltTable();
  ASSERT_FALSE(built.empty());
  std::string table;
  for (const auto& [key, line] : built) table += line + "\n";
  // Every picture the modules hold is in the table, with its pixels, and no
  // picture of the table is gone.
  EXPECT_EQ(built, want) << "the pictures of the built modules:\n" << table;
}

}  // namespace
