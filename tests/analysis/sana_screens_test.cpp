// The servo analysis window on screen: empty, and with a response the
// emulated amplifier's motor gave, its cursor at the resonance; its printed
// page and its preview.
#include <QWidget>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <thread>

#include "analysis/sana_doc.h"
#include "analysis/sana_result.h"
#include "analysis/sana_view.h"
#include "link/core/transaction.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

namespace {

std::string SanaShotDir() {
  const std::filesystem::path dir = std::filesystem::path(v9test::TestDir()).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

class SanaScreens : public TraceTest {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(fw::qt::InstallBackend());
  }
  void SetUp() override {
    TraceTest::SetUp();
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    fw::AfxSetResourceHandle(module_);
    InstallDefinitionTables();
    ocx::RegisterGraphControl();
    previous_app_ = fw::AfxGetApp();
    app_ = std::make_unique<fw::CWinApp>("Motiq");
    fw::AfxSetApp(app_.get());
    template_ = new fw::CMultiDocTemplate(mqd9::IDR_SANA_DOC, FW_RUNTIME_CLASS(CSanaDoc), FW_RUNTIME_CLASS(CChildFrame),
                                          FW_RUNTIME_CLASS(CSanaView));
    app_->AddDocTemplate(template_);
    srvUieSetAppServices({[this](const char*) -> fw::CDocTemplate* { return template_; },
                          [](fw::CDocument*) { return std::string(); }, {}, {}, {}, {}});
    main_ = new fw::CMDIFrameWnd;
    app_->m_pMainWnd = main_;
    ASSERT_TRUE(main_->CreateFrame("Motiq", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 1400, 900), nullptr, 0));
    main_->ShowWindow(fw::SW_SHOW);
    SetLine(Line::kDirectUsb);
    Onc_SetWaitHook([](std::uint32_t ms) { Amp().AdvanceClock(static_cast<std::int64_t>(ms) * 1000); });
    gwCommActivity = 0;
  }
  void TearDown() override {
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    fw::ShutdownWindows();
    fw::qt::Sync();
    srvUieSetAppServices({});
    fw::AfxSetApp(previous_app_);
    app_.reset();
    SanaResult_Release(SanaResult());
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    Onc_SetWaitHook(nullptr);
    gwCommActivity = 0;
    TraceTest::TearDown();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      fw::PumpUntilIdle();
      fw::qt::Sync();
    }
  }
  static bool RunUntilIdle(CSanaView* v) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (v->Measuring()) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (!fw::PumpMessage()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Settle();
    return true;
  }
  void Shot(fw::CWnd* wnd, const std::string& name) {
    const std::string path = SanaShotDir() + "/" + name + ".png";
    EXPECT_TRUE(fw::qt::SaveScreenshot(wnd, path)) << path;
  }

  win::ModuleHandle module_ = 0;
  fw::CWinApp* previous_app_ = nullptr;
  std::unique_ptr<fw::CWinApp> app_;
  fw::CMultiDocTemplate* template_ = nullptr;
  fw::CMDIFrameWnd* main_ = nullptr;
};

TEST_F(SanaScreens, TheWindowEmptyAndWithAMeasuredResponseAndItsPage) {
  auto* doc = dynamic_cast<CSanaDoc*>(template_->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  CSanaView* v = nullptr;
  for (fw::CView* view : doc->GetViews()) v = v ? v : dynamic_cast<CSanaView*>(view);
  ASSERT_NE(v, nullptr);
  v->GetParentFrame()->MoveWindow(0, 0, 1300, 840);
  Settle();
  Shot(v->GetParentFrame(), "sana_view_empty");
  fw::input::Click(v, mqd9::IDC_SANA_START_STOP);
  ASSERT_TRUE(RunUntilIdle(v));
  ASSERT_EQ(SanaResult().nPoints, kSanaEntries);
  // The cursor at the resonance.
  int best = 0;
  double gap = 1e9;
  for (int c = 200; c < kSanaPoints - 1; ++c) {
    v->MoveCursor(c);
    const double d = std::abs(v->m_Graph.GetProperty(ocx::graph::kCursorFrequency).ToDouble() - 560.0);
    if (d < gap) gap = d, best = c;
  }
  v->MoveCursor(best);
  EXPECT_NE(v->m_btnStartStop.GetBitmap(), nullptr);
  EXPECT_NE(v->m_btnStartStop.GetStyle() & fw::BS_BITMAP, 0u);
  Settle();
  Shot(v->GetParentFrame(), "sana_view_measured");
  const QImage shot(QString::fromStdString(SanaShotDir() + "/sana_view_measured.png"));
  ASSERT_FALSE(shot.isNull());

  const std::string pdf = SanaShotDir() + "/sana_print.pdf";
  fw::qt::PrintNextJobToPdf(pdf);
  v->OnFilePrintDirect();
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  EXPECT_EQ(fwqt_test::ReadPdfPages(pdf).count, 1);
  EXPECT_EQ(fwqt_test::PdfTextOutsidePrintableArea(pdf), std::vector<std::string>{});
  const std::string png = SanaShotDir() + "/sana_print_preview.png";
  fw::qt::PreviewNextJobToPng(png);
  v->OnFilePrintPreview();
  Settle();
  EXPECT_TRUE(fw::qt::LastJobFileWritten());
}

}  // namespace
