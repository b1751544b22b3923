// The test-run dialogs in the running program against v9amp: they open by
// their menu commands, and the program's end closes them, the last close
// switching the amplifier back online.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/platform/loader/motiq_fixture.h"
#include "tests/support/test_paths.h"

namespace {

// v9amp on an ephemeral TCP port for one test; its target for the link.
class TrialRunAmplifier {
 public:
  TrialRunAmplifier() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      const std::string program = std::string(v9test::BinDir()) + "/v9amp";
      ::execl(program.c_str(), "v9amp", "--tcp=0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = ::fdopen(out[0], "r");
    char line[256] = {};
    int port = 0;
    if (pid_ > 0 && out_ && std::fgets(line, sizeof line, out_) && std::sscanf(line, "tcp 127.0.0.1:%d", &port) == 1)
      target_ = "tcp:127.0.0.1:" + std::to_string(port);
  }
  ~TrialRunAmplifier() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  TrialRunAmplifier(const TrialRunAmplifier&) = delete;
  TrialRunAmplifier& operator=(const TrialRunAmplifier&) = delete;
  const std::string& target() const { return target_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string target_;
};

class TrialDialogsRunTest : public MotiqTest {
 protected:
  void SetUp() override {
    MotiqTest::SetUp();
    for (const char* name : {"V9_SERVO.SET", "V9_SERVO.CON"})
      fs::copy_file(fs::path(v9test::DefaultsDir()) / name, root_ / name);
  }
  MotiqRun RunOn(const std::string& target, const std::string& script) {
    ::setenv("V9_QLI_TARGET", target.c_str(), 1);
    MotiqRun run = Run(script);
    ::unsetenv("V9_QLI_TARGET");
    return run;
  }
};

TEST_F(TrialDialogsRunTest, TheJogOpensByItsCommandAndTheProgramsEndSwitchesBackOnline) {
  TrialRunAmplifier amp;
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

}  // namespace
