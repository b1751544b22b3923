// The values of the trace parameter files ("LTRS.INI", "HTRS.INI"): whatever
// a key holds, it changes only its own bits of the block (the bits of no key
// stay the caller's); the block read, written by the engine's writer and read
// back gives the same block, but for the digital trigger words, which the
// writer takes from the trigger conditions instead.
#include <cstring>
#include <filesystem>
#include <set>

#include "fuzz/fuzz.h"
#include "platform/win/profile.h"
#include "trace/engine/trace_exports.h"
#include "trace/engine/trace_records.h"

namespace {

constexpr int kWords = 15;
constexpr int kDigitalLevelWord = 1, kDigitalEdgeWord = 2;
STrsPara_Data g_kept_bits;  // bits no key of the file owns

std::string Folder(const char* name) { return fuzz::WorkPath(name) + "/"; }

void Init() {
  std::filesystem::create_directories(fuzz::WorkPath("input"));
  std::filesystem::create_directories(fuzz::WorkPath("written"));
  // A file without keys clears every key's bits and keeps the others.
  fuzz::WriteFile(Folder("input") + "LTRS.INI", "");
  std::memset(&g_kept_bits, 0xFF, sizeof g_kept_bits);
  CreTrsMem(1, Folder("input").c_str(), &g_kept_bits);
}

// The caller's block, a pattern of its own.
STrsPara_Data Caller() {
  STrsPara_Data b;
  for (int i = 0; i < kWords; ++i) b.word[i] = static_cast<std::uint16_t>(0xA5C3 ^ (i * 0x1111));
  return b;
}

int Run(std::string_view input) {
  const std::string file = Folder("input") + "LTRS.INI";
  fuzz::WriteFile(file, input);
  const STrsPara_Data caller = Caller();
  STrsPara_Data read = caller;
  V9_FUZZ_CHECK(CreTrsMem(1, Folder("input").c_str(), &read) == 1, "the file was not read");
  for (int i = 0; i < kWords; ++i)
    V9_FUZZ_CHECK((read.word[i] & g_kept_bits.word[i]) == (caller.word[i] & g_kept_bits.word[i]),
                  "word " + std::to_string(i) + ": a value changed bits of no key");

  // Written from the block into a new file and read back: the same block
  // writes the same file, so each block once.
  static std::set<std::string> checked;
  const std::string key(reinterpret_cast<const char*>(&read), sizeof read);
  if (checked.size() > 100000) checked.clear();
  if (!checked.insert(key).second) return win::GetProfileSectionNames(file).empty() ? 1 : 0;
  const std::string written = Folder("written") + "LTRS.INI";
  std::filesystem::remove(written);
  STrsPara_Data block = read;
  const std::int16_t conditions[5] = {0, 0, 0, 0, 0};
  V9_FUZZ_CHECK(WriteLtrsTriggInf(1, Folder("written").c_str(), &block, conditions) == 1,
                "the block read cannot be written");
  STrsPara_Data back = caller;
  V9_FUZZ_CHECK(CreTrsMem(1, Folder("written").c_str(), &back) == 1, "the written file was not read");
  for (int i = 0; i < kWords; ++i) {
    if (i == kDigitalLevelWord || i == kDigitalEdgeWord) continue;
    V9_FUZZ_CHECK(back.word[i] == read.word[i], "word " + std::to_string(i) + " reads back otherwise");
  }
  return win::GetProfileSectionNames(file).empty() ? 1 : 0;
}

// Files the engine's writer makes from blocks of every field's extremes.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  const std::uint16_t fills[] = {0x0000, 0xFFFF, 0x5A5A};
  for (std::uint16_t fill : fills) {
    STrsPara_Data b;
    for (auto& w : b.word) w = fill;
    const std::int16_t conditions[5] = {1, 2, 3, 4, 0};
    const std::string folder = Folder("written");
    std::filesystem::remove(folder + "LTRS.INI");
    if (WriteLtrsTriggInf(1, folder.c_str(), &b, conditions) == 1) seeds.push_back(fuzz::ReadFile(folder + "LTRS.INI"));
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "trace_ini", .run = Run, .seeds = Seeds, .init = Init, .separators = "=[];",
               .refused_note = "no section; the caller's bits of no key kept");
