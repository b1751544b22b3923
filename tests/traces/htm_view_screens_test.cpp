// The historical trace window on screen with a trace the emulated amplifier
// recorded (the host's move, the default configuration), with the details
// shown and hidden.
#include <strings.h>

#include <QWidget>
#include <chrono>
#include <thread>

#include "emulator/handlers_params.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/grid.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/mdi_program.h"
#include "tests/support/screens.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "traces/htm_view.h"
#include "traces/trace_docs.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

namespace {

class HtmScreens : public TraceTest, protected v9test::MdiProgram {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(v9test::InstallOffscreenBackend()); }
  void SetUp() override {
    TraceTest::SetUp();
    for (const char* name : {"RSC/V9_LTRSPRM0411.MNT", "RSC/V9_DIGIFLG0411.TBL"})
      std::filesystem::copy_file(std::string(v9test::BinDir()) + "/" + name, Path(name));
    InstallDefinitionTables();  // the parameters the recording stores with its trace
    ocx::RegisterGraphControl();
    ocx::RegisterGridControl();
    using T = fw::CMultiDocTemplate;
    templates_[0] = new T(mqd9::IDR_RTM_DOC, FW_RUNTIME_CLASS(CRtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CRtmView));
    templates_[1] = new T(mqd9::IDR_HTM_DOC, FW_RUNTIME_CLASS(CHtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CHtmView));
    templates_[2] =
        new T(mqd9::IDR_TRACE_DOC, FW_RUNTIME_CLASS(CTraceDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CRtmView));
    ASSERT_TRUE(StartProgram({"Motiq", "Motiq", fw::CRect(0, 0, 1400, 900)}, {templates_[0], templates_[1], templates_[2]}));
    SetLine(Line::kDirectUsb);
    Amp().UpdateState([](emu::AmpState& s) {
      s.drive.conditions.host_move.enabled = true;
      emu::LoadParams(s);
    });
    gwCommActivity = 0;
  }
  void TearDown() override {
    CloseMainWindow();
    fw::ShutdownWindows();
    fw::qt::Sync();
    EndProgram();
    for (STrace_Data* t : {static_cast<STrace_Data*>(&gRtmTrace), static_cast<STrace_Data*>(&gHtmTrace)}) {
      TrgEngine().FreeArrays(&t->record);
      TrgEngine().FreeArrays(&t->refRecord);
    }
    gHtmTrace = SHtmTrace_Data{};
    gRtmTrace = SRtmTrace_Data{};
    gwCommActivity = 0;
    TraceTest::TearDown();
  }
  static void Settle() { v9test::SettleWindows(); }
  // The amplifier runs on until the run has ended.
  static bool RunUntilIdle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (gHtmTrace.state != 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      Amp().AdvanceClock(20'000);
      fw::PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Settle();
    return true;
  }
  // Shows a tab's page as a click on the tab does.
  static void SelectTab(CHtmView* v, int tab) {
    v->m_wndTab.SetCurSel(tab);
    fw::NMHDR h;
    h.hwndFrom = v->m_wndTab.m_hWnd;
    h.idFrom = mqd9::IDC_HTM_TAB;
    h.code = fw::TCN_SELCHANGE;
    fw::LRESULT result = 0;
    v->OnNotify(mqd9::IDC_HTM_TAB, reinterpret_cast<fw::LPARAM>(&h), &result);
  }
  static void Shot(fw::CWnd* wnd, const std::string& name) { EXPECT_TRUE(v9test::SaveShot(wnd, name)) << name; }
  // The modal dialog a button of the view opens, on screen, closed by `close`.
  void ShotModal(CHtmView* v, int button, int close, const std::string& name) {
    bool shown = false;
    fw::qt::SetModalObserver([&](fw::CWnd* dlg) {
      fw::qt::Sync();
      Shot(dlg, name);
      shown = true;
      fw::input::Click(dlg, close);
    });
    fw::input::Click(v, button);
    fw::qt::SetModalObserver(nullptr);
    EXPECT_TRUE(shown) << name;
  }

  fw::CDocTemplate* templates_[3] = {};
};

TEST_F(HtmScreens, ARecordedTraceWithTheDetailsShownAndHidden) {
  auto* container = dynamic_cast<CTraceDoc*>(templates_[2]->OpenDocumentFile(nullptr));
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(container->SetTraceType(TRACE_TYPE_HISTORICAL));
  CHtmView* v = gHtmTrace.view;
  ASSERT_NE(v, nullptr);
  // The offscreen screen is 800 pixels wide, narrower than the form: the
  // window is widened inside the main window so that the pages show whole.
  v->GetParentFrame()->MoveWindow(0, 0, 1300, 840);
  // The whole trace on one screen: 50 ms of 0.1 ms samples.
  gHtmTrace.config.time_axis_code = 2;
  v->m_pMonSetting->Refresh();
  Settle();
  Shot(v->GetParentFrame(), "htm_view_empty");
  Amp().AdvanceClock(1'500'000);
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_EQ(gHtmTrace.state, 1);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_waiting");
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(gHtmTrace.record.count, 500u);
  v->m_pCurrent->ApplyCursorKind(1, false);
  v->m_pCurrent->ApplyMovedCursor(1, false);
  v->MoveVCursorA(449);
  v->MoveVCursorB(100);
  v->RefreshCursorReadouts();
  v->GRefresh(1);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_trace");
  // The current-trace and FFT pages over the recorded trace.
  for (int tab : {1, 4}) {
    SelectTab(v, tab);
    Settle();
    Shot(v->GetParentFrame(), tab == 1 ? "htm_view_current_page" : "htm_view_fft_page");
  }
  // The recorded trace read back as the reference behind itself: the reference page.
  ASSERT_TRUE(v->GetHtmDoc()->OnSaveDocument(Path("shown.V9H").c_str()));
  v->GetHtmDoc()->SetRefLoading();
  ASSERT_TRUE(v->GetHtmDoc()->OnOpenDocument(Path("shown.V9H").c_str()));
  v->GetHtmDoc()->ClearRefLoading();
  v->m_pDisplayFit->SetReferenceShown(1);
  v->m_pDisplayFit->SetReferenceOverlay(1);
  v->m_pReference->Refresh();
  v->MoveVCursorA(100);
  v->m_pReference->RefreshReadouts();
  v->GRefresh(1);
  SelectTab(v, 2);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_reference_page");
  for (int tab : {3, 5}) {
    SelectTab(v, tab);
    Settle();
    Shot(v->GetParentFrame(), tab == 3 ? "htm_view_display_fit_page" : "htm_view_colour_page");
  }
  // The comment and the parameter settings the recording stored.
  gHtmTrace.comment = "Host move, 0.1 ms samples\r\nsecond line";
  ShotModal(v, mqd9::IDC_HTM_COMMENT, fw::IDCANCEL, "htm_comment");
  ShotModal(v, mqd9::IDC_HTM_PARAM_INFO, fw::IDOK, "htm_param_info");
  SelectTab(v, 0);
  fw::input::Click(v, mqd9::IDC_HTM_DETAILS);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_trace_details_hidden");
  EXPECT_FALSE(v->m_wndGrid.IsWindowVisible());
}

}  // namespace
