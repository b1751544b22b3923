#pragma once
// The trace windows on screen (Qt's offscreen platform): the language module,
// the installed tables, the graph and grid controls, the application's three
// trace templates in an MDI main window, and the emulated amplifier behind the
// real link; screenshots go to build/screenshots.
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
#include "traces/rtm_view.h"
#include "traces/trace_docs.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"


class TraceScreens : public TraceTest, protected v9test::MdiProgram {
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
  static void SelectTab(CTraceViewBase* v, int id, int tab) {
    v->m_wndTab.SetCurSel(tab);
    fw::NMHDR h;
    h.hwndFrom = v->m_wndTab.m_hWnd;
    h.idFrom = static_cast<fw::UINT_PTR>(id);
    h.code = fw::TCN_SELCHANGE;
    fw::LRESULT result = 0;
    v->OnNotify(static_cast<fw::WPARAM>(id), reinterpret_cast<fw::LPARAM>(&h), &result);
  }
  static void Shot(fw::CWnd* wnd, const std::string& name) { EXPECT_TRUE(v9test::SaveShot(wnd, name)) << name; }
  // The modal dialog a button of the view opens, on screen, closed by `close`.
  void ShotModal(fw::CWnd* v, int button, int close, const std::string& name) {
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
