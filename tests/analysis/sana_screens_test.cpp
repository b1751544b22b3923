// The servo analysis window on screen: empty, and with a response the
// emulated amplifier's motor gave, its cursor at the resonance; its printed
// page and its preview.
#include <QWidget>
#include <cmath>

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
#include "tests/support/screen_program.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

namespace {

// Drives the servo analysis window through a whole run and saves its pictures on the way. The
// fixture puts the program's main window on the offscreen backend and lets the emulated
// amplifier's clock follow the program's waits, so that a click on start can run to a full result.
// The test then works on that one view in order: empty, measured with the cursor on the resonance,
// maximised and restored, printed, previewed. The later steps need the measured result, so a run
// that fails or comes out short ends the test there.
class SanaScreens : public TraceTest, protected v9test::ScreenProgram {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(v9test::InstallOffscreenBackend()); }
  void SetUp() override {
    TraceTest::SetUp();
    InstallDefinitionTables();
    ocx::RegisterGraphControl();
    template_ = new fw::CMultiDocTemplate(mqd9::IDR_SANA_DOC, FW_RUNTIME_CLASS(CSanaDoc), FW_RUNTIME_CLASS(CChildFrame),
                                          FW_RUNTIME_CLASS(CSanaView));
    ASSERT_TRUE(StartProgram({"Motiq", "Motiq", fw::CRect(0, 0, 1400, 900)}, {template_}));
    SetLine(Line::kDirectUsb);
    // The wait arrives in milliseconds and is multiplied by 1000 for the clock: a wait of 5 moves
    // it on by 5000. The cast comes first, so the product is formed in 64 bits.
    Onc_SetWaitHook([](std::uint32_t ms) { Amp().AdvanceClock(static_cast<std::int64_t>(ms) * 1000); });
    gwCommActivity = 0;
  }
  void TearDown() override {
    EndScreenProgram();
    SanaResult_Release(SanaResult());
    // The hook reaches into the emulated amplifier, so it is taken out before the base class tears
    // its part down.
    Onc_SetWaitHook(nullptr);
    gwCommActivity = 0;
    TraceTest::TearDown();
  }
  static bool RunUntilIdle(CSanaView* v) {
    return v9test::PumpWhile([v] { return v->Measuring(); });
  }

  fw::CMultiDocTemplate* template_ = nullptr;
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
  // Tries each cursor position and keeps the one whose frequency, as the graph reports it, lies
  // nearest to 560 Hz. The first position tried beats the starting gap of 1e9; on a tie the lower
  // one stays, because the comparison is strict.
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
  const QImage shot(QString::fromStdString(v9test::ShotDir() + "/sana_view_measured.png"));
  ASSERT_FALSE(shot.isNull());
  // Maximised: the graph takes the room, the panel keeps to the right edge.
  auto* frame = dynamic_cast<fw::CMDIChildWnd*>(v->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  frame->MDIMaximize();
  Settle();
  Shot(fw::AfxGetMainWnd(), "sana_view_maximised");
  frame->MDIRestore();
  Settle();

  const std::string pdf = v9test::ShotDir() + "/sana_print.pdf";
  // Applies to the next job, so it has to come before the print command.
  fw::qt::PrintNextJobToPdf(pdf);
  v->OnFilePrintDirect();
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  EXPECT_EQ(fwqt_test::ReadPdfPages(pdf).count, 1);
  EXPECT_EQ(fwqt_test::PdfTextOutsidePrintableArea(pdf), std::vector<std::string>{});
  const std::string png = v9test::ShotDir() + "/sana_print_preview.png";
  fw::qt::PreviewNextJobToPng(png);
  v->OnFilePrintPreview();
  Settle();
  EXPECT_TRUE(fw::qt::LastJobFileWritten());
}

}  // namespace
