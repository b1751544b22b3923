// The language chooser against a temporary program folder whose RSC folder
// holds copies of the built modules, garbage named like a module, and the two
// language files in the states the chooser must cope with.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/texts/languages.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Collects what the chooser reports through its hooks and supplies the replies they return. The
// hooks read the fields at the time of the call, so a test can change an answer after SetUp as
// long as it does so before constructing the chooser.
struct Recorder {
  std::vector<std::string> questions;
  std::vector<std::string> errors;
  std::vector<int> exits;
  bool answer_yes = true;
  int system_language = 0x0411;
};

// Builds an empty RSC folder under a temporary program folder and routes the chooser's dialogs,
// exit and system language to rec_. All members are public because the damage table of one test
// reaches them through plain lambdas that take a Country pointer.
class Country : public ::testing::Test {
 public:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "v9country-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    rsc_ = root_ / "RSC";
    fs::create_directories(rsc_);
    win::SetProgramFolder(root_.string());
    CountryHooks hooks;
    hooks.ask_yes_no = [this](const std::string& t) {
      rec_.questions.push_back(t);
      return rec_.answer_yes;
    };
    hooks.show_error = [this](const std::string& t) { rec_.errors.push_back(t); };
    // Only records the code and returns, so the chooser carries on after an "exit" and the tests
    // can still look at its state.
    hooks.exit_process = [this](int code) { rec_.exits.push_back(code); };
    hooks.system_language = [this] { return rec_.system_language; };
    SetCountryHooks(hooks);
  }
  void TearDown() override {
    // The hooks hold this fixture's address, so they must be replaced before the fixture is
    // destroyed.
    SetCountryHooks({});
    win::SetProgramFolder("");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Copies a built Japanese module under another name, e.g. ("prd9", "prd90409.DLL").
  void Module(const std::string& stem, const std::string& as = {}) {
    // The source is the 0411 build whatever the target name, so a copy named prd90409.DLL is still
    // the Japanese module inside.
    fs::path from = fs::path(v9test::BinDir()) / "RSC" / (stem + "0411.DLL");
    fs::copy_file(from, rsc_ / (as.empty() ? stem + "0411.DLL" : as), fs::copy_options::overwrite_existing);
  }
  void Garbage(const std::string& name) {
    std::ofstream(rsc_ / name, std::ios::binary) << "MZ this is not a module\x7f" << std::string(300, '\x90');
  }
  void Sheet(const std::vector<std::string>& order) {
    std::ofstream f(rsc_ / "LangIdSheet.ini", std::ios::binary);
    f << "[LangIdSort]\r\n";
    // The key has its four digits only for up to ten entries: index 1 gives Lang0001.
    for (std::size_t i = 0; i < order.size(); ++i) f << "Lang000" << i << "=" << order[i] << "\r\n";
    // Names are written for 0x0411 and 0x0409 alone, whatever the order lists, so another listed
    // language has no name.
    f << "[LangIdSheet]\r\n0x0411=" << "日本語" << "\r\n0x0409=English\r\n";
  }
  void UserIni(const std::string& text) { std::ofstream(rsc_ / "user.ini", std::ios::binary) << text; }
  std::string Ini(const char* section, const char* key) {
    return win::GetProfileString(win::FromFsPath(rsc_ / "user.ini"), section, key);
  }

  fs::path root_, rsc_;
  Recorder rec_;
};

// Four languages meet here: 0x0409 and 0x0411 are both listed and installed, 0x0404 is listed
// without a module, and 0x0412 has a module but no entry. Only the first two survive, in the order
// of the sheet and not of the current language.
TEST_F(Country, SheetOrdersTheLanguagesAndDropsUnlistedOnes) {
  Module("mqd9");
  Module("prd9");
  Module("prd9", "prd90409.DLL");
  Module("prd9", "prd90412.DLL");  // installed, but the sheet does not list Korean
  Sheet({"0x0409", "0x0411", "0x0404"});
  UserIni("[CurrentLangID]\r\nLangID=0x0411\r\n");
  CICMCountry c;
  ASSERT_EQ(c.GetUserLangCount(), 2);
  EXPECT_EQ(c.GetUserLangID(0), 0x0409);
  EXPECT_EQ(c.GetUserLangID(1), 0x0411);
  EXPECT_EQ(c.GetUserLangName(0), "English");
  EXPECT_EQ(c.GetUserLangName(1), "日本語");
  // An index outside the list yields 0 or an empty name.
  EXPECT_EQ(c.GetUserLangID(2), 0);
  EXPECT_EQ(c.GetUserLangName(-1), "");
  EXPECT_EQ(c.GetLangID(), 0x0411);
  // Constructing the chooser also writes the resulting list to user.ini, with the count and the
  // IDs as four-digit hex.
  EXPECT_EQ(Ini("UserLangNum", "LangNum"), "0x0002");
  EXPECT_EQ(Ini("UserLangID", "Lang0000"), "0x0409");
  EXPECT_EQ(Ini("UserLangID", "Lang0001"), "0x0411");
  EXPECT_TRUE(rec_.questions.empty());
  EXPECT_TRUE(rec_.errors.empty());
}

// 0x0404 is listed and installed but missing from the names that Sheet writes. It stays in the
// list under a fixed text and can still be the current language.
TEST_F(Country, LanguageWithoutSheetNameIsUnknown) {
  Module("mqd9");
  Module("mqd9", "mqd90404.DLL");
  Sheet({"0x0411", "0x0404"});
  UserIni("[CurrentLangID]\r\nLangID=0x0404\r\n");
  CICMCountry c;
  ASSERT_EQ(c.GetUserLangCount(), 2);
  EXPECT_EQ(c.GetUserLangName(1), "Unknow Language");
  EXPECT_EQ(c.GetLangID(), 0x0404);
}

// The validation of the current language, as a table of user.ini states.
struct ChoiceCase {
  const char* name;
  const char* user_ini;
  int system_language;
  bool answer_yes;
  int expect_current;
  int expect_questions;
  bool expect_exit;
};

// GoogleTest finds this by its signature and prints the case name in messages instead of the raw
// bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// Country already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CountryChoice : public Country, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(CountryChoice, ValidatesTheCurrentLanguage) {
  const ChoiceCase& k = GetParam();
  Module("mqd9");
  Sheet({"0x0411", "0x0409"});
  UserIni(k.user_ini);
  // Both replies must be in place before the chooser is constructed, because the validation runs
  // in its constructor.
  rec_.system_language = k.system_language;
  rec_.answer_yes = k.answer_yes;
  CICMCountry c;
  EXPECT_EQ(c.GetLangID(), k.expect_current);
  EXPECT_EQ(static_cast<int>(rec_.questions.size()), k.expect_questions);
  if (k.expect_questions > 0) {
    EXPECT_EQ(rec_.questions[0], "Current language invalid, use the default language?");
  }
  if (k.expect_exit) {
    ASSERT_EQ(rec_.errors.size(), 1u);
    EXPECT_EQ(rec_.errors[0], "No valid DLL to use!");
    EXPECT_EQ(rec_.exits, std::vector<int>{1});
  } else {
    EXPECT_TRUE(rec_.errors.empty());
    EXPECT_TRUE(rec_.exits.empty());
  }
}

// Only Japanese is installed in every row. An absent or zero LangID takes the system language.
// 0x0407 has no module, so one question is asked: yes moves to 0x0409, no keeps 0x0407 and ends.
// When 0x0409 itself is the missing current language, the program ends without a question. The row
// names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    States, CountryChoice,
    ::testing::Values(
        ChoiceCase{"Installed", "[CurrentLangID]\nLangID=0x0411\n", 0x0409, true, 0x0411, 0, false},
        ChoiceCase{"AbsentTakesSystem", "", 0x0411, true, 0x0411, 0, false},
        ChoiceCase{"ZeroTakesSystem", "[CurrentLangID]\nLangID=0x0000\n", 0x0411, true, 0x0411, 0, false},
        ChoiceCase{"MissingAskedYes", "[CurrentLangID]\nLangID=0x0407\n", 0x0411, true, 0x0409, 1, false},
        ChoiceCase{"MissingAskedNo", "[CurrentLangID]\nLangID=0x0407\n", 0x0411, false, 0x0407, 1, true},
        ChoiceCase{"EnglishMissingEnds", "[CurrentLangID]\nLangID=0x0409\n", 0x0411, true, 0x0409, 0, true},
        ChoiceCase{"SystemEnglishMissingEnds", "", 0x0409, true, 0x0409, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The safety flavour does not accept the installed 0x0412 and ends up at 0x0409. The second
// chooser still reads 0x0412, which shows that the first one did not store its replacement in
// user.ini.
TEST_F(Country, SafetyLoaderKeepsOnlyJapanese) {
  Module("WDL");
  Module("WDL", "WDL0412.DLL");
  Module("WDL", "WDL0409.DLL");
  Sheet({"0x0411", "0x0412", "0x0409"});
  UserIni("[CurrentLangID]\nLangID=0x0412\n");
  CICMCountry safety(CICMCountry::Flavor::kSafetyLoader);
  EXPECT_EQ(safety.GetLangID(), 0x0409);
  CICMCountry plugin;
  EXPECT_EQ(plugin.GetLangID(), 0x0412);
}

// The index counts in sheet order, so 1 means 0x0411 here. Success returns 1 and stores the
// choice; index 2 is past the end, returns 0 and leaves the current language as it was.
TEST_F(Country, SetCurLangByIndexStoresTheChoice) {
  Module("mqd9");
  Module("mqd9", "mqd90409.DLL");
  Sheet({"0x0409", "0x0411"});
  UserIni("[CurrentLangID]\nLangID=0x0409\n");
  CICMCountry c;
  EXPECT_EQ(c.SetCurLangByIndex(1), 1);
  EXPECT_EQ(c.GetLangID(), 0x0411);
  EXPECT_EQ(Ini("CurrentLangID", "LangID"), "0x0411");
  EXPECT_EQ(c.GetIniLangID(), 0x0411);
  EXPECT_EQ(c.SetCurLangByIndex(2), 0);
  EXPECT_EQ(c.GetLangID(), 0x0411);
}

TEST_F(Country, LoadsTheModuleOfTheCurrentLanguage) {
  Module("mqd9");
  Module("Oth9");
  Sheet({"0x0411"});
  UserIni("[CurrentLangID]\nLangID=0x0411\n");
  CICMCountry c;
  for (const char* stem : {"mqd9", "Oth9"}) {
    // A handle of 0 means failure, and the caller frees what it gets.
    win::ModuleHandle m = c.LoadLangDll(stem);
    ASSERT_NE(m, 0u) << stem;
    ASSERT_NE(win::ModuleResources(m), nullptr);
    EXPECT_EQ(win::ModuleResources(m)->language, 0x0411);
    win::FreeModule(m);
  }
  EXPECT_TRUE(rec_.errors.empty());
}

// The mqd90409 copy makes 0x0409 a valid current language, so the constructor raises no objection
// and the gap shows only when prd9 is loaded. The load then reports the file once and switches
// this chooser to DefaultLangID, 0x0411.
TEST_F(Country, MissingModuleFallsBackToTheDefaultAfterOneMessage) {
  Module("mqd9");
  Module("mqd9", "mqd90409.DLL");
  Module("prd9");  // no prd90409
  Sheet({"0x0409", "0x0411"});
  UserIni("[CurrentLangID]\nLangID=0x0409\n[DefaultLangID]\nLangID=0x0411\n");
  CICMCountry c;
  ASSERT_EQ(c.GetLangID(), 0x0409);
  win::ModuleHandle m = c.LoadLangDll("prd9");
  ASSERT_NE(m, 0u);
  EXPECT_NE(win::LoadString(m, 3000), std::nullopt);
  win::FreeModule(m);
  EXPECT_EQ(rec_.errors, std::vector<std::string>{"The Resource DLL( prd90409.DLL ) is invalid!"});
  EXPECT_EQ(c.GetLangID(), 0x0411);
  EXPECT_EQ(Ini("CurrentLangID", "LangID"), "0x0409");  // the fall-back is not stored
  EXPECT_TRUE(rec_.exits.empty());
}

TEST_F(Country, DamagedModulesEndTheProcessWithoutACrash) {
  // Garbage named like a module, an empty file, and a real shared object that
  // is no resource module: each is "invalid", and with no default left the
  // program ends with code 1 through the exit hook.
  struct Damage {
    const char* what;
    std::function<void(Country*)> make;
  };
  const Damage damages[] = {
      {"garbage", [](Country* t) { t->Garbage("prd90411.DLL"); }},
      {"empty", [](Country* t) { std::ofstream(t->rsc_ / "prd90411.DLL"); }},
      {"not a resource module",
       [](Country* t) {
         fs::copy_file(fs::path(v9test::TestDir()) / "rscfake" / "noentry.DLL", t->rsc_ / "prd90411.DLL",
                       fs::copy_options::overwrite_existing);
       }},
  };
  Module("mqd9");
  Sheet({"0x0411"});
  // The default is the same language as the current one, so a failed load has nothing to fall back
  // to and both messages are expected.
  UserIni("[CurrentLangID]\nLangID=0x0411\n[DefaultLangID]\nLangID=0x0411\n");
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // The rounds share one recorder. The hooks capture the fixture and not rec_ itself, so
    // assigning a new value here keeps them working.
    rec_ = Recorder{};
    // Each maker replaces the file left by the round before, so the order of the table does not
    // matter.
    d.make(this);
    CICMCountry c;
    EXPECT_EQ(c.LoadLangDll("prd9"), 0u);
    EXPECT_EQ(rec_.errors, (std::vector<std::string>{"The Resource DLL( prd90411.DLL ) is invalid!",
                                                     "No valid DLL to use!"}));
    EXPECT_EQ(rec_.exits, std::vector<int>{1});
  }
}

// A file with a fitting name is enough for the constructor to count 0x0409 as installed. The
// single error comes from the load, which finds the content unusable and takes the default 0x0411.
TEST_F(Country, GarbageModuleOfTheCurrentLanguageFallsBack) {
  Module("mqd9");
  Garbage("mqd90409.DLL");
  Sheet({"0x0409", "0x0411"});
  UserIni("[CurrentLangID]\nLangID=0x0409\n[DefaultLangID]\nLangID=0x0411\n");
  CICMCountry c;
  win::ModuleHandle m = c.LoadLangDll("mqd9");
  ASSERT_NE(m, 0u);
  EXPECT_EQ(win::ModuleResources(m)->language, 0x0411);
  win::FreeModule(m);
  EXPECT_EQ(rec_.errors.size(), 1u);
}

TEST_F(Country, UserIniIsLeftAloneWhenNothingChanged) {
  Module("mqd9");
  Sheet({"0x0411"});
  UserIni("[CurrentLangID]\nLangID=0x0411\n");
  { CICMCountry first; }
  // The baseline is taken after the first construction, because that one adds the language list to
  // user.ini. The second construction computes the same values and should have nothing to write.
  struct stat before {};
  ASSERT_EQ(stat((rsc_ / "user.ini").c_str(), &before), 0);
  std::string text_before;
  ASSERT_TRUE(win::ReadFile(win::FromFsPath(rsc_ / "user.ini"), text_before));
  { CICMCountry second; }
  struct stat after {};
  ASSERT_EQ(stat((rsc_ / "user.ini").c_str(), &after), 0);
  std::string text_after;
  ASSERT_TRUE(win::ReadFile(win::FromFsPath(rsc_ / "user.ini"), text_after));
  EXPECT_EQ(before.st_ino, after.st_ino);  // a rewrite renames a new file into place
  EXPECT_EQ(text_before, text_after);
}

TEST_F(Country, RemovedLanguageLeavesNoStaleEntry) {
  Module("mqd9");
  Module("mqd9", "mqd90409.DLL");
  Sheet({"0x0411", "0x0409"});
  UserIni("[CurrentLangID]\nLangID=0x0411\n");
  { CICMCountry c; EXPECT_EQ(c.GetUserLangCount(), 2); }
  // The first chooser stored two entries. The next one must shrink the count and also clear
  // Lang0001, or a reader of user.ini would still find the removed language.
  fs::remove(rsc_ / "mqd90409.DLL");
  CICMCountry c;
  EXPECT_EQ(c.GetUserLangCount(), 1);
  EXPECT_EQ(c.GetUserLangID(1), 0);
  EXPECT_EQ(Ini("UserLangID", "Lang0001"), "");
  EXPECT_EQ(Ini("UserLangNum", "LangNum"), "0x0001");
}

// Eight threads construct ten choosers each, all working on the same RSC folder and user.ini. The
// file starts without a list, so the first constructions also compete to write it.
TEST_F(Country, ConstructionsOnManyThreadsKeepTheListWhole) {
  Module("mqd9");
  Module("mqd9", "mqd90409.DLL");
  Sheet({"0x0411", "0x0409"});
  UserIni("[CurrentLangID]\nLangID=0x0411\n");
  // Worker threads only count mismatches here; the expectation is checked after the join.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        CICMCountry c;
        if (c.GetUserLangCount() != 2 || c.GetUserLangID(0) != 0x0411 || c.GetUserLangID(1) != 0x0409) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(rec_.questions.empty());
}

// The ID goes before the first dot, or at the end if there is none. The kept extension includes
// its dot: ".12345678901234" is 15 bytes. A stem of 130 characters is cut to 127, which leaves no
// room for the ID or the extension.
TEST_F(Country, AddLangIdToFileName) {
  Module("mqd9");
  Sheet({"0x0411"});
  UserIni("[CurrentLangID]\nLangID=0x0411\n");
  CICMCountry c;
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"V9_LTRSPRM.MNT", "V9_LTRSPRM0411.MNT"},
      {"V9_SDP00.TBL", "V9_SDP000411.TBL"},
      {"NODOT", "NODOT0411"},
      {"A.B.C", "A0411.B.C"},
      {"X.123456789012345678", "X0411.12345678901234"},  // the extension keeps 15 bytes
      {std::string(130, 'n') + ".TBL", std::string(127, 'n')},
  };
  for (const Case& k : cases) {
    std::string s = k.in;
    c.AddLangIDToFileName(s);
    EXPECT_EQ(s, k.out) << k.in;
  }
  // Twelve bytes hold 11 characters and the terminator, so LONGNAME0411.X is cut to LONGNAME041.
  char small[12] = "LONGNAME.X";
  c.AddLangIDToFileName(small, sizeof small);
  EXPECT_STREQ(small, "LONGNAME041");
}

}  // namespace
