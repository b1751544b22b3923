// The frame's station commands: the three station dialogs beside the shell's
// window, made once, toggled, and closed together.
#include "onc/station_dlgs.h"
#include "onc/station_state.h"
#include "onc/stations.h"
#include "platform/fw/cmdtarget.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "shell/main_frame.h"
#include "tests/shell/shell_fixture.h"

namespace {

class MainFrameStationsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    MakeMainWindow();
    // A serial route: a direct USB one reaches one station and locks the dialogs.
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL, COM1, 9600, 1, 50, 8, 0, 0, 0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
    frame_->SetWindowPos(nullptr, 40, 30, 900, 700, fw::SWP_NOZORDER);
    main_ = std::make_unique<V9::CMainFrame>(frame_);
    ASSERT_EQ(main_->OnCreate(nullptr), 0);
  }
  void TearDown() override {
    main_.reset();
    EXPECT_EQ(CUieAmpIDSelDlg::Instance(), nullptr);
    EXPECT_EQ(CUieAmpSearchDlg::Instance(), nullptr);
    EXPECT_EQ(CUieAmpNameDlg::Instance(), nullptr);
    ShellTest::TearDown();
  }
  int Check(void (V9::CMainFrame::*handler)(fw::CCmdUI*)) {
    fw::CCmdUI ui;
    (main_.get()->*handler)(&ui);
    return ui.check.value_or(-1);
  }
  std::unique_ptr<V9::CMainFrame> main_;
};

TEST_F(MainFrameStationsTest, TheDialogsOpenAtTheTopRightAndToggle) {
  V9::CMainFrame& f = *main_;
  const fw::CRect frame = frame_->GetWindowRect();
  f.OnSetupAmpid();
  CUieAmpIDSelDlg* sel = CUieAmpIDSelDlg::Instance();
  ASSERT_TRUE(sel && sel->IsWindowVisible());
  const fw::CRect s = sel->GetWindowRect();
  EXPECT_EQ(s.right, frame.right - 6);
  EXPECT_EQ(s.top, frame.top + 74);
  EXPECT_EQ(Check(&V9::CMainFrame::OnUpdateSetupAmpid), 1);
  EXPECT_EQ(f.IsShownAmpSetupDlgs(), 1);

  // The search goes below the selection, with "01 - 10" ticked, and asks
  // before it starts.
  Backend().AnswerNextBox(fw::IDCANCEL);
  f.OnSetupAmpsearch();
  CUieAmpSearchDlg* search = CUieAmpSearchDlg::Instance();
  ASSERT_TRUE(search && search->IsWindowVisible());
  EXPECT_EQ(search->GetWindowRect().top, s.bottom);
  EXPECT_EQ(search->GetWindowRect().right, frame.right - 6);
  EXPECT_EQ(search->IsDlgButtonChecked(mqd9::IDC_AMPSEARCH_RANGE_1_10), 1u);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_AMPSEARCH_NOTICE));
  EXPECT_FALSE(gbAmpSearchRunning);

  // The first naming dialog after the frame's creation stays hidden; the next
  // command shows it.
  f.OnSetupAmpname();
  ASSERT_NE(CUieAmpNameDlg::Instance(), nullptr);
  EXPECT_FALSE(CUieAmpNameDlg::Instance()->IsWindowVisible());
  f.OnSetupAmpname();
  EXPECT_TRUE(CUieAmpNameDlg::Instance()->IsWindowVisible());
  EXPECT_EQ(Check(&V9::CMainFrame::OnUpdateSetupAmpname), 1);

  f.OnSetupAmpid();
  EXPECT_FALSE(sel->IsWindowVisible());
  EXPECT_EQ(Check(&V9::CMainFrame::OnUpdateSetupAmpid), 0);
  EXPECT_EQ(f.CloseAmpSetupDlgs(), 1);
  EXPECT_FALSE(search->IsWindowVisible());
  EXPECT_EQ(f.IsShownAmpSetupDlgs(), 0);
  f.OnSetupAmpid();
  EXPECT_EQ(CUieAmpIDSelDlg::Instance(), sel) << "made once";
  EXPECT_TRUE(sel->IsWindowVisible());
}

}  // namespace
