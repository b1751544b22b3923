// The fine-tuning window on screen: fresh, after an analysis of the emulated
// amplifier's machine (the response curves and the recommendation), and after
// the gain adjustment; in the debug mode with its extra controls.
#include <QWidget>
#include <cmath>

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
#include "tests/support/screen_program.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

namespace {

class FineTuneScreens : public TraceTest, protected v9test::ScreenProgram {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(v9test::InstallOffscreenBackend()); }
  void SetUp() override {
    TraceTest::SetUp();
    InstallDefinitionTables();
    ocx::RegisterGraphControl();
    Write("Motiq.INI", "[FTSettings]\nWorkDir=" + Path("ftwork") + "\n");
    template_ = new fw::CMultiDocTemplate(mqd9::IDR_FINETUNE_DOC, FW_RUNTIME_CLASS(CFineTuneDoc),
                                          FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CFineTuneView));
    ASSERT_TRUE(StartProgram({"Motiq", "Motiq", fw::CRect(0, 0, 1400, 900)}, {template_}));
    SetLine(Line::kDirectUsb);
    Onc_SetWaitHook([](std::uint32_t ms) { Amp().AdvanceClock(static_cast<std::int64_t>(ms) * 1000); });
    gwCommActivity = 0;
  }
  void TearDown() override {
    EndScreenProgram();
    Onc_SetWaitHook(nullptr);
    gwCommActivity = 0;
    TraceTest::TearDown();
  }
  static bool RunUntilIdle(CFineTuneView* v) {
    return v9test::PumpWhile([v] { return v->ActionRunning(); });
  }

  fw::CMultiDocTemplate* template_ = nullptr;
};

CFineTuneView* ViewOf(fw::CDocument* doc) {
  CFineTuneView* v = nullptr;
  if (doc)
    for (fw::CView* view : doc->GetViews()) v = v ? v : dynamic_cast<CFineTuneView*>(view);
  return v;
}

TEST_F(FineTuneScreens, FreshAnalysedAndAdjusted) {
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
  const QImage shot(QString::fromStdString(v9test::ShotDir() + "/finetune_view_adjusted.png"));
  ASSERT_FALSE(shot.isNull());
  v->GetDocument()->SetStep(FTSTEP_WRITTEN);  // closes without the question
}

TEST_F(FineTuneScreens, DebugMode) {
  Write("Motiq.INI", "[FTSettings]\nWorkDir=" + Path("ftwork") + "\n[Motiq]\nFTTest=1\n");
  CFineTuneView* v = ViewOf(template_->OpenDocumentFile(nullptr));
  ASSERT_NE(v, nullptr);
  Settle();
  Shot(v->GetParentFrame(), "finetune_view_debug");
}

}  // namespace
