// The test-run dialogs in the running program against v9amp: they open by
// their menu commands, and the program's end closes them, the last close
// switching the amplifier back online.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/platform/loader/motiq_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/v9amp_process.h"

namespace {

class TrialDialogsRunTest : public MotiqTest {
 protected:
  void SetUp() override {
    MotiqTest::SetUp();
    InstallDefaults();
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

}  // namespace
