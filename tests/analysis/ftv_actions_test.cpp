// The fine-tuning window's actions against the emulated amplifier: the
// analysis and the adjustment end to end, their refusals and failures, and
// every way a running action ends with the motor stopped, servo off and online.
#include "tests/analysis/ftv_fixture.h"

namespace {

TEST_F(FtvTest, AnalysisFindsThePlantsResonanceAndInertia) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(Run(v, mqd9::IDC_FT_START_STOP));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(doc_->nStep, FTSTEP_ANALYSED);
  EXPECT_EQ(Status(v), Text(mqd9::IDS_FINETUNE_EXCITATION_DONE));
  const emu::Mechanics m = Amp().State().drive.mechanics;
  EXPECT_NEAR(doc_->GetParam("4_51").Value, m.resonance_hz, 0.05 * m.resonance_hz);
  EXPECT_NEAR(doc_->GetParam("1_14").Value, m.load_ratio, 0.25 * m.load_ratio);
  EXPECT_EQ(v->m_nDisplayCount, CFineTuneView::kDisplayPoints);
  EXPECT_TRUE(WorkFileExists("ftestalt.csv"));
  // Servo off and online at the end; the busy marks cleared.
  EXPECT_EQ(Tail(2), (std::vector<int>{10, 11}));
  ExpectSafe();
}

}  // namespace
