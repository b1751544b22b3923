/*
 * Checks how positioning records turn into text: single identity lines, the print block with its
 * rows, the parts of a file path, and the CSV export. Tests start from FillRecord, change the few
 * fields they are about and compare the resulting text literally, so the expected rows follow from
 * the fill formulas. Two tests look at layout instead of wording: one measures column edges in
 * bytes, the other fills the fields to their limits and looks for terminators.
 */
#include "link/positioning/positioning_print.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "link/core/status.h"
#include "tests/link/positioning/positioning_fixture.h"

namespace {

// Gives both layouts one call for an identity line. The returned text is the result, and the
// status is handed out only when a caller asks for it.
class PldPrintTest : public PldFolderTest {
 protected:
  template <typename R>
  static std::string Identity(const R& rec, int kind, std::int16_t* status = nullptr) {
    std::int32_t value = -1;
    std::string text;
    std::int16_t s;
    // The two functions take different record types, so the choice has to be made at compile time
    // for the unused call to be dropped.
    if constexpr (R::kPoints == kPrdPldPointCount) {
      s = srvPrd_ItiDat_Ctl_Inf_Rd(rec, kind, value, text);
    } else {
      s = srvPrd_ItiTqDat_Ctl_Inf_Rd(rec, kind, value, text);
    }
    if (status) *status = s;
    return text;
  }
};

TEST_F(PldPrintTest, IdentityLines) {
  auto rec = std::make_unique<SPrdPld_Data>();
  FillRecord(*rec);
  PrdSetText(rec->FilePath, "C:\\データ\\ライン.V9L");
  std::int16_t status = 0;
  EXPECT_EQ(Identity(*rec, 1), "位置決めデータ");
  EXPECT_EQ(Identity(*rec, 2), "ファイル名：ライン.V9L");
  EXPECT_EQ(Identity(*rec, 3), "機種：LIN");
  // AmpCode5 1 (neither 0 nor 3) takes the 400 V capacity words.
  EXPECT_EQ(Identity(*rec, 4), "アンプ形式：DRQ 05H9 - TX 2");
  EXPECT_EQ(Identity(*rec, 5), "インタフェース：QXバス");
  EXPECT_EQ(Identity(*rec, 6), "初期値データ：標準");
  EXPECT_EQ(Identity(*rec, 7), "拡張設定：拡張4");
  EXPECT_EQ(Identity(*rec, 9), "局名：プレス機 ２号");
  EXPECT_EQ(Identity(*rec, 10), std::string("コメント：") + rec->Comment);
  // The number is shown with two digits whatever the stored width: "007" and "7" both give 07.
  EXPECT_EQ(Identity(*rec, 11, &status), "局番：07") << "station text 007";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Identity(*rec, 12), "バージョン：Vs-V1.20");
  // Valid item numbers run from 1 to 12, so this tries the value on either side and a negative
  // one. The text must be empty along with the error status.
  for (int kind : {0, 13, -1}) {
    EXPECT_EQ(Identity(*rec, kind, &status), "");
    EXPECT_EQ(status, OncSigned(kOncUnknownItem)) << kind;
  }

  PrdSetText(rec->Station, "12");
  EXPECT_EQ(Identity(*rec, 11), "局番：12");
  PrdSetText(rec->Station, "7");
  EXPECT_EQ(Identity(*rec, 11), "局番：07");
  // An empty station and zero in any width count as having no number, which has its own status,
  // different from that of an unknown item.
  for (const char* none : {"", "0", "000"}) {
    PrdSetText(rec->Station, none);
    EXPECT_EQ(Identity(*rec, 11, &status), "") << none;
    EXPECT_EQ(status, OncSigned(kOncNoStationNumber)) << none;
  }
  PrdSetText(rec->Station, "");
  // The record still holds a name here. The empty station alone makes the line show a dash, which
  // matches the data file, where the name is left blank too.
  EXPECT_EQ(Identity(*rec, 9), "局名： - ") << "without a station";
  PrdSetText(rec->FilePath, "");
  EXPECT_EQ(Identity(*rec, 2), "ファイル名：(名称未設定)");
  // Values beyond the word tables must not index past them. These two fall back to "?", while an
  // unknown model kind falls back to ETC.
  rec->InitCode = 4;
  rec->AmpFlags14 = 6;
  EXPECT_EQ(Identity(*rec, 6), "初期値データ：?");
  EXPECT_EQ(Identity(*rec, 7), "拡張設定：?");
  rec->ModelKind = 9;
  EXPECT_EQ(Identity(*rec, 3), "機種：ETC");
}

TEST_F(PldPrintTest, MotorModel) {
  auto rec = std::make_unique<SPrdPld_Data>();
  FillRecord(*rec);
  struct Case {
    int m9, m10, m11, m12;
    std::string text;
  };
  // Codes run from MotorCode9 to MotorCode12. In the fourth and fifth rows the tail is MotorCode12
  // followed by MotorCode10: 9 and 4 give 94. MotorCode12 values 12 and 4 change the tail to E*4
  // and 4*4 and also the character before the dash. 0xFF masks the whole model.
  const Case cases[] = {
      {0xFF, 0, 0, 0, "KM* ****** - ***"},
      {0, 6, 3, 0, "KMD 04DC1 - 06"},  // encoder 0 or 2: the option only when it begins with 6
      {0, 1, 3, 2, "KMD 04DC1 - 2"},
      {2, 4, 3, 8, "KMA 04AC2 - 84"},  // motor code 2 takes the 400 V capacity words
      {3, 4, 5, 9, "KMB 07BC2 - 94"},
      {3, 4, 5, 12, "KMB 07B 7 - E*4"},
      {3, 4, 5, 4, "KMB 07B 5 - 4*4"},
      {1, 2, 4, 0, "KMA 04AC1 - 0"},  // the low-inertia 400 W word
  };
  for (const auto& c : cases) {
    rec->MotorCode9 = static_cast<std::uint8_t>(c.m9);
    rec->MotorCode10 = static_cast<std::uint8_t>(c.m10);
    rec->MotorCode11 = static_cast<std::uint8_t>(c.m11);
    rec->MotorCode12 = static_cast<std::uint8_t>(c.m12);
    const std::string want = c.text;
    EXPECT_EQ(Identity(*rec, 8), "モータ形式：" + want) << c.m9 << " " << c.m12;
  }
}

TEST_F(PldPrintTest, PrintBlock) {
  auto rec = std::make_unique<SPrdPld_Data>();
  FillRecord(*rec);
  PrdSetText(rec->FilePath, "/data/ライン.V9L");
  auto block = std::make_unique<SPrdPldPrint_Data>();
  ASSERT_EQ(srvPrd_ItiDatPrint_mak(*rec, *block), 0);
  // The title is the kind text, four blanks and the file name without folder and extension.
  EXPECT_STREQ(block->Title, "位置決めデータ    ライン");
  EXPECT_EQ(std::string(block->Caption).rfind("No. 指令 ｽﾃｯﾌﾟ", 0), 0u);
  EXPECT_NE(std::string(block->SubCaption).find("[r/min]"), std::string::npos);
  EXPECT_STREQ(block->ModelLine, "DRQ 05H9 - TX 2");
  EXPECT_EQ(+block->LineCount, 99);
  EXPECT_EQ(std::string(block->CommentBlock), std::string("コメント：") + rec->Comment);
  // Point 0 has step mode 0, which prints as blanks, so this row has one word fewer than rows with
  // CO or CEND.
  EXPECT_STREQ(block->Lines[0], "  1 ABS        0001234.567  0100.25  000.000    00 無効      MW");
  EXPECT_STREQ(block->Lines[1], "  2 INC  CO   -0001235.567  0101.25  000.125    01 有効      MW");
  EXPECT_EQ(std::string(block->Lines[2]).substr(0, 14), "  3 ABS  CEND ");

  // Values outside the word tables print as "?".
  rec->Points[0].CmdMethod = 12;
  rec->Points[0].StepMode = -1;
  ASSERT_EQ(srvPrd_ItiDatPrint_mak(*rec, *block), 0);
  // Just the first 14 cells are compared, enough for the number and the two replaced words.
  EXPECT_EQ(std::string(block->Lines[0]).substr(0, 14), "  1 ?    ?    ");

  std::string drive, folder, name, title;
  PrdSetText(rec->FilePath, "D:\\位置\\data.v9l");
  EXPECT_EQ(srvPrd_ItiTitle_Rd(*rec, drive, folder, name, title), 0);
  // The folder keeps its leading and trailing separators, so drive, folder and name join up again
  // to the path without its extension.
  EXPECT_EQ(drive, "D:");
  EXPECT_EQ(folder, "\\位置\\");
  EXPECT_EQ(name, "data");
  PrdSetText(rec->FilePath, "");
  EXPECT_EQ(srvPrd_ItiTitle_Rd(*rec, drive, folder, name, title), 0);
  EXPECT_EQ(title, "位置決めデータ") << "no file: the kind text alone";

  // The second layout prints its times.
  auto tq = std::make_unique<SPrdPldTq_Data>();
  FillRecord(*tq);
  auto tqBlock = std::make_unique<SPrdPldTqPrint_Data>();
  ASSERT_EQ(srvPrd_ItiTqDatPrint_mak(*tq, *tqBlock), 0);
  EXPECT_EQ(+tqBlock->LineCount, 31);
  // Row 30 has acceleration 10.5 + 30 = 40.5 and deceleration 99999.9 - 30 = 99969.9, both padded
  // to five digits before the point.
  EXPECT_NE(std::string(tqBlock->Lines[30]).find("00040.5  99969.9"), std::string::npos) << tqBlock->Lines[30];
  EXPECT_NE(std::string(tqBlock->Caption).find("加速時間"), std::string::npos);
}

// The words of a print row with their first and last cell (a byte each).
struct PldPrintWord {
  std::string text;
  std::size_t first, last;
};
std::vector<PldPrintWord> PldPrintWords(const std::string& row) {
  std::vector<PldPrintWord> out;
  // The loop header has no increment because both branches move i on: by one over a blank, or to
  // the end of the word just taken.
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] == ' ') {
      ++i;
      continue;
    }
    // The last word has no blank after it, so find returns npos and min turns that into the row's
    // length.
    const std::size_t end = std::min(row.find(' ', i), row.size());
    out.push_back({row.substr(i, end - i), i, end - 1});
    i = end;
  }
  return out;
}

// The heading "Mｺｰﾄﾞ出力ﾀｲﾐﾝｸﾞ" ended at 93 cells where A4 portrait holds 89,
// then at 88 where its rules end after 87, and the units row stood one column
// left of its headings: in both layouts every column's heading, unit (or the
// heading's second part) and values end (numbers) or begin (words) in the
// same cell, and every row fits between the rules.
TEST_F(PldPrintTest, ThePrintoutsColumnsLineUpAndFitThePage) {
  struct Column {
    int caption, units, value;  // word numbers in the rows; -1: none in that row
    bool right;                 // numbers end in one cell, words begin in one
  };
  // Word numbers are positions after splitting at blanks. The point number and the M code have no
  // word in the units row, so the units index runs one behind the caption and, after the M code,
  // two behind.
  const std::vector<Column> first = {{0, -1, 0, true},  {1, 0, 1, false}, {2, 1, 2, false},
                                     {3, 2, 3, true},   {4, 3, 4, true},  {5, 4, 5, true},
                                     {6, -1, 6, true},  {7, 5, 7, false}, {8, 6, 8, false}};
  const std::vector<Column> second = {{0, -1, 0, true}, {1, 0, 1, false}, {2, 1, 2, false}, {3, 2, 3, true},
                                      {4, 3, 4, true},  {5, 4, 5, true},  {6, 5, 6, true},  {7, 6, 7, true},
                                      {8, -1, 8, true}, {9, 7, 9, false}, {10, 8, 10, false}};
  // From the text's left edge (553 twips) to the rules' right end (253 twips
  // before the printable width of 200 mm), at 120 twips a cell.
  constexpr std::size_t kA4PortraitCells = 87;
  auto check = [&](const char* layout, const std::string& caption, const std::string& units,
                   const std::vector<std::string>& lines, const std::vector<Column>& columns) {
    SCOPED_TRACE(layout);
    const auto c = PldPrintWords(caption), u = PldPrintWords(units);
    EXPECT_LE(caption.size(), kA4PortraitCells) << caption;
    EXPECT_LE(units.size(), kA4PortraitCells) << units;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), kA4PortraitCells) << line;
      const auto v = PldPrintWords(line);
      // A blank step mode would drop a word and shift the later ones, so the count is checked
      // before any word is addressed by number. ASSERT leaves just this lambda.
      ASSERT_EQ(v.size(), columns.size()) << line;
      ASSERT_EQ(c.size(), columns.size()) << caption;
      for (const Column& col : columns) {
        const PldPrintWord& head = c[static_cast<std::size_t>(col.caption)];
        const PldPrintWord& value = v[static_cast<std::size_t>(col.value)];
        // The heading sets the edge for its column: its last cell for numbers, its first cell for
        // words. Value and unit are both held against it.
        const std::size_t edge = col.right ? head.last : head.first;
        EXPECT_EQ(col.right ? value.last : value.first, edge) << head.text << " / " << value.text << " in " << line;
        // This must come before the cast below, which would turn -1 into a huge index.
        if (col.units < 0) continue;
        ASSERT_LT(static_cast<std::size_t>(col.units), u.size()) << units;
        const PldPrintWord& unit = u[static_cast<std::size_t>(col.units)];
        EXPECT_EQ(col.right ? unit.last : unit.first, edge) << head.text << " / " << unit.text;
      }
    }
  };
  // Points with every word filled (step CO or CEND), a negative position among them.
  auto rec = std::make_unique<SPrdPld_Data>();
  FillRecord(*rec);
  auto block = std::make_unique<SPrdPldPrint_Data>();
  ASSERT_EQ(srvPrd_ItiDatPrint_mak(*rec, *block), 0);
  // Step mode is i % 3, so rows 1, 2 and 98 all have a step word, and the odd row 1 has the
  // negative position.
  check("first", block->Caption, block->SubCaption, {block->Lines[1], block->Lines[2], block->Lines[98]}, first);
  auto tq = std::make_unique<SPrdPldTq_Data>();
  FillRecord(*tq);
  auto tqBlock = std::make_unique<SPrdPldTqPrint_Data>();
  ASSERT_EQ(srvPrd_ItiTqDatPrint_mak(*tq, *tqBlock), 0);
  // Row 29 stands in for the last row, 30, whose step mode is 30 % 3 = 0 and would leave that
  // column blank.
  check("second", tqBlock->Caption, tqBlock->SubCaption, {tqBlock->Lines[1], tqBlock->Lines[2], tqBlock->Lines[29]},
        second);
}

// A path is cut on character boundaries: "表" and "ソ" end in the byte 5C,
// which is no separator inside them.
TEST_F(PldPrintTest, DoubleByteNamesAreNotCutInsideACharacter) {
  // The folder includes its separators and is empty when the path has none. The drive is empty
  // unless the path begins with one, even if no folder follows it.
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;  // without its extension, as the title shows it
    const char* file;  // the identity line's file name
  } cases[] = {
      {"D:\\pld\\表示.V9L", "D:", "\\pld\\", "表示", "表示.V9L"},
      {"D:\\表\\ソ.V9L", "D:", "\\表\\", "ソ", "ソ.V9L"},
      {"/data/表/表示.V9V", "", "/data/表/", "表示", "表示.V9V"},
      {"表示.V9L", "", "", "表示", "表示.V9L"},
      {"A:表示.V9L", "A:", "", "表示", "表示.V9L"},
  };
  auto rec = std::make_unique<SPrdPld_Data>();
  FillRecord(*rec);
  auto tq = std::make_unique<SPrdPldTq_Data>();
  FillRecord(*tq);
  // Both layouts get the same paths, whatever the extension, because cutting a path does not
  // depend on the layout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PrdSetText(rec->FilePath, c.path);
    PrdSetText(tq->FilePath, c.path);
    std::string drive, folder, name, title;
    EXPECT_EQ(srvPrd_ItiTitle_Rd(*rec, drive, folder, name, title), 0);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(title, std::string("位置決めデータ    ") + c.name);
    EXPECT_EQ(srvPrd_ItiTqTitle_Rd(*tq, drive, folder, name, title), 0);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(Identity(*rec, 2), std::string("ファイル名：") + c.file);
    EXPECT_EQ(Identity(*tq, 2), std::string("ファイル名：") + c.file);
  }
}

TEST_F(PldPrintTest, EveryFieldStaysWithinItsBounds) {
  auto rec = std::make_unique<SPrdPld_Data>();
  FillRecord(*rec);
  // The longest texts a record can hold.
  std::string comment;
  while (comment.size() < sizeof(rec->Comment) - 3) comment += "長";
  // The loop stops with the length within the last three bytes of the field, which leaves room for
  // the terminator.
  PrdSetText(rec->Comment, comment);
  PrdSetText(rec->AmpName, std::string(60, 'N'));
  PrdSetText(rec->FilePath, "/" + std::string(250, 'p') + ".V9L");
  for (auto& p : rec->Points) {
    p.StopPos = 1e300;  // no conversion: the fallback text is very long
    // Ordinary M codes print as two hex digits, so this value overruns its column as well.
    p.MCode = -2147483647;
  }
  auto block = std::make_unique<SPrdPldPrint_Data>();
  // With no zero byte left in the block, a terminator found below must have been written by the
  // call.
  std::memset(block.get(), 'X', sizeof(*block));
  ASSERT_EQ(srvPrd_ItiDatPrint_mak(*rec, *block), 0);
  // strnlen returns the full size when it meets no zero byte, so a smaller result proves that the
  // text ends inside its field.
  EXPECT_LT(strnlen(block->Title, sizeof(block->Title)), sizeof(block->Title));
  EXPECT_LT(strnlen(block->CommentBlock, sizeof(block->CommentBlock)), sizeof(block->CommentBlock));
  for (const auto& line : block->Lines) EXPECT_LT(strnlen(line, sizeof(line)), sizeof(line));
  {
    // While this object lives, the same function builds CSV rows that end in a line break. The
    // inner block ends its effect before the checks.
    PrdPldPrintCsvScope csv;
    ASSERT_EQ(srvPrd_ItiDatPrint_mak(*rec, *block), 0);
  }
  for (const auto& line : block->Lines) {
    const std::size_t n = strnlen(line, sizeof(line));
    ASSERT_LT(n, sizeof(line));
    EXPECT_EQ(line[n - 1], '\n') << "a cut CSV line keeps its line break";
  }
}

TEST_F(PldPrintTest, CsvExport) {
  auto rec = std::make_unique<SPrdPld_Data>();
  FillRecord(*rec);
  PrdSetText(rec->Comment, "一行目\r\n二行目");
  ASSERT_EQ(srvPrd_ItiDatCsvType_Wt(Path("位置.csv").c_str(), *rec), 0);
  const std::string bytes = Bytes("位置.csv");
  EXPECT_EQ(bytes.find("\r\r"), std::string::npos) << "no doubled CR from the comment";
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string l; std::getline(in, l);) {
    // getline cuts at the LF and leaves the CR, so each line must still end in one before it is
    // stripped.
    ASSERT_FALSE(l.empty() || l.back() != '\r') << "CR LF line ends";
    l.pop_back();
    lines.push_back(l);
  }
  // Seven identity lines, two comment lines, the column headings and 99 points. The text "コメント："
  // shares its line with the first comment line.
  ASSERT_EQ(lines.size(), 7u + 2u + 1u + 99u);
  EXPECT_EQ(lines[0], "位置決めデータ");
  EXPECT_EQ(lines[1], "機種：LIN");
  EXPECT_EQ(lines[2], "アンプ形式：DRQ 05H9 - TX 2");
  EXPECT_EQ(lines[3], "インタフェース：QXバス");
  EXPECT_EQ(lines[4].rfind("モータ形式：", 0), 0u);
  EXPECT_EQ(lines[5], "バージョン：Vs-V1.20");
  EXPECT_EQ(lines[6], "局名：プレス機 ２号");
  EXPECT_EQ(lines[7], "コメント：一行目");
  EXPECT_EQ(lines[8], "二行目");
  EXPECT_EQ(lines[9].rfind("No.,指令方式,ｽﾃｯﾌﾟﾓｰﾄﾞ", 0), 0u);
  // Padding is dropped in the export, but a blank step mode still writes one blank between its
  // commas, so the column count holds.
  EXPECT_EQ(lines[10], "1,ABS, ,0001234.567,0100.25,000.000,00,無効,MW");
  // Row 99 comes from i = 98: step 98 % 3 = 2 is CEND, the position is 1234.567 + 98, the timer
  // 0.125 * (98 % 8) = 0.250, the M code 98 is hex 62, and the timing (98 / 2) % 2 = 1 is MA.
  EXPECT_EQ(lines[108], "99,ABS,CEND,0001332.567,0198.25,000.250,62,無効,MA");

  // The record holds a path, yet null and "" are refused: unlike the data file writer, the export
  // has no fallback to it.
  EXPECT_EQ(srvPrd_ItiDatCsvType_Wt(nullptr, *rec), -1);
  EXPECT_EQ(srvPrd_ItiDatCsvType_Wt("", *rec), -1);
  EXPECT_EQ(srvPrd_ItiDatCsvType_Wt(Path("no/such/dir/x.csv").c_str(), *rec), -3);

  auto tq = std::make_unique<SPrdPldTq_Data>();
  FillRecord(*tq);
  ASSERT_EQ(srvPrd_ItiTqDatCsvType_Wt(Path("tq.CSV").c_str(), *tq), 0);
  const std::string tqCsv = Read("tq.CSV");
  EXPECT_NE(tqCsv.find("加速時間,減速時間"), std::string::npos);
  // The line breaks at both ends pin the complete row. From i = 30 the timer is 0.125 * (30 % 8) =
  // 0.750 and the M code is hex 1e, with both times placed between speed and timer.
  EXPECT_NE(tqCsv.find("\r\n31,ABS, ,0001264.567,0130.25,00040.5,99969.9,000.750,1e,無効,MA\r\n"), std::string::npos);
}

}  // namespace
