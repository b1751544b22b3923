// Field readers, DBCS-safe cuts, splitting, number checks and the window
// picture copy of the data services' text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/texts/text_helpers.h"
#include "link/texts/window_picture.h"
#include "platform/win/clipboard.h"

namespace {

// Position of a reader's result as an offset into the line, -1 for none.
long Pos(const char* line, const char* next) { return next == nullptr ? -1 : next - line; }

struct FieldCase {
  const char* line;
  int size;
  const char* target;
  long next;
};

TEST(CsvWord, Cases) {
  const FieldCase cases[] = {
      {" ab ,c", 32, "ab", 5},      // blanks skipped, position of c
      {"ab,cd", 32, "ab", 3},
      {"ab", 32, "ab", 2},          // line end: the position of the end
      {"ab\n", 32, "ab", 2},        // stops at the control character
      {"ab\x82\xa0,c", 32, "ab", 2},  // stops at a byte of 0x80 or above
      {"abc,d", 4, "", -1},         // the word reaches size - 1: emptied, none
      {"ab,d", 4, "ab", 3},
      {",x", 8, "", 1},             // empty word, past the comma
  };
  for (const FieldCase& k : cases) {
    char target[64];
    std::memset(target, 'z', sizeof target);
    const char* next = srvPrd_CsvWord_Get(k.line, target, k.size);
    EXPECT_STREQ(target, k.target) << k.line;
    EXPECT_EQ(Pos(k.line, next), k.next) << k.line;
  }
  char target[8] = "keep";
  EXPECT_EQ(srvPrd_CsvWord_Get(nullptr, target, 8), nullptr);
}

TEST(CsvToken, Cases) {
  const FieldCase cases[] = {
      {",abc", 32, "", -1},          // empty first field
      {"  ,abc", 32, "", -1},
      {"\nabc", 32, "", -1},         // a control character first
      {" ab c,d", 32, "ab", 6},      // ends at a blank, moves past the comma
      {"\x8c\xc7\x94\xd4,2", 32, "\x8c\xc7\x94\xd4", 5},  // double-byte text is kept
      {"ab\n", 32, "ab", 2},
      {"abc", 4, "", -1},
      {"ab", 4, "ab", 2},
  };
  for (const FieldCase& k : cases) {
    char target[64] = "zz";
    const char* next = srvPrd_CsvToken_Get(k.line, target, k.size);
    EXPECT_STREQ(target, k.target) << k.line;
    EXPECT_EQ(Pos(k.line, next), k.next) << k.line;
  }
  std::string big(5000, 'x');
  std::string line = big + ",y";
  std::string out;
  EXPECT_EQ(Pos(line.c_str(), srvPrd_CsvToken_GetN(line.c_str(), out)), 5001);
  EXPECT_EQ(out, big);
}

TEST(CsvField, Cases) {
  const FieldCase cases[] = {
      {"\"a\"\"b\",c", 32, "a\"b", 7},  // a doubled quote stands for one
      {"plain,next", 32, "plain", 6},
      {"\"x,y\",z", 32, "x,y", 6},      // the comma inside the quotes is text
      {"last\n", 32, "last", -1},       // none at the line end, the field is still given
      {"last", 32, "last", -1},         // a line without its LF ends at the text's end
      {",b", 32, "", 1},
      {"abcd,e", 5, "abcd", 5},         // size - 1 characters fit
      {"abcde,e", 5, "", -1},           // one more does not
      {"\"ab\"cd,e", 32, "abcd", 7},    // text after the closing quote joins the field
  };
  for (const FieldCase& k : cases) {
    char target[64] = "zz";
    std::uint8_t state = 0;
    const char* next = srvPrd_CsvField_Get(k.line, target, k.size, &state);
    EXPECT_STREQ(target, k.target) << k.line;
    EXPECT_EQ(Pos(k.line, next), k.next) << k.line;
    EXPECT_EQ(state, 0) << k.line;
    // The state byte may be absent.
    char again[64];
    EXPECT_EQ(Pos(k.line, srvPrd_CsvField_Get(k.line, again, k.size, nullptr)), k.next) << k.line;
  }
}

TEST(CsvField, QuotedLineBreakContinuesInTheNextLine) {
  std::uint8_t state = 0;
  char target[64];
  const char* first = "1,\"two\n";
  const char* p = srvPrd_CsvField_Get(first, target, sizeof target, &state);
  ASSERT_EQ(Pos(first, p), 2);
  EXPECT_STREQ(target, "1");
  p = srvPrd_CsvField_Get(p, target, sizeof target, &state);
  EXPECT_EQ(p, nullptr);
  EXPECT_STREQ(target, "two\r\n");
  EXPECT_EQ(state, 1);
  const char* second = "lines\"\"x\",3\n";
  p = srvPrd_CsvField_Get(second, target, sizeof target, &state);
  EXPECT_STREQ(target, "lines\"x");
  EXPECT_EQ(Pos(second, p), 10);
  EXPECT_EQ(state, 0);
  std::string rest;
  EXPECT_EQ(srvPrd_CsvField_GetN(p, rest, &state), nullptr);
  EXPECT_EQ(rest, "3");
}

TEST(TabReaders, Cases) {
  std::string out;
  const char* line = "  ab\tcd";
  EXPECT_EQ(Pos(line, srvPrd_TabWord_Get(line, out)), 5);
  EXPECT_EQ(out, "ab");
  line = "ab cd\tx";
  EXPECT_EQ(Pos(line, srvPrd_TabWord_Get(line, out)), 6);  // ends at the blank, moves past the TAB
  EXPECT_EQ(out, "ab");
  for (const char* none : {"\tx", "", "\x82\xa0\tx", " \n"}) {
    EXPECT_EQ(srvPrd_TabWord_Get(none, out), nullptr) << none;
    EXPECT_EQ(out, "");
  }

  line = "\tb\n";
  const char* p = srvPrd_TabField_Get(line, out);
  EXPECT_EQ(out, "");  // an empty field moves past the TAB
  EXPECT_EQ(Pos(line, p), 1);
  p = srvPrd_TabField_Get(p, out);
  EXPECT_EQ(out, "b");
  EXPECT_EQ(Pos(line, p), 2);
  p = srvPrd_TabField_Get(p, out);
  EXPECT_EQ(out, "");  // at the line end the position stays at the LF
  EXPECT_EQ(Pos(line, p), 2);
  line = "a b\x8c\xc7";
  EXPECT_EQ(Pos(line, srvPrd_TabField_Get(line, out)), 5);
  EXPECT_EQ(out, "a b\x8c\xc7");
}

TEST(TextHelpers, CsvQuote) {
  std::string out;
  srvPrd_CsvQuote_Mak("say \"hi\"\nnow", out);
  EXPECT_EQ(out, "\"say \"\"hi\"\"now\"");
  srvPrd_CsvQuote_Mak("", out);
  EXPECT_EQ(out, "\"\"");
}

TEST(TextHelpers, DbcsLengthAndCut) {
  const std::string ai = "あい";  // two double-byte characters
  EXPECT_EQ(srvPrd_DbcsLen_Get(ai, 3), 2);
  EXPECT_EQ(srvPrd_DbcsLen_Get(ai, 4), 4);
  EXPECT_EQ(srvPrd_DbcsLen_Get(ai, 100), 4);
  EXPECT_EQ(srvPrd_DbcsLen_Get("aあ", 2), 1);
  EXPECT_EQ(srvPrd_DbcsLen_Get("ab", 0), 0);
  EXPECT_EQ(srvPrd_DbcsLen_Get("ab", -3), 0);
  EXPECT_EQ(srvPrd_DbcsLen_Get(std::string("a\x82"), 5), 1);  // a lead byte without its trail byte

  std::string out;
  srvPrd_DbcsCut_Mak(out, "01234567890123456789", 10);
  EXPECT_EQ(out, "0123456...");
  srvPrd_DbcsCut_Mak(out, "a" + ai + ai, 7);  // 4 bytes allowed would end inside い
  EXPECT_EQ(out, "aあ...");
  srvPrd_DbcsCut_Mak(out, "short", 10);
  EXPECT_EQ(out, "short");
}

TEST(TextHelpers, Split) {
  std::vector<std::string> a = {"old"};
  srvPrd_Str_Split(a, "a,,b,", ",");
  EXPECT_EQ(a, (std::vector<std::string>{"a", "", "b"}));
  srvPrd_Str_Split(a, "", ",");
  EXPECT_TRUE(a.empty());
  srvPrd_Str_Split(a, "x::y", "::");
  EXPECT_EQ(a, (std::vector<std::string>{"x", "y"}));
  // 表 is 95 5C in CP932: its trail byte is no separator.
  srvPrd_Str_SplitChr(a, "表\\b", '\\');
  EXPECT_EQ(a, (std::vector<std::string>{"表", "b"}));
  EXPECT_EQ(srvPrd_StrArray_Find({"a", "b", "a"}, "a"), 2);
  EXPECT_EQ(srvPrd_StrArray_Find({"a", "b"}, "A"), -1);
}

TEST(TextHelpers, Wrap) {
  std::vector<std::string> a = {"kept"};
  srvPrd_Str_Wrap("abcdef\n\nあいう", a, 4);
  EXPECT_EQ(a, (std::vector<std::string>{"kept", "abcd", "ef", "あい", "う"}));
  a.clear();
  srvPrd_Str_Wrap("aあい", a, 2);
  EXPECT_EQ(a, (std::vector<std::string>{"a", "あ", "い"}));
  a.clear();
  srvPrd_Str_Wrap("xあい", a, 1);  // a double-byte character never fits: the rest stays whole
  EXPECT_EQ(a, (std::vector<std::string>{"x", "あい"}));
  a.clear();
  srvPrd_Str_Wrap("abc", a, 0);
  EXPECT_EQ(a, (std::vector<std::string>{"abc"}));
}

TEST(TextHelpers, Numbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
    const char* trimmed;
  };
  const Case decimals[] = {
      {" 12.5 ", true, 12.5, "12.5"}, {"12.5x", false, 0, "12.5x"}, {"", false, 0, ""},
      {"  ", false, 0, ""},           {"-3e2", true, -300, "-3e2"}, {"+.5", true, 0.5, "+.5"},
      {"1e999", false, 0, "1e999"},   {"inf", false, 0, "inf"},    {"nan", false, 0, "nan"},
      {"0x10", false, 0, "0x10"},     {"+-1", false, 0, "+-1"},
  };
  for (const Case& k : decimals) {
    std::string t = k.text;
    double v = -1;
    EXPECT_EQ(srvPrd_StrToDouble_Chk(t, v), k.ok) << k.text;
    EXPECT_EQ(t, k.trimmed);
    if (k.ok) {
      EXPECT_DOUBLE_EQ(v, k.value) << k.text;
    }
  }
  const Case hexes[] = {
      {" 1F ", true, 31, "1F"}, {"ff", true, 255, "ff"}, {"", true, 0, ""}, {"0x1", false, 0, "0x1"}, {"12 3", false, 0, "12 3"},
  };
  for (const Case& k : hexes) {
    std::string t = k.text;
    double v = -1;
    EXPECT_EQ(srvPrd_HexToDouble_Chk(t, v), k.ok) << k.text;
    EXPECT_EQ(t, k.trimmed);
    if (k.ok) {
      EXPECT_DOUBLE_EQ(v, k.value) << k.text;
    }
  }
}

TEST(WndClip, CopiesTheCapturedPictureThroughTheClipboardSeam) {
  EXPECT_EQ(srvPrd_WndClip_Copy(7), 0);  // no capture installed
  win::Hwnd asked = 0;
  srvPrd_WndClip_SetCapture([&](win::Hwnd w) -> std::optional<win::ClipboardImage> {
    asked = w;
    if (w == 9) return std::nullopt;
    win::ClipboardImage img;
    img.width = 2;
    img.height = 1;
    img.argb = {0xFF112233, 0xFF445566};
    return img;
  });
  EXPECT_EQ(srvPrd_WndClip_Copy(7), 1);
  EXPECT_EQ(asked, 7u);
  auto got = win::ClipboardGetImage();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->width, 2);
  EXPECT_EQ(got->argb, (std::vector<std::uint32_t>{0xFF112233, 0xFF445566}));
  EXPECT_EQ(srvPrd_WndClip_Copy(9), 0);  // the capture failed
  srvPrd_WndClip_SetCapture(nullptr);
  EXPECT_EQ(srvPrd_WndClip_Copy(7), 0);
}

}  // namespace
