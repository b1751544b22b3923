// The one reader of comma-separated fields that may be quoted, and the
// text-mode writer, as the data files use them.
#include "link/files/text_files.h"

#include <string>
#include <vector>

#include "tests/link/folder_fixture.h"

namespace {

// One field with its parts copied into strings. The defaulted comparison lets a test compare whole
// lists of fields, and PrintTo makes a mismatch readable in the test output.
struct Seen {
  std::string raw, text, after;
  bool quoted, closed;
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* os) {
    *os << "[" << s.raw << "|" << s.text << "|" << s.after << "|" << s.quoted << s.closed << "]";
  }
};

// The blanks are the characters the reader may skip before an opening quote; they are passed on
// because the data files differ in this.
std::vector<Seen> Read(std::string_view line, std::string_view blanks) {
  std::vector<Seen> out;
  for (const PrdCsvField& f : PrdCsv_Fields(line, blanks))
    out.push_back({std::string(f.raw), f.text, std::string(f.after), f.quoted, f.closed});
  return out;
}

TEST(TextFiles, FieldsSplitAtCommasOutsideQuotes) {
  struct Case {
    const char* what;
    std::string line, blanks;
    std::vector<Seen> fields;
  };
  // Raw is the field as it stands in the line, text is its value without quotes, and after is what
  // follows the closing quote. In the TAB case the first field does not count as quoted, so its
  // comma splits the line; the rest then opens with a quote that nothing closes and takes the last
  // comma as text.
  const std::vector<Case> cases = {
      {"plain",
       "SERVO,VEL, 001",
       " \t",
       {{"SERVO", "SERVO", "", false, true}, {"VEL", "VEL", "", false, true}, {" 001", " 001", "", false, true}}},
      {"a trailing comma makes an empty last field",
       "a,",
       " ",
       {{"a", "a", "", false, true}, {"", "", "", false, true}}},
      {"an empty line is one empty field", "", " ", {{"", "", "", false, true}}},
      {"a quoted comma and a doubled quote",
       "x,\"a,\"\"b\"\"\",y",
       " ",
       {{"x", "x", "", false, true}, {"\"a,\"\"b\"\"\"", "a,\"b\"", "", true, true}, {"y", "y", "", false, true}}},
      {"text after the closing quote",
       "\"ab\"cd,e",
       " ",
       {{"\"ab\"cd", "ab", "cd", true, true}, {"e", "e", "", false, true}}},
      {"an unclosed quote runs to the end",
       "a,\"b,c",
       " ",
       {{"a", "a", "", false, true}, {"\"b,c", "b,c", "", true, false}}},
      {"blanks before the quote as the reader skips them",
       " \t\"q\",z",
       " \t",
       {{" \t\"q\"", "q", "", true, true}, {"z", "z", "", false, true}}},
      {"a TAB the reader does not skip",
       "\t\"q,\",z",
       " ",
       {{"\t\"q", "\t\"q", "", false, true}, {"\",z", ",z", "", true, false}}},
      {"no blanks skipped at all", " \"q\"", "", {{" \"q\"", " \"q\"", "", false, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.line, c.blanks), c.fields) << c.what;
}

class TextFileWrite : public PrdFolderTest {};

TEST_F(TextFileWrite, LineFeedsBecomeCrLfAndAFailedWriteKeepsTheFile) {
  // Each LF becomes CR LF, empty lines included, and a last line without an end gets none added.
  ASSERT_TRUE(PrdTextFile_WriteCrLf(Path("a.csv"), "one\ntwo\n\nlast"));
  EXPECT_EQ(Read("a.csv"), "one\r\ntwo\r\n\r\nlast");
  // The writer reports a missing folder and does not create it.
  EXPECT_FALSE(PrdTextFile_WriteCrLf(Path("no-such-folder/a.csv"), "x\n"));
  EXPECT_EQ(Read("a.csv"), "one\r\ntwo\r\n\r\nlast");
}

}  // namespace
