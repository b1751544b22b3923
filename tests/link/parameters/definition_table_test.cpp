/*
 * Tests the reader of the tab-separated parameter tables in three layers: the choice of a table's
 * identifier, the parsing of single header and parameter lines, and the reading of whole files
 * into a set of 693 items. The line and header tests pass text straight to the parser. The file
 * tests write small tables through the fixture or load the installed ones, then look at the filled
 * set. Much of the checking is about what stays untouched, so many tests put marker values into a
 * record or set before the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "link/parameters/definition_table.h"
#include "platform/win/codepage.h"
#include "tests/link/packed.h"
#include "tests/link/parameters/parameter_fixture.h"

namespace {

// A parameter line of 33 columns from the given first columns; the rest empty.
std::string Line(std::initializer_list<std::string> cols) {
  // n counts the columns written, and the padding then adds one tab for each column still absent.
  // Nine given columns make 8 tabs, the padding adds 24, and the 32 tabs bound 33 fields. At least
  // one column must be given: an empty list would yield 33 tabs and so 34 fields.
  std::string s;
  int n = 0;
  for (const std::string& c : cols) {
    if (n++) s += '\t';
    s += c;
  }
  for (; n < 33; ++n) s += '\t';
  return s + "\n";
}

// The title must be the 28th field and the group names fields 29 to 33, so 27 filler names come
// first. They are not empty because the header parser skips empty fields, which would shift the
// title.
std::string Header(const std::string& title = "題名") {
  std::string s;
  for (int i = 1; i <= 27; ++i) s += "c" + std::to_string(i) + "\t";
  return s + title + "\tG1\tG2\tG3\tG4\tG5\n";
}

// The identifier is 500 + 100 * kind + 10 * model + motor, so model 2, motor 3, kind 1 gives 500 +
// 100 + 20 + 3 = 623. Kind 3, motor 10 and negative arguments give -1. An identifier alone does
// not promise a table: 530 and 509 are formed here too.
TEST(ParaTableId, ChoiceOfTheTableFile) {
  struct Case {
    int model, motor, kind, id;
  } cases[] = {
      {0, 0, 0, 500}, {0, 3, 0, 503}, {1, 0, 0, 510}, {1, 1, 0, 511}, {2, 0, 0, 520}, {2, 3, 0, 523},
      {0, 0, 1, 600}, {2, 3, 1, 623},  // system parameters: identifiers without a file
      {0, 0, 2, 700}, {0, 1, 2, 701}, {1, 0, 2, 710}, {2, 1, 2, 721},
      {3, 0, 0, 530}, {0, 9, 0, 509},
      {0, 0, 3, -1}, {0, 0, -1, -1}, {0, 10, 0, -1}, {0, -1, 0, -1}, {-1, 0, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrdParaTable_FileId(c.model, c.motor, c.kind), c.id) << c.model << " " << c.motor << " " << c.kind;
}

// Each column holds a different text, so a shift by one column shows up. Column 10 fills both
// RangeText and HelpText, and columns 11 to 13 are joined into Description. The last five columns
// are flags for bits 0 to 4 of GroupMask: 1 0 1 0 0 gives 1 + 4 = 5.
TEST(ParaTableLine, ColumnsIntoTheRecord) {
  SPrdParaItem_Data r;
  std::string line = "12\t0\t名前\t0x0100\t0x0000\t1.5\t10\t0\t0.1\t範囲\t説明1\t説明2\t説明3\tBMP\t表\tSS\t題"
                     "\tc1\tc2\tc3\tc4\tc5\tc6\tc7\tc8\tc9\tc10\tKEY\t1\t0\t1\t0\t0\n";
  EXPECT_TRUE(PrdParaTable_ParseLine(line, r, false));
  EXPECT_EQ(r.No, 12);
  EXPECT_EQ(r.Edited, 0);
  EXPECT_STREQ(r.Name, "名前");
  EXPECT_EQ(ByValue(r.Attr), 0x0100);
  EXPECT_EQ(ByValue(r.Attr2), 0);
  EXPECT_EQ(ByValue(r.Initial), 1.5);
  EXPECT_EQ(ByValue(r.Max), 10);
  EXPECT_EQ(ByValue(r.Min), 0);
  EXPECT_EQ(ByValue(r.Step), 0.1);
  EXPECT_STREQ(r.RangeText, "範囲");
  EXPECT_STREQ(r.HelpText, "範囲");
  EXPECT_STREQ(r.Description, "説明1説明2説明3");
  EXPECT_STREQ(r.BitmapName, "BMP");
  EXPECT_STREQ(r.TableText, "表");
  EXPECT_STREQ(r.ClassCode, "SS");
  EXPECT_STREQ(r.ChoiceTitle, "題");
  EXPECT_STREQ(r.Choice[0], "c1");
  EXPECT_STREQ(r.Choice[9], "c10");
  EXPECT_STREQ(r.PictureKey, "KEY");
  EXPECT_EQ(ByValue(r.GroupMask), 5);
}

// Parsing stores fields from left to right and stops at the first word it cannot get. A false
// result therefore still leaves a partly updated record: the columns before the stop are new, the
// later ones keep their old values. The same record is reused for the three lines to show this.
TEST(ParaTableLine, AMissingWordLeavesTheRestAsItWas) {
  SPrdParaItem_Data r;
  r.Initial = 7;
  r.Max = 8;
  PrdSetText(r.RangeText, "old");
  r.GroupMask = 3;
  // The line ends after column 5.
  EXPECT_FALSE(PrdParaTable_ParseLine("4\t1\tname\t0x0201\t0x0000\n", r, false));
  EXPECT_EQ(r.No, 4);
  EXPECT_EQ(r.Edited, 1);
  EXPECT_EQ(ByValue(r.Attr), 0x0201);
  EXPECT_EQ(ByValue(r.Initial), 7);
  EXPECT_EQ(ByValue(r.Max), 8);
  EXPECT_STREQ(r.RangeText, "old");
  EXPECT_EQ(ByValue(r.GroupMask), 3);
  // A word column that begins with a text byte has no word either.
  EXPECT_FALSE(PrdParaTable_ParseLine("5\t0\tname\t0x0001\t0x0000\t初期\t1\t0\t1\n", r, false));
  EXPECT_EQ(r.No, 5);
  EXPECT_EQ(ByValue(r.Initial), 7);
  // An empty field, too.
  EXPECT_FALSE(PrdParaTable_ParseLine("6\t\tname\n", r, false));
  EXPECT_EQ(r.No, 6);
  EXPECT_EQ(r.Edited, 0);
}

// The third argument decides whether column 2 may overwrite Edited. Both lines carry 0 there, so
// the flag set beforehand survives only the call with true.
TEST(ParaTableLine, KeepEditedLeavesTheFlag) {
  SPrdParaItem_Data r;
  r.Edited = 1;
  EXPECT_TRUE(PrdParaTable_ParseLine(Line({"1", "0", "n", "0x0001", "0x0000", "0", "1", "0", "1"}), r, true));
  EXPECT_EQ(r.Edited, 1);
  EXPECT_TRUE(PrdParaTable_ParseLine(Line({"1", "0", "n", "0x0001", "0x0000", "0", "1", "0", "1"}), r, false));
  EXPECT_EQ(r.Edited, 0);
}

// Column 14, the bitmap name, is empty in the first line. It must clear the old name and still use
// up its column, otherwise the table text of column 15 would land in BitmapName and the class code
// would move as well.
TEST(ParaTableLine, EmptyBitmapColumnGoesOnWithTheNextField) {
  SPrdParaItem_Data r;
  PrdSetText(r.BitmapName, "OLD");
  std::string line = Line({"1", "0", "n", "0x0001", "0x0000", "0", "1", "0", "1", "r", "d", "", "", "", "表", "KK"});
  EXPECT_TRUE(PrdParaTable_ParseLine(line, r, false));
  EXPECT_STREQ(r.BitmapName, "");
  EXPECT_STREQ(r.TableText, "表");
  EXPECT_STREQ(r.ClassCode, "KK");
  line = Line({"1", "0", "n", "0x0001", "0x0000", "0", "1", "0", "1", "r", "d", "", "", "図", "表", "TT"});
  EXPECT_TRUE(PrdParaTable_ParseLine(line, r, false));
  EXPECT_STREQ(r.TableText, "表");
  EXPECT_STREQ(r.ClassCode, "TT");
}

// Single-byte text may be cut at an odd length such as 99, but the two-byte characters are cut
// only between characters: 1998 bytes are 999 whole ones and 998 bytes are 499. Cutting a field
// does not make the line fail, and the columns after it still reach their own fields.
TEST(ParaTableLine, OversizedFieldsAreBounded) {
  SPrdParaItem_Data r;
  std::string longName(300, 'n');
  std::string longRange;
  for (int i = 0; i < 1500; ++i) longRange += "範";  // 3000 bytes
  std::string longChoice(100, 'c');
  std::string longCode(60, 'Z');
  std::string line = Line({"1", "0", longName, "0x0001", "0x0000", "0", "1", "0", "1", longRange, longRange,
                           longRange, longRange, std::string(80, 'B'), std::string(90, 't'), longCode, longChoice,
                           longChoice});
  EXPECT_TRUE(PrdParaTable_ParseLine(line, r, false));
  EXPECT_EQ(std::strlen(r.Name), 99u);
  EXPECT_EQ(std::strlen(r.RangeText), 1998u);  // never half a character
  EXPECT_EQ(std::strlen(r.HelpText), 998u);
  EXPECT_EQ(std::strlen(r.Description), 3000u);
  EXPECT_EQ(std::strlen(r.BitmapName), 30u);
  EXPECT_EQ(std::strlen(r.TableText), 49u);
  EXPECT_EQ(std::strlen(r.ClassCode), 19u);
  EXPECT_EQ(std::strlen(r.ChoiceTitle), 39u);
  EXPECT_EQ(std::strlen(r.Choice[0]), 39u);
}

TEST(ParaTableHeader, EmptyFieldsAreSkipped) {
  auto set = std::make_unique<SPrdNewPara_Data>();
  std::string h;
  // Field 5 is followed by an extra tab, and the title below by another. If these empty fields
  // counted, the title would be read one field too early and the group names would shift.
  for (int i = 1; i <= 27; ++i) h += "c" + std::to_string(i) + (i == 5 ? "\t\t" : "\t");
  h += "タイトル\t\tA\tB\n";
  PrdParaTable_ParseHeader(h, *set);
  EXPECT_STREQ(set->Title, "タイトル");
  EXPECT_STREQ(set->Groups[0].GroupName, "A");
  EXPECT_STREQ(set->Groups[1].GroupName, "B");
  EXPECT_STREQ(set->Groups[2].GroupName, "");  // fewer than 33 fields: the rest stay empty
  for (int g = 0; g < 5; ++g) EXPECT_EQ(ByValue(set->Groups[g].GroupMaskBit), 1 << g);
}

// The derived class adds nothing to the fixture; it gives the file tests a suite name of their
// own.
class ParaTableFile : public ParaFolderTest {};

TEST_F(ParaTableFile, LinePositionDecidesTheItem) {
  std::string t = Header();
  t += Line({"1", "0", "a", "0x0001", "0x0000", "1", "2", "0", "1"});
  t += Line({"12", "0", "b", "0x0100", "0x0000", "1.5", "10", "0", "0.1"});
  Write("t.TBL", t);
  // The marks set before the read show what the reader leaves alone: Items[2] has no line in this
  // two-line table, and MotorCode10 sits among codes that are reset to 0xFF. The number in column
  // 1 does not choose the slot, so the line numbered 12 fills Items[1].
  auto set = NewSet();
  set->Items[2].No = 77;
  PrdSetText(set->Items[2].Name, "keep");
  set->MotorCode10 = 0x12;
  ASSERT_EQ(PrdParaTable_ReadFile(Path("t.TBL"), 2, 3, 0, *set, {}), 0);
  EXPECT_EQ(ByValue(set->Items[1].No), 12);
  EXPECT_STREQ(set->Items[1].Name, "b");
  EXPECT_EQ(set->Items[10].No, 0);
  EXPECT_EQ(set->Items[2].No, 77);  // a short table keeps the items after it
  EXPECT_STREQ(set->Items[2].Name, "keep");
  EXPECT_EQ(ByValue(set->Items[1].Value), 0);  // the table reader sets no values
  EXPECT_STREQ(set->Title, "題名");
  // The count is 693 although the table has only two lines: it does not follow the number of lines
  // read.
  EXPECT_EQ(ByValue(set->ParamCount), 693);
  EXPECT_EQ(ByValue(set->ItemCount), 10);
  EXPECT_EQ(ByValue(set->ModelKind), 2);
  EXPECT_EQ(set->AmpCode13, 3);
  EXPECT_EQ(set->AmpCode5, 0xFF);
  EXPECT_EQ(set->AmpCode7, 0xFF);
  EXPECT_EQ(set->AmpCode6, 0xFF);
  EXPECT_EQ(set->FixedCode, 3);
  EXPECT_EQ(ByValue(set->AmpWord11), -1);
  EXPECT_EQ(set->MotorCode9, 0xFF);
  EXPECT_EQ(set->MotorCode11, 0xFF);
  EXPECT_EQ(set->MotorCode10, 0x12);  // left as it was
  EXPECT_EQ(std::string(set->TablePath), Path("t.TBL"));
}

// Damage is not reported as an error: each of these files, even the empty one, reads with status 0
// and a count of 693. A line without a usable number still takes up its item, so the line after it
// lands in Items[1] and not in Items[0].
TEST_F(ParaTableFile, DamagedTables) {
  const std::string good = Line({"1", "0", "a", "0x0001", "0x0000", "1", "2", "0", "1"});
  const std::string second = Line({"2", "0", "b", "0x0001", "0x0000", "1", "2", "0", "1"});
  std::string crlf = good;
  // The position size() - 1 is that of the closing line feed, so the carriage return goes in just
  // before it.
  crlf.insert(crlf.size() - 1, "\r");
  struct Case {
    const char* what;
    std::string text;
    int no[3];  // No of items 0..2 afterwards (1000: untouched)
  } cases[] = {
      {"empty file", "", {1000, 1000, 1000}},
      {"header only", Header(), {1000, 1000, 1000}},
      {"truncated line", Header() + good + "2\t0\tb\t0x00", {1, 2, 1000}},
      {"overlong number", Header() + std::string(5000, '9') + "\n" + second, {2147483647, 2, 1000}},
      {"no line end at the end", Header() + good.substr(0, good.size() - 1), {1, 1000, 1000}},
      {"CR LF line ends", Header() + crlf + second, {1, 2, 1000}},
      {"control bytes", Header() + std::string("\x01\x02\xff\xfe\t\t\t\n", 8) + second, {1000, 2, 1000}},
      {"text in a number column", Header() + "番号\t0\n" + second, {1000, 2, 1000}},
  };
  for (const Case& c : cases) {
    Write("d.TBL", c.text);
    auto set = NewSet();
    for (int k = 0; k < 693; ++k) set->Items[k].No = 1000;
    EXPECT_EQ(PrdParaTable_ReadFile(Path("d.TBL"), 0, 0, 0, *set, {}), 0) << c.what;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ByValue(set->Items[k].No), c.no[k]) << c.what << " item " << k;
    EXPECT_EQ(ByValue(set->ParamCount), 693) << c.what;
  }
  // An overlong line is cut, so the line after it still fills the next item.
  Write("d.TBL", Header() + "1\t0\t" + std::string(6000, 'n') + "\t0x0001\n" + second);
  auto set = NewSet();
  EXPECT_EQ(PrdParaTable_ReadFile(Path("d.TBL"), 0, 0, 0, *set, {}), 0);
  EXPECT_EQ(std::strlen(set->Items[0].Name), 99u);
  EXPECT_EQ(ByValue(set->Items[1].No), 2);

  // A file that cannot be opened gives -3 before the set is changed. ParamCount is put back to 0
  // first, since the reads above left other sets at 693 and a write here would show.
  set->Items[0].No = 5;
  set->ParamCount = 0;
  EXPECT_EQ(PrdParaTable_ReadFile(Path("none.TBL"), 0, 0, 0, *set, {}), -3);
  EXPECT_EQ(ByValue(set->Items[0].No), 5);
  EXPECT_EQ(ByValue(set->ParamCount), 0);  // untouched
}

// With initialData the reader also copies Initial to Value and counts its progress per parameter
// line; the header is not counted. The sixth line ends after column 4, so it counts towards the 6
// but its item keeps the value 42.
TEST_F(ParaTableFile, InitialDataCountsAndStops) {
  std::string t = Header();
  for (int i = 1; i <= 5; ++i) t += Line({std::to_string(i), "1", "p", "0x0001", "0x0000", "3", "9", "0", "1"});
  t += "6\t0\tshort\t0x0001\n";
  Write("i.TBL", t);
  auto set = NewSet();
  set->Items[5].Value = 42;
  PrdParaTableRead how;
  how.initialData = true;
  ASSERT_EQ(PrdParaTable_ReadFile(Path("i.TBL"), 0, 0, 0, *set, how), 0);
  EXPECT_EQ(set->ProgressDone.load(), 6);
  EXPECT_EQ(ByValue(set->Items[0].Value), 3);
  EXPECT_EQ(ByValue(set->Items[0].Edited), 1);
  EXPECT_EQ(ByValue(set->Items[5].Value), 42);  // columns 1 to 9 not all read: no value

  auto stop = NewSet();
  // The request is set before the read starts, yet the first item is still completed: it is looked
  // at after a line, not before. The reader returns the request's own value, here -31, and
  // Items[1] stays empty.
  stop->CancelRequest = -31;
  EXPECT_EQ(PrdParaTable_ReadFile(Path("i.TBL"), 0, 0, 0, *stop, how), -31);
  EXPECT_EQ(stop->ProgressDone.load(), 1);
  EXPECT_EQ(ByValue(stop->Items[0].Value), 3);
  EXPECT_EQ(ByValue(stop->Items[1].No), 0);
}

// Two failures are told apart: -1 means that no table name belongs to the arguments, -3 that the
// named file is not there. Neither touches ParamCount, which is why it is preset to 17 in the
// loop.
TEST_F(ParaTableFile, SystemParametersHaveNoTable) {
  for (int model = 0; model <= 5; ++model) {
    auto set = NewSet();
    set->ParamCount = 17;
    EXPECT_EQ(srvPrd_NewParaIni_Rd(model, 0, 1, set.get(), false), -1);
    EXPECT_EQ(ByValue(set->ParamCount), 17);
  }
  auto set = NewSet();
  EXPECT_EQ(srvPrd_NewParaIni_Rd(0, 4, 0, set.get(), false), -1);  // identifier 504 names no file
  EXPECT_EQ(srvPrd_NewParaIni_Rd(3, 0, 0, set.get(), false), -1);  // ETC
  EXPECT_EQ(ByValue(set->ParamCount), 0);
  // Identifier 500 does have a file name, so removing the file takes the call past the choice of
  // the table and makes the opening fail.
  std::filesystem::remove(Path("RSC/V9_SDP000411.TBL"));
  EXPECT_EQ(srvPrd_NewParaIni_Rd(0, 0, 0, set.get(), false), -3);
  EXPECT_EQ(ByValue(set->ParamCount), 0);
}

// Every installed table: complete, consistent, and holding the parameters the
// other windows rely on.
TEST_F(ParaTableFile, InstalledTables) {
  struct Table {
    int model, motor, kind;
    const char* file;
  } tables[] = {
      {0, 0, 0, "RSC/V9_SDP000411.TBL"}, {0, 1, 0, "RSC/V9_SDP010411.TBL"}, {0, 2, 0, "RSC/V9_SDP020411.TBL"},
      {0, 3, 0, "RSC/V9_SDP030411.TBL"}, {1, 0, 0, "RSC/V9_SDP100411.TBL"}, {1, 1, 0, "RSC/V9_SDP110411.TBL"},
      {2, 0, 0, "RSC/V9_SDP200411.TBL"}, {2, 1, 0, "RSC/V9_SDP210411.TBL"}, {2, 2, 0, "RSC/V9_SDP220411.TBL"},
      {2, 3, 0, "RSC/V9_SDP230411.TBL"}, {0, 0, 2, "RSC/V9_SCP000411.TBL"}, {0, 1, 2, "RSC/V9_SCP000411.TBL"},
      {1, 0, 2, "V9_SCP10.TBL"},         {1, 1, 2, "V9_SCP10.TBL"},         {2, 0, 2, "V9_SCP20.TBL"},
      {2, 1, 2, "V9_SCP20.TBL"},
  };
  // Motors 0 and 1 share one table for kind 2, while for kind 0 each motor has its own file, so
  // some files are loaded twice with different arguments.
  for (const Table& t : tables) {
    SCOPED_TRACE(t.file);
    auto set = NewSet();
    ASSERT_EQ(srvPrd_NewParaIni_Rd(t.model, t.motor, t.kind, set.get(), false), 0);
    EXPECT_EQ(std::string(set->TablePath), Path(t.file));
    EXPECT_STREQ(set->Title, t.kind == 2 ? "Scp設定値" : "設定値");
    EXPECT_STREQ(set->Groups[0].GroupName, "基本設定");
    EXPECT_STREQ(set->Groups[4].GroupName, "位置決め・原点復帰");
    int defined = 0;
    int firstSS = 0, firstS2 = 0;
    for (int k = 0; k < 693; ++k) {
      const SPrdParaItem_Data& r = set->Items[k];
      // Slots are filled by line position, so the number in each line must equal its index plus
      // one; a missing or extra line would shift all later parameters. The test stops here because
      // the checks below would then look at the wrong records.
      ASSERT_EQ(ByValue(r.No), k + 1);
      EXPECT_NE(r.Name[0], 0) << r.No;
      // An Attr of 0 marks a number that is not in use. Such a record needs a name but no sensible
      // limits, and it is left out of the count.
      if (r.Attr == 0) continue;
      ++defined;
      EXPECT_LE(ByValue(r.Min), ByValue(r.Initial)) << r.No;
      EXPECT_LE(ByValue(r.Initial), ByValue(r.Max)) << r.No;
      EXPECT_GT(ByValue(r.Step), 0) << r.No;
      if (!firstSS && std::string(r.ClassCode) == "SS") firstSS = r.No;
      if (!firstS2 && std::string(r.ClassCode) == "S2") firstS2 = r.No;
    }
    EXPECT_GT(defined, 500);
    EXPECT_EQ(firstSS, 100);  // PA2_01, the position decimals
    EXPECT_EQ(firstS2, 101);
    // Parameter n is Items[n - 1], and PA2_01 is parameter 100. PA2 74 is thus parameter 173, at
    // index 172.
    EXPECT_STREQ(set->Items[172].Name, "パラメータ書換禁止");  // PA2 74, written first
    EXPECT_EQ(ByValue(set->Items[0].Max), 7);                         // control mode 7: positioning
    EXPECT_NE(ByValue(set->Items[6].Max), 0);                         // the electronic-gear button needs it
    EXPECT_STREQ(set->Items[99].Choice[5], "0.00001");
    // These are parameter numbers counted from 1, hence the n - 1. Each must be in use in every
    // table listed above, not just in one of them.
    for (int n : {1, 6, 7, 13, 14, 20, 21, 22, 23, 25, 26, 37, 38, 54, 55, 56, 57, 59, 70, 71, 72, 73, 74, 75, 76,
                  77, 78, 79, 80, 81, 82, 83, 84, 85, 95, 97, 100, 173, 348, 349, 350, 351, 352, 353, 354, 355})
      EXPECT_NE(ByValue(set->Items[n - 1].Attr), 0) << n;
    EXPECT_EQ(set->Items[77].Min, 1.0);  // anti-resonance 1.0 .. 300.0 Hz
    EXPECT_EQ(set->Items[77].Max, 300.0);
    EXPECT_EQ(ByValue(set->Items[78].Max), 80);  // workpiece inertia ratio 0 .. 80 %
    EXPECT_EQ(ByValue(set->Items[55].Max), 2000);
    EXPECT_GT(ByValue(set->Items[96].Min), 0);  // a velocity-detection filter of 0 would divide by zero
  }
}

// The terminal functions are spread over the choices of PA3_01-10 and PA3_51-60:
// function x is choice x / 10 + 1 of parameter 199 (or 249) + x mod 10.
TEST_F(ParaTableFile, TerminalFunctionsAndClasses) {
  auto set = NewSet();
  ASSERT_EQ(srvPrd_NewParaIni_Rd(0, 1, 0, set.get(), false), 0);
  // For x = 15 this reads Items[203], which is parameter 204, and its Choice[1]. The lambdas hold
  // the set by reference, so after another read they would answer from the new table.
  auto inFunc = [&](int x) { return std::string(set->Items[199 + x % 10 - 1].Choice[x / 10]); };
  auto outFunc = [&](int x) { return std::string(set->Items[249 + x % 10 - 1].Choice[x / 10]); };
  EXPECT_EQ(inFunc(0), "無処理");
  EXPECT_EQ(inFunc(7), "+OT");
  EXPECT_EQ(inFunc(15), "フリーラン[BX]");
  EXPECT_EQ(inFunc(99), "");
  EXPECT_EQ(outFunc(0), "無処理");
  EXPECT_EQ(outFunc(28), "Z相出力");
  // Interface type 1 of VEL: 5 inputs, 2 more with the option, 2 outputs.
  for (int i = 1; i <= 5; ++i) EXPECT_STREQ(set->Items[198 + i - 1].ClassCode, "C0") << i;
  for (int i = 6; i <= 7; ++i) EXPECT_STREQ(set->Items[198 + i - 1].ClassCode, "C1") << i;
  EXPECT_EQ(set->Items[198 + 8 - 1].Attr, 0);
  EXPECT_STREQ(set->Items[248].ClassCode, "O0");
  EXPECT_EQ(ByValue(set->Items[250].Attr), 0);  // OUT3
  EXPECT_EQ(set->Items[295].Attr, 0);  // no FZ on interface type 1
  // Inputs may not share a function: the initial assignments differ.
  std::set<int> used;
  // Here i counts from 0, so the loop covers parameters 199 to 230. Function 0 means no processing
  // and may occur more than once; unused records are skipped too. insert() reports false in second
  // when a function was already taken.
  for (int i = 0; i < 32; ++i) {
    const SPrdParaItem_Data& r = set->Items[198 + i];
    if (r.Attr && r.Initial != 0) {
      EXPECT_TRUE(used.insert(static_cast<int>(r.Initial)).second) << i + 1;
    }
  }

  // The same set is read again for motor 0. Slots that were unused for motor 1, such as input 8
  // and Items[295], must now hold a definition, so this also shows that a read replaces what the
  // earlier table left.
  ASSERT_EQ(srvPrd_NewParaIni_Rd(0, 0, 0, set.get(), false), 0);
  EXPECT_STREQ(set->Items[198 + 8 - 1].ClassCode, "C0");
  EXPECT_STREQ(set->Items[198 + 24 - 1].ClassCode, "C1");
  EXPECT_EQ(ByValue(set->Items[198 + 25 - 1].Attr), 0);
  EXPECT_STREQ(set->Items[198 + 31 - 1].ClassCode, "C2");  // CA, CB of the option
  EXPECT_STREQ(set->Items[248 + 32 - 1].ClassCode, "O2");  // FZ
  EXPECT_STREQ(set->Items[295].ClassCode, "O2");           // PA3 98
  EXPECT_NE(ByValue(set->Items[295].Initial), 0);
}

}  // namespace
