// The object monitor after its first read, with a group folded and an object
// selected, and the debug sheet's two pages after a STATIC read, on screen.
#include <chrono>
#include <thread>

#include "monitor/dbg_sheet.h"
#include "monitor/omn_view.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/dialog.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "platform/fw/dc.h"
#include "platform/ocx/grid.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/mdi_program.h"
#include "tests/support/screens.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

namespace {

// Drives the object monitor and the debug sheet against the emulated amplifier, saves screenshots
// of them and measures the object grid's text. SetUp lays out the files, starts the program and
// fills the amplifier's memory. Each test then installs the progress dialog runner before it opens
// a document, because opening runs the first read under such a dialog. Time stands still unless
// that runner advances clock_, so the order is runner, open, Settle, then checks or shots.
class ObjMonScreens : public TraceTest, protected v9test::MdiProgram {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(v9test::InstallOffscreenBackend()); }
  void SetUp() override {
    TraceTest::SetUp();
    namespace fs = std::filesystem;
    const fs::path bin(v9test::BinDir());
    // The copy replaces a table already in place; without the option copy_file throws when the
    // target exists.
    fs::copy_file(bin / "RSC/V9_ObjMon.tbl", Path("RSC/V9_ObjMon.tbl"), fs::copy_options::overwrite_existing);
    for (const char* clip : {"pc2amp.avi", "amp2pc.avi"}) fs::copy_file(bin / clip, Path(clip));
    ocx::RegisterGridControl();
    tmpl_ = new fw::CMultiDocTemplate(mqd9::IDR_OBJMON_DOC, FW_RUNTIME_CLASS(CObjectMonitorDoc),
                                      FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CObjectMonitorView));
    ASSERT_TRUE(StartProgram({"Motiq", "Motiq", fw::CRect(0, 0, 1200, 860)}, {tmpl_}));
    Amp().UpdateState([](emu::AmpState& s) {
      s.sys_condition[11] = 2;
      // The cast keeps the low byte: i = 37 gives 259, stored as 3. As 7 is odd, the 256 bytes all
      // differ, so a shifted or repeated cell would show in the RAM page.
      for (std::size_t i = 0; i < 0x100; ++i) s.ram[0x12000 + i] = static_cast<std::uint8_t>(i * 7);
    });
    fw::SetClock(&clock_);
    gwCommActivity = 0;
    dwDlgBackColor = fw::GetSysColor(fw::COLOR_BTNFACE);  // as the shell publishes it
  }
  void TearDown() override {
    // The observer captures this fixture, so it is removed before the fixture goes away.
    fw::qt::SetModalObserver(nullptr);
    CloseMainWindow();
    fw::ShutdownWindows();
    fw::qt::Sync();
    // clock_ is a member, so it is detached before its lifetime ends.
    fw::SetClock(nullptr);
    EndProgram();
    gwCommActivity = 0;
    TraceTest::TearDown();
  }
  static void Settle() { v9test::SettleWindows(); }
  static void Shot(fw::CWnd* wnd, const std::string& name) { EXPECT_TRUE(v9test::SaveShot(wnd, name)) << name; }
  // Progress dialogs run on the manual clock until their work is done.
  void RunProgressDialogs() {
    fw::qt::SetModalObserver([this](fw::CWnd* d) {
      auto* dlg = static_cast<fw::CDialog*>(d);
      // The limit is real time, since the manual clock moves only inside this loop; a read that
      // never finishes gives up after 20 seconds instead of hanging the test.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (dlg->ContinueModal() && std::chrono::steady_clock::now() < until) {
        clock_.Advance(100);
        fw::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }

  fw::ManualClock clock_;
  fw::CMultiDocTemplate* tmpl_ = nullptr;
};

TEST_F(ObjMonScreens, TheWindowAfterItsFirstReadAndTheDebugPages) {
  RunProgressDialogs();
  auto* doc = dynamic_cast<CObjectMonitorDoc*>(tmpl_->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<CObjectMonitorView*>(doc->GetFirstView());
  ASSERT_NE(v, nullptr);
  Settle();
  ASSERT_FALSE(tmpl_->GetDocuments().empty()) << "the first read succeeded";
  EXPECT_EQ(v->GetParentFrame()->GetWindowText(), fw::LoadString(mqd9::IDS_OBJMON_TITLE));
  Shot(v->GetParentFrame(), "objmon_window");
  // The motion group folded, a writable object selected.
  CEditableGrid& g = v->m_wndObjectGrid;
  // Row 0 is the grid's header, so 0 can stand for "not found" in the checks below.
  int motion = 0, speed = 0;
  for (const auto& e : doc->m_Entries) {
    if (e->index == 0x6000 && e->IsGroup()) motion = e->row;
    if (e->index == 0x2000 && e->subIndex == 0x05) speed = e->row;
  }
  ASSERT_GT(motion, 0);
  ASSERT_GT(speed, 0);
  // Column 0 of a group row folds it on the selection change, so the row is reached in column 3
  // and column 0 entered last. OnGridClick then ends the press, which lets a later one fold again.
  g.SetCol(3);
  g.SetRow(motion);
  g.SetCol(0);
  v->OnGridClick();
  g.SetCol(3);
  g.SetRow(speed);
  v->OnGridClick();
  Settle();
  EXPECT_TRUE(v->GetDlgItem(mqd9::IDC_OBJMON_WRITE)->IsWindowEnabled());
  Shot(v->GetParentFrame(), "objmon_selected");

  CDbgSheet sheet(main_);
  ASSERT_TRUE(sheet.Create(main_));
  fw::input::Click(sheet.m_pRamMonitor, mqd9::IDC_DBG_STATIC);
  sheet.m_pRamMonitor->SelectCell(0, 8, 2);
  Settle();
  Shot(&sheet, "dbg_ram_monitor");
  // Pages count from 0, so this is the second one.
  sheet.SetActivePage(1);
  Settle();
  Shot(&sheet, "dbg_force_io");
}

TEST_F(ObjMonScreens, TheRangeColumnWasTooNarrowForTheWidestRangeOfADoubleWord) {
  RunProgressDialogs();
  auto* doc = dynamic_cast<CObjectMonitorDoc*>(tmpl_->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<CObjectMonitorView*>(doc->GetFirstView());
  ASSERT_NE(v, nullptr);
  Settle();
  CEditableGrid& g = v->m_wndObjectGrid;
  fw::CClientDC dc(&g);
  ASSERT_NE(g.GetFont(), nullptr);
  fw::CFont* old = dc.SelectObject(g.GetFont());
  const int ppi = dc.GetDeviceCaps(fw::LOGPIXELSX);
  // Shows that the widest range was really among the measured cells; without it a table lacking
  // such an object would pass.
  bool long_range = false;
  for (const auto& e : doc->m_Entries) {
    if (e->IsGroup()) continue;
    // Columns 0 and 1 hold the fold mark and the group's index, which object rows leave blank.
    for (int c = 2; c < CObjectMonitorView::kObjectColumns; ++c) {
      const std::string text = g.GetTextMatrix(e->row, c);
      long_range = long_range || text == "-2147483648 - 2147483647";
      // Column widths are in twips, 1440 to the inch: at 96 pixels per inch, 1500 twips are 100
      // pixels, which leaves 96 for text.
      const int room = static_cast<int>(g.GetColWidth(c) * ppi / 1440) - 4;  // the cell's text margins
      EXPECT_LE(dc.GetTextExtent(text).cx, room) << "row " << e->row << " column " << c << ": " << text;
    }
  }
  // The old font goes back before dc is destroyed, so the grid's font is not left selected in it.
  dc.SelectObject(old);
  EXPECT_TRUE(long_range) << "the table has an object of the widest range";
}

}  // namespace
