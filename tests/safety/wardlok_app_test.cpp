// The safety loader's application in-process: the check of the installed
// files, the operation log and the setting Scp.
#include "safety/wardlok_app.h"

#include "platform/win/crc16.h"
#include "platform/win/process.h"
#include "tests/safety/safety_fixture.h"

namespace {

// Puts the all-users folder, under which the log is written, inside the private root_, so that a
// test neither reads nor changes a real log.
class WardlokAppTest : public SafetyTest {
 protected:
  void SetUp() override {
    // First, because root_ exists only after it.
    SafetyTest::SetUp();
    ::setenv("ALLUSERSPROFILE", (root_ / "all users").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ALLUSERSPROFILE");
    SafetyTest::TearDown();
  }
  // The fields of a log line "YYYY/MM/DD hh:mm:ss.mmm<TAB>user<TAB>SF22<TAB>text"
  // (the text may hold tabs itself); empty when the line is not one.
  static std::vector<std::string> LogFields(const std::string& line) {
    // A pattern: a '0' stands for any digit, every other character must match itself. Ranges are
    // not checked, so a month of 99 would pass.
    const std::string stamp = "0000/00/00 00:00:00.000";
    if (line.size() < stamp.size()) return {};
    for (std::size_t i = 0; i < stamp.size(); ++i) {
      const bool digit = line[i] >= '0' && line[i] <= '9';
      if (stamp[i] == '0' ? !digit : line[i] != stamp[i]) return {};
    }
    std::vector<std::string> f{line.substr(0, stamp.size())};
    std::size_t at = stamp.size();
    // The first two fields end at the next tab, the third takes the rest of the line. After the
    // stamp, "\tuser\t\tSN00\t-\t1" gives "user", "" and "SN00\t-\t1".
    for (int i = 0; i < 3; ++i) {
      if (at >= line.size() || line[at] != '\t') return {};
      const std::size_t next = i < 2 ? line.find('\t', at + 1) : line.size();
      if (next == std::string::npos) return {};
      f.push_back(line.substr(at + 1, next - at - 1));
      at = next;
    }
    return f;
  }
  static std::string Crc(const std::string& bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X",
                  win::Crc16Modbus(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return hex;
  }
  // The header row is always there, so rows of "" make a table that lists no file.
  void Table(const std::string& rows) { Write("RSC/V9_SFV0411.tbl", "File\tCRC\r\n" + rows); }
  std::string LogText() { return Read("all users/Vantor Verirevu/SAFETY Servobench for VELTA9/Wardlok.log"); }
};

TEST_F(WardlokAppTest, TheFileCheckReadsInTextModeAndFailsOnAnyDifference) {
  CWardlokApp app;
  const std::string text = "line one\nline two\n";
  Write("RSC/a.txt", "line one\r\nline two\r\n");  // CR LF and LF share a CRC
  // 0x1A ends a file in text mode: the CRC is that of "ab" alone.
  Write("b.bin", std::string("ab\x1A") + "ignored after the end mark");
  struct Case {
    const char* name;
    std::string rows;
    bool passes;
  };
  // Paths are taken with either slash. In the third case the number is read up to the first
  // character that is no hexadecimal digit, so "zz" is left out.
  const std::vector<Case> cases = {
      {"only the header passes", "", true},
      {"every row right", "RSC\\a.txt\t" + Crc(text) + "\r\nb.bin\t" + Crc("ab") + "\r\n", true},
      {"hexadecimal in lower case, leading digits only", "RSC/a.txt\t0x" + Crc(text) + "zz\r\n", true},
      {"a changed file", "RSC/a.txt\t" + Crc(text + "x") + "\r\n", false},
      {"a listed file missing, later rows still examined", "none.txt\t0000\r\nRSC/a.txt\t" + Crc(text) + "\r\n",
       false},
      {"a listed folder", "RSC\t0000\r\n", false},
      {"a row of one field", "RSC/a.txt\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table(c.rows);
    // One app serves all the cases, so each call has to read the table anew.
    EXPECT_EQ(app.CheckProgramFiles(), c.passes);
  }
  // Without a readable table the check fails, unlike with a table that has only its header.
  fs::remove(root_ / "RSC/V9_SFV0411.tbl");
  EXPECT_FALSE(app.CheckProgramFiles());
  fs::create_directories(root_ / "RSC/V9_SFV0411.tbl");
  EXPECT_FALSE(app.CheckProgramFiles());
}

TEST_F(WardlokAppTest, TheBuildsTableMatchesTheInstalledFiles) {
  CWardlokApp app;
  const fs::path bin = v9test::BinDir();
  // The check resolves the listed files against the program folder, so it is pointed at the
  // build's output for this test.
  win::SetProgramFolder(bin.string());
  EXPECT_TRUE(app.CheckProgramFiles());
  const std::string table = [&] {
    std::ifstream in(bin / "RSC/V9_SFV0411.tbl", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  // The tab ends the file column, so a longer name that merely begins alike does not match.
  for (const char* f : {"Wardlok\t", "RSC\\WDL0411.DLL\t", "RSC\\V9_SFP000411.tbl\t"})
    EXPECT_NE(table.find(f), std::string::npos) << f;
  win::SetProgramFolder(root_.string());
}

TEST_F(WardlokAppTest, LogLinesAreOrderedOnDiskCrLfWithUserAndParameter22) {
  CWardlokApp app;
  ASSERT_TRUE(app.OpenLog());
  EXPECT_TRUE(fs::is_directory(root_ / "all users/Vantor Verirevu/SAFETY Servobench for VELTA9"));
  app.WriteLog("SN00\t-\t1");
  // On disk as soon as the call returns.
  EXPECT_NE(LogText().find("SN00\t-\t1\r\n"), std::string::npos);
  app.SetParam22Text("0042");
  for (int i = 0; i < 50; ++i) app.WriteLog("SF" + std::to_string(i));
  const std::string text = LogText();
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t crlf; (crlf = text.find("\r\n", at)) != std::string::npos; at = crlf + 2)
    lines.push_back(text.substr(at, crlf - at));
  // at stands behind the last CR LF; being the end of the text, it shows that no line was left
  // unfinished.
  EXPECT_EQ(at, text.size());
  ASSERT_EQ(lines.size(), 51u);
  std::string previous;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> m = LogFields(lines[i]);
    ASSERT_EQ(m.size(), 4u) << lines[i];
    EXPECT_EQ(m[1], win::CurrentUserName());
    EXPECT_EQ(m[2], i == 0 ? "" : "0042");
    EXPECT_EQ(m[3], i == 0 ? "SN00\t-\t1" : "SF" + std::to_string(i - 1));
    // The stamp has a fixed width and runs from year to millisecond, so comparing the texts
    // compares the times. Equal stamps are allowed.
    EXPECT_GE(m[0], previous);  // in order, also within one millisecond
    previous = m[0];
  }
  // A second log that lives on: appended, never truncated.
  CWardlokApp other;
  EXPECT_FALSE(other.OpenLog());  // the first one holds it against other writers
  EXPECT_EQ(LogText(), text);
}

TEST_F(WardlokAppTest, ScpIsZeroWithoutTheKeyAndReadOnce) {
  {
    CWardlokApp app;
    app.SetProfileFile(Path("Motiq.INI"));
    // This first call finds no file and settles the value at 0, which is why the key written next
    // has no effect on this object.
    EXPECT_EQ(app.GetScp(), 0);
    Write("Motiq.INI", "[Motiq]\r\nScp=1\r\n");
    EXPECT_EQ(app.GetScp(), 0);  // kept for the life of the program
  }
  // A new object has nothing kept and reads the file that is there by now.
  CWardlokApp app;
  app.SetProfileFile(Path("Motiq.INI"));
  EXPECT_EQ(app.GetScp(), 1);
}

}  // namespace
