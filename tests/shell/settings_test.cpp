// The settings and message helpers over "Motiq.INI", as tables of cases.
#include <cstring>

#include "link/texts/status_texts.h"
#include "platform/fw/messages.h"
#include "platform/loader/motiqif.h"
#include "platform/win/clipboard.h"
#include "tests/shell/shell_fixture.h"
#include "uikit/uie_montable.h"
#include "uikit/uie_settings.h"

namespace {

using SettingsTest = ShellTest;

// A number is read up to the first character that cannot belong to it, so "12abc" gives 12 and
// "0x10" gives 0, the zero before the x. The default 7 stands in where the key is absent or its
// value empty, not where reading stops early.
TEST_F(SettingsTest, IntegerSettingsReadTheLeadingNumberOrTheDefault) {
  Write("Motiq.INI", "[Motiq]\nLetters=12abc\nEmpty=\nNegative=-5\nBlanks=  42  \nHex=0x10\n");
  struct Case {
    const char* key;
    int def;
    int expected;
  } const cases[] = {
      {"Letters", 7, 12}, {"Empty", 7, 7}, {"Absent", 7, 7}, {"Negative", 7, -5}, {"Blanks", 7, 42}, {"Hex", 7, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(srvUieIniIntGet("Motiq", c.key, c.def), c.expected) << c.key;
  // Sections and keys without regard to case.
  EXPECT_EQ(srvUieIniIntGet("MOTIQ", "negative", 0), -5);
}

TEST_F(SettingsTest, TextSettingsAreCutTo199BytesAndWritesKeepTheRest) {
  // 250 bytes are written so that the value passes the limit by 51 and the cut shows as exactly
  // 199.
  Write("Motiq.INI", "; the user's comment\n[Motiq]\nLong=" + std::string(250, 'a') + "\nKept=1\n");
  EXPECT_EQ(srvUieIniStringGet("Motiq", "Long"), std::string(199, 'a'));
  EXPECT_EQ(srvUieIniStringGet("Motiq", "Absent"), "");
  // A double-byte character is never cut in half.
  std::string kana = "a";
  // At two bytes a character the value is 1 + 100 * 2 = 201 bytes, and the 199 that come back are
  // the "a" and 99 whole characters.
  for (int i = 0; i < 100; ++i) kana += "あ";
  Write("Motiq.INI", "[Motiq]\nKana=" + kana + "\n");
  EXPECT_EQ(srvUieIniStringGet("Motiq", "Kana").size(), 199u);

  // Starts from a fresh file whose comment line and Kept key the two writes below must leave
  // alone.
  Write("Motiq.INI", "; the user's comment\n[Motiq]\nKept=1\n");
  EXPECT_TRUE(srvUieIniIntSet("Motiq", "ParaLoadFast", 1));
  EXPECT_TRUE(srvUieIniStringSet("Motiq", "OpenFile", "C:/data/a.V9P"));
  EXPECT_EQ(srvUieIniIntGet("Motiq", "ParaLoadFast", 0), 1);
  EXPECT_EQ(srvUieIniStringGet("Motiq", "OpenFile"), "C:/data/a.V9P");
  // The raw file is searched because the getters return values only and could not show that the
  // comment line survived.
  const std::string ini = Read("Motiq.INI");
  EXPECT_NE(ini.find("; the user's comment"), std::string::npos);
  EXPECT_NE(ini.find("Kept=1"), std::string::npos);
  // A value that would add a key of its own is refused.
  EXPECT_FALSE(srvUieIniStringSet("Motiq", "OpenFile", "x\nScp=1"));
  // The default 0 comes back, so the refused text left no Scp line in the file.
  EXPECT_EQ(srvUieIniIntGet("Motiq", "Scp", 0), 0);
}

// These getters take the path of the file instead of going to Motiq.INI. The number rule is the
// same ("34x" gives 34), and a file that does not exist acts like an absent key: the default 9 is
// returned.
TEST_F(SettingsTest, OtherProfileFilesReadTheSameWay) {
  Write("other.ini", "[A]\nN=34x\nT=text\n");
  EXPECT_EQ(srvUieProfileIntGet(Path("other.ini").c_str(), "A", "N", 0), 34);
  EXPECT_EQ(srvUieProfileStringGet(Path("other.ini").c_str(), "A", "T"), "text");
  EXPECT_EQ(srvUieProfileIntGet(Path("missing.ini").c_str(), "A", "N", 9), 9);
}

TEST_F(SettingsTest, TheProgramFolderComesWithATrailingSeparatorAndFitsTheBuffer) {
  char buffer[512];
  ASSERT_EQ(srvUieModuleFolderGet(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), root_.string() + "/");
  char small[8];
  // A folder that does not fit is cut and still reported as 0, so a caller cannot tell from the
  // result. Eight bytes hold seven characters and the terminator.
  ASSERT_EQ(srvUieModuleFolderGet(small, sizeof small), 0);
  EXPECT_EQ(std::string(small), (root_.string() + "/").substr(0, 7));
  fw::CWinApp* app = fw::AfxGetApp();
  // Without an application object there is no folder to give and the result is -5. The pointer is
  // global, so it is put back right after the check.
  fw::AfxSetApp(nullptr);
  EXPECT_EQ(srvUieModuleFolderGet(buffer, sizeof buffer), -5);
  fw::AfxSetApp(app);
}

// The fault: "ソ" is 83 5C, and a folder whose name ends in it was taken for
// one that ends in its separator.
TEST_F(SettingsTest, AProgramFolderEndingInADoubleByteCharacterGetsItsSeparator) {
  // 5C is also the code of the backslash. A test of the last byte alone would see a separator
  // here, so the end has to be judged by whole characters.
  const std::string folder = root_.string() + "/ソ";
  win::SetProgramFolder(folder);
  EXPECT_EQ(srvUieModuleFolder(), folder + "/");
  win::SetProgramFolder(root_.string());
}

// The result is the index of the line feed, or -1 if there is none. For "ab\r\ncd" it is 3: the
// line becomes "ab" without its carriage return, and the text keeps what follows the line feed.
// Without a line feed the text stays whole and the line is emptied.
TEST_F(SettingsTest, LineCut) {
  struct Case {
    const char* text;
    int result;
    const char* line;
    const char* rest;
  } const cases[] = {
      {"ab\r\ncd", 3, "ab", "cd"},
      {"ab\ncd\nef", 2, "ab", "cd\nef"},
      // Another carriage return earlier: the one before the line feed stays in the line.
      {"a\rb\r\ncd", 4, "a\rb\r", "cd"},
      {"abc", -1, "", "abc"},
      {"\ncd", 0, "", "cd"},
      {"", -1, "", ""},
  };
  for (const Case& c : cases) {
    // The line starts as "old" to prove that it is overwritten even when nothing is cut.
    std::string line = "old", text = c.text;
    EXPECT_EQ(srvUieLineCut(line, text), c.result) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST_F(SettingsTest, NumberTexts) {
  std::string text;
  EXPECT_EQ(srvUieDoubleToText(1.25, 1, text), 1);
  // 1.25 is exact in binary and lies halfway between the two texts, so either rounding is
  // accepted.
  EXPECT_TRUE(text == "1.2" || text == "1.3") << text;
  srvUieDoubleToText(1.25, 0, text);
  EXPECT_EQ(text, "1");
  srvUieDoubleToText(-3.14159, 3, text);
  EXPECT_EQ(text, "-3.142");
  // Even an absurd number fits.
  srvUieDoubleToText(1e300, 20, text);
  EXPECT_EQ(text.substr(0, 4), "1000");

  // The form is dividend/divisor:decimals, where the last two parts may be missing: "10/4:1" gives
  // 2.5 with 1 decimal, "7" gives 7 with 0. The parts are whole numbers, so "0.5/2:3" yields 0 and
  // no decimals.
  struct Case {
    const char* text;
    float value;
    std::int16_t decimals;
  } const cases[] = {
      {"1/4:2", 0.25f, 2}, {"10/4:1", 2.5f, 1}, {"0.5/2:3", 0.0f, 0}, {"3/2", 1.5f, 0}, {"7", 7.0f, 0},
  };
  for (const Case& c : cases) {
    // Neither -1 is an expected value, so an output left unwritten fails the case.
    float value = -1;
    std::int16_t decimals = -1;
    EXPECT_EQ(srvUieScaleParse(c.text, 0, 0, value, decimals), 1);
    EXPECT_FLOAT_EQ(value, c.value) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
  }
  float v = 0;
  srvUieScaleParse2("9/3:4", v);
  EXPECT_FLOAT_EQ(v, 3.0f);
}

// The status bar hook is a plain function pointer and can carry no state, so the count lives
// outside the test.
int g_refreshes = 0;
void CountRefresh() { ++g_refreshes; }

TEST_F(SettingsTest, BoxesByTextNumberAndForErrorCodes) {
  Start();
  // The hook is shared by the whole process; it is kept here and put back once the error codes are
  // checked.
  auto* const kept = IF::updateStatusBar;
  IF::updateStatusBar = &CountRefresh;
  g_refreshes = 0;
  // Codes 0 and -31 show nothing but refresh the status bar.
  EXPECT_EQ(srvUieErrorBox(0), 0);
  EXPECT_EQ(srvUieErrorBox(-31), 0);
  EXPECT_EQ(g_refreshes, 2);
  EXPECT_TRUE(Backend().Boxes().empty());
  srvUieErrorBox(-18, 0, 77);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, srvPrd_ErrMsg_Text(static_cast<OncStatus>(-18)));
  EXPECT_EQ(Backend().Boxes()[0].type & fw::MB_ICONMASK, fw::MB_ICONWARNING);
  EXPECT_EQ(Backend().Boxes()[0].help_id, 77u);
  IF::updateStatusBar = kept;

  Backend().ClearBoxes();
  srvUieWarnBox("careful");
  srvUieMsgBoxId(99999, fw::MB_OK);
  // The headless backend answers with the default button, which MB_DEFBUTTON2 makes the second of
  // OK and Cancel.
  EXPECT_EQ(srvUieConfirmBox(6), fw::IDCANCEL);  // Cancel is the default
  EXPECT_EQ(srvUieConfirmBox(8), fw::IDCANCEL);  // no such entry: no box
  // Four calls but three boxes: the warning, the missing string resource and entry 6.
  ASSERT_EQ(Backend().Boxes().size(), 3u);
  EXPECT_EQ(Backend().Boxes()[0].caption, "Servobench for Vantor Servo System");
  EXPECT_EQ(Backend().Boxes()[0].type, fw::MB_OK | fw::MB_ICONWARNING);
  EXPECT_EQ(Backend().Boxes()[1].text, "(内部エラー：文字列リソース99999 を読込めません)");
  EXPECT_EQ(Backend().Boxes()[2].text, "現在接続中のアンプの位置決めデータを初期化します。");
  EXPECT_EQ(Backend().Boxes()[2].type, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION | fw::MB_DEFBUTTON2);
  EXPECT_GE(Backend().Beeps(), 1);
}

TEST_F(SettingsTest, ClipboardText) {
  Start();
  EXPECT_TRUE(srvUieClipboardSet("局番\t1"));
  EXPECT_EQ(srvUieClipboardGet(), "局番\t1");
  // A clipboard that cannot be opened gives no text and says so in the status bar.
  struct Held : win::ClipboardBackend {
    bool Open() override { return false; }
    bool SetText(const std::string&) override { return false; }
    // This text would turn up in the result if the getter read on after Open had failed.
    std::optional<std::string> GetText() override { return "never read"; }
    bool SetImage(const win::ClipboardImage&) override { return false; }
    std::optional<win::ClipboardImage> GetImage() override { return std::nullopt; }
  };
  // Static, so that the lambda needs no capture and converts to the hook's function pointer;
  // cleared because it outlives one run of the test.
  static std::vector<std::string> panes;
  panes.clear();
  const auto kept = IF::srvUieStatusBarSetText;
  IF::srvUieStatusBarSetText = [](const char* text, int pane, unsigned) { panes.push_back(std::to_string(pane) + ":" + text); };
  win::SetClipboardBackend(std::make_shared<Held>());
  EXPECT_EQ(srvUieClipboardGet(), "");
  win::SetClipboardBackend(nullptr);
  IF::srvUieStatusBarSetText = kept;
  EXPECT_EQ(panes, std::vector<std::string>{"0:クリップボードオープンエラー"});
}

// ---- The monitor definition table

const char* const kRow1 = "1F 100 Speed 3 r/min-text t3 t4 5 6 r/min 7 0.5 2.0 8";
// Tabs separate the 14 columns as well as blanks do. The first column is the channel in
// hexadecimal, so this row is found as 0x20.
const char* const kRow2 = "20\t-7\tTorque\t1\tx\ty\tz\t2\t3\t%\t4\t1.5\t-1\t9";

TEST_F(SettingsTest, MonitorTableSectionsAndRows) {
  SUieMonTable_Data t;
  std::string text = std::string("[TRACE]\ncomment\n6000\n[LAST]\n1A\n[ANALOGUE]\n") + kRow1 + "\n" + kRow2 +
                     "\nthis line ends the rows\n" + kRow1 + "\n";
  EXPECT_EQ(srvUieMonTableParse(text.c_str(), t), 1);
  EXPECT_EQ(t.TracePeriod, 50);  // above 5000
  EXPECT_EQ(t.Last, 0x1A);
  // The sentence after the second row ends the table, so the valid row behind it is not counted.
  ASSERT_EQ(t.RowCount, 2);
  EXPECT_EQ(t.Rows[0].ChannelId, 0x1F);
  EXPECT_STREQ(t.Rows[0].Name, "Speed");
  EXPECT_FLOAT_EQ(float{t.Rows[1].Scale1}, 1.5f);

  std::int32_t v1 = 0;
  char unit[32] = {};
  float s2 = 0;
  std::int16_t v6 = 0;
  // The 13 outputs follow the columns after the channel, and a null pointer skips one. For kRow2
  // the first is -7, the ninth "%", the twelfth -1 and the last 9.
  EXPECT_EQ(srvUieMonItemGet(t, 0x20, &v1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, unit, nullptr,
                             nullptr, &s2, &v6),
            1);
  EXPECT_EQ(v1, -7);
  EXPECT_STREQ(unit, "%");
  EXPECT_FLOAT_EQ(s2, -1.0f);
  EXPECT_EQ(v6, 9);
  EXPECT_EQ(srvUieMonItemGet(t, 0x21, &v1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            0);
}

TEST_F(SettingsTest, MonitorTableWithoutItsSections) {
  Start();
  SUieMonTable_Data t;
  // A marker: the count still being 5 afterwards shows that the parse did not touch the rows.
  t.RowCount = 5;
  // [LAST] 0: no rows are read.
  EXPECT_EQ(srvUieMonTableParse("[TRACE]\n\n200\n[LAST]\n0\n[ANALOGUE]\n1 1 a 1 a a a 1 1 a 1 1 1 1\n", t), 0);
  EXPECT_EQ(t.TracePeriod, 200);
  EXPECT_EQ(t.RowCount, 5);
  EXPECT_TRUE(Backend().Boxes().empty());
  // Neither section: the reading failure is told twice, the table read as far as it goes.
  EXPECT_EQ(srvUieMonTableParse("nothing here\n", t), 1);
  // One box for each missing section, yet the parse still returns 1.
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[0].text, "ソース情報ファイル(LTRSPRM.MNT)のデータ読込みに失敗しました。");
}

TEST_F(SettingsTest, MonitorTableHoldsAtMostItsRows) {
  std::string text = "[TRACE]\n\n100\n[LAST]\n1\n[ANALOGUE]\n";
  // 40 rows too many: the surplus is dropped without an error, and the count stops at the capacity
  // of Rows.
  for (int i = 0; i < kUieMonRowMax + 40; ++i) text += std::string(kRow1) + "\n";
  auto t = std::make_unique<SUieMonTable_Data>();
  EXPECT_EQ(srvUieMonTableParse(text.c_str(), *t), 1);
  EXPECT_EQ(t->RowCount, kUieMonRowMax);
}

TEST_F(SettingsTest, MonitorTableFileOfTheLanguage) {
  Start();
  SUieMonTable_Data t;
  // No file: the table stays as it was.
  t.RowCount = 3;
  // The result is 1 with and without a file, so only the table's contents tell whether something
  // was read.
  EXPECT_EQ(srvUieMonTableRead(t), 1);
  EXPECT_EQ(t.RowCount, 3);
  Write("RSC/V9_LTRSPRM0411.MNT", std::string("[TRACE]\n\n20\n[LAST]\n2\n[ANALOGUE]\n") + kRow2 + "\n");
  EXPECT_EQ(srvUieMonTableRead(t), 1);
  EXPECT_EQ(t.TracePeriod, 20);
  EXPECT_EQ(t.RowCount, 1);
}

}  // namespace
