/*
 * Lays setup and connection files into a private program folder, calls the readers and writers on
 * them, and checks the returned status, the values read and the bytes left on disk. The setup
 * tests work through one SPrdSup_Data record for the whole file, the connection tests through
 * numbered station rows below three header lines. A typical test seeds a file, makes one call and
 * reads the result back, as raw text or through the reader. The probe that a row refresh asks
 * outlives the call that sets it, so tests that set one also clear it.
 */
#include "link/files/setup_files.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/win/paths.h"
#include "tests/link/folder_fixture.h"
#include "tests/support/test_paths.h"

namespace {

const std::string kSetup =
    "SERVO\n"
    "caption\n"
    "LIN, COM3, 115200, 2, 1000, 8, 2, 0, 0\n"
    "ampid=3,ampname=press\n"
    "7,5,9\n"
    "1\n"
    "3\n"
    "12,250,1,4\n"
    "192.168.0.10\n"
    "\"V24COM COM 3, quoted\"\n"
    "1\n"
    "1\n";

class PrdSetupTest : public PrdFolderTest {};

TEST_F(PrdSetupTest, ReadsEveryFieldOfTheSetupFile) {
  Write("V9_SERVO.SET", kSetup);
  SPrdSup_Data s;
  ASSERT_EQ(srvPrd_Set_Rd(s), 0);
  // The kind is stored as a word and read as a number: VEL is 0, ROR is 1, LIN is 2.
  EXPECT_EQ(s.ModelKind, 2);
  // The record counts ports from zero, so COM3 becomes 2 and the writer adds the one back.
  EXPECT_EQ(s.ComIndex, 2);
  // The record holds a code and not the rate itself: 115200 reads as 6, 57600 as 5.
  EXPECT_EQ(s.BaudCode, 6);
  EXPECT_EQ(s.RetryCount, 2);
  EXPECT_EQ(s.TimeOut, 1000);
  EXPECT_EQ(s.DataBits, 8);
  EXPECT_EQ(s.ParityCode, 2);
  EXPECT_EQ(s.StopCode, 0);
  EXPECT_EQ(s.SerialValue4, 0);
  EXPECT_EQ(s.MotorType, 7);
  EXPECT_EQ(s.MotorValue2, 5);
  EXPECT_EQ(s.MotorValue3, 9);
  EXPECT_EQ(s.Medium, 1);
  EXPECT_EQ(s.RouteKind, 3);
  EXPECT_EQ(s.Station, 12);
  EXPECT_EQ(s.Unit, 250);
  EXPECT_EQ(s.EqxFlag, 1);
  EXPECT_EQ(s.BusStation, 4);
  EXPECT_STREQ(s.AddressText, "192.168.0.10");
  EXPECT_STREQ(s.CustomText, "V24COM COM 3, quoted");
  EXPECT_EQ(s.CustomFlag, 1);
  EXPECT_EQ(s.ToolStartFlag, 1);
}

TEST_F(PrdSetupTest, MissingTrailingLinesAndFieldsKeepTheirDefaults) {
  Write("V9_SERVO.SET", "SERVO\r\ncaption\r\nROR, COM1, 9600\r\n\r\n\r\n0\r\n0\r\n5\r\n\r\n\r\n0\r\n");
  SPrdSup_Data s;
  ASSERT_EQ(srvPrd_Set_Rd(s), 0) << "eleven lines with CR LF are a sound file";
  EXPECT_EQ(s.ModelKind, 1);
  EXPECT_EQ(s.RetryCount, 5);
  EXPECT_EQ(s.TimeOut, 2);
  EXPECT_EQ(s.MotorValue2, 1);
  EXPECT_EQ(s.Station, 5);
  EXPECT_EQ(s.Unit, 254);
  EXPECT_EQ(s.ToolStartFlag, 0);
}

TEST_F(PrdSetupTest, DamagedSetupFiles) {
  struct Case {
    const char* what;
    std::string content;
    std::int16_t status;
    std::int32_t retry;  // what the record holds afterwards
    std::int32_t station;
    const char* address;
  };
  const std::string long_address(200, 'a');
  const std::vector<Case> cases = {
      {"empty", "", -5, 5, 0, ""},
      {"truncated before the communication line", "SERVO\ncaption\n", -5, 5, 0, ""},
      {"truncated in the middle", "SERVO\ncaption\nVEL, COM1, 9600, 3\n\n\n0\n", 0, 3, 0, ""},
      {"retry is no number", "SERVO\nc\nVEL, COM1, 9600, many, 4\n\n\n0\n0\n7\n", -5, 5, 7, ""},
      {"port is no port", "SERVO\nc\nVEL, PORT, 9600, 3\n", -5, 3, 0, ""},
      {"a port above COM256, which the writer cannot write back", "SERVO\nc\nVEL, COM1248, 9600, 3\n", -5, 3, 0, ""},
      {"unknown baud", "SERVO\nc\nVEL, COM1, 12345, 3\n", -5, 3, 0, ""},
      {"station out of range", "SERVO\nc\nVEL, COM1, 9600, 3\n\n\n0\n0\n99999999999\n", -5, 3, 0, ""},
      {"address longer than its field", "SERVO\nc\nVEL,COM1,9600,3\n\n\n2\n0\n1\n" + long_address + "\n", -5, 3, 1, ""},
      {"oversized line", "SERVO\nc\nVEL,COM1,9600,3\n\n\n2\n0\n1\n10.0.0.1" + std::string(5000, ' ') + "\n", -5, 3,
       1, ""},
      {"binary bytes", std::string("SERVO\n\xFF\xFE\0\x01\n\x80\x81,\0,\n", 17), -5, 5, 0, ""},
  };
  for (const auto& c : cases) {
    Write("V9_SERVO.SET", c.content);
    // A new record for each case, so that no value from the previous file can pass for a default.
    SPrdSup_Data s;
    EXPECT_EQ(srvPrd_Set_Rd(s), c.status) << c.what;
    EXPECT_EQ(s.RetryCount, c.retry) << c.what;
    EXPECT_EQ(s.Station, c.station) << c.what;
    EXPECT_STREQ(s.AddressText, c.address) << c.what;
    EXPECT_EQ(s.Unit, 254) << c.what;
    EXPECT_EQ(Read("V9_SERVO.SET"), c.content) << c.what << ": a read never rewrites the file";
  }
  // The highest port reads and is written back as it was.
  Write("V9_SERVO.SET", "SERVO\nc\nVEL, COM256, 9600, 3\n");
  SPrdSup_Data s;
  ASSERT_EQ(srvPrd_Set_Rd(s), 0);
  EXPECT_EQ(+s.ComIndex, 255);
  ASSERT_EQ(srvPrd_SetOnc_Wt(s), 0);
  // COM1 is what the writer falls back to for an index it does not accept, so finding it here
  // would mean that 255 was taken as out of range.
  EXPECT_EQ(Read("V9_SERVO.SET").find("COM1,"), std::string::npos);
  EXPECT_NE(Read("V9_SERVO.SET").find("VEL, COM256,9600,3,"), std::string::npos);
}

// The files as the build lays them into a new program folder.
std::string DefaultFile(const char* name) {
  std::string text;
  // EXPECT and not ASSERT, because a fatal assertion can only return from a function without a
  // result. When the read fails the test goes on and the comparison with the returned text
  // decides.
  EXPECT_TRUE(win::ReadFile(std::string(v9test::DefaultsDir()) + "/" + name, text)) << name;
  return text;
}

TEST_F(PrdSetupTest, MissingSetupFileReadsAsTheDefaultsAndAnUnreadableOneIsNotReplaced) {
  SPrdSup_Data s;
  // A value that is not the default, to show that a failed read resets the record instead of
  // leaving it as the caller had it.
  s.RetryCount = 77;
  EXPECT_EQ(srvPrd_Set_Rd(s), -3);
  EXPECT_EQ(s.RetryCount, 5) << "the defaults";
  EXPECT_FALSE(Exists("V9_SERVO.SET")) << "a read creates nothing";
  // A folder where the file should be is no missing file: nothing is written.
  std::filesystem::create_directory(Path("V9_SERVO.SET"));
  EXPECT_EQ(srvPrd_SetOnc_Wt(s), -3);
  EXPECT_EQ(srvPrd_SetKisyu_Wt(1), -3);
  EXPECT_EQ(srvPrd_SetKisyu_Wt2(1, 2, 3, 4), -3);
  EXPECT_TRUE(std::filesystem::is_directory(Path("V9_SERVO.SET")));
}

// The communication set-up's OK, the model-kind writers and the station table
// in a program folder without the files: each writer creates its file whole,
// the default file the build installs with the writer's own lines in it.
TEST_F(PrdSetupTest, AWriterCreatesAMissingFileWholeAsTheBuildInstallsIt) {
  // The writers replace the caption line with the language module's text. The module must be there
  // for the created file to match the installed one byte for byte.
  InstallLanguages({0x0411}, 0x0411, "prd9", "prd9");  // the caption line
  ASSERT_EQ(TextLines(DefaultFile("V9_SERVO.SET")).size(), 12u);
  // Written as they are: the file is the default one.
  SPrdSup_Data defaults;
  Write("V9_SERVO.SET", DefaultFile("V9_SERVO.SET"));
  ASSERT_EQ(srvPrd_Set_Rd(defaults), 0);
  // The file is removed before each writer call, otherwise the next writer would only edit what
  // the one before it had made.
  std::filesystem::remove(Path("V9_SERVO.SET"));

  ASSERT_EQ(srvPrd_SetKisyu_Wt(0), 0);
  EXPECT_EQ(Read("V9_SERVO.SET"), DefaultFile("V9_SERVO.SET"));
  std::filesystem::remove(Path("V9_SERVO.SET"));
  // Kind 0 with motor values 0, 1, 0 is what the default file already holds, so this writer must
  // reproduce it exactly too.
  ASSERT_EQ(srvPrd_SetKisyu_Wt2(0, 0, 1, 0), 0);
  EXPECT_EQ(Read("V9_SERVO.SET"), DefaultFile("V9_SERVO.SET"));
  std::filesystem::remove(Path("V9_SERVO.SET"));
  ASSERT_EQ(srvPrd_SetOnc_Wt(defaults), 0);
  EXPECT_EQ(Read("V9_SERVO.SET"), DefaultFile("V9_SERVO.SET"));

  // A record of its own goes into the lines the writer owns; the others are the defaults'.
  std::filesystem::remove(Path("V9_SERVO.SET"));
  SPrdSup_Data mine = defaults;
  mine.Medium = 0;
  mine.TimeOut = 5000;
  ASSERT_EQ(srvPrd_SetOnc_Wt(mine), 0);
  const auto lines = TextLines(Read("V9_SERVO.SET"));
  ASSERT_EQ(lines.size(), 12u);
  // Only the time-out differs from the default line: 5000 is the value set in the record above.
  EXPECT_EQ(lines[2], "VEL, COM1,38400,5,5000,8,2,0,0");
  EXPECT_EQ(lines[4], "0,1,0");
  EXPECT_EQ(lines[5], "0");

  // The connection file: the installed one, whatever row the writer was given.
  ASSERT_EQ(srvPrd_AmpData_Wt(1, kPrdStationKeep, nullptr), 0);
  EXPECT_EQ(Read("V9_SERVO.CON"), DefaultFile("V9_SERVO.CON"));
  std::filesystem::remove(Path("V9_SERVO.CON"));
  EXPECT_EQ(srvPrd_AmpData_Wt(2, 1, "x"), -17) << "row 1 of the new file holds station 1";
  EXPECT_FALSE(Exists("V9_SERVO.CON")) << "a refused write creates nothing";
  ASSERT_EQ(srvPrd_AmpData_Wt(2, 7, "press"), 0);
  const auto rows = TextLines(Read("V9_SERVO.CON"));
  // Three header lines and 31 rows. Row n therefore stands at index n + 2, so row 2 is rows[4],
  // and its station 7 is written with three digits.
  ASSERT_EQ(rows.size(), 34u);
  EXPECT_EQ(rows[3], "001,0,");
  EXPECT_EQ(rows[4], "007,0,press");
}

TEST_F(PrdSetupTest, CommunicationWriterRoundTripsAndKeepsTheLinesItDoesNotOwn) {
  Write("V9_SERVO.SET", kSetup + "a thirteenth line\n");
  SPrdSup_Data s;
  s.ModelKind = 0;  // not written by this writer
  s.ComIndex = 4;
  s.BaudCode = 5;
  s.RetryCount = 3;
  s.TimeOut = 2500;
  s.DataBits = 7;
  s.ParityCode = 1;
  s.StopCode = 2;
  s.SerialValue4 = 6;
  s.Medium = 2;
  s.RouteKind = 1;
  s.Station = 17;
  s.Unit = 247;
  s.EqxFlag = 0;
  s.BusStation = 9;
  std::strcpy(s.AddressText, "10.1.2.3");
  std::strcpy(s.CustomText, "text, with a comma");
  s.CustomFlag = 0;
  s.ToolStartFlag = 1;
  ASSERT_EQ(srvPrd_SetOnc_Wt(s), 0);

  const auto lines = TextLines(Read("V9_SERVO.SET"));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "SERVO");
  EXPECT_EQ(lines[1], "caption") << "without the language module the caption line stays";
  // LIN stays although the record says kind 0. Index 4 is written as COM5 and baud code 5 as
  // 57600.
  EXPECT_EQ(lines[2], "LIN, COM5,57600,3,2500,7,1,2,6");
  EXPECT_EQ(lines[3], "ampid=3,ampname=press");
  EXPECT_EQ(lines[4], "7,5,9");
  EXPECT_EQ(lines[7], "17,247,0,9");
  EXPECT_EQ(lines[12], "a thirteenth line");

  SPrdSup_Data back;
  ASSERT_EQ(srvPrd_Set_Rd(back), 0);
  EXPECT_EQ(back.ModelKind, 2);
  EXPECT_EQ(back.MotorType, 7);
  // The four fields this writer leaves alone are set to the file's values, so that the two records
  // can be compared as a whole.
  s.ModelKind = 2;
  s.MotorType = 7;
  s.MotorValue2 = 5;
  s.MotorValue3 = 9;
  // The comparison covers every byte of the record, including what lies behind the end of the two
  // texts, so both records have to start from the same initial bytes.
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0) << "every written field reads back";
}

// A text field comes back as it was written, whatever it holds but a line
// break: a CR stays in the text (the writer once cut the text there).
TEST_F(PrdSetupTest, TextFieldsReadBackAsWritten) {
  const struct {
    const char* text;
    const char* back;
  } cases[] = {
      {"10.1.2.3", "10.1.2.3"},
      {"a, comma", "a, comma"},
      {" leading blank", " leading blank"},
      {"\"quoted\" text", "\"quoted\" text"},
      {"in\rside", "in\rside"},
      {"at the end\r", "at the end\r"},
      {"\r", "\r"},
      {"first line\nsecond line", "first line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Write("V9_SERVO.SET", kSetup);
    SPrdSup_Data s;
    std::strcpy(s.AddressText, c.text);
    std::strcpy(s.CustomText, c.text);
    ASSERT_EQ(srvPrd_SetOnc_Wt(s), 0);
    // TextLines splits at LF only, so a CR inside a text does not count as a line here, but a line
    // feed let through would make thirteen.
    EXPECT_EQ(TextLines(Read("V9_SERVO.SET")).size(), 12u);
    SPrdSup_Data back;
    ASSERT_EQ(srvPrd_Set_Rd(back), 0);
    EXPECT_STREQ(back.AddressText, c.back);
    EXPECT_STREQ(back.CustomText, c.back);
  }
}

// An index or code outside the known range is replaced and not refused: port index 300 becomes
// COM1, baud code 9 becomes 38400, and the status is 0.
TEST_F(PrdSetupTest, CommunicationWriterBoundsPortAndBaud) {
  Write("V9_SERVO.SET", kSetup);
  SPrdSup_Data s;
  s.ComIndex = 300;
  s.BaudCode = 9;
  std::strcpy(s.AddressText, "line\nbreak");
  ASSERT_EQ(srvPrd_SetOnc_Wt(s), 0);
  const auto lines = TextLines(Read("V9_SERVO.SET"));
  ASSERT_EQ(lines.size(), 12u) << "a line break in a text cannot add a line";
  // The first 16 characters are the kind, the port and the baud rate with their commas.
  EXPECT_EQ(lines[2].substr(0, 16), "LIN, COM1,38400,");
  EXPECT_EQ(lines[8], "line");
}

TEST_F(PrdSetupTest, ModelKindWritersKeepTheToolStartFlag) {
  Write("V9_SERVO.SET", kSetup);
  ASSERT_EQ(srvPrd_SetKisyu_Wt(1), 0);
  auto lines = TextLines(Read("V9_SERVO.SET"));
  ASSERT_EQ(lines.size(), 12u);
  // Only the kind word is exchanged. The blanks after the later commas survive, while the
  // communication writer builds the line anew without them.
  EXPECT_EQ(lines[2], "ROR, COM3, 115200, 2, 1000, 8, 2, 0, 0");
  SPrdSup_Data s;
  ASSERT_EQ(srvPrd_Set_Rd(s), 0);
  EXPECT_EQ(s.ModelKind, 1);
  EXPECT_EQ(s.ToolStartFlag, 1) << "line 12 survives the model-kind writer";

  Write("V9_SERVO.SET", "OLD FIRST LINE\n" + kSetup.substr(6));
  ASSERT_EQ(srvPrd_SetKisyu_Wt2(9, 4, 5, 6), 0);
  lines = TextLines(Read("V9_SERVO.SET"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "OLD FIRST LINE") << "the second writer keeps line 1";
  EXPECT_EQ(lines[2], "ETC, COM3, 115200, 2, 1000, 8, 2, 0, 0") << "an unknown kind is written as ETC";
  EXPECT_EQ(lines[4], "4,5,6");
  EXPECT_EQ(lines[11], "1");

  ASSERT_EQ(srvPrd_SetKisyu_Wt(5), 0);
  EXPECT_EQ(TextLines(Read("V9_SERVO.SET"))[0], "SERVO");
  ASSERT_EQ(srvPrd_Set_Rd(s), 0);
  EXPECT_EQ(s.ModelKind, 5);
  EXPECT_EQ(s.MotorType, 4);
}

TEST_F(PrdSetupTest, CaptionLineComesFromTheLanguageModule) {
  InstallLanguages({0x0411}, 0x0411, "prd9", "prd9");
  Write("V9_SERVO.SET", kSetup);
  ASSERT_EQ(srvPrd_SetKisyu_Wt(0), 0);
  EXPECT_EQ(TextLines(Read("V9_SERVO.SET"))[1], "[通信設定データ]");
  Write("V9_SERVO.SET", kSetup);
  SPrdSup_Data s;
  ASSERT_EQ(srvPrd_SetOnc_Wt(s), 0);
  const auto lines = TextLines(Read("V9_SERVO.SET"));
  ASSERT_EQ(lines.size(), 12u) << "the caption adds no line";
  EXPECT_EQ(lines[1], "[通信設定データ]");
  EXPECT_TRUE(country_errors_.empty());
}

TEST_F(PrdSetupTest, ModelKindWriterOnATruncatedFile) {
  Write("V9_SERVO.SET", "SERVO\n");
  ASSERT_EQ(srvPrd_SetKisyu_Wt(2), 0);
  EXPECT_EQ(Read("V9_SERVO.SET"), "SERVO\r\n\r\nLIN\r\n");
  SPrdSup_Data s;
  EXPECT_EQ(srvPrd_Set_Rd(s), 0);
  EXPECT_EQ(s.ModelKind, 2);
}

TEST_F(PrdSetupTest, RewritesLeaveNoTemporaryFiles) {
  Write("V9_SERVO.SET", kSetup);
  ASSERT_EQ(srvPrd_SetKisyu_Wt(0), 0);
  SPrdSup_Data s;
  ASSERT_EQ(srvPrd_SetOnc_Wt(s), 0);
  // The setup file must be the only entry. No language module is installed in this test, because
  // its files would be counted too.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()), 1);
}

// ---- Connection file ------------------------------------------------------------

std::string Connection(int current = 3) {
  std::string text = "SERVO," + std::to_string(current) + "\n31\n000,0,USB\n";
  for (int row = 1; row <= 31; ++row) {
    char line[64];
    if (row == 1) {
      std::snprintf(line, sizeof line, "001,1,ﾌﾟﾚｽ1\n");
    } else if (row == 3) {
      std::snprintf(line, sizeof line, "003,0,\"name, with comma\"\n");
    } else if (row == 7) {
      std::snprintf(line, sizeof line, "005,2,seven\n");
    } else {
      std::snprintf(line, sizeof line, "999,0,\n");
    }
    text += line;
  }
  return text;
}

// The results of one row read. The starting values are ones the seeded files do not hold, so an
// output the read left untouched shows up in a comparison.
struct RowData {
  std::int16_t status;
  int count = -1, station = -1, flag = -1;
  std::string name = "unset";
};

// A refresh of 0 takes the row as it is in the file; 1 asks the probe and stores the answer as the
// row's flag.
RowData ReadRow(int row, int refresh = 0) {
  RowData r;
  r.status = srvPrd_AmpData_Rd(row, refresh, r.count, r.station, r.name, r.flag);
  return r;
}

class PrdConnectionTest : public PrdFolderTest {
 protected:
  void SetUp() override {
    PrdFolderTest::SetUp();
    Write("V9_SERVO.CON", Connection());
  }
  void TearDown() override {
    // The probe is not part of the fixture object and would otherwise still answer in the next
    // test.
    srvPrd_AmpData_SetProbe(nullptr);
    PrdFolderTest::TearDown();
  }
};

TEST_F(PrdConnectionTest, ReadsRows) {
  RowData r = ReadRow(1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 31);
  EXPECT_EQ(r.station, 1);
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.name, "ﾌﾟﾚｽ1");
  EXPECT_EQ(ReadRow(3).name, "name, with comma");
  EXPECT_EQ(ReadRow(31).station, 999);
  EXPECT_EQ(ReadRow(0).name, "USB") << "row 0 is the third header line";
  EXPECT_EQ(ReadRow(32).status, -1);
  EXPECT_EQ(ReadRow(-1).status, -1);

  std::string current;
  EXPECT_EQ(srvPrd_Amp_Rd(current), 0);
  EXPECT_EQ(current, "3");

  int count = 0, row = 0, station = 0, flag = 0;
  std::string name;
  EXPECT_EQ(srvPrd_Yukou_AmpData_Rd(count, row, station, name, flag), 0);
  // Three rows hold a station other than 999, and the row returned is the first of them. It is not
  // the current row, which is 3 in this file.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(station, 1);
  EXPECT_EQ(name, "ﾌﾟﾚｽ1");
}

TEST_F(PrdConnectionTest, DamagedConnectionFiles) {
  struct Case {
    const char* what;
    std::string content;
    int row;
    std::int16_t status;
  };
  // A row that stops after its station is accepted; a station or flag that is present but is no
  // number is not. Asking for row 5 of a file with two rows counts as damage, although 5 is within
  // the row range.
  const std::vector<Case> cases = {
      {"empty", "", 1, -5},
      {"not a connection file", "SERVICE,1\n31\nh\n001,0,a\n", 1, -5},
      {"truncated after the header", "SERVO,1\n31\nh\n", 1, -5},
      {"row missing", "SERVO,1\n31\nh\n001,0,a\n002,0,b\n", 5, -5},
      {"no row count", "SERVO,1\n", 1, -5},
      {"station is no number", "SERVO,1\n31\nh\nabc,0,a\n", 1, -5},
      {"flag is no number", "SERVO,1\n31\nh\n001,x,a\n", 1, -5},
      {"oversized row", "SERVO,1\n31\nh\n001,0," + std::string(5000, 'n') + "\n", 1, -5},
      {"row without flag and name", "SERVO,1\n31\nh\n004\n", 1, 0},
  };
  for (const auto& c : cases) {
    Write("V9_SERVO.CON", c.content);
    EXPECT_EQ(ReadRow(c.row).status, c.status) << c.what;
    EXPECT_EQ(Read("V9_SERVO.CON"), c.content) << c.what;
  }
  std::string current;
  Write("V9_SERVO.CON", "SERVO\n31\n");
  EXPECT_EQ(srvPrd_Amp_Rd(current), -5);
  std::filesystem::remove(Path("V9_SERVO.CON"));
  EXPECT_EQ(ReadRow(1).status, -3);
  EXPECT_EQ(ReadRow(1, 1).status, -3) << "a refresh is a read";
  EXPECT_FALSE(Exists("V9_SERVO.CON"));
}

// A new program folder's connection file: station 1 in row 1, the current row,
// and row 0, which the reads over USB look up, a row like the others.
TEST_F(PrdConnectionTest, TheInstalledFileHasStationOneAndARowZero) {
  Write("V9_SERVO.CON", DefaultFile("V9_SERVO.CON"));
  const RowData usb = ReadRow(0);
  EXPECT_EQ(usb.status, 0);
  EXPECT_EQ(usb.station, 0);
  EXPECT_EQ(usb.count, 31);
  const RowData first = ReadRow(1);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.station, 1);
  EXPECT_EQ(ReadRow(31).station, 999);
  std::string current;
  ASSERT_EQ(srvPrd_Amp_Rd(current), 0);
  EXPECT_EQ(current, "1");
  int count = 0, row = 0, station = 0, flag = 0;
  std::string name;
  ASSERT_EQ(srvPrd_Yukou_AmpData_Rd(count, row, station, name, flag), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(row, 1);
}

// The refusals have their own statuses: -17 for a station another row holds, -15 for a station out
// of range, -1 for a row that cannot be written. Row 0 can be read but belongs to the last group.
TEST_F(PrdConnectionTest, StationsAreUniqueAndInRange) {
  const std::string before = Read("V9_SERVO.CON");
  EXPECT_EQ(srvPrd_AmpData_Wt(3, 5, "new"), -17) << "row 7 has station 5";
  EXPECT_EQ(Read("V9_SERVO.CON"), before);
  EXPECT_EQ(srvPrd_AmpData_Wt(7, 5, "again"), 0) << "a row may keep its own station";
  EXPECT_EQ(ReadRow(7).name, "again");
  EXPECT_EQ(ReadRow(7).flag, 2);
  EXPECT_EQ(srvPrd_AmpData_Wt(3, 300, "x"), -15);
  EXPECT_EQ(srvPrd_AmpData_Wt(3, -2, "x"), -15);
  EXPECT_EQ(srvPrd_AmpData_Wt(0, 4, "x"), -1);
  EXPECT_EQ(srvPrd_AmpData_Wt(32, 4, "x"), -1);
  EXPECT_EQ(srvPrd_AmpData_Wt(2, 999, "x"), 0) << "999 is never a duplicate";

  ASSERT_EQ(srvPrd_AmpData_Wt(3, 999, nullptr), 0);
  const RowData unused = ReadRow(3);
  EXPECT_EQ(unused.station, 999);
  EXPECT_EQ(unused.name, "name, with comma") << "no name given keeps the name";

  const auto lines = TextLines(Read("V9_SERVO.CON"));
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[0], "SERVO,3");
  EXPECT_EQ(lines[2], "000,0,USB");
  // The name is quoted again when the row is written, since its comma would otherwise start a new
  // field.
  EXPECT_EQ(lines[5], "999,0,\"name, with comma\"");
  EXPECT_EQ(lines[9], "005,2,again");
}

TEST_F(PrdConnectionTest, KeepingTheStation) {
  ASSERT_EQ(srvPrd_AmpData_Wt(1, kPrdStationKeep, "renamed"), 0);
  EXPECT_EQ(TextLines(Read("V9_SERVO.CON"))[3], "001,1,renamed");
  const std::string before = Read("V9_SERVO.CON");
  // With the station kept and no name given there is nothing to change, and the file stays the
  // same to the byte.
  EXPECT_EQ(srvPrd_AmpData_Wt(1, kPrdStationKeep, nullptr), 0);
  EXPECT_EQ(Read("V9_SERVO.CON"), before);
  ASSERT_EQ(srvPrd_AmpData_Wt(1, kPrdStationKeep, ""), 0);
  EXPECT_EQ(ReadRow(1).name, "") << "an empty name is a name";
}

TEST_F(PrdConnectionTest, RefreshAsksEachRowsOwnStation) {
  // Static, so that the lambda can reach it without a capture. It is cleared first because it
  // outlives a single run of the test.
  static std::vector<int> asked;
  asked.clear();
  srvPrd_AmpData_SetProbe([](int station) {
    asked.push_back(station);
    return station == 5;
  });
  RowData first = ReadRow(1, 1);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.flag, 0);
  RowData seventh = ReadRow(7, 1);
  EXPECT_EQ(seventh.flag, 1);
  RowData unused = ReadRow(2, 1);
  EXPECT_EQ(unused.flag, 0);
  // Row 7 is asked as station 5. Row 2 holds 999, so it gets flag 0 without a question.
  EXPECT_EQ(asked, (std::vector<int>{1, 5})) << "unused rows are not asked";
  const auto lines = TextLines(Read("V9_SERVO.CON"));
  // The answers are stored in the file: row 1 goes from flag 1 to 0, row 7 from 2 to 1.
  EXPECT_EQ(lines[3], "001,0,ﾌﾟﾚｽ1");
  EXPECT_EQ(lines[9], "005,1,seven");

  srvPrd_AmpData_SetProbe(nullptr);
  EXPECT_EQ(ReadRow(7, 1).flag, 0) << "without a link nothing answers";
}

TEST_F(PrdConnectionTest, CopyAndInstall) {
  // The two names differ only in case and count as the same file, so the copy is refused.
  EXPECT_EQ(srvPrd_File_Copy(Path("V9_SERVO.CON"), Path("v9_servo.con")), -8);
  EXPECT_EQ(srvPrd_File_Copy(Path("missing.con"), Path("copy.con")), 253);
  EXPECT_FALSE(Exists("copy.con"));
  ASSERT_EQ(srvPrd_File_Copy(Path("V9_SERVO.CON"), Path("copy.con")), 0);
  EXPECT_EQ(Read("copy.con"), Read("V9_SERVO.CON"));

  SPrdSupLnk_Data link;
  ASSERT_EQ(srvPrd_SupLnk_Init(link), 0);
  EXPECT_EQ(std::string(link.SetupPath), Path("V9_SERVO.SET"));
  EXPECT_EQ(std::string(link.ConnectionPath), Path("V9_SERVO.CON"));

  Write("elsewhere/chosen.SET", kSetup);
  // The file is copied as it is, LF line ends included, to the fixed name in the program folder,
  // while the link keeps the path that was chosen.
  ASSERT_EQ(srvPrd_SupLnk_Open(Path("elsewhere/chosen.SET"), link), 0);
  EXPECT_EQ(Read("V9_SERVO.SET"), kSetup);
  EXPECT_EQ(std::string(link.SetupPath), Path("elsewhere/chosen.SET"));

  Write("elsewhere/other.con", "SERVO,9\n31\nh\n");
  ASSERT_EQ(srvPrd_SupLnk_Open(Path("elsewhere/other.con"), link), 0);
  EXPECT_EQ(Read("V9_SERVO.CON"), "SERVO,9\n31\nh\n");
  EXPECT_EQ(srvPrd_SupLnk_Open(Path("V9_SERVO.CON"), link), 0) << "the installed file itself";

  Write("elsewhere/p.SYP", "SERVO,VEL, 001\n");
  // The content starts with SERVO like a setup file, but this kind of file is not accepted here.
  EXPECT_EQ(srvPrd_SupLnk_Open(Path("elsewhere/p.SYP"), link), -5);
  Write("elsewhere/bad.SET", "NOT A SETUP\n");
  EXPECT_EQ(srvPrd_SupLnk_Open(Path("elsewhere/bad.SET"), link), -5);
  EXPECT_EQ(Read("V9_SERVO.SET"), kSetup) << "a refused file installs nothing";
}

// Whether every line of a text ends with CR LF (the last one too).
bool EveryLineEndsCrLf(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}

// Expects text with bare line feeds; a line that already ends with CR LF would get a second CR.
std::string WithCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The tool writes its setup and connection files in text mode, CR LF, as the
// installed ones are; a file seeded either way reads the same and comes back
// CR LF from every writer (a CR LF file once came back LF).
TEST_F(PrdSetupTest, EveryWriterWritesCrLfAndAFileReadsTheSameEitherWay) {
  std::string rows = "SERVO,1\n31\n000,0,\n001,0,one\n";
  for (int row = 2; row <= kPrdStationRows; ++row) rows += "999,0,\n";
  const struct {
    const char* what;
    std::function<std::int16_t()> write;
  } writers[] = {
      {"communication settings", [] { SPrdSup_Data s; return srvPrd_SetOnc_Wt(s); }},
      {"model kind", [] { return srvPrd_SetKisyu_Wt(1); }},
      {"model kind and motor", [] { return srvPrd_SetKisyu_Wt2(1, 2, 3, 4); }},
      {"a row", [] { return srvPrd_AmpData_Wt(2, 9, "nine"); }},
      {"a row's refresh", [] {
         int count = 0, station = 0, flag = 0;
         std::string name;
         // A probe that answers turns row 1's flag from 0 to 1, so the refresh has something to
         // write. It is cleared before the return, since the setup fixture does not do it.
         srvPrd_AmpData_SetProbe([](int) { return true; });
         const std::int16_t status = srvPrd_AmpData_Rd(1, 1, count, station, name, flag);
         srvPrd_AmpData_SetProbe(nullptr);
         return status;
       }},
  };
  // Runs each of the five writers against both kinds of line end, with both files seeded afresh
  // every time.
  for (const bool crlf : {false, true}) {
    for (const auto& w : writers) {
      SCOPED_TRACE(std::string(w.what) + (crlf ? ", seeded CR LF" : ", seeded LF"));
      Write("V9_SERVO.SET", crlf ? WithCrLf(kSetup) : kSetup);
      Write("V9_SERVO.CON", crlf ? WithCrLf(rows) : rows);
      SPrdSup_Data before;
      ASSERT_EQ(srvPrd_Set_Rd(before), 0);
      EXPECT_EQ(before.TimeOut, 1000);
      EXPECT_STREQ(before.CustomText, "V24COM COM 3, quoted");
      ASSERT_EQ(w.write(), 0);
      const std::string set = Read("V9_SERVO.SET"), con = Read("V9_SERVO.CON");
      // Each writer touches one of the two files. The comparison with the seed finds out which, so
      // the table need not say it.
      const bool wrote_set = set != (crlf ? WithCrLf(kSetup) : kSetup);
      const bool wrote_con = con != (crlf ? WithCrLf(rows) : rows);
      EXPECT_TRUE(wrote_set || wrote_con || crlf) << "an LF file is written";
      // A file seeded with LF that the writer did not touch rightly stays LF, so it is checked
      // only after a change. A file seeded with CR LF must have kept it either way.
      if (wrote_set || crlf) {
        EXPECT_TRUE(EveryLineEndsCrLf(set)) << set;
      }
      if (wrote_con || crlf) {
        EXPECT_TRUE(EveryLineEndsCrLf(con)) << con;
      }
      RowData row = ReadRow(1);
      EXPECT_EQ(row.status, 0);
      EXPECT_EQ(row.name, "one");
      SPrdSup_Data after;
      EXPECT_EQ(srvPrd_Set_Rd(after), 0);
    }
  }
}

}  // namespace
