// The test-run dialogs, the servo analysis and fine tuning in the running
// program as scripts/run.sh starts it (motiq with the plug-in in its own
// process, v9amp over TCP as another): each opens by its menu command, its
// motion or output starts, an ending is applied, and the emulator's own state
// log shows the motor stopped, the servo off, the outputs released and the
// amplifier online.
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/loader/motiq_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/v9amp_process.h"

namespace {

using v9test::AmpStateLine;

std::string Get(const AmpStateLine& w, const std::string& name) {
  const auto it = w.find(name);
  return it == w.end() ? std::string() : it->second;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class TrialDialogsRunTest : public MotiqTest {
 protected:
  void SetUp() override {
    MotiqTest::SetUp();
    InstallDefaults();
    // The installed tables beside the language modules (fine tuning reads the parameters' definitions).
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(v9test::BinDir()) / "RSC"))
      if (!fs::exists(root_ / "RSC" / e.path().filename())) fs::create_symlink(e.path(), root_ / "RSC" / e.path().filename());
  }
};

TEST_F(TrialDialogsRunTest, TheJogOpensByItsCommandAndTheProgramsEndSwitchesBackOnline) {
  v9test::V9ampProcess amp;
  ASSERT_FALSE(amp.target().empty()) << "v9amp did not start";
  const MotiqRun run = RunOn(amp.target(),
                             "answer IDOK\ncommand 32789\nupdate 32789\ncommand 32794\n"
                             "call getShownTrialDrvDlgCount\nadvance 500\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_TRUE(run.Has("OFFLINEに切り換えます。 -> IDOK")) << run.Text();
  EXPECT_TRUE(run.Has("update 32789 enabled checked")) << run.Text();
  const int shown = run.Find("call getShownTrialDrvDlgCount = 2");
  ASSERT_GE(shown, 0) << run.Text();
  // The end: both dialogs close, the last one's mode 0 asks to go online.
  const int online = run.Find("ONLINEに切り換えます。", shown);
  EXPECT_GT(online, shown) << run.Text();
  EXPECT_GT(run.Find("SaveAllModified = 1", online), online) << run.Text();
  EXPECT_EQ(run.Count("box "), 2) << run.Text();

  // The amplifier was left online: the next opening asks to take it offline.
  const MotiqRun again = RunOn(amp.target(), "answer IDCANCEL\ncommand 32791\ncall getShownTrialDrvDlgCount\n");
  EXPECT_TRUE(again.Has("OFFLINEに切り換えます。 -> IDCANCEL")) << again.Text();
  EXPECT_TRUE(again.Has("call getShownTrialDrvDlgCount = 0")) << again.Text();
}

// Under an alarm the amplifier refuses the easy mode, and the dialogs say why
// they cannot start (the servo-on failure came instead while the emulator took
// the mode).
TEST_F(TrialDialogsRunTest, UnderAnAlarmTheEasyDialogsSayWhyTheyCannotStart) {
  v9test::V9ampProcess amp({"--alarm=21"});
  ASSERT_FALSE(amp.target().empty()) << "v9amp did not start";
  const MotiqRun run = RunOn(amp.target(),
                             "answer IDOK\ncommand 32801\ncall getShownTrialDrvDlgCount\n"
                             "answer IDOK\ncommand 32802\ncall getShownTrialDrvDlgCount\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_TRUE(run.Has("[NG1]\\nイージーチューニングを起動できない状態です。")) << run.Text();
  EXPECT_TRUE(run.Has("[NG1]\\nパターン運転を起動できない状態です。")) << run.Text();
  EXPECT_FALSE(run.Has("ｻｰﾎﾞｵﾝ切換えできませんでした")) << run.Text();
  EXPECT_EQ(run.Count("call getShownTrialDrvDlgCount = 0"), 2) << run.Text();
  const AmpStateLine last = amp.Last();
  EXPECT_EQ(Get(last, "alarm"), "21");
  EXPECT_EQ(Get(last, "offline"), "0");
  EXPECT_EQ(Get(last, "mode"), "normal");
}

// One way a window that moves the motor or drives outputs ends. The script
// opens it, starts it and ends it; "echo TERM" has the test send motiq
// SIGTERM, "echo STOP" and "echo CONT" stop and continue v9amp.
struct Ending {
  const char* name;
  std::string script;
  std::string running;      // words that one line of the state log shows while it runs
  bool turns = true;        // and the motor turns in that line
  bool short_line = false;  // a short link time-out, so that the stopped line costs little waiting
};

std::ostream& operator<<(std::ostream& os, const Ending& e) { return os << e.name; }

class TrialEndingsRunTest : public TrialDialogsRunTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TrialEndingsRunTest, LeavesTheMotorStoppedServoOffReleasedAndOnline) {
  const Ending& e = GetParam();
  if (e.short_line) Write("V9_SERVO.SET", "SERVO\n-\nVEL, COM1,38400,0,300,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,1\n\n\n");
  v9test::V9ampProcess amp;
  ASSERT_FALSE(amp.target().empty()) << "v9amp did not start";
  const MotiqRun run = RunOn(amp.target(), e.script,
                             {{"TERM", [](pid_t motiq) { ::kill(motiq, SIGTERM); }},
                              {"STOP", [&](pid_t) { amp.Stop(); }},
                              {"CONT", [&](pid_t) { amp.Continue(); }}});
  amp.Continue();
  EXPECT_EQ(run.exit_code, 0) << run.Text();
  if (e.script.find("echo TERM") != std::string::npos) {
    EXPECT_TRUE(run.Has("stop signal: the script ends")) << run.Text();
  }

  // It ran: the emulator showed it.
  const AmpStateLine want = v9test::V9ampProcess::Words(e.running);
  bool ran = false;
  for (const std::string& line : amp.StateLines()) {
    const AmpStateLine w = v9test::V9ampProcess::Words(line);
    bool all = true;
    for (const auto& [name, value] : want) all = all && Get(w, name) == value;
    if (all && (!e.turns || (Get(w, "speed") != "0" && !Get(w, "speed").empty()))) ran = true;
  }
  EXPECT_TRUE(ran) << e.running << "\n" << Lines(amp.StateLines()) << run.Text();

  // And it ended as every ending must leave it (the motor may still coast to rest).
  const auto safe = [](const AmpStateLine& w) {
    return Get(w, "offline") == "0" && Get(w, "servo") == "0" && Get(w, "run") == "none" && Get(w, "speed") == "0" &&
           Get(w, "out") == "00" && Get(w, "fz") == "0" && Get(w, "pulse") == "0";
  };
  EXPECT_TRUE(safe(amp.WaitFor(safe, 3.0))) << Lines(amp.StateLines()) << run.Text();
}

std::string Name(const ::testing::TestParamInfo<Ending>& info) { return info.param.name; }

const Ending kEndings[] = {
    {"JogHeldThenEsc", "answer IDOK\ncommand 32789\npress 1039\nwait 800\nkey Esc\nwait 300\n", "run=jog"},
    {"JogHeldThenTheCloseBox", "answer IDOK\ncommand 32789\npress 1039\nwait 800\nclosebox\nwait 300\n", "run=jog"},
    {"JogHeldThenSigterm", "answer IDOK\ncommand 32789\npress 1039\nwait 800\necho TERM\nwait 10000\n", "run=jog"},
    {"JogHeldWhileTheLineStopsThenEsc",
     "answer IDOK\ncommand 32789\npress 1039\nwait 600\necho STOP\nwait 1500\necho CONT\nwait 300\nkey Esc\nwait 300\n",
     "run=jog", true, true},
    {"HomingThenTheEndButton", "answer IDOK\ncommand 32791\nclick 1043\nwait 500\nclick 8\nwait 300\n", "run=homing"},
    {"EasyTuningThenTheEndButton", "answer IDOK\ncommand 32801\nclick 1984\nwait 800\nclick 1035\nwait 300\n",
     "mode=easy run=pattern"},
    {"PatternOperationThenSigterm", "answer IDOK\ncommand 32802\nclick 1996\nwait 800\necho TERM\nwait 10000\n",
     "mode=easy run=pattern"},
    {"ForcedPulseOutputThenEsc", "answer IDOK\ncommand 32804\nclick 2131\nclick 2067\nwait 200\nkey Esc\nwait 300\n",
     "forced=pulse pulse=1", false},
    {"ServoAnalysisThenSigterm", "command 32815\nclick 2287\nwait 1500\necho TERM\nwait 10000\n", "offline=1 servo=1"},
    {"FineTuningAnalysisThenSigterm", "command 32807\nclick 2369\nwait 1500\necho TERM\nwait 10000\n",
     "offline=1 servo=1"},
    {"FineTuningAdjustmentThenSigterm",
     "command 32807\nclick 2369\nwait 5000\nclick 2388\nwait 1000\necho TERM\nwait 10000\n", "offline=1 servo=1"},
    {"ForcedOutThenTheCloseButton", "answer IDOK\ncommand 32803\nclick 2063\nwait 200\nclick 8\nwait 300\n",
     "forced=signal out=01", false},
    {"ForcedOutThenSigterm", "answer IDOK\ncommand 32803\nclick 2063\nwait 200\necho TERM\nwait 10000\n",
     "forced=signal out=01", false},
};
INSTANTIATE_TEST_SUITE_P(Ending, TrialEndingsRunTest, ::testing::ValuesIn(kEndings), Name);

}  // namespace
