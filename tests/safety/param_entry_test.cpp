// The safety parameter entries: the delimited reader's states, the value
// conversions and the loading of the definition table.
#include "safety/param_entry.h"

#include <set>

#include "tests/safety/safety_fixture.h"

namespace {

using Rows = SfDelimitedRows;

// One input text and the exact rows it must parse to. Rows are compared whole, so a stray empty
// row or field fails a case just as wrong text does.
struct LexCase {
  const char* name;
  std::string text;
  char delimiter;
  Rows rows;
};

TEST(SfDelimitedReader, EveryStateOfTheTable) {
  // The least obvious cases come from a quote's meaning depending on where it stands. In "ab"c"d
  // the first quote opens the field, the second closes it, c goes on in the same field, and the
  // third quote now stands in unquoted text and is kept, giving abc"d. After a single slash at
  // line start even a line feed is text, so a slash, a line feed and c make one row, not two.
  const std::vector<LexCase> cases = {
      {"rows of fields", "a\tb\nc\td\n", '\t', {{"a", "b"}, {"c", "d"}}},
      {"a blank line gives no row", "a\n\nb\n", '\t', {{"a"}, {"b"}}},
      {"a comment line is skipped whatever follows", "//x\t\"y\na\n", '\t', {{"a"}}},
      {"only a line's first two characters make a comment", "a\n//c\n", '\t', {{"a"}}},
      {"a slash and a letter at line start stay", "/a\tb\n", '\t', {{"/a", "b"}}},
      {"after a slash at line start a quote, a delimiter or a line feed is text", "/\"a\n/\tb\n/\nc\n", '\t',
       {{"/\"a"}, {"/\tb"}, {"/\nc"}}},
      {"two slashes inside a field are text", "a//b\n", '\t', {{"a//b"}}},
      {"a doubled quote inside quotes is one", "\"a\"\"b\"\n", '\t', {{"a\"b"}}},
      {"a quoted field holds a delimiter and a line break", "\"a\tb\nc\"\td\n", '\t', {{"a\tb\nc", "d"}}},
      {"a quote after a delimiter opens quotes", "a\t\"b\tc\"\n", '\t', {{"a", "b\tc"}}},
      {"text after a closing quote goes on unquoted", "\"ab\"c\"d\n", '\t', {{"abc\"d"}}},
      {"a quote inside an unquoted field is text", "a\"b\n", '\t', {{"a\"b"}}},
      {"a line ending in a delimiter has an empty last field", "a\t\n", '\t', {{"a", ""}}},
      {"empty fields", "\t\t\n", '\t', {{"", "", ""}}},
      {"a last line without a line feed", "a\tb", '\t', {{"a", "b"}}},
      {"the end in quotes keeps the field", "a\t\"bc", '\t', {{"a", "bc"}}},
      {"the end after a closing quote keeps the field", "\"bc\"", '\t', {{"bc"}}},
      {"the end after a delimiter gives an empty field", "a\t", '\t', {{"a", ""}}},
      {"the end after one slash keeps it", "/", '\t', {{"/"}}},
      {"the end in a comment adds nothing", "a\n//b", '\t', {{"a"}}},
      {"commas for the CSV import", "SF04,\"1,5\"\n", ',', {{"SF04", "1,5"}}},
      {"a tab is text when commas delimit", "a\tb,c\n", ',', {{"a\tb", "c"}}},
  };
  for (const LexCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseDelimitedText(c.text, c.delimiter), c.rows);
  }
}

// Each state of the reader (reached by its prefix) meets each kind of
// character, then a "y" that shows the state it went to, then the end; and
// each state meets the end at once.
TEST(SfDelimitedReader, EveryCharacterKindInEveryState) {
  struct State {
    const char* name;
    // Indexed in step with kinds below, so a new kind must go into both at the same place. An
    // empty Rows means no row at all: a second slash after "/" starts a comment, which swallows
    // the "y" as well.
    std::string prefix;
    // After a tab, a quote, a line feed, a slash, an "x" (each then "y"), and at the end.
    Rows after[5];
    // No row and a row with one empty field are different results. An empty text gives no row, but
    // a lone opening quote has already begun a field, so it gives one row holding "".
    Rows at_end;
  };
  const std::string kinds[5] = {"\t", "\"", "\n", "/", "x"};
  const std::vector<State> states = {
      {"line start", "", {{{"", "y"}}, {{"y"}}, {{"y"}}, {{"/y"}}, {{"xy"}}}, {}},
      {"after a delimiter", "a\t",
       {{{"a", "", "y"}}, {{"a", "y"}}, {{"a", ""}, {"y"}}, {{"a", "/y"}}, {{"a", "xy"}}}, {{"a", ""}}},
      {"a slash at line start", "/", {{{"/\ty"}}, {{"/\"y"}}, {{"/\ny"}}, {}, {{"/xy"}}}, {{"/"}}},
      {"in quotes", "\"", {{{"\ty"}}, {{"y"}}, {{"\ny"}}, {{"/y"}}, {{"xy"}}}, {{""}}},
      {"a quote in quotes", "\"a\"", {{{"a", "y"}}, {{"a\"y"}}, {{"a"}, {"y"}}, {{"a/y"}}, {{"axy"}}}, {{"a"}}},
      {"unquoted", "a", {{{"a", "y"}}, {{"a\"y"}}, {{"a"}, {"y"}}, {{"a/y"}}, {{"axy"}}}, {{"a"}}},
      {"a comment", "//", {{}, {}, {{"y"}}, {}, {}}, {}},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    EXPECT_EQ(ParseDelimitedText(state.prefix, '\t'), state.at_end);
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(kinds[k]);
      // For example, the prefix "a" in quotes, then another quote and y, reads as a doubled quote.
      // The reader is back inside quotes when the text ends, and the field is a"y.
      EXPECT_EQ(ParseDelimitedText(state.prefix + kinds[k] + "y", '\t'), state.after[k]);
    }
  }
}

class SfDelimitedFile : public SafetyTest {};

// In the text written below, the "e" is a separate literal because a hex escape takes in every hex
// digit after it, and e is one. If reading went on past 0x1A, it would show up as a third row.
TEST_F(SfDelimitedFile, ReadInTextModeAndAMissingFileGivesNoRows) {
  // CR LF arrives as LF, a lone CR stays, reading ends at the first 0x1A.
  Write("a.txt", std::string("a\tb\r\nc\rd\r\n\x1A") + "e\n");
  bool opened = false;
  EXPECT_EQ(ReadDelimitedFile(Path("a.txt"), '\t', &opened), (Rows{{"a", "b"}, {"c\rd"}}));
  EXPECT_TRUE(opened);
  // The flag still holds true from the call before, so a false here must have been written by this
  // call.
  EXPECT_TRUE(ReadDelimitedFile(Path("none.txt"), '\t', &opened).empty());
  EXPECT_FALSE(opened);
  // On Linux a stream can be opened on a directory and fail only when it is read, so a folder is
  // tested apart from a missing file.
  fs::create_directories(root_ / "folder.txt");
  EXPECT_TRUE(ReadDelimitedFile(Path("folder.txt"), '\t', &opened).empty());
  EXPECT_FALSE(opened);
}

TEST(SfConversions, AmplifierValuesSettingsAndWrittenValues) {
  bool valid = false;
  // In BCD each hex digit of the raw word is one decimal digit, padded to four: 0x12 shows as
  // 0012, not as 18. Without BCD the number is divided by ten to the power of the decimals, so
  // 1500 with one decimal is 150.0.
  EXPECT_EQ(FormatAmpValue(0, 0x12, 1, &valid), "0012");
  EXPECT_TRUE(valid);
  EXPECT_EQ(FormatAmpValue(0, 0x1234, 1), "1234");
  EXPECT_EQ(FormatAmpValue(1, 1500, 0), "150.0");
  EXPECT_EQ(FormatAmpValue(0, 4294967295.0, 0), "4294967295");
  EXPECT_EQ(FormatAmpValue(2, 115, 0), "1.15");

  EXPECT_EQ(FormatSettingValue(2, 150, 0), "1.50");
  // Here the value is a plain number even for BCD: decimal 12 gives 0012, where FormatAmpValue
  // needs 0x12 for the same text. The 12.9 below shows that the fraction is cut off, since
  // rounding would give 0013.
  EXPECT_EQ(FormatSettingValue(0, 12, 1), "0012");
  EXPECT_EQ(FormatSettingValue(0, 12.9, 1), "0012");
  EXPECT_EQ(FormatSettingValue(1, -55, 0), "-5.5");

  EXPECT_EQ(SettingToAmpValue("1.5", 1, 0), 15u);
  EXPECT_EQ(SettingToAmpValue("0012", 0, 1), 0x12u);
  EXPECT_EQ(SettingToAmpValue("1234", 0, 1), 0x1234u);
  // As a double, 1.15 times 100 comes out just below 115, so cutting off the fraction without
  // rounding would send 114.
  EXPECT_EQ(SettingToAmpValue("1.15", 2, 0), 115u);
  // A negative setting goes out as a 32-bit two's complement word: 4294967296 - 5 is 0xFFFFFFFB.
  EXPECT_EQ(SettingToAmpValue("-5", 0, 0), 0xFFFFFFFBu);
  EXPECT_EQ(SettingToAmpValue("", 2, 0), 0u);
}

TEST(SfConversions, ABcdValueWithADigitAboveNineIsAFailedReadNot0012) {
  // Starts as true so that the failed conversion has to clear it.
  bool valid = true;
  EXPECT_EQ(FormatAmpValue(0, 0x12AB, 1, &valid), "");
  EXPECT_FALSE(valid);
  FormatAmpValue(0, 0xA000, 1, &valid);
  EXPECT_FALSE(valid);
}

TEST(SfConversions, ValuesOfAnEntryWithANegativeMinimumAreSigned) {
  SfParamEntry negative;
  negative.minimum = "-100";
  SfParamEntry positive;
  positive.minimum = "0";
  // The same word is read in two ways, and the entry's minimum decides which: with -100 it is
  // 4294967291 - 4294967296 = -5, with 0 it stays 4294967291.
  EXPECT_EQ(FormatAmpValue(0, AmpRawValue(negative, 0xFFFFFFFBu), 0), "-5");
  EXPECT_EQ(FormatAmpValue(0, AmpRawValue(positive, 0xFFFFFFFBu), 0), "4294967291");
  EXPECT_EQ(MakeParamName(SafetyTest::Entry("SF04", "0", "1")), "SF04");
  EXPECT_EQ(ParamNumber(SafetyTest::Entry("SF22", "0", "1")), 22);
}

class SfTable : public SafetyTest {};

TEST_F(SfTable, HiddenRowsOnlyWithScpAndGridRowsFromTwoWithoutGaps) {
  Write("t.tbl",
        "name\titem\ttext\tmin\tmax\tunit\tinitial\ttext\tdecimals\tbcd\thidden\tpicture\n"
        "SF04\tSS1\tx\t0\t1\t-\t0\ty\t0\t0\t0\ta.png\n"
        "SF05\tHidden\tx\t0\t9\t-\t1\ty\t1\t0\t1\tb.png\n"
        "// a comment row\n"
        "SF06\tSLS\tx\t0.00\t30.00\ts\t5.00\ty\t2\t0\t0\tc.png\n"
        "SF22\tId\tx\t0\t9999\t-\t0000\ty\t0\t1\t0\n"
        "SF07\tshort\n");
  SfParamList scp0, scp1;
  ASSERT_TRUE(LoadParameterTableFile(Path("t.tbl"), 0, scp0));
  ASSERT_TRUE(LoadParameterTableFile(Path("t.tbl"), 1, scp1));
  std::vector<std::pair<std::string, int>> rows0, rows1;
  for (const SfParamEntry& e : scp0) rows0.emplace_back(MakeParamName(e), e.gridRow);
  for (const SfParamEntry& e : scp1) rows1.emplace_back(MakeParamName(e), e.gridRow);
  // Grid rows count the entries kept, not the lines of the file. With SF05 left out SF06 moves up
  // to row 3, and with SF05 loaded it has row 4.
  EXPECT_EQ(rows0, (std::vector<std::pair<std::string, int>>{{"SF04", 2}, {"SF06", 3}, {"SF22", 4}, {"SF07", 5}}));
  EXPECT_EQ(rows1,
            (std::vector<std::pair<std::string, int>>{{"SF04", 2}, {"SF05", 3}, {"SF06", 4}, {"SF22", 5}, {"SF07", 6}}));
  const SfParamEntry& sf06 = scp0[1];
  EXPECT_EQ(sf06.prefix, "SF");
  // The number stays text, which keeps the leading zero that the name SF06 needs.
  EXPECT_EQ(sf06.number, "06");
  EXPECT_EQ(sf06.item, "SLS");
  EXPECT_EQ(sf06.minimum, "0.00");
  EXPECT_EQ(sf06.maximum, "30.00");
  EXPECT_EQ(sf06.unit, "s");
  EXPECT_EQ(sf06.initial, "5.00");
  EXPECT_EQ(sf06.decimals, 2);
  EXPECT_EQ(sf06.picture, "c.png");
  // These three have no column in the table, so loading leaves them empty.
  EXPECT_TRUE(sf06.current.empty() && sf06.setting.empty() && sf06.lastWritten.empty());
  EXPECT_EQ(scp0[2].bcd, 1);
  EXPECT_EQ(scp1[1].hidden, 1);
  // A row of fewer than twelve fields gets empty fields.
  EXPECT_EQ(scp0[3].item, "short");
  // A missing decimals field reads as 0, so a short row is still loaded.
  EXPECT_EQ(scp0[3].decimals, 0);
  EXPECT_TRUE(scp0[3].picture.empty());
}

TEST_F(SfTable, ATableWithOnlyItsHeaderLoadsNothingAndFails) {
  Write("t.tbl", "name\titem\n");
  SfParamList list;
  EXPECT_FALSE(LoadParameterTableFile(Path("t.tbl"), 1, list));
  EXPECT_FALSE(LoadParameterTableFile(Path("none.tbl"), 1, list));
  EXPECT_TRUE(list.empty());
}

TEST_F(SfTable, TheInstalledTableHoldsTheRulesParameters) {
  SfParamList list;
  ASSERT_TRUE(LoadParameterTableFile((fs::path(v9test::BinDir()) / "RSC/V9_SFP000411.tbl").string(), 0, list));
  std::set<std::string> names;
  // Gathered over the whole list: one BCD row and one row with signed values are enough.
  bool bcd = false, negative = false;
  for (const SfParamEntry& e : list) {
    names.insert(MakeParamName(e));
    bcd |= e.bcd == 1;
    negative |= HasSignedValues(e);
    EXPECT_FALSE(e.picture.empty()) << MakeParamName(e);
    EXPECT_TRUE(fs::is_regular_file(fs::path(v9test::BinDir()) / "RSC/SFParameterInfo/0411" / e.picture)) << e.picture;
  }
  // These must be present, while further parameters in the table do not fail the test.
  for (const char* n : {"SF04", "SF06", "SF09", "SF11", "SF12", "SF13", "SF15", "SF17", "SF22"})
    EXPECT_TRUE(names.count(n)) << n;
  EXPECT_TRUE(bcd);
  EXPECT_TRUE(negative);
  SfParamList all;
  ASSERT_TRUE(LoadParameterTableFile((fs::path(v9test::BinDir()) / "RSC/V9_SFP000411.tbl").string(), 1, all));
  // Strictly more, so the installed table must keep at least one hidden row for this to hold.
  EXPECT_GT(all.size(), list.size());  // a hidden row
  EXPECT_EQ(GetParameterTablePath(), win::PathJoin(win::ProgramFolder(), "RSC\\V9_SFP000411.tbl"));
}

}  // namespace
