#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

// The program model: narrow literals are CP932 bytes.
TEST(CodePage, NarrowLiteralsAreCp932) {
  EXPECT_EQ(std::string("ﾌｧｲﾙ名"), Bytes({0xCC, 0xA7, 0xB2, 0xD9, 0x96, 0xBC}));
  EXPECT_EQ(std::string("～"), Bytes({0x81, 0x60}));
}

struct Pair {
  std::string cp932;
  const char* utf8;  // spelled as UTF-8 bytes so the source charset does not touch them
};

TEST(CodePage, PairsThatDifferBetweenTables) {
  const Pair pairs[] = {
      {Bytes({0x81, 0x60}), "\xEF\xBD\x9E"},  // U+FF5E fullwidth tilde, not U+301C
      {Bytes({0x87, 0x40}), "\xE2\x91\xA0"},  // U+2460 circled one (NEC row 13)
      {Bytes({0x81, 0x5F}), "\xEF\xBC\xBC"},  // U+FF3C fullwidth reverse solidus
      {Bytes({0xB1}), "\xEF\xBD\xB1"},        // half-width katakana A
      {"ASCII 123", "ASCII 123"},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(win::Cp932ToUtf8(p.cp932), p.utf8);
    EXPECT_EQ(win::Utf8ToCp932(p.utf8), p.cp932);
  }
}

TEST(CodePage, UnmappableIsAnErrorNeverAQuestionMark) {
  std::string out = "kept";
  EXPECT_FALSE(win::TryUtf8ToCp932("\xF0\x9F\x98\x80", out));  // an emoji
  EXPECT_EQ(out, "kept");
  EXPECT_THROW(win::Utf8ToCp932("a\xE2\x82\xAC" "b"), win::CodePageError);  // euro sign is not in CP932
  EXPECT_THROW(win::Cp932ToUtf8(Bytes({0x81})), win::CodePageError);    // cut double-byte character
}

TEST(CodePage, SafePrefixNeverCutsADoubleByteCharacter) {
  const std::string s = "a" + std::string("名") + "b";  // 61 96 BC 62
  EXPECT_EQ(win::Cp932SafePrefix(s, 2), 1u);
  EXPECT_EQ(win::Cp932SafePrefix(s, 3), 3u);
  EXPECT_EQ(win::Cp932SafePrefix(s, 10), 4u);
}

// The fault: a search for "|" found the second byte of "ポ" (83 7C) and cut
// the character in two; "ソ" (83 5C) ends in "\\", "ド" (83 68) in "h".
TEST(CodePage, ByteSearchesNeverFindTheSecondByteOfACharacter) {
  constexpr std::size_t npos = std::string_view::npos;
  struct Case {
    std::string text;
    char c;
    std::size_t first, last;
  } cases[] = {
      {"インポートに失敗|状態", '|', 16, 16},
      {"インポート", '|', npos, npos},
      {"|ポ|", '|', 0, 3},
      {"C:\\ソフト\\表", '\\', 2, 9},
      {"ソ", '\\', npos, npos},
      {"ドh", 'h', 2, 2},
      {"a\x83", '\x83', 1, 1},  // a lead byte that ends the text stands alone
      {"", '|', npos, npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(win::Cp932Find(c.text, c.c), c.first);
    EXPECT_EQ(win::Cp932FindFirstOf(c.text, std::string(1, c.c) + "\x01"), c.first);
    EXPECT_EQ(win::Cp932FindLastOf(c.text, std::string(1, c.c)), c.last);
    EXPECT_EQ(win::Cp932EndsWith(c.text, c.c), c.last != npos && c.last + 1 == c.text.size());
  }
  EXPECT_EQ(win::Cp932Find("|ポ|", '|', 1), 3u);
  EXPECT_EQ(win::Cp932FindText("ヂmpname=x ampname=y", "ampname="), 11u);  // "ヂ" is 83 61
  EXPECT_EQ(win::Cp932FindText("a.イSV", "CSV"), npos);                     // "イ" is 83 43
  EXPECT_EQ(win::Cp932FindText("a.ドCSV", "CSV"), 4u);
  EXPECT_EQ(win::Cp932FindText("a.CSV", "CSV"), 2u);
}

}  // namespace
