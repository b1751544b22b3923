// The FFT of a historical trace from end to end: the emulated amplifier's
// host move recorded over the real link, the cursor range asked from the FFT
// page, and the spectrum window that opens on the result.
#include <cmath>
#include <cstring>

#include "platform/fw/input.h"
#include "tests/link/packed.h"
#include "tests/traces/htm_view_fixture.h"
#include "trace/engine/fft_store.h"
#include "trace/fft_doc.h"
#include "trace/fft_job.h"
#include "trace/fft_view.h"
#include "uikit/uie_settings.h"

namespace {

namespace input = fw::input;

class HtmFft : public HtmViewTest {
 protected:
  void SetUp() override {
    HtmViewTest::SetUp();
    fft_ = new fw::CMultiDocTemplate(mqd9::IDR_FFT_DOC, FW_RUNTIME_CLASS(CFftDoc), FW_RUNTIME_CLASS(CChildFrame),
                                     FW_RUNTIME_CLASS(CFftView));
    app_->AddDocTemplate(fft_);
    FftDataClear();
    // A move to and fro of 100 ms each way: 5 Hz.
    Amp().UpdateState([](emu::AmpState& s) {
      auto& m = s.drive.conditions.host_move;
      m.ramp_us = 20'000;
      m.run_us = 20'000;
      m.dwell_us = 40'000;
    });
  }
  void TearDown() override {
    fft_->CloseAllDocuments(false);
    FftDataClear();
    HtmViewTest::TearDown();
  }
  void SelectTab(CHtmView* v, int tab) {
    v->m_wndTab.SetCurSel(tab);
    fw::NMHDR h{v->m_wndTab.m_hWnd, static_cast<fw::UINT_PTR>(mqd9::IDC_HTM_TAB), fw::TCN_SELCHANGE};
    fw::LRESULT result = 0;
    v->OnNotify(mqd9::IDC_HTM_TAB, reinterpret_cast<fw::LPARAM>(&h), &result);
  }
  std::vector<CFftDoc*> FftDocs() const {
    std::vector<CFftDoc*> docs;
    for (fw::CDocument* d : fft_->GetDocuments()) docs.push_back(static_cast<CFftDoc*>(d));
    return docs;
  }

  fw::CMultiDocTemplate* fft_ = nullptr;
};

TEST_F(HtmFft, TheSpectrumOfARecordedMoveBetweenTheCursorsPeaksAtTheMovesFrequency) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  // 2 ms samples on a screen of a second: the 500 samples hold five periods of the move.
  gHtmTrace.config.sampling_code = 4;
  gHtmTrace.config.time_axis_code = 9;
  gHtmTrace.config.post_trigger = 500;  // all of it after the trigger, which comes every 100 ms
  v->ApplySettingChange(nullptr);
  Record(v);
  ASSERT_EQ(ByValue(gHtmTrace.record.count), 500u);
  // The speed feedback (row 2) alone, between samples 10 and 490.
  SelectTab(v, 4);
  CHtmFft& page = *v->m_pFft;
  input::SelectItem(page.GetDlgItem(mqd9::IDC_HTM_FFT_KIND), kCursorKindVAB);
  v->MoveVCursorA(490);
  v->MoveVCursorB(10);
  input::SelectItem(&page.m_cmbChannel1, 1);
  input::SelectItem(&page.m_cmbChannel2, page.m_cmbChannel2.GetCount() - 1);
  ASSERT_TRUE(page.GetDlgItem(mqd9::IDC_HTM_FFT_RUN)->IsWindowEnabled());
  Backend().OnModal(mqd9::IDD_FFT_PROGRESS, [this](fw::CWnd&) {
    ASSERT_TRUE(session_->PumpUntil([] { return !FftThreadRunning(); }));
    session_->RunFor(2000);
  });
  Backend().ClearBoxes();
  input::Click(&page, mqd9::IDC_HTM_FFT_RUN);
  EXPECT_TRUE(Backend().Boxes().empty()) << "480 samples need no question";

  // The spectrum window shows the result of the historical trace's range.
  const std::vector<CFftDoc*> docs = FftDocs();
  ASSERT_EQ(docs.size(), 1u);
  ASSERT_NE(dynamic_cast<CFftView*>(docs[0]->GetFirstView()), nullptr);
  const FftResult& r = docs[0]->Result();
  const TRACE_SIGNAL_SOURCE* speed = v->LookupSignalSource(gHtmTrace.config.source[1]);
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(ByValue(r.header.source), kFftSourceHistorical);
  EXPECT_FLOAT_EQ(ByValue(r.header.sampling_time), 2.0f);
  const std::uint32_t points = ByValue(r.header.point_count);
  EXPECT_EQ(points, 512u / 2 + 1) << "480 samples take a transform of 512";
  EXPECT_EQ(ByValue(r.info.present1), 1);
  EXPECT_EQ(ByValue(r.info.present2), 0);
  EXPECT_EQ(std::string(r.info.name1, strnlen(r.info.name1, sizeof r.info.name1)), speed->name);
  EXPECT_EQ(std::string(r.info.scale_text1, strnlen(r.info.scale_text1, sizeof r.info.scale_text1)),
            speed->scale_text);
  // The strongest line above the constant part: the move's 5 Hz, within a step.
  ASSERT_NE(r.area.data1, nullptr);
  const float df = ByValue(r.header.df);
  EXPECT_NEAR(df, 1000.0 / (512 * 2.0), 1e-3);
  std::uint32_t peak = 1;
  for (std::uint32_t k = 1; k < points; ++k) {
    ASSERT_TRUE(std::isfinite(r.area.data1[k])) << k;
    if (r.area.data1[k] > r.area.data1[peak]) peak = k;
  }
  EXPECT_NEAR(peak * df, 5.0, df) << "peak at bin " << peak;
}

}  // namespace
