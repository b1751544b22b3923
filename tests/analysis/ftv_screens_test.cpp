// The fine-tuning window on screen: fresh, after an analysis of the emulated
// amplifier's machine (the response curves and the recommendation), and after
// the gain adjustment; in the debug mode with its extra controls.
#include <QWidget>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <thread>

#include "analysis/fine_tune_doc.h"
#include "analysis/fine_tune_view.h"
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

// The pictures go to a folder beside the test directory. Creating it again when it already exists
// does no harm, so each caller can simply ask for the path.
std::string FtvShotDir() {
  const std::filesystem::path dir = std::filesystem::path(v9test::TestDir()).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

class FtvScreens : public TraceTest {
 protected:
  static void SetUpTestSuite() {
    // Has to be set before the backend is installed, because Qt picks its platform when the
    // application object is created; offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(fw::qt::InstallBackend());
  }
  void SetUp() override {
    TraceTest::SetUp();
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    // Texts and dialogs are looked up in this module, so it must be set before the template and
    // the windows are made.
    fw::AfxSetResourceHandle(module_);
    InstallDefinitionTables();
    ocx::RegisterGraphControl();
    // Kept so that TearDown can put back the application that was current before this test.
    previous_app_ = fw::AfxGetApp();
    app_ = std::make_unique<fw::CWinApp>("Motiq");
    fw::AfxSetApp(app_.get());
    Write("Motiq.INI", "[FTSettings]\nWorkDir=" + Path("ftwork") + "\n");
    template_ = new fw::CMultiDocTemplate(mqd9::IDR_FINETUNE_DOC, FW_RUNTIME_CLASS(CFineTuneDoc),
                                          FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CFineTuneView));
    app_->AddDocTemplate(template_);
    // The first service returns this fixture's template whatever name is asked for. It captures
    // this, so TearDown replaces the services before the fixture goes away.
    srvUieSetAppServices({[this](const char*) -> fw::CDocTemplate* { return template_; },
                          [](fw::CDocument*) { return std::string(); }, {}, {}, {}, {}});
    main_ = new fw::CMDIFrameWnd;
    app_->m_pMainWnd = main_;
    ASSERT_TRUE(main_->CreateFrame("Motiq", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 1400, 900), nullptr, 0));
    main_->ShowWindow(fw::SW_SHOW);
    SetLine(Line::kDirectUsb);
    // Waits move the emulated clock instead of taking real time: 5 ms advances it by 5000.
    // Widening to 64 bits before the multiplication keeps long waits from overflowing.
    Onc_SetWaitHook([](std::uint32_t ms) { Amp().AdvanceClock(static_cast<std::int64_t>(ms) * 1000); });
    gwCommActivity = 0;
  }
  void TearDown() override {
    // The windows go first, while the application, the resource module and the services they may
    // use still exist; the module is freed only after the resource handle is reset.
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    fw::ShutdownWindows();
    fw::qt::Sync();
    srvUieSetAppServices({});
    // The earlier application is made current again before app_ is destroyed, so the global
    // pointer never refers to a deleted object.
    fw::AfxSetApp(previous_app_);
    app_.reset();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    Onc_SetWaitHook(nullptr);
    gwCommActivity = 0;
    TraceTest::TearDown();
  }
  // Handling messages can cause painting and the sync can bring new messages, so the pair is
  // repeated three times before a picture is taken.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      fw::PumpUntilIdle();
      fw::qt::Sync();
    }
  }
  // Pumps messages until the action ends, sleeping 200 microseconds whenever none is waiting. An
  // action still running after 60 seconds gives false, so a hang fails the test instead of
  // blocking it.
  static bool RunUntilIdle(CFineTuneView* v) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (v->ActionRunning()) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (!fw::PumpMessage()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Settle();
    return true;
  }
  void Shot(fw::CWnd* wnd, const std::string& name) {
    const std::string path = FtvShotDir() + "/" + name + ".png";
    EXPECT_TRUE(fw::qt::SaveScreenshot(wnd, path)) << path;
  }

  win::ModuleHandle module_ = 0;
  fw::CWinApp* previous_app_ = nullptr;
  std::unique_ptr<fw::CWinApp> app_;
  fw::CMultiDocTemplate* template_ = nullptr;
  fw::CMDIFrameWnd* main_ = nullptr;
};

// Returns the first fine-tuning view of the document, or null when the document is null or has no
// such view.
CFineTuneView* ViewOf(fw::CDocument* doc) {
  CFineTuneView* v = nullptr;
  if (doc)
    for (fw::CView* view : doc->GetViews()) v = v ? v : dynamic_cast<CFineTuneView*>(view);
  return v;
}

// The steps build on each other: the adjustment needs the analysis before it, so each ASSERT on
// the step stops the test before a picture of the wrong state is taken.
TEST_F(FtvScreens, FreshAnalysedAndAdjusted) {
  CFineTuneView* v = ViewOf(template_->OpenDocumentFile(nullptr));
  ASSERT_NE(v, nullptr);
  Settle();
  Shot(v->GetParentFrame(), "finetune_view_fresh");
  fw::input::Click(v, mqd9::IDC_FT_START_STOP);
  ASSERT_TRUE(RunUntilIdle(v));
  ASSERT_EQ(v->GetDocument()->nStep, FTSTEP_ANALYSED);
  EXPECT_EQ(v->m_nDisplayCount, CFineTuneView::kDisplayPoints);
  Shot(v->GetParentFrame(), "finetune_view_analysed");
  fw::input::Click(v, mqd9::IDC_FT_ADJUST);
  ASSERT_TRUE(RunUntilIdle(v));
  ASSERT_EQ(v->GetDocument()->nStep, FTSTEP_ADJUSTED);
  Shot(v->GetParentFrame(), "finetune_view_adjusted");
  // The last picture is loaded back from disk to show that a readable image was written.
  const QImage shot(QString::fromStdString(FtvShotDir() + "/finetune_view_adjusted.png"));
  ASSERT_FALSE(shot.isNull());
  v->GetDocument()->SetStep(FTSTEP_WRITTEN);  // closes without the question
}

TEST_F(FtvScreens, DebugMode) {
  // Replaces the settings written by SetUp, so WorkDir has to be repeated; it must happen before
  // the document opens.
  Write("Motiq.INI", "[FTSettings]\nWorkDir=" + Path("ftwork") + "\n[Motiq]\nFTTest=1\n");
  CFineTuneView* v = ViewOf(template_->OpenDocumentFile(nullptr));
  ASSERT_NE(v, nullptr);
  Settle();
  Shot(v->GetParentFrame(), "finetune_view_debug");
}

}  // namespace
