/*
 * Exercises parameter sets on their way to and from disk: building one from the setup file and a
 * definition table, saving it as a parameter file or CSV, and reading it back. The usual path is
 * Setup() to write the setup file, Initial() to build a set from it, edits to its fields,
 * srvPrd_NewPara_Wt() to save and srvPrd_NewPara_Rd() into a second set for comparison. The
 * version, the amplifier names and the CSV switch live outside the set, so SetUp() puts them back
 * to known values before each test. Failures are told apart by negative statuses, and a failed or
 * cancelled read must leave the caller's set as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "link/amplifier/amplifier_names.h"
#include "link/files/file_kinds.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_file.h"
#include "link/parameters/parameter_transfer.h"
#include "tests/link/packed.h"
#include "tests/link/parameters/parameter_fixture.h"

namespace {

class ParaFile : public ParaFolderTest {
 protected:
  void SetUp() override {
    // The base class goes first because it fills the program folder with the definition tables and
    // languages, and the setup file is then written beside them.
    ParaFolderTest::SetUp();
    Setup("VEL", 0, 1, 0);
    srvPrd_Version_Set("1.20.3.0");
    srvPrd_AmpName_Wt("");
    srvPrd_FileAmpName_Wt("");
    srvPrd_FileAmpNameFlg_Wt(0);
    gnCsvAllGroups = 0;
  }

  // The setup file with a model kind and the motor line.
  void Setup(const std::string& model, int motor, int second, int third) {
    // The three numbers share the line after the blank one. With Setup("LIN", 2, 7, 3) that line
    // is "2,7,3": the 2 helps to choose the definition table, the 7 arrives in MotorCode9 and
    // SetupCode, and the 3 in MotorCode12.
    Write("V9_SERVO.SET", "SERVO\n[通信設定データ]\n" + model + ",COM1,9600,5,2,0,0,0,0\n\n" +
                              std::to_string(motor) + "," + std::to_string(second) + "," +
                              std::to_string(third) + "\n0\n0\n0,254,0,0\n\n\n0\n0\n");
  }

  // A null path asks for initial data instead of a saved file, so the result depends on the setup
  // file written last. The check is an EXPECT because gtest's ASSERT macros work only in functions
  // returning void; after a failure the test goes on with whatever the set holds.
  std::unique_ptr<SPrdNewPara_Data> Initial() {
    auto set = NewSet();
    EXPECT_EQ(srvPrd_NewPara_Rd(nullptr, 0, set.get()), 0);
    return set;
  }

  // The bytes of a set apart from its progress cells.
  static bool SameSet(const SPrdNewPara_Data& a, const SPrdNewPara_Data& b) {
    // Two ranges are compared: the start up to ProgressTotal, and PageGroup up to 260 bytes into
    // SparePath. What lies between may change even in a read that fails. The end is taken from
    // SparePath and not from sizeof, so any tail padding from the type's alignment stays out of
    // the comparison, as padding bytes need not match.
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    std::size_t cells = offsetof(SPrdNewPara_Data, ProgressTotal);
    std::size_t after = offsetof(SPrdNewPara_Data, PageGroup);
    return std::memcmp(pa, pb, cells) == 0 &&
           std::memcmp(pa + after, pb + after, offsetof(SPrdNewPara_Data, SparePath) + 260 - after) == 0;
  }

  // Splits at LF only, so a CR stays at the end of its line. Empty lines inside the text are kept,
  // but a final LF adds no empty entry: "a\n\nb\n" gives "a", "" and "b". The line counts in the
  // tests below rely on this.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t s = 0;
    while (s < text.size()) {
      std::size_t e = text.find('\n', s);
      if (e == std::string::npos) e = text.size();
      out.push_back(text.substr(s, e - s));
      s = e + 1;
    }
    return out;
  }
};

TEST_F(ParaFile, InitialDataFromTheSetupFile) {
  Setup("LIN", 2, 7, 3);
  auto set = Initial();
  // The two digits after SDP are the model kind and the motor type, followed by the language 0411.
  // LIN is kind 2 and the motor line begins with 2, hence 220411.
  EXPECT_EQ(std::string(set->TablePath), Path("RSC/V9_SDP220411.TBL"));
  EXPECT_STREQ(set->Station, "0");
  EXPECT_EQ(ByValue(set->ModelKind), 2);
  EXPECT_EQ(set->AmpCode13, 2);
  EXPECT_EQ(set->MotorCode9, 7);
  EXPECT_EQ(set->SetupCode, 7);
  EXPECT_EQ(set->MotorCode12, 3);
  EXPECT_EQ(set->MotorCode10, 0xFF);
  // Building the initial data counts one step for each of the 693 parameters, so done equals total
  // at the end.
  EXPECT_EQ(set->ProgressTotal.load(), 693);
  EXPECT_EQ(set->ProgressDone.load(), 693);
  EXPECT_EQ(ByValue(set->Items[0].Value), ByValue(set->Items[0].Initial));
  EXPECT_EQ(ByValue(set->Items[36].Value), 100.0);  // PA1_37

  // VEL, ROR and LIN give the first digit 0, 1 and 2, and the motor number gives the second, so
  // ROR with 1 reads 110411. A motor number outside 0..3 counts as 0, which is why VEL with 42
  // ends at 000411. A null table marks the rows that must be refused.
  struct Case {
    const char* model;
    int motor, kind, status;
    const char* table;
  } cases[] = {
      {"VEL", 3, 0, 0, "RSC/V9_SDP030411.TBL"},  {"ROR", 1, 0, 0, "RSC/V9_SDP110411.TBL"},
      {"LIN_QX", 1, 0, 0, "RSC/V9_SDP210411.TBL"},  // the bus variant uses the LIN tables
      {"VEL_QX", 0, 0, 0, "RSC/V9_SDP000411.TBL"},  {"VEL", 42, 0, 0, "RSC/V9_SDP000411.TBL"},
      {"ROR", 2, 0, -1, nullptr},                     // no table for that motor type
      {"ETC", 0, 0, -1, nullptr},                     {"LIN", 0, 1, -1, nullptr},
      {"LIN", 3, 2, 0, "RSC/V9_SCP000411.TBL"},       // Scp sets always use identifier 700
  };
  for (const Case& c : cases) {
    Setup(c.model, c.motor, 1, 0);
    auto s = NewSet();
    // An empty path means initial data just as a null one does.
    EXPECT_EQ(srvPrd_NewPara_Rd("", c.kind, s.get()), c.status) << c.model << c.motor;
    // The path is checked only where a table is expected; what a refused call leaves in TablePath
    // is not fixed here.
    if (c.table) {
      EXPECT_EQ(std::string(s->TablePath), Path(c.table)) << c.model << c.motor;
    }
  }
}

TEST_F(ParaFile, InitialDataForAnotherModelKind) {
  Setup("VEL", 3, 1, 0);
  auto set = NewSet();
  // The first argument replaces the model kind of the setup file, while the motor type still comes
  // from that file. VEL with motor 3 and an override of 2 therefore gives 230411 and not 030411.
  ASSERT_EQ(srvPrd_NewPara_Create(2, 0, set.get()), 0);
  EXPECT_EQ(std::string(set->TablePath), Path("RSC/V9_SDP230411.TBL"));
  EXPECT_EQ(ByValue(set->ModelKind), 2);
  Setup("VEL", 5, 1, 0);  // outside 0..3: type 0
  ASSERT_EQ(srvPrd_NewPara_Create(2, 0, set.get()), 0);
  EXPECT_EQ(std::string(set->TablePath), Path("RSC/V9_SDP200411.TBL"));
  int ss = 0;
  EXPECT_EQ(srvPrd_NewPara_Skubun_No_Rd(set.get(), kPrdClassSS, 0, &ss), 0);
  EXPECT_EQ(srvPrd_NewPara_Skubun_No_Rd(set.get(), kPrdClassS2, 0, &ss), 0);
  // The override was for that call only.
  Setup("VEL", 0, 1, 0);
  auto plain = NewSet();
  ASSERT_EQ(srvPrd_NewPara_Rd(nullptr, 0, plain.get()), 0);
  EXPECT_EQ(std::string(plain->TablePath), Path("RSC/V9_SDP000411.TBL"));
}

// A set with Japanese texts everywhere survives a save and a read unchanged.
TEST_F(ParaFile, RoundTripWithJapaneseNamesAndComments) {
  auto set = Initial();
  PrdSetText(set->Station, "003");
  PrdSetText(set->AmpName, "第１ライン,\"搬送\"");
  set->AmpCode5 = 0x00;
  set->AmpCode7 = 0x02;
  set->AmpCode6 = 0x04;
  set->AmpCode8 = 0x30;
  set->AmpFlags14 = 0x05;
  set->AmpWord11 = -2;
  set->MotorCode9 = 1;
  set->MotorCode11 = 3;
  set->MotorCode12 = 2;
  // The header of an unedited set carries FF for this code, so the 0 read back further down can
  // only have come through the file.
  set->MotorCode10 = 0;
  set->SpareByte1 = 0x11;
  set->SpareByte2 = 0x22;
  set->SpareByte3 = 0x33;
  set->SpareWord1 = 0x12345678;
  // The top bit is set, so this is a negative number. It has to come back through eight hex digits
  // with the same bits, without being clamped to the positive range.
  set->SpareWord2 = static_cast<std::int32_t>(0xDEADBEEF);
  set->Items[0].Value = 7;
  set->Items[13].Value = 12.5;
  set->Items[99].Value = 2;
  set->Items[5].Error = -25;
  // Holds what the record format must protect: quotes, which are doubled in the file, a comma
  // inside the quoted field, and line ends inside a record. CR LF survives the trip, whereas a
  // bare LF is dropped, as FileLayout shows.
  PrdSetText(set->Items[1].Comment, "一行目\r\n\"引用\"と,カンマ\r\n三行目");
  // A file comment of the full 2047 bytes.
  std::string comment;
  // Whole lines are appended until the text reaches 2000 bytes, then whole lines are taken off the
  // end while it is longer. Cutting at a line start never splits a two-byte character, and
  // single-byte x's then fill the text to exactly 2047 bytes, the longest that is accepted.
  for (int i = 0; comment.size() < 2000; ++i) comment += "コメント行" + std::to_string(i) + "です。\r\n";
  while (comment.size() > 2000) comment.erase(comment.rfind("コメント"));
  comment += std::string(2047 - comment.size(), 'x');
  ASSERT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), comment), 0);
  std::string stored;
  srvPrd_NewPara_FileCmt_Rd(set.get(), stored);
  // This name is not part of the set. It is saved in the file's ampname line and comes back
  // through srvPrd_FileAmpName_Rd() with the flag at 1, apart from the set's own AmpName in the
  // header.
  srvPrd_AmpName_Wt("保存した窓の名前");

  ASSERT_TRUE(win::CreateDirectories(Path("データ")));
  const std::string file = Path("データ/設定１.V9P");
  ASSERT_EQ(srvPrd_NewPara_Wt(file.c_str(), set.get()), 0);
  // The writer adds to ProgressDone and does not restart it: 693 steps from building the set plus
  // 693 from saving it.
  EXPECT_EQ(set->ProgressDone.load(), 693 + 693);

  auto back = NewSet();
  ASSERT_EQ(srvPrd_NewPara_Rd(file.c_str(), 0, back.get()), 0);
  EXPECT_EQ(std::string(back->FilePath), file);
  EXPECT_STREQ(back->Station, "003");
  EXPECT_STREQ(back->AmpName, "第１ライン,\"搬送\"");
  EXPECT_EQ(back->AmpCode7, 0x02);
  EXPECT_EQ(back->AmpCode6, 0x04);
  EXPECT_EQ(back->AmpCode8, 0x30);
  EXPECT_EQ(back->AmpFlags14, 0x05);
  EXPECT_EQ(ByValue(back->AmpWord11), -2);
  EXPECT_EQ(back->SpareWord1, 0x12345678);
  EXPECT_EQ(back->SpareWord2, static_cast<std::int32_t>(0xDEADBEEF));
  EXPECT_EQ(back->SpareByte1, 0x11);
  EXPECT_EQ(back->SpareByte3, 0x33);
  EXPECT_EQ(back->MotorCode9, 1);
  EXPECT_EQ(back->MotorCode11, 3);
  EXPECT_EQ(back->MotorCode12, 2);
  EXPECT_EQ(back->MotorCode10, 0);
  EXPECT_EQ(back->AmpCode13, 0);
  EXPECT_EQ(ByValue(back->Items[0].Value), 7);
  EXPECT_EQ(ByValue(back->Items[13].Value), 12.5);
  EXPECT_EQ(back->Items[99].Value, 2);
  EXPECT_EQ(ByValue(back->Items[5].Error), -25);
  EXPECT_STREQ(back->Items[1].Comment, "一行目\r\n\"引用\"と,カンマ\r\n三行目");
  std::string backComment;
  srvPrd_NewPara_FileCmt_Rd(back.get(), backComment);
  EXPECT_EQ(backComment, stored);
  EXPECT_EQ(backComment, comment);
  EXPECT_EQ(srvPrd_FileAmpName_Rd(), "保存した窓の名前");
  EXPECT_EQ(srvPrd_FileAmpNameFlg_Rd(), 1);
  // Items counts from 0 and parameter numbers from 1, so a failure prints k + 1, the number of the
  // parameter.
  for (int k = 0; k < 693; ++k) {
    EXPECT_EQ(ByValue(back->Items[k].Value), ByValue(set->Items[k].Value)) << k + 1;
    EXPECT_EQ(ByValue(back->Items[k].Attr), ByValue(set->Items[k].Attr)) << k + 1;
    EXPECT_EQ(ByValue(back->Items[k].Max), ByValue(set->Items[k].Max)) << k + 1;
  }
}

TEST_F(ParaFile, FileLayout) {
  auto set = Initial();
  set->Station[0] = 0;
  PrdSetText(set->Items[0].Comment, "a\"b\nc");  // the LF is lost on writing
  ASSERT_EQ(srvPrd_NewPara_Wt(Path("s.v9p").c_str(), set.get()), 0);
  std::vector<std::string> lines = Lines(Read("s.v9p"));
  // One header line, one section line and 693 records make 695. Parameter n is therefore at index
  // n + 1, which the indexes in this and the later tests build on.
  ASSERT_GE(lines.size(), 695u);
  // Without a station the station and name part is a single comma.
  EXPECT_EQ(lines[0], "SERVO,VEL, ,,FF,FF,00,00,00,FF,00,03,FFFF,01,FF,00,00,00000000,00000000,00,FF,Vs-V1.20");
  EXPECT_EQ(lines[1], "[パラメータデータ]");
  // Values as file texts: integers right-aligned in 12 places.
  const std::string zero = std::string(11, ' ') + "0", seven = std::string(11, ' ') + "7";
  // The first record in full: number, value, attribute in hex, the further numbers and the quoted
  // comment. The comment a"b, LF, c is written as "a""bc", with its quote doubled and the LF gone,
  // so it still takes one line.
  EXPECT_EQ(lines[2], "  1, " + zero + ", 0001, " + zero + ", " + seven + ", " + zero + ", 0,\"a\"\"bc\"");
  EXPECT_EQ(lines[694].substr(0, 5), "693, ");
  EXPECT_EQ(lines.size(), 695u);  // no ampname line, no comment
  {
    auto none = NewSet();
    ASSERT_EQ(srvPrd_NewPara_Rd(Path("s.v9p").c_str(), 0, none.get()), 0) << "a set saved without a station opens again";
    EXPECT_STREQ(none->Station, "");
    EXPECT_STREQ(none->Items[0].Comment, "a\"bc");
  }
  // The record comment reads back without its LF; an empty name stays empty.
  PrdSetText(set->Station, "004");
  ASSERT_EQ(srvPrd_NewPara_Wt(Path("s.v9p").c_str(), set.get()), 0);
  EXPECT_EQ(Lines(Read("s.v9p"))[0].substr(0, 16), "SERVO,VEL, 004, ");
  auto back = NewSet();
  ASSERT_EQ(srvPrd_NewPara_Rd(Path("s.v9p").c_str(), 0, back.get()), 0);
  EXPECT_STREQ(back->Station, "004");
  EXPECT_STREQ(back->AmpName, "");
  EXPECT_STREQ(back->Items[0].Comment, "a\"bc");
  EXPECT_EQ(srvPrd_FileAmpName_Rd(), "");
  // A station that holds a comma or a quote goes quoted, so the saved file opens again.
  for (const char* station : {"0,4", "0\"4"}) {
    PrdSetText(set->Station, station);
    ASSERT_EQ(srvPrd_NewPara_Wt(Path("s.v9p").c_str(), set.get()), 0);
    ASSERT_EQ(srvPrd_NewPara_Rd(Path("s.v9p").c_str(), 0, back.get()), 0) << station;
    EXPECT_STREQ(back->Station, station);
  }
}

TEST_F(ParaFile, CommentLimits) {
  auto set = Initial();
  std::string ok(2047, 'x');
  EXPECT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), ok), 0);
  // One byte over the limit is refused as a whole. Nothing is cut to fit, and the text stored
  // before stays, as the read below checks.
  EXPECT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), std::string(2048, 'y')), -1);
  std::string text;
  srvPrd_NewPara_FileCmt_Rd(set.get(), text);
  EXPECT_EQ(text, ok);  // unchanged
  // Bare line ends become CR LF; a text that then no longer fits is refused.
  EXPECT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), "a\nb\rc"), 0);
  srvPrd_NewPara_FileCmt_Rd(set.get(), text);
  EXPECT_EQ(text, "a\r\nb\r\nc");
  std::string lf;
  // 100 lines of 19 characters and an LF are 2000 bytes, which would fit. Each LF grows to CR LF,
  // making 2100 bytes, so the limit of 2047 has to be applied after the conversion.
  for (int i = 0; i < 100; ++i) lf += std::string(19, 'z') + "\n";
  EXPECT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), lf), -1);

  // A 500-byte comment in ten lines, refused by readers that counted each line
  // end, reads back now.
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += std::string(48, 'c') + "\r\n";
  ASSERT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), ten), 0);
  ASSERT_EQ(srvPrd_NewPara_Wt(Path("c.V9P").c_str(), set.get()), 0);
  auto back = NewSet();
  ASSERT_EQ(srvPrd_NewPara_Rd(Path("c.V9P").c_str(), 0, back.get()), 0);
  EXPECT_STREQ(back->Comment, ten.c_str());
}

// The fault: "ヂ" is 83 61, so a comment beginning "ヂmpname=" held the bytes of
// "ampname=" and its first line was taken for the amplifier's name.
TEST_F(ParaFile, ACommentWhoseCharacterEndsInTheByteAIsNoAmplifierName) {
  auto set = Initial();
  // With an empty name no ampname line is written, so the first line of the comment directly
  // follows record 693, just where a reader looks for the name.
  srvPrd_AmpName_Wt("");
  ASSERT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), "ヂmpname=x\r\n二"), 0);
  ASSERT_EQ(srvPrd_NewPara_Wt(Path("n.V9P").c_str(), set.get()), 0);
  auto back = NewSet();
  ASSERT_EQ(srvPrd_NewPara_Rd(Path("n.V9P").c_str(), 0, back.get()), 0);
  EXPECT_EQ(srvPrd_FileAmpName_Rd(), "");
  EXPECT_STREQ(back->Comment, "ヂmpname=x\r\n二");
}

// A damaged file gives a clear status and leaves the caller's set as it was.
TEST_F(ParaFile, DamagedFiles) {
  auto good = Initial();
  PrdSetText(good->Station, "001");
  ASSERT_EQ(srvPrd_NewPara_FileCmt_Wt(good.get(), "コメント\r\n"), 0);
  ASSERT_EQ(srvPrd_NewPara_Wt(Path("g.V9P").c_str(), good.get()), 0);
  const std::string text = Read("g.V9P");
  const std::vector<std::string> lines = Lines(text);
  auto join = [](const std::vector<std::string>& ls) {
    std::string s;
    for (const std::string& l : ls) s += l + "\n";
    return s;
  };
  // Replaces one line of the good file by its index. Index 0 is the header and index 10 is the
  // record of parameter 9, which is Items[8].
  auto with = [&](int index, const std::string& line) {
    std::vector<std::string> ls = lines;
    ls[static_cast<std::size_t>(index)] = line;
    return join(ls);
  };
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Each row changes one thing in a file that otherwise reads well. The last three keep the good
  // bytes and change only the extension, so the refusal must come from the name. In the row with
  // attribute 0301 three digits go to the decimals; 123456789.5 has nine more before the point,
  // and twelve do not fit into ten.
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    int status;
  } cases[] = {
      {"good", "a.V9P", text, 0},
      {"CR LF line ends", "a.V9P", crlf, 0},
      {"empty", "a.V9P", "", -5},
      {"truncated", "a.V9P", text.substr(0, text.size() / 2), -5},
      {"only the header", "a.V9P", lines[0] + "\n", -5},
      {"wrong first field", "a.V9P", with(0, "SERVX" + lines[0].substr(5)), -5},
      {"unknown model word", "a.V9P", with(0, "SERVO,XYZ" + lines[0].substr(9)), -5},
      {"header missing fields", "a.V9P", with(0, lines[0].substr(0, 40)), -5},
      {"header field not hex", "a.V9P", with(0, "SERVO,VEL, 001, ,QQ" + lines[0].substr(19)), -5},
      {"value not a number", "a.V9P", with(10, "  9,        abc, 0001,          0,          1,          0, 0,\"\""), -5},
      {"attribute not hex", "a.V9P", with(10, "  9,          0, ZZZZ,          0,          1,          0, 0,\"\""), -5},
      {"fields missing", "a.V9P", with(10, "  9,          0"), -5},
      {"no number", "a.V9P", with(10, ""), -5},
      {"unclosed comment quote", "a.V9P", with(10, "  9,          0, 0001,          0,          1,          0, 0,\"abc"), -5},
      {"oversized record comment", "a.V9P",
       with(10, "  9,          0, 0001,          0,          1,          0, 0,\"" + std::string(2500, 'c') + "\""), -5},
      {"oversized limit field", "a.V9P",
       with(10, "  9,          0, 0001,   1234567890123456,          1,          0, 0,\"\""), -5},
      // Values the writer could not write back as value texts of ten digits.
      {"a value of 1e308", "a.V9P", with(10, "  9,      1e308, 0001,          0,          1,          0, 0,\"\""), -5},
      {"a limit of 1e308", "a.V9P", with(10, "  9,          0, 0001,          0,      1e308,          0, 0,\"\""), -5},
      {"a value beyond the digits its decimals leave", "a.V9P",
       with(10, "  9, 123456789.5, 0301,          0,          1,          0, 0,\"\""), -5},
      {"oversized file comment", "a.V9P", text + std::string(3000, 'x') + "\n", -5},
      {"a setup file", "a.SET", text, -5},
      {"a connection file", "a.CON", text, -5},
      {"positioning extension", "a.V9L", text, -5},
  };
  for (const Case& c : cases) {
    Write(c.name, c.bytes);
    auto set = Initial();
    PrdSetText(set->Station, "keep");
    // Together with the station "keep", this marks the set with data the file does not hold. A
    // refused read must leave both marks, and a successful one must replace both.
    set->Items[8].Value = 3;
    // The snapshot is taken after the marks and before the read. A set holds 693 records of 7257
    // bytes, about 5 MB, so the copy is kept on the heap.
    auto before = std::make_unique<SPrdNewPara_Data>(*set);
    std::int16_t status = srvPrd_NewPara_Rd(Path(c.name).c_str(), 0, set.get());
    EXPECT_EQ(status, c.status) << c.what;
    if (status != 0) {
      EXPECT_TRUE(SameSet(*set, *before)) << c.what;
    } else {
      EXPECT_STREQ(set->Station, "001") << c.what;
      EXPECT_STREQ(set->Comment, "コメント\r\n") << c.what;
      EXPECT_EQ(ByValue(set->Items[8].Value), ByValue(good->Items[8].Value)) << c.what;
    }
  }
  auto set = Initial();
  auto before = std::make_unique<SPrdNewPara_Data>(*set);
  // A missing file has its own status, distinct from the -5 for a file whose contents or extension
  // are refused.
  EXPECT_EQ(srvPrd_NewPara_Rd(Path("none.V9P").c_str(), 0, set.get()), -3);
  EXPECT_TRUE(SameSet(*set, *before));
  // A cancel stops the read and leaves the set as well.
  set->CancelRequest = -31;
  EXPECT_EQ(srvPrd_NewPara_Rd(Path("g.V9P").c_str(), 0, set.get()), -31);
  EXPECT_TRUE(SameSet(*set, *before));
}

TEST_F(ParaFile, WriterStatuses) {
  auto set = Initial();
  // A null or empty path stands for the set's own FilePath. A set built from initial data has not
  // been given one, so there is nowhere to write.
  EXPECT_EQ(srvPrd_NewPara_Wt(nullptr, set.get()), -7);
  EXPECT_EQ(srvPrd_NewPara_Wt("", set.get()), -7);
  // An extension with no name before it is refused like a wrong extension, while a missing folder
  // has a status of its own.
  EXPECT_EQ(srvPrd_NewPara_Wt(".V9P", set.get()), -5);
  EXPECT_EQ(srvPrd_NewPara_Wt(Path("x.V9L").c_str(), set.get()), -5);
  EXPECT_EQ(srvPrd_NewPara_Wt(Path("no/such/folder/x.V9P").c_str(), set.get()), -24);
  // Without a path the set's own file.
  PrdSetText(set->FilePath, Path("own.V9S"));
  EXPECT_EQ(srvPrd_NewPara_Wt(nullptr, set.get()), 0);
  EXPECT_TRUE(Exists("own.V9S"));

  // A cancelled save keeps the previous file.
  Write("keep.V9P", "previous");
  set->CancelRequest = -31;
  EXPECT_EQ(srvPrd_NewPara_Wt(Path("keep.V9P").c_str(), set.get()), -31);
  EXPECT_EQ(Read("keep.V9P"), "previous");
  // The request stays in the set after the cancelled save; left at -31 it would stop the saves
  // below as well.
  set->CancelRequest = 0;

  // A value that has no value text: the file is complete, with the name and
  // the comment, and the status tells.
  set->Items[49].Max = 1e12;  // eleven digits do not fit
  srvPrd_AmpName_Wt("名前");
  ASSERT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), "最後の行"), 0);
  // A nonzero status does not always mean that nothing was written: with -15 the new file is in
  // place, and only a number in it is too long for its field.
  EXPECT_EQ(srvPrd_NewPara_Wt(Path("f.V9P").c_str(), set.get()), -15);
  std::vector<std::string> lines = Lines(Read("f.V9P"));
  // The 695 lines of header, section and records, then the ampname line and a comment of one line.
  // Items[49] is parameter 50 and so stands at index 51.
  ASSERT_EQ(lines.size(), 697u);
  EXPECT_NE(lines[51].find("1000000000000.00"), std::string::npos) << lines[51];
  EXPECT_EQ(lines[695], "ampname=名前");
  EXPECT_EQ(lines[696], "最後の行");
}

TEST_F(ParaFile, CsvExport) {
  auto set = Initial();
  PrdSetText(set->Station, "002");
  PrdSetText(set->AmpName, "装置");
  ASSERT_EQ(srvPrd_NewPara_FileCmt_Wt(set.get(), "一\r\n二"), 0);
  ASSERT_EQ(srvPrd_NewPara_Wt(Path("p.csv").c_str(), set.get()), 0);  // by the extension
  std::vector<std::string> lines = Lines(Read("p.csv"));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "パラメータ");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the type text open.
  EXPECT_EQ(lines[1].rfind("アンプ形式：DRQ ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("モータ形式：KMA ", 0), 0u);
  EXPECT_EQ(lines[3], "バージョン：Vs-V1.20");
  EXPECT_EQ(lines[4], "局名：装置");
  // The second line of the comment takes a line of its own without a label, which moves the
  // heading down to index 7 and the first parameter to index 8.
  EXPECT_EQ(lines[5], "コメント：一");
  EXPECT_EQ(lines[6], "二");
  EXPECT_EQ(lines[7], "番号 ,設定項目 ,設定値 ,初期値データ ,範囲");
  EXPECT_EQ(lines[8].substr(0, 6), "1_01 ,");
  // Eight lines come before the rows here. The later export uses the same set with the same
  // two-line comment, so the same 8 can be taken off there.
  std::size_t rows = lines.size() - 8;

  gnCsvAllGroups = 1;
  ASSERT_EQ(srvPrd_NewParaCsvType_Wt(Path("all.CSV").c_str(), set.get()), 0);
  // The switch holds for one export only. A caller who wants all groups must set it again before
  // each export.
  EXPECT_EQ(gnCsvAllGroups.load(), 0);  // taken and cleared
  EXPECT_GT(Lines(Read("all.CSV")).size() - 8, rows);
  // Called directly, the CSV writer does not fall back to the set's own file on a null path, and
  // it reports a missing folder as -3 where srvPrd_NewPara_Wt() gives -24.
  EXPECT_EQ(srvPrd_NewParaCsvType_Wt(nullptr, set.get()), -1);
  EXPECT_EQ(srvPrd_NewParaCsvType_Wt(Path("no/such/x.CSV").c_str(), set.get()), -3);
}

// Every row of the CSV has the heading's five fields: the format writes the
// authored texts unquoted, so none of them may carry an ASCII comma (the range
// text of PA1_05 once did, and its row had six).
TEST_F(ParaFile, EveryCsvRowHasTheFieldsOfTheHeading) {
  auto set = Initial();
  gnCsvAllGroups = 1;
  ASSERT_EQ(srvPrd_NewParaCsvType_Wt(Path("all.CSV").c_str(), set.get()), 0);
  const std::vector<std::string> lines = Lines(Read("all.CSV"));
  // The heading is searched for because the lines above it vary with the comment. The check after
  // the loop keeps lines[heading] within the vector when it is not found.
  std::size_t heading = 0;
  while (heading < lines.size() && lines[heading].rfind("番号 ,", 0) != 0) ++heading;
  ASSERT_LT(heading, lines.size());
  // Counting commas is enough because no field is quoted. The texts are Shift-JIS, where the
  // second byte of a character is 40 hex or higher and so never equals the comma's 2C.
  const auto fields = [](const std::string& line) { return std::count(line.begin(), line.end(), ',') + 1; };
  ASSERT_EQ(fields(lines[heading]), 5);
  std::size_t rows = 0;
  for (std::size_t i = heading + 1; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i] == "\r") continue;
    EXPECT_EQ(fields(lines[i]), 5) << lines[i];
    ++rows;
  }
  // Without this the test would also pass on an export that wrote the heading and no rows.
  EXPECT_GT(rows, 400u);
}

}  // namespace
