// The trace parameter block: the "LTRS.INI" / "HTRS.INI" files and the
// transfer to the amplifier, which keeps the block and gives it back.
#include <cstring>

#include "link/core/commands.h"
#include "platform/win/profile.h"
#include "tests/trace/engine/trace_fixture.h"

namespace {

using TraceParams = TraceTest;

// Builds a block from pairs of word index and value; words not listed stay 0.
STrsPara_Data Block(std::initializer_list<std::pair<int, std::uint16_t>> words) {
  STrsPara_Data b{};
  for (const auto& [w, v] : words) b.word[w] = v;
  return b;
}

TEST_F(TraceParams, AMissingFileClearsTheNamedFieldsAndKeepsTheOtherBits) {
  // Bits without a key: word 0 bits 4 and 10-11, words 3-7 bits 2-3.
  STrsPara_Data b{};
  // Starting from all ones tells the two cases apart: a field with a key falls to 0, a bit without
  // one stays 1.
  for (auto& w : b.word) w = 0xFFFF;
  const std::string folder = root_ + "/";
  // A missing file is no failure: the call returns 1 and each key reads as 0.
  EXPECT_EQ(CreTrsMem(0, folder.c_str(), &b), 1);
  // 0x0C10 is bits 4, 10 and 11, and the 0x000C of word 3 is bits 2 and 3.
  EXPECT_EQ(b.word[0], 0x0C10);
  EXPECT_EQ(b.word[3], 0x000C);
  for (int w : {1, 2, 8, 9, 10, 11, 12, 13, 14}) EXPECT_EQ(b.word[w], 0) << w;
  // Kind 0 uses HTRS.INI and kind 1 LTRS.INI. The engine keeps the path for later key writes.
  EXPECT_EQ(E().para_path, folder + "HTRS.INI");
  EXPECT_EQ(std::memcmp(&E().para[0], &b, sizeof b), 0) << "the engine keeps the kind's block";
}

TEST_F(TraceParams, TheWholeFileWithFiveLineConditionsReadsBack) {
  const std::string folder = root_ + "/";
  STrsPara_Data b = Block({{0, 0xB2C5},  // atrgch 5, atrgedg 1, trgsrc 2, trcreal 1, smplon 1, smpltsel 5
                           {3, 0x12F3},
                           {7, 0xFF00},
                           {8, 0x7669},
                           {11, 0xA5B4},
                           {12, 1000},
                           {13, 0x8001},
                           {14, 0xFFFE}});
  // One code per line: 0 none, 1 rising edge, 2 falling edge, 3 low level, 4 high level. An edge
  // sets the dtemsk key and a level the dtlmsk key; the pattern key is 1 for rising or high.
  const std::int16_t conditions[5] = {1, 0, 4, 2, 3};
  ASSERT_EQ(WriteLtrsTriggInf(1, folder.c_str(), &b, conditions), 1);
  const std::string ini = folder + "LTRS.INI";
  EXPECT_EQ(E().para_path, ini);
  // Shows how words split into keys: 0x12F3 in word 3 gives asrcp1 0x12, lpft1 0xF and ch1fnc 3,
  // while 0x7669 in word 8 gives one key per hex digit. Word 14, 0xFFFE, is written as the signed
  // value -2, but word 13 stays the unsigned 0x8001.
  const struct {
    const char* section;
    const char* key;
    int value;
  } keys[] = {{"dtrgedg", "dtemsk0", 1}, {"dtrgedg", "dteptn0", 1}, {"dtrglv", "dtlmsk0", 0}, {"dtrglv", "dtlptn0", 0},
              {"dtrglv", "dtlmsk1", 0},  {"dtrgedg", "dtemsk1", 0}, {"dtrglv", "dtlmsk2", 1}, {"dtrglv", "dtlptn2", 1},
              {"dtrgedg", "dtemsk2", 0}, {"dtrgedg", "dtemsk3", 1}, {"dtrgedg", "dteptn3", 0}, {"dtrglv", "dtlmsk3", 0},
              {"dtrglv", "dtlmsk4", 1},  {"dtrglv", "dtlptn4", 0},  {"dtrgedg", "dtemsk4", 0}, {"para1", "atrgch", 5},
              {"para1", "trgsrc", 2},    {"ch1set", "asrcp1", 0x12}, {"ch1set", "lpft1", 0xF}, {"ch1set", "ch1fnc", 3},
              {"ch5set", "asrcp5", 255}, {"bitsel1", "bsrcp0U", 6}, {"bitsel1", "bsrcp0L", 9}, {"bitsel1", "bsrcp1U", 7},
              {"bitsel4", "bsrcp7U", 0xA}, {"bitsel4", "bsrcp6L", 4}, {"para2", "psttrg", 1000},
              {"para2", "atrglv", 0x8001}, {"para2", "trgmode", -2}};
  // The default 99 is none of the expected values, so a key that was not written fails instead of
  // passing by chance.
  for (const auto& k : keys) EXPECT_EQ(win::GetProfileInt(ini, k.section, k.key, 99), k.value) << k.key;
  EXPECT_EQ(win::GetProfileInt(ini, "para1", "ch4src", 99), 99) << "not written";
  EXPECT_EQ(win::GetProfileInt(ini, "dtrglv", "dtlmsk5", 99), 99) << "lines 5-7 are not written";

  // Another condition code repeats the line before; read back, the block comes out.
  const std::int16_t repeat[5] = {2, 9, 0, -1, 4};
  ASSERT_EQ(WriteLtrsTriggInf(1, folder.c_str(), &b, repeat), 1);
  EXPECT_EQ(win::GetProfileInt(ini, "dtrgedg", "dtemsk1", 0), 1);
  // The default here is the opposite of the expected value, so the key must really be in the file.
  EXPECT_EQ(win::GetProfileInt(ini, "dtrgedg", "dteptn1", 1), 0);
  EXPECT_EQ(win::GetProfileInt(ini, "dtrgedg", "dtemsk3", 1), 0) << "line 3 repeats line 2 (none)";
  STrsPara_Data back{};
  ASSERT_EQ(CreTrsMem(1, folder.c_str(), &back), 1);
  EXPECT_EQ(back.word[0], 0xB2C5 & ~0x0020);
  EXPECT_EQ(back.word[1], 0x1010);
  EXPECT_EQ(back.word[2], 0x0003 & 0x0003);
  for (int w : {3, 7, 8, 11, 12, 13, 14}) EXPECT_EQ(back.word[w], b.word[w]) << w;

  // PutTrsData takes no path; it writes to the file the engine remembers from the last call that
  // named a folder.
  ASSERT_EQ(PutTrsData("para2", "psttrg", 77), 1);
  EXPECT_EQ(win::GetProfileInt(ini, "para2", "psttrg", 0), 77);
  EXPECT_EQ(PutTrsData(nullptr, "psttrg", 1), 0);
}

TEST_F(TraceParams, AFileThatCannotBeWrittenStopsAtTheFirstKey) {
  // The folder does not exist, so the first key cannot be stored and the call returns 0.
  const std::string folder = root_ + "/no such folder/";
  STrsPara_Data b{};
  const std::int16_t conditions[5] = {};
  EXPECT_EQ(WriteLtrsTriggInf(0, folder.c_str(), &b, conditions), 0);
  EXPECT_EQ(PutTrsData("para1", "smplon", 1), 0);
}

TEST_F(TraceParams, TheAmplifierGetsTheLevelHighByteFirstAndGivesTheBlockBack) {
  const std::string folder = root_ + "/";
  STrsPara_Data b = Block({{0, 0x0240}, {3, 0x0200}, {8, 0x7669}, {11, 0x1122}, {12, 0x3344}, {13, 0x0102}});
  // With the link closed the call returns 0, yet the engine has already taken its copy of the
  // block. A caller cannot read a 0 as "nothing changed".
  EXPECT_EQ(WriteTraceParameter(0, folder.c_str(), &b), 0) << "the link is closed";
  EXPECT_EQ(b.word[13], 0x0102) << "nothing was sent, nothing swapped";
  EXPECT_EQ(E().para[0].word[13], 0x0102) << "the engine's copy is kept all the same";
  EXPECT_EQ(Amp().RequestCount(), 0u);

  ASSERT_EQ(TrgNetOpen(), 0);
  ASSERT_EQ(WriteTraceParameter(0, folder.c_str(), &b), 1);
  // Only word 13 is swapped, and in the caller's own block, while the engine's copy keeps 0x0102.
  // A caller that reuses the block must allow for this.
  EXPECT_EQ(b.word[13], 0x0201) << "the caller's block stays swapped";
  EXPECT_EQ(E().para[0].word[13], 0x0102);
  EXPECT_EQ(E().para_path, folder + "HTRS.INI");
  const auto block = Amp().State().trace.block;
  // Word w starts at byte 2 * w, so word 13 is at 26 and 27. It travels high byte first, whereas
  // word 0, 0x0240, starts with its low byte 0x40.
  EXPECT_EQ(block[26], 0x01);
  EXPECT_EQ(block[27], 0x02);
  EXPECT_EQ(block[0], 0x40);
  EXPECT_EQ(block[16], 0x69);
  // The 29 bytes are words 0 to 13 and the low byte of word 14.
  EXPECT_EQ(block[28], 0) << "29 bytes travel";

  // The re-read: three status bytes, then the block with words 11 and 12 high byte first.
  Amp().UpdateState([](emu::AmpState& s) { s.trace.stored = true; });
  std::uint8_t answer[128] = {};
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  ASSERT_EQ(Onc_TracePara_Rd7(station, 30, answer), kOncSuccess);
  EXPECT_TRUE(answer[1] & 0x10) << "a stored trace";
  // After the three status bytes, word w starts at 3 + 2 * w: word 8 at 19, word 11 at 25 and word
  // 12 at 27.
  EXPECT_EQ(answer[3], 0x40);
  EXPECT_EQ(answer[19], 0x69);
  EXPECT_EQ(answer[25], 0x11);
  EXPECT_EQ(answer[26], 0x22);
  EXPECT_EQ(answer[27], 0x33);
  EXPECT_EQ(answer[28], 0x44);
  // Words 11 and 12 come back high byte first, so their bytes are exchanged before the loop reads
  // each word low byte first.
  std::swap(answer[25], answer[26]);
  std::swap(answer[27], answer[28]);
  STrsPara_Data back{};
  for (int w = 0; w < 15; ++w) back.word[w] = static_cast<std::uint16_t>(answer[3 + 2 * w] | answer[4 + 2 * w] << 8);
  b.word[14] = 0;
  // Compares words 0 to 13, which are 28 bytes. Word 13 rebuilds as 0x0201 and matches because the
  // caller's block was left swapped by the send.
  EXPECT_EQ(std::memcmp(&back, &b, 28), 0) << "the re-read rebuilds the block as the caller sent it";

  // The trace-parameter initialisation clears it.
  std::uint16_t word = 0;
  ASSERT_EQ(Onc_TracePara_Init(station, &word), kOncSuccess);
  // The initialisation must clear both the block and the stored flag, or a later read would still
  // report a trace.
  EXPECT_EQ(Amp().State().trace.block[0], 0);
  EXPECT_FALSE(Amp().State().trace.stored);
}

}  // namespace
