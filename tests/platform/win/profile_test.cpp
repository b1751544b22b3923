#include "platform/win/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/win/paths.h"
#include "tests/platform/win/testutil.h"
#include "tests/support/test_paths.h"

namespace {

std::string Content(const std::string& path) {
  std::string s;
  win::ReadFile(path, s);
  return s;
}

const char kSample[] =
    "; settings\r\n"
    "[Motiq]\r\n"
    "Scp = 1 \r\n"
    "OpenFile=C:\\data\\ﾌｧｲﾙ.V9P\r\n"
    "; a comment inside\r\n"
    "Empty=\r\n"
    "Neg=-12abc\r\n"
    "Text=abc\r\n"
    "Quoted=\" a b \"\r\n"
    "\r\n"
    "; heads [Amp]\r\n"
    "[AMP]\r\n"
    "VelOnly=0\r\n"
    "[motiq]\r\n"
    "Scp=2\r\n";

class Profile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(win::WriteFileAtomic(file, kSample)); }
  testutil::TempDir dir;
  std::string file = dir / "Motiq.INI";
};

TEST_F(Profile, ReadsAsGetPrivateProfileDoes) {
  struct Case {
    const char* section;
    const char* key;
    const char* string;  // with default "def"
    int number;          // with default 7
  } cases[] = {
      {"Motiq", "Scp", "1", 1},            // trimmed; the first of two sections of one name
      {"MOTIQ", "scp", "1", 1},            // sections and keys without regard to case
      {"Motiq", "OpenFile", "C:\\data\\ﾌｧｲﾙ.V9P", 0},  // CP932 bytes as they are
      {"Motiq", "Empty", "", 7},           // empty: "" as text, the default as number
      {"Motiq", "Neg", "-12abc", -12},     // leading number
      {"Motiq", "Text", "abc", 0},         // no number
      {"Motiq", "Quoted", " a b ", 0},     // one pair of quotes goes
      {"Motiq", "Missing", "def", 7},
      {"Amp", "VelOnly", "0", 0},
      {"Nowhere", "VelOnly", "def", 7},
      {"Motiq", "; a comment inside", "def", 7},  // comments are not keys
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::GetProfileString(file, c.section, c.key, "def"), c.string) << c.section << "/" << c.key;
    EXPECT_EQ(win::GetProfileInt(file, c.section, c.key, 7), c.number) << c.section << "/" << c.key;
  }
  EXPECT_EQ(win::GetProfileString(dir / "none.ini", "Motiq", "Scp", "def"), "def");
  EXPECT_EQ(win::GetProfileInt(dir / "none.ini", "Motiq", "Scp", 3), 3);
  EXPECT_EQ(win::GetProfileSectionNames(file), (std::vector<std::string>{"Motiq", "AMP"}));
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(win::GetProfileSection(file, "amp"), (Entries{{"VelOnly", "0"}}));
  EXPECT_EQ(win::GetProfileSection(file, "motiq").size(), 6u);
  EXPECT_TRUE(win::GetProfileSection(file, "none").empty());
}

TEST_F(Profile, WritesChangeOnlyTheirLine) {
  ASSERT_TRUE(win::WriteProfileString(file, "motiq", "SCP", "0"));  // keeps the file's spelling
  ASSERT_TRUE(win::WriteProfileInt(file, "Amp", "AmpInitDelay", 500));
  std::string expected = kSample;
  expected.replace(expected.find("Scp = 1 "), 8, "Scp=0");
  expected.replace(expected.find("VelOnly=0\r\n"), 11, "VelOnly=0\r\nAmpInitDelay=500\r\n");
  EXPECT_EQ(Content(file), expected);

  ASSERT_TRUE(win::WriteProfileString(file, "Motiq", "Text", std::nullopt));  // delete a key
  expected.erase(expected.find("Text=abc\r\n"), 10);
  EXPECT_EQ(Content(file), expected);
  EXPECT_TRUE(win::WriteProfileString(file, "Motiq", "NoSuchKey", std::nullopt));
  EXPECT_EQ(Content(file), expected);

  ASSERT_TRUE(win::WriteProfileString(file, "CellColor", "Normal", "16777215"));  // new section
  EXPECT_EQ(Content(file), expected + "\r\n[CellColor]\r\nNormal=16777215\r\n");
  EXPECT_EQ(win::GetProfileInt(file, "cellcolor", "normal", 0), 16777215);

  // A whole section: its comments stay, the section after it is untouched.
  ASSERT_TRUE(win::DeleteProfileSection(file, "cellcolor"));
  EXPECT_EQ(Content(file), expected + "\r\n");
  ASSERT_TRUE(win::DeleteProfileSection(file, "Amp"));
  EXPECT_EQ(win::GetProfileString(file, "Amp", "VelOnly", "gone"), "gone");
  EXPECT_NE(Content(file).find("; heads [Amp]\r\n[motiq]\r\nScp=2"), std::string::npos);
}

TEST_F(Profile, ASnapshotReadsAsTheFileDidWhenTaken) {
  const win::ProfileSnapshot snapshot(file);
  for (const char* section : {"Motiq", "MOTIQ", "Amp", "Nowhere"})
    for (const char* key : {"Scp", "OpenFile", "Empty", "Neg", "Text", "Quoted", "Missing", "VelOnly"}) {
      EXPECT_EQ(snapshot.String(section, key, "def"), win::GetProfileString(file, section, key, "def"))
          << section << "/" << key;
      EXPECT_EQ(snapshot.Int(section, key, 7), win::GetProfileInt(file, section, key, 7)) << section << "/" << key;
    }
  ASSERT_TRUE(win::WriteProfileString(file, "Motiq", "Scp", "5"));
  EXPECT_EQ(snapshot.Int("Motiq", "Scp", 0), 1);
  EXPECT_EQ(win::ProfileSnapshot(dir / "none.ini").Int("Motiq", "Scp", 3), 3);
}

TEST_F(Profile, KeysWrittenAtOnceGiveTheFileOfOneWriteEach) {
  // Changes, new keys, a new section, deletions, keys that are already so and
  // a key written twice, in a file whose last line has no line end.
  const std::string start = std::string(kSample) + "Last=1";
  const std::vector<win::ProfileEntry> keys = {
      {"motiq", "SCP", "0"},         {"Amp", "AmpInitDelay", "500"}, {"Motiq", "Text", std::nullopt},
      {"New", "A", "1"},             {"motiq", "Last", "2"},         {"Amp", "VelOnly", "0"},
      {"Motiq", "Gone", std::nullopt}, {"New", "A", "3"},             {"New", "B", "ﾃﾞｰﾀ"},
  };
  ASSERT_TRUE(win::WriteFileAtomic(file, start));
  for (const win::ProfileEntry& k : keys)
    ASSERT_TRUE(win::WriteProfileString(file, k.section, k.key,
                                        k.value ? std::optional<std::string_view>(*k.value) : std::nullopt));
  const std::string one_by_one = Content(file);
  ASSERT_TRUE(win::WriteFileAtomic(file, start));
  ASSERT_TRUE(win::WriteProfileStrings(file, keys));
  EXPECT_EQ(Content(file), one_by_one);

  // A new file, and keys that leave a missing file missing.
  ASSERT_TRUE(win::WriteProfileStrings(dir / "new.ini", {{"S", "k", "v"}, {"S", "l", "w"}}));
  EXPECT_EQ(Content(dir / "new.ini"), "[S]\r\nk=v\r\nl=w\r\n");
  ASSERT_TRUE(win::WriteProfileStrings(dir / "none.ini", {{"S", "k", std::nullopt}}));
  EXPECT_FALSE(win::FileExists(dir / "none.ini"));
  // One entry refused: nothing is written.
  EXPECT_FALSE(win::WriteProfileStrings(file, {{"Motiq", "Scp", "9"}, {"Motiq", "a=b", "1"}}));
  EXPECT_EQ(Content(file), one_by_one);
}

TEST_F(Profile, WholeSectionWriteKeepsCommentsAndOrder) {
  ASSERT_TRUE(win::WriteProfileSection(file, "MOTIQ", {{"A", "1"}, {"B", "ﾃﾞｰﾀ"}}));
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(win::GetProfileSection(file, "Motiq"), (Entries{{"A", "1"}, {"B", "ﾃﾞｰﾀ"}}));
  const std::string c = Content(file);
  EXPECT_EQ(c.rfind("; settings\r\n[Motiq]\r\nA=1\r\nB=ﾃﾞｰﾀ\r\n; a comment inside\r\n\r\n; heads [Amp]\r\n[AMP]", 0), 0u)
      << c;
  ASSERT_TRUE(win::WriteProfileSection(dir / "new.ini", "S", {{"k", "v"}}));
  EXPECT_EQ(Content(dir / "new.ini"), "[S]\r\nk=v\r\n");
}

TEST_F(Profile, RefusesTextThatWouldChangeTheFilesShape) {
  EXPECT_FALSE(win::WriteProfileString(file, "Motiq", "Scp", "1\r\n[Evil]\r\nx=1"));
  EXPECT_FALSE(win::WriteProfileString(file, "Motiq", "a=b", "1"));
  EXPECT_FALSE(win::WriteProfileString(file, "Mo]tiq", "a", "1"));
  EXPECT_EQ(Content(file), kSample);
}

TEST(ProfileFile, LfFileStaysLfAndNewFileIsCreated) {
  testutil::TempDir dir;
  const std::string file = dir / "user.ini";
  ASSERT_TRUE(win::WriteFileAtomic(file, "[CurrentLangID]\nLangID=0411"));  // no final line end
  ASSERT_TRUE(win::WriteProfileString(file, "CurrentLangID", "Count", "2"));
  std::string s;
  ASSERT_TRUE(win::ReadFile(file, s));
  EXPECT_EQ(s, "[CurrentLangID]\nLangID=0411\nCount=2\n");
  // A last line whose value ends in a CR keeps it when a key comes after it.
  ASSERT_TRUE(win::WriteFileAtomic(file, "[S]\nk=v\r\r"));
  ASSERT_EQ(win::GetProfileSection(file, "S"), (std::vector<std::pair<std::string, std::string>>{{"k", "v\r"}}));
  ASSERT_TRUE(win::WriteProfileString(file, "S", "n", "1"));
  EXPECT_EQ(win::GetProfileSection(file, "S"),
            (std::vector<std::pair<std::string, std::string>>{{"k", "v\r"}, {"n", "1"}}));
  // ... and so does a last line of a section a write does not touch.
  ASSERT_TRUE(win::WriteFileAtomic(file, "[A]\na=1\n[S]\nk=v\r\r"));
  ASSERT_TRUE(win::WriteProfileString(file, "A", "b", "2"));
  ASSERT_TRUE(win::ReadFile(file, s));
  EXPECT_EQ(s, "[A]\na=1\nb=2\n[S]\nk=v\r\r");
  // A delete in a missing file creates nothing.
  EXPECT_TRUE(win::DeleteProfileSection(dir / "none.ini", "x"));
  EXPECT_FALSE(win::FileExists(dir / "none.ini"));
  // Keys whose second byte looks like an ASCII letter differ: "ア" is 83 41, "ヂ" 83 61.
  ASSERT_TRUE(win::WriteProfileString(file, "ア", "k", "1"));
  EXPECT_EQ(win::GetProfileString(file, "ヂ", "k", "none"), "none");
  EXPECT_EQ(win::GetProfileString(file, "ア", "K", "none"), "1");
}

// Whether every line of a text ends with CR LF (the last one too).
bool AllLinesEndCrLf(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}

// The INI files the build installs have CR LF, as the tool's own do, and a
// write keeps them so (they once came LF and were written back LF).
TEST(ProfileFile, TheInstalledIniFilesAreCrLfAndAWriteKeepsThem) {
  testutil::TempDir dir;
  const std::string bin = v9test::BinDir();
  for (const std::string& installed : {bin + "/REGISTRY.INI", bin + "/RSC/LangIdSheet.ini",
                                       std::string(v9test::DefaultsDir()) + "/RSC/user.ini"}) {
    SCOPED_TRACE(installed);
    const std::string text = Content(installed);
    EXPECT_TRUE(AllLinesEndCrLf(text)) << text;
    const std::string copy = dir / "copy.ini";
    ASSERT_TRUE(win::WriteFileAtomic(copy, text));
    ASSERT_TRUE(win::WriteProfileString(copy, "Added", "Key", "1"));
    EXPECT_TRUE(AllLinesEndCrLf(Content(copy))) << Content(copy);
  }
}

TEST(ProfileFile, TwoProcessesWritingOneFileLoseNothing) {
  testutil::TempDir dir;
  const std::string file = dir / "Motiq.INI";
  ASSERT_TRUE(win::WriteFileAtomic(file, "; kept\r\n[Motiq]\r\nScp=1\r\n"));
  constexpr int kCount = 60;
  {
    testutil::Child a({"ini", file, "Motiq", "a", std::to_string(kCount)});
    testutil::Child b({"ini", file, "Other", "b", std::to_string(kCount)});
    // This process writes too, through the same lock.
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(win::WriteProfileInt(file, "Motiq", "c" + std::to_string(i), i));
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
  }
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(win::GetProfileInt(file, "Motiq", "a" + std::to_string(i), -1), i);
    EXPECT_EQ(win::GetProfileInt(file, "Other", "b" + std::to_string(i), -1), i);
    EXPECT_EQ(win::GetProfileInt(file, "Motiq", "c" + std::to_string(i), -1), i);
  }
  EXPECT_EQ(win::GetProfileInt(file, "Motiq", "Scp", -1), 1);
  std::string s;
  ASSERT_TRUE(win::ReadFile(file, s));
  EXPECT_EQ(s.rfind("; kept\r\n[Motiq]\r\nScp=1\r\n", 0), 0u);
  // No temporary file is left behind.
  EXPECT_EQ(win::ListFolder(dir.path(), "*").size(), 1u);
}

}  // namespace
