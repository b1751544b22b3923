// The communication setup and check on screen (pictures in
// <build>/screenshots/): the setup of a direct COM route and of a QX bus
// route, and the check after a scan against the emulator on a pseudo-terminal.
#include <stdlib.h>

#include <vector>


#include "emulator/amplifier.h"
#include "emulator/server.h"
#include "link/amplifier/link_reset.h"
#include "platform/fw/input.h"
#include "platform/loader/motiqif.h"
#include "resources/mqd9/ids.h"
#include "shell/comm_check_dlg.h"
#include "shell/comm_setup_dlg.h"
#include "tests/shell/shell_screens.h"

namespace fwqt_test {
namespace {

using namespace mqd9;

class CommDialogScreens : public ShellScreens {
 protected:
  void SetUp() override {
    ShellScreens::SetUp();
    std::ofstream(root_ / "V9_SERVO.SET")
        << "SERVO\ncaption\nVEL, COM2, 19200, 2, 3000, 8, 2, 0, 0\n\n0,1,0\n1\n0\n3,250,0,1\n192.168.0.9\n\n0\n0\n";
  }
  void TearDown() override {
    PrdLink_Reset();
    ShellScreens::TearDown();
  }
};

TEST_F(CommDialogScreens, SetupOfTheDirectAndTheQxRoute) {
  CUieCommSetDlg direct;
  const QImage img = Show(direct, "commset_direct");
  ASSERT_FALSE(img.isNull());
  EXPECT_GT(CountNot(img, img.pixel(2, 2)), 3000);
  CUieCommSetDlg qx;
  EXPECT_FALSE(Show(qx, "commset_qx", [](fw::CWnd* d) {
                 fw::input::Click(d, IDC_COMMSET_ROUTE_QX);
                 fw::input::Click(d, IDC_COMMSET_COM);
               }).isNull());
}

// The fault: nine Tab presses changed no pixel (the focus was not drawn).
TEST_F(CommDialogScreens, TheFocusIsDrawnWhereTabMovesIt) {
  CUieCommSetDlg dlg;
  std::vector<QImage> shots;
  Show(dlg, "commset_focus", [&](fw::CWnd* d) {
    for (int i = 0; i < 5; ++i) {
      fw::qt::Sync();
      shots.push_back(W(d)->grab().toImage());
      fw::input::Key(fw::VK_TAB);
    }
  });
  ASSERT_EQ(shots.size(), 5u);
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i], shots[i - 1]) << "Tab " << i;
}

TEST_F(CommDialogScreens, CheckAfterAScan) {
  emu::Amplifier amp;
  emu::Server server(amp);
  server.SetLineFormat(*emu::ParseLineFormat("loader:9600"));
  const std::string pty = server.OpenPty();
  ASSERT_FALSE(pty.empty());
  ::setenv("V9_COM2", pty.c_str(), 1);
  const CUieCommCheckDlg::Timing kept = CUieCommCheckDlg::timing();
  CUieCommCheckDlg::timing() = {1000, 40, 100};  // long enough for a loaded machine's answer
  dwDlgBackColor = fw::RGB(240, 240, 240);  // the host's dialog colour
  fw::ManualClock clock;
  fw::SetClock(&clock);
  CUieCommCheckDlg dlg;
  const QImage img = Show(dlg, "commcheck", [&](fw::CWnd* d) {
    fw::input::Click(d, fw::IDOK);
    for (int i = 0; i < 20 && CUieCommCheckDlg::Running(); ++i) {
      clock.Advance(CUieCommCheckDlg::kPeriodMs);
      fw::PumpUntilIdle();
    }
    EXPECT_FALSE(CUieCommCheckDlg::Running());
    EXPECT_EQ(gCommCheckTable[2].result, 1);
  });
  fw::SetClock(nullptr);
  ASSERT_FALSE(img.isNull());
  CUieCommCheckDlg::timing() = kept;
  ::unsetenv("V9_COM2");
}

}  // namespace
}  // namespace fwqt_test
