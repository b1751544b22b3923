// The main frame's debug sheet: made by the first debug command, shown and
// hidden by the next ones, counted among the other windows while shown.
#include "platform/fw/cmdtarget.h"
#include "platform/fw/input.h"
#include "platform/fw/propsheet.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "platform/loader/commands.h"
#include "shell/main_frame.h"
#include "tests/shell/shell_fixture.h"

namespace {

class DebugSheetFrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    MakeMainWindow();
    main_ = std::make_unique<V9::CMainFrame>(frame_);
    EXPECT_EQ(main_->OnCreate(nullptr), 0);
  }
  void TearDown() override {
    main_.reset();
    ShellTest::TearDown();
  }
  fw::CCmdUI DebugUpdate() {
    fw::CCmdUI ui;
    ui.m_nID = motiq::ID_MENU_DEBUG;
    main_->OnUpdateDebug(&ui);
    return ui;
  }

  std::unique_ptr<V9::CMainFrame> main_;
};

TEST_F(DebugSheetFrameTest, TheDebugCommandMakesTheSheetAndTogglesIt) {
  V9::CMainFrame& f = *main_;
  EXPECT_TRUE(*DebugUpdate().enabled);
  EXPECT_EQ(*DebugUpdate().check, 0);
  EXPECT_EQ(f.isOthersOpened(), 0);
  f.OnMenuDebug();
  ASSERT_TRUE(f.DebugSheetShown());
  EXPECT_EQ(*DebugUpdate().check, 1);
  EXPECT_EQ(f.isOthersOpened(), 1) << "the shown sheet is one of the others";
  // Its title and pages.
  fw::CWnd* sheet = fw::CWnd::GetActiveWindow();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetWindowText(), fw::LoadString(mqd9::IDS_FRAME_DEBUG_CAPTION));
  auto* ps = dynamic_cast<fw::CPropertySheet*>(sheet);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->GetPageCount(), 2);
  f.OnMenuDebug();
  EXPECT_FALSE(f.DebugSheetShown());
  EXPECT_TRUE(sheet->m_hWnd) << "hidden, not destroyed";
  EXPECT_EQ(f.isOthersOpened(), 0);
  f.OnMenuDebug();
  EXPECT_TRUE(f.DebugSheetShown());
  EXPECT_EQ(fw::CWnd::GetActiveWindow(), sheet) << "the same sheet again";
  // Its close button ends the sheet; the next command makes it again.
  fw::input::Click(ps->GetPage(0), mqd9::IDC_DBG_CLOSE);
  session_->Pump();
  EXPECT_FALSE(f.DebugSheetShown());
  EXPECT_EQ(f.isOthersOpened(), 0);
  f.OnMenuDebug();
  EXPECT_TRUE(f.DebugSheetShown());
  main_.reset();  // the frame deletes the sheet with itself
}

}  // namespace
