// Start-up, the loop's forwarding and the stop of the plug-in, through the
// real loader shell.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/sync.h"
#include "tests/platform/loader/motiq_fixture.h"
#include "tests/support/test_paths.h"

namespace {

// Every line in order, each found after the one before it.
void ExpectInOrder(const MotiqRun& run, const std::vector<std::string>& texts) {
  int at = 0;
  for (const std::string& t : texts) {
    const int i = run.Find(t, at);
    ASSERT_GE(i, 0) << "missing after line " << at << ": " << t << "\n" << run.Text();
    at = i + 1;
  }
}

TEST_F(MotiqTest, StartsInOrderRegistersTheTemplatesAndReleasesEverythingAtTheEnd) {
  const MotiqRun run = Run("templates\n");
  EXPECT_EQ(run.exit_code, 0) << run.Text();
  ExpectInOrder(run, {"InitInstance = 1", "SetHost", "InitDocument: 12 templates", "OnCreate = 0", "ready"});
  ExpectInOrder(run, {
                         "template 130 CPrmNewEditDoc CPrmChildFrame CPrmNewEditView [Para] [.V9P]",
                         "template 133 CPldEditDoc CChildFrame CPldEditView [PldData] [.V9L]",
                         "template 135 CRtmDoc CChildFrame CRtmView [RMonitor] [.V9R]",
                         "template 134 CHtmDoc CChildFrame CHtmView [HMonitor] [.V9H]",
                         "template 136 CMnt2Doc CChildFrame CMonitor2View [Monitor2] [.MN2]",
                         "template 137 CFftDoc CChildFrame CFftView [DAduvere3] [.V9F]",
                         "template 139 CDgnNmvDoc CChildFrame CDgnNmvView [DgnNomove] [.NMV]",
                         "template 365 CSanaDoc CChildFrame CSanaView [AMonitor] [.V9B]",
                         "template 138 CPldTqEditDoc CChildFrame CPldTqEditView [PldData2] [.V9V]",
                         "template 155 CTraceDoc CChildFrame CRtmView [Trace] []",
                         "template 162 CFineTuneDoc CChildFrame CFineTuneView [FineTune] [.V9FT]",
                         "template 163 CObjectMonitorDoc CChildFrame CObjectMonitorView [ObjectMonitor] [.V9O]",
                     });
  // The stop: the plug-in may close, its frame object goes with the window,
  // then both ends of the instance, then the library.
  ExpectInOrder(run, {"SaveAllModified = 1", "OnClose = 0", "frame object deleted", "ExitInstance = 0",
                      "library end: ExitInstance = 0", "plug-in unloaded"});
  EXPECT_FALSE(run.Has("box ")) << run.Text();
}

TEST_F(MotiqTest, TheMenuGetsTheLanguagesAndLosesTheAmplifierSubMenu) {
  const MotiqRun run = Run("menu\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  // The setup menu ends with the language menu; the chosen language is checked.
  ExpectInOrder(run, {"menu [設定(&S)]", "32772 [通信設定(&C)...]", "menu [言語(&L)]", "32961 [日本語] checked",
                      "menu [編集(&E)]"});
  EXPECT_FALSE(run.Has("32950")) << run.Text();
  EXPECT_FALSE(run.Has("サーボアンプ／サーボモータ"));
  // Without Scp the tools menu has no fast load and no debug entry.
  EXPECT_FALSE(run.Has("32780")) << run.Text();
  EXPECT_FALSE(run.Has("32781"));
  // The shell's own menus stand around the plug-in's.
  ExpectInOrder(run, {"menu [ファイル(&F)]", "menu [設定(&S)]", "menu [表示(&V)]", "menu [ウィンドウ(&W)]",
                      "menu [ヘルプ(&H)]"});
}

TEST_F(MotiqTest, WithScpTheToolsMenuGetsFastLoadAndDebugOnceAlsoAfterAWindowOpens) {
  Write("Motiq.INI", "[Motiq]\nScp=1\n");
  // Opening a window activates its frame, which extends the menu a second time.
  const MotiqRun run = Run("command 32927\nmenu\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  ExpectInOrder(run, {"menu [ツール(&T)]", "32815 [サーボアナライズ(&A)]", "32817 [安全ローダ(&W)...]", "----",
                      "32781 [ﾊﾟﾗﾒﾀ高速ﾛｰﾄﾞ]", "----", "32780 [ﾃﾞﾊﾞｯｸﾞ(&D)]", "menu [表示(&V)]"});
  EXPECT_EQ(run.Count("32780 ["), 1) << run.Text();
  EXPECT_EQ(run.Count("menu [言語(&L)]"), 1) << run.Text();
  // The fast-load entry's check follows the setting, and the command flips it.
  const MotiqRun again = Run("update 32781\ncommand 32781\nupdate 32781\n");
  ExpectInOrder(again, {"update 32781 enabled", "update 32781 enabled checked"});
  EXPECT_NE(Read("Motiq.INI").find("ParaLoadFast=1"), std::string::npos);
}

// The fault: with Scp the tools menu held "診断プログラム(&D)..." and the
// debug entry "ﾃﾞﾊﾞｯｸﾞ(&D)". Each popup of the menu bar, with a parameter
// window's menu in it, and the menu bar itself: no two items share a mnemonic.
TEST_F(MotiqTest, NoTwoItemsOfAMenuShareAMnemonic) {
  Write("Motiq.INI", "[Motiq]\nScp=1\n");
  const MotiqRun run = Run("command 32927\nmenu\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  std::vector<std::map<char, std::string>> seen(1);  // by depth: mnemonic -> item
  int items = 0;
  for (const std::string& line : run.lines) {
    const std::size_t indent = line.find_first_not_of(' ');
    const std::size_t open = line.find(" [");
    if (indent == std::string::npos || open == std::string::npos || line.back() != ']') continue;
    const std::string head = line.substr(indent, open - indent);
    if (head != "menu" && head.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::size_t depth = indent / 2;
    const std::string text = line.substr(open + 2, line.size() - open - 3);
    seen.resize(depth + 1);
    ++items;
    for (std::size_t at = 0; (at = win::Cp932Find(text, '&', at)) != std::string::npos && at + 1 < text.size(); at += 2) {
      if (text[at + 1] == '&') continue;
      const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1])));
      const auto [it, fresh] = seen[depth].emplace(key, text);
      EXPECT_TRUE(fresh) << "\"" << text << "\" and \"" << it->second << "\"";
      break;
    }
    if (head == "menu") seen.resize(depth + 1), seen.emplace_back();
  }
  EXPECT_GT(items, 40) << run.Text();
}

TEST_F(MotiqTest, AMissingLanguageModuleFallsBackToTheDefaultLanguage) {
  // English is chosen and offered, but its module is no module.
  Write("RSC/mqd90409.DLL", "this is not a module");
  Write("RSC/user.ini", "[CurrentLangID]\nLangID=0x0409\n[DefaultLangID]\nLangID=0x0411\n");
  const MotiqRun run = Run("menu\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  ExpectInOrder(run, {"The Resource DLL( mqd90409.DLL ) is invalid!", "The Resource DLL( Oth90409.DLL ) is invalid!",
                      "InitInstance = 1"});
  // The Japanese texts are in force, and both languages are offered.
  ExpectInOrder(run, {"menu [設定(&S)]", "menu [言語(&L)]", "32961 [日本語]", "32962 [English]"});
}

TEST_F(MotiqTest, NoLanguageModuleAtAllEndsTheProcess) {
  fs::remove(root_ / "RSC/mqd90411.DLL");
  const MotiqRun run = Run("menu\n");
  EXPECT_EQ(run.exit_code, 1) << run.Text();
  EXPECT_TRUE(run.Has("No valid DLL to use!")) << run.Text();
  EXPECT_FALSE(run.Has("ready"));
}

TEST_F(MotiqTest, FrameTimersReachThePlugin) {
  const MotiqRun run = Run("advance 1000\ntool-message\nadvance 600\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  // The alarm watch runs every 300 ms from the start.
  EXPECT_TRUE(run.Has("advance 1000: OnTimer(219) x3")) << run.Text();
  // The tool's request starts the 250 ms timer beside it, which stops when it
  // takes the request at its first tick (here without a start file: the
  // connection type is refused).
  EXPECT_TRUE(run.Has("advance 600: OnTimer(219) x2 OnTimer(220) x1")) << run.Text();
}

TEST_F(MotiqTest, TheStatusBarHasItsThreePanes) {
  const MotiqRun run = Run("status\n");
  ExpectInOrder(run, {"pane 0 [レディ]", "pane 1 []", "pane 2 []"});
}

TEST_F(MotiqTest, TheWindowPlacementIsStoredAtCloseAndAppliedAtTheNextStart) {
  MotiqRun run = Run("window\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  const std::string ini = Read("Motiq.INI");
  EXPECT_NE(ini.find("MainWndZoomed=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MainWndW="), std::string::npos) << ini;

  Write("Motiq.INI", "[Display]\nMainWndZoomed=0\nMainWndX=10\nMainWndY=10\nMainWndW=800\nMainWndH=600\n");
  run = Run("window\n");
  EXPECT_TRUE(run.Has("window 10 10 800 600 normal visible")) << run.Text();
  // Beyond the screen (1280 x 1024 less 50) the stored rectangle is not applied.
  Write("Motiq.INI", "[Display]\nMainWndZoomed=0\nMainWndX=10\nMainWndY=990\nMainWndW=800\nMainWndH=600\n");
  run = Run("window\n");
  EXPECT_FALSE(run.Has("window 10 990")) << run.Text();
  Write("Motiq.INI", "[Display]\nMainWndZoomed=1\n");
  run = Run("window\n");
  EXPECT_TRUE(run.Has("maximized visible")) << run.Text();
}

// The fault: a tool refused to close for a safety loader it had not started
// (another tool's, which talks through that tool). Only its own loader keeps
// a tool open; while any runs, no second one is started (one per user).
TEST_F(MotiqTest, AnotherToolsSafetyLoaderDoesNotKeepTheWindowOpen) {
  ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
  {
    win::NamedMutex wardlok("Global\\WDLAppMutex");
    ASSERT_TRUE(wardlok.Valid());
    const MotiqRun run = Run("update 32817\nclose\n");
    ExpectInOrder(run, {"update 32817 disabled", "SaveAllModified = 1", "OnClose = 0", "closed"});
    EXPECT_FALSE(run.Has("安全ローダを実行中です。")) << run.Text();
  }
  ::unsetenv("V9_RUNTIME_DIR");
}

TEST_F(MotiqTest, SingleWindowKindsOpenOnce) {
  const MotiqRun run = Run("update 32810\ncommand 32810\nupdate 32810\ncall isSanaOthersOpened\ncall isOthersOpened\n"
                           "documents\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  ExpectInOrder(run, {"update 32810 enabled", "update 32810 disabled", "call isSanaOthersOpened = 1",
                      "call isOthersOpened = 1", "document 134 CHtmDoc"});
}

TEST_F(MotiqTest, TheLastLanguageChoiceIsStoredAtTheEnd) {
  // English offered through copies of the Japanese modules.
  fs::copy_file(root_ / "RSC/mqd90411.DLL", root_ / "RSC/mqd90409.DLL");
  fs::copy_file(root_ / "RSC/Oth90411.DLL", root_ / "RSC/Oth90409.DLL");
  const MotiqRun run = Run("command 32962\ncommand 32961\ncommand 32962\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  // Japanese (32961) is in force: choosing it asks for no restart.
  EXPECT_EQ(run.Count("言語を変更しました。\\nServobench for Vantor Servo Systemを再起動して下さい。"), 2) << run.Text();
  // Nothing is stored before the end, then only the last choice.
  const std::string user = Read("RSC/user.ini");
  EXPECT_NE(user.find("[CurrentLangID]\nLangID=0x0409"), std::string::npos) << user;
}

// The fault: choosing the language in force asked for a restart.
TEST_F(MotiqTest, ChoosingTheLanguageInForceAsksNothingAndKeepsIt) {
  fs::copy_file(root_ / "RSC/mqd90411.DLL", root_ / "RSC/mqd90409.DLL");
  fs::copy_file(root_ / "RSC/Oth90411.DLL", root_ / "RSC/Oth90409.DLL");
  const MotiqRun run = Run("command 32961\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_EQ(run.Count("言語を変更しました。"), 0) << run.Text();
  EXPECT_NE(Read("RSC/user.ini").find("[CurrentLangID]\nLangID=0x0411"), std::string::npos) << Read("RSC/user.ini");
}

TEST_F(MotiqTest, TheAboutBoxShowsTheInstalledVersion) {
  const MotiqRun run = Run("command 57664\n");
  EXPECT_TRUE(run.Has("dialog 100 [バージョン情報] -> IDCANCEL")) << run.Text();
}

TEST_F(MotiqTest, AMissingOrBrokenPluginEndsWithAClearMessage) {
  MotiqRun run = Run("menu\n", "", (root_ / "libV9_Bench.so").string());
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_TRUE(run.Has("does not exist")) << run.Text();

  Write("libV9_Bench.so", "garbage, no shared object");
  run = Run("menu\n", "", (root_ / "libV9_Bench.so").string());
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_TRUE(run.Has("cannot be loaded")) << run.Text();

  // A shared object of another kind: no entry.
  run = Run("menu\n", "", std::string(v9test::BinDir()) + "/libMotiqIf.so");
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_TRUE(run.Has("is no series plug-in")) << run.Text();
  EXPECT_FALSE(run.Has("InitInstance"));
}

TEST_F(MotiqTest, ExitAfterStartupStopsAtOnce) {
  const MotiqRun run = Run("", "--exit-after-startup");
  EXPECT_EQ(run.exit_code, 0) << run.Text();
  ExpectInOrder(run, {"ready", "OnClose = 0", "library end: ExitInstance = 0", "plug-in unloaded"});
}

TEST_F(MotiqTest, AScriptErrorStillStopsThePlugin) {
  const MotiqRun run = Run("no-such-command\n");
  EXPECT_EQ(run.exit_code, 6);
  EXPECT_TRUE(run.Has("unknown command no-such-command")) << run.Text();
  // The stop runs as after any script.
  EXPECT_TRUE(run.Has("plug-in unloaded"));
}

// A number that is not one (or does not fit) stops the script instead of
// running command 0 or winding the clock round.
TEST_F(MotiqTest, AScriptNumberThatIsNotOneStopsTheScript) {
  const MotiqRun run = Run("advance -1\nupdate 32775\n");
  EXPECT_EQ(run.exit_code, 6);
  EXPECT_TRUE(run.Has("script: line 1: not a number of milliseconds: -1")) << run.Text();
  EXPECT_FALSE(run.Has("update 32775"));
}

// A menu command whose window is not there is shown disabled and does not run:
// the window does not exist (the main tool bar), its dialog's template is
// missing from the language module, or the program it starts is not installed.
TEST_F(MotiqTest, CommandsWhoseWindowIsNotThereAreDisabled) {
  const struct {
    unsigned id;
    const char* what;
  } kDead[] = {
      {32813, "View > tool bar"},
      {32817, "Tools > safety loader (not installed)"},
  };
  std::string script;
  for (const auto& c : kDead) script += "update " + std::to_string(c.id) + "\ncommand " + std::to_string(c.id) + "\n";
  const MotiqRun run = Run(script);
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  for (const auto& c : kDead) {
    EXPECT_TRUE(run.Has("update " + std::to_string(c.id) + " disabled")) << c.what << "\n" << run.Text();
    EXPECT_TRUE(run.Has("command " + std::to_string(c.id) + " not run")) << c.what;
  }
  // Nothing tried to open and failed in silence or with a box.
  EXPECT_FALSE(run.Has("box ")) << run.Text();
  // What has its window stays enabled: among them the new-window, amplifier-type
  // and data-source dialogs of File > New, the type command, the Edit commands,
  // the communication setup and check, monitor 2, the servo analysis, the
  // no-move diagnosis, the real-time trace with its detail command and the
  // fine tuning.
  std::string live_script;
  for (unsigned id : {32810u, 57601u, 57600u, 32773u, 32782u, 32783u, 32785u, 32786u, 32772u, 32779u, 32812u, 32815u, 32927u, 32809u, 32811u, 32807u})
    live_script += "update " + std::to_string(id) + "\n";
  const MotiqRun live = Run(live_script);
  for (unsigned id : {32810u, 57601u, 57600u, 32773u, 32782u, 32783u, 32785u, 32786u, 32772u, 32779u, 32812u, 32815u, 32927u, 32809u, 32811u, 32807u})
    EXPECT_TRUE(live.Has("update " + std::to_string(id) + " enabled")) << id << "\n" << live.Text();
}

// The fault: a folder where the script belongs opened as a file does, and
// the shell started the plug-in, ran nothing and ended with 0 and no word.
TEST_F(MotiqTest, AnUnreadableScriptStopsBeforeThePluginStarts) {
  fs::create_directories(root_ / "scripts");
  for (const char* name : {"no-such-script.txt", "scripts"}) {
    SCOPED_TRACE(name);
    const MotiqRun run = Run("", "--script '" + (root_ / name).string() + "'");
    EXPECT_EQ(run.exit_code, 2) << run.Text();
    EXPECT_TRUE(run.Has("cannot read the script")) << run.Text();
    EXPECT_FALSE(run.Has("InitInstance")) << run.Text();
  }
}

// Started without a display and without --headless, the shell says on standard
// error that it runs without windows and how to end it; the signal ends it.
TEST_F(MotiqTest, WithoutADisplayItSaysItRunsWithoutWindows) {
  const fs::path err = root_ / "stderr.txt";
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM V9_RUNTIME_DIR='" + runtime_.string() + "' '" +
      std::string(v9test::BinDir()) + "/motiq' --program-folder '" + root_.string() + "' --plugin '" + v9test::BinDir() +
      "/libV9_Bench.so' >/dev/null 2>'" + err.string() +
      "' & p=$!; i=0; while ! grep -q 'Ctrl+C' '" + err.string() +
      "' 2>/dev/null && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; kill -TERM $p; wait $p";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string text = Read("stderr.txt");
  EXPECT_NE(text.find("running without windows (Ctrl+C ends it)"), std::string::npos) << text;
}

}  // namespace

namespace {

const char* const kSetup = "SERVO\ncaption\nVEL, COM1, 9600, 3, 2, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n";

// The twelfth line of the setup file: whether the programming tool started the program.
std::string ToolStartLine(const std::string& setup) {
  std::istringstream in(setup);
  std::string line;
  for (int i = 0; i < 12 && std::getline(in, line); ++i) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

TEST_F(MotiqTest, TheStartMarksInTheSetupFileWhetherTheToolStartedTheProgram) {
  Write("V9_SERVO.SET", kSetup);
  MotiqRun run = Run("", "--exit-after-startup --tool");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_EQ(ToolStartLine(Read("V9_SERVO.SET")), "1") << Read("V9_SERVO.SET");
  run = Run("", "--exit-after-startup");
  EXPECT_EQ(ToolStartLine(Read("V9_SERVO.SET")), "0") << Read("V9_SERVO.SET");
}

// An outside program that is not installed is not registered, so its command
// says so with the tool's message instead of failing to start a missing file.
TEST_F(MotiqTest, AnOutsideProgramNotInstalledGivesItsMessage) {
  const MotiqRun run = Run("command 32858\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_TRUE(run.Has("容量選定プログラムを起動できませんでした。")) << run.Text();
}

// Opening goes by the file's kind: a file no kind claims opens no window and
// the open command says the kind cannot be told.
TEST_F(MotiqTest, AFileOfUnknownKindOpensNoWindow) {
  Write("notes.XYZ", "SERVO,VEL,,text of no kind\n");
  const MotiqRun run = Run("file " + (root_ / "notes.XYZ").string() + "\ncommand 57601\ndocuments\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_TRUE(run.Has("ファイルの拡張子からファイルの種類を特定できません。")) << run.Text();
  EXPECT_FALSE(run.Has("document ")) << run.Text();
}

}  // namespace

// SIGTERM ends the program through its main window's close, as the user's
// close would (a test run or tuning stops there), not where it stood.
TEST_F(MotiqTest, ASigtermClosesTheMainWindowAsTheUserWould) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string motiq = std::string(v9test::BinDir()) + "/motiq";
  const std::string folder = root_.string(), plugin = std::string(v9test::BinDir()) + "/libV9_Bench.so";
  ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::execl(motiq.c_str(), "motiq", "--headless", "--program-folder", folder.c_str(), "--plugin", plugin.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::unsetenv("V9_RUNTIME_DIR");
  ::close(out[1]);
  ASSERT_GT(pid, 0);
  FILE* in = ::fdopen(out[0], "r");
  ASSERT_NE(in, nullptr);
  MotiqRun run;
  char buf[4096];
  bool signalled = false;
  while (std::fgets(buf, sizeof buf, in)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    run.Add(line);
    if (!signalled && line == "ready") {
      ::kill(pid, SIGTERM);
      signalled = true;
    }
  }
  std::fclose(in);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(signalled) << run.Text();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal\n" << run.Text();
  EXPECT_EQ(WEXITSTATUS(status), 0) << run.Text();
  ExpectInOrder(run, {"ready", "OnClose = 0", "library end: ExitInstance = 0", "plug-in unloaded"});
}
