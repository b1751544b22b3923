// The fine-tuning window on screen, and what each picture must show: fresh
// (the rows named and empty, no curve), after an analysis of the emulated
// amplifier's machine (the response curves, the recommendation, the pattern
// parameters), after the gain adjustment (the results before and after);
// in the debug mode with its extra controls.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

std::string Text(int id) { return fw::LoadString(static_cast<fw::UINT>(id)); }
bool Shown(CFineTuneView* v, int id) { return v->GetDlgItem(id)->IsWindowVisible(); }
bool Enabled(CFineTuneView* v, int id) { return v->GetDlgItem(id)->IsWindowEnabled(); }

// The pixels of a shot in the curves' colours (CH1 green, CH2 yellow, as [FTColor] leaves them).
int CurvePixels(const std::string& name) {
  const QImage shot(QString::fromStdString(v9test::ShotDir() + "/" + name + ".png"));
  EXPECT_FALSE(shot.isNull()) << name;
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.green() > 200 && c.blue() < 100 && (c.red() < 60 || c.red() > 200)) ++n;
    }
  return n;
}

// The rows of a list: its texts, row by row.
std::vector<std::vector<std::string>> Rows(fw::CListCtrl& list) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < list.GetColumnCount(); ++c) rows.back().push_back(list.GetItemText(r, c));
  }
  return rows;
}

const int kPatternEdits[] = {mqd9::IDC_FT_ACCEL_TIME, mqd9::IDC_FT_DECEL_TIME, mqd9::IDC_FT_PATTERN_STROKE,
                             mqd9::IDC_FT_SPEED, mqd9::IDC_FT_DWELL_TIME};
const int kDebugControls[] = {mqd9::IDC_FT_FILE_INPUT,  mqd9::IDC_FT_STEP_MODE,   mqd9::IDC_FT_GO,
                              mqd9::IDC_FT_RECOMMEND_AGAIN, mqd9::IDC_FT_MODE_GROUP, mqd9::IDC_FT_DISTURBANCE};

TEST_F(FineTuneScreens, FreshAnalysedAndAdjusted) {
  CFineTuneView* v = ViewOf(template_->OpenDocumentFile(nullptr));
  ASSERT_NE(v, nullptr);
  CFineTuneDoc* doc = v->GetDocument();
  Settle();
  Shot(v->GetParentFrame(), "finetune_view_fresh");
  // Fresh: the run settings, the rows named and empty, no curve, the later steps disabled, no debug controls.
  EXPECT_EQ(v->GetParentFrame()->GetWindowText(), Text(mqd9::IDS_FINETUNE_TITLE));
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_TORQUE), "50");
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_STROKE), "3");
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_STATUS), "");
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_ADJUST), "調整START");
  EXPECT_EQ(v->m_nDisplayCount, 0);
  const auto fresh_rows = Rows(v->m_lstRecommend);
  ASSERT_EQ(fresh_rows.size(), static_cast<std::size_t>(CFineTuneDoc::kRecommendRows));
  EXPECT_EQ(fresh_rows[0], (std::vector<std::string>{"PA1_13", "チューニングモード", "", ""}));
  const auto fresh_results = Rows(v->m_lstResult);
  ASSERT_EQ(fresh_results.size(), static_cast<std::size_t>(CFineTuneDoc::kResultRows));
  EXPECT_EQ(fresh_results[0], (std::vector<std::string>{"PA1_54", "", ""}));
  EXPECT_TRUE(Enabled(v, mqd9::IDC_FT_START_STOP));
  for (int id : kPatternEdits) EXPECT_FALSE(Enabled(v, id)) << id;
  for (int id : {mqd9::IDC_FT_ADJUST, mqd9::IDC_FT_WRITE_PATTERN, mqd9::IDC_FT_WRITE_RESULTS})
    EXPECT_FALSE(Enabled(v, id)) << id;
  for (int id : kDebugControls) EXPECT_FALSE(Shown(v, id)) << id;
  const int fresh_curve = CurvePixels("finetune_view_fresh");

  fw::input::Click(v, mqd9::IDC_FT_START_STOP);
  ASSERT_TRUE(RunUntilIdle(v));
  ASSERT_EQ(doc->nStep, FTSTEP_ANALYSED);
  Settle();
  Shot(v->GetParentFrame(), "finetune_view_analysed");
  // Analysed: both curves over the whole axis, the resonance standing out,
  // every recommendation with its current and recommended value, the pattern
  // parameters to edit, the results' values before the adjustment.
  ASSERT_EQ(v->m_nDisplayCount, CFineTuneView::kDisplayPoints);
  for (const std::vector<double>* curve : {&v->m_dDisplayA, &v->m_dDisplayB}) {
    // The first point is 0 Hz, where the fit may have no level (it shows at the bottom).
    EXPECT_TRUE(std::all_of(curve->begin() + 1, curve->end(), [](double d) { return std::isfinite(d) && d > -200; }));
    const auto [low, high] = std::minmax_element(curve->begin(), curve->end());
    EXPECT_GT(*high - *low, 20.0);
  }
  EXPECT_GT(CurvePixels("finetune_view_analysed"), fresh_curve + 500);
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_STATUS), Text(mqd9::IDS_FINETUNE_EXCITATION_DONE));
  const auto rows = Rows(v->m_lstRecommend);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(CFineTuneDoc::kRecommendRows));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r][0], fresh_rows[r][0]);
    EXPECT_EQ(rows[r][2], doc->m_Recommend[r].current) << rows[r][0];
    EXPECT_EQ(rows[r][3], doc->m_Recommend[r].recommended) << rows[r][0];
    EXPECT_FALSE(rows[r][2].empty() || rows[r][3].empty()) << rows[r][0];
  }
  for (int id : kPatternEdits) {
    EXPECT_TRUE(Enabled(v, id)) << id;
    EXPECT_FALSE(v->GetDlgItemText(id).empty()) << id;
  }
  for (const auto& row : Rows(v->m_lstResult)) {
    EXPECT_FALSE(row[1].empty()) << row[0];
    EXPECT_TRUE(row[2].empty()) << row[0];
  }
  EXPECT_TRUE(Enabled(v, mqd9::IDC_FT_ADJUST));
  EXPECT_FALSE(Enabled(v, mqd9::IDC_FT_WRITE_RESULTS));

  fw::input::Click(v, mqd9::IDC_FT_ADJUST);
  ASSERT_TRUE(RunUntilIdle(v));
  ASSERT_EQ(doc->nStep, FTSTEP_ADJUSTED);
  Settle();
  Shot(v->GetParentFrame(), "finetune_view_adjusted");
  // Adjusted: the results before and after, the write of the results offered, the curves kept.
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_STATUS), Text(mqd9::IDS_FINETUNE_ADJUSTMENT_DONE));
  const auto results = Rows(v->m_lstResult);
  ASSERT_EQ(results.size(), static_cast<std::size_t>(CFineTuneDoc::kResultRows));
  for (std::size_t r = 0; r < results.size(); ++r) {
    EXPECT_EQ(results[r][0], fresh_results[r][0]);
    EXPECT_EQ(results[r][1], doc->m_Results[r].before);
    EXPECT_EQ(results[r][2], doc->m_Results[r].after);
    EXPECT_FALSE(results[r][2].empty()) << results[r][0];
  }
  EXPECT_TRUE(Enabled(v, mqd9::IDC_FT_WRITE_RESULTS));
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_ADJUST), "調整START");
  EXPECT_GT(CurvePixels("finetune_view_adjusted"), fresh_curve + 500);
  doc->SetStep(FTSTEP_WRITTEN);  // closes without the question
}

TEST_F(FineTuneScreens, DebugMode) {
  Write("Motiq.INI", "[FTSettings]\nWorkDir=" + Path("ftwork") + "\n[Motiq]\nFTTest=1\n");
  CFineTuneView* v = ViewOf(template_->OpenDocumentFile(nullptr));
  ASSERT_NE(v, nullptr);
  Settle();
  Shot(v->GetParentFrame(), "finetune_view_debug");
  // The debug controls beside the run settings, the mode radios to choose.
  for (int id : kDebugControls) EXPECT_TRUE(Shown(v, id)) << id;
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_FILE_INPUT), "amp data from file [ debug only ]");
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_STEP_MODE), "step by step tuning [ debug only ]");
  EXPECT_EQ(v->GetDlgItemText(mqd9::IDC_FT_DISTURBANCE), "1");
  EXPECT_TRUE(Enabled(v, mqd9::IDC_FT_MODE_NORMAL));
  EXPECT_TRUE(v->IsDlgButtonChecked(mqd9::IDC_FT_MODE_NORMAL));
  EXPECT_FALSE(v->IsDlgButtonChecked(mqd9::IDC_FT_FILE_INPUT));
  EXPECT_FALSE(Enabled(v, mqd9::IDC_FT_GO));
}

}  // namespace
