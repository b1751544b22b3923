/*
 * Checks the pure helpers that split a script line, read its numbers and advance its clock, by
 * comparing their results with fixed values, without starting the loader.
 */
#include "platform/loader/script_line.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScriptLine, SplitsCommandAndRest) {
  EXPECT_FALSE(motiq::SplitScriptLine(""));
  EXPECT_FALSE(motiq::SplitScriptLine("   \t\r"));
  EXPECT_FALSE(motiq::SplitScriptLine("  # advance 5"));
  // The leading tab, the double space after the command and the trailing CR all go; the single
  // spaces inside the rest stay.
  const auto line = motiq::SplitScriptLine("\tcall  upload 1 .V9P\r");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->command, "call");
  EXPECT_EQ(line->rest, "upload 1 .V9P");
  // UTF-8 text reaches the system as CP932 ("テ" is 0x83 0x65).
  EXPECT_EQ(motiq::SplitScriptLine("echo \xe3\x83\x86")->rest, "\x83\x65");
}

TEST(ScriptLine, NumbersAreWholeAndFit) {
  struct Case {
    const char* word;
    std::optional<std::uint32_t> id;
    std::optional<std::uint64_t> ms;
    // -1 stands for no valid answer, as for 4294967295, which fits the id but not an int.
    int answer;
  } cases[] = {
      {"32775", 32775u, 32775u, 32775},
      {"0x8007", 0x8007u, std::nullopt, -1},
      {"0", 0u, 0u, 0},
      {"4294967295", 4294967295u, 4294967295u, -1},
      {"4294967296", std::nullopt, 4294967296u, -1},
      {"18446744073709551616", std::nullopt, std::nullopt, -1},
      {"-1", std::nullopt, std::nullopt, -1},
      {"+5", std::nullopt, std::nullopt, -1},
      {" 5", std::nullopt, std::nullopt, -1},
      {"5x", std::nullopt, std::nullopt, -1},
      {"", std::nullopt, std::nullopt, -1},
  };
  // One word may pass one parser and fail another: 4294967296 is one too large for a 32-bit id yet
  // valid as milliseconds, and 0x8007 is accepted only as an id.
  for (const Case& c : cases) {
    EXPECT_EQ(motiq::ParseCommandId(c.word), c.id) << c.word;
    EXPECT_EQ(motiq::ParseMilliseconds(c.word), c.ms) << c.word;
    EXPECT_EQ(motiq::ParseAnswer(c.word), c.answer) << c.word;
  }
  EXPECT_EQ(motiq::ParseAnswer("IDYES"), 6);
  EXPECT_EQ(motiq::ParseAnswer("CANCEL"), 2);
  EXPECT_EQ(motiq::ParseAnswer("yes"), -1);
}

TEST(ScriptLine, AnAdvanceStopsAtTheClocksEnd) {
  constexpr std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(motiq::LaterBy(100, 50), 150u);
  // A plain 64-bit sum would wrap to 99 here, putting the later time before the current one.
  EXPECT_EQ(motiq::LaterBy(100, last), last);
  EXPECT_EQ(motiq::LaterBy(last - 1, 1), last);
}

}  // namespace
