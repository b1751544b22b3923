// The FFT job on the headless backend: the range's samples as the calculation
// takes them (gaps, signedness, padding), the result and the document a run
// leaves, the progress dialog's ticks, Cancel, a failed calculation, and the
// FFT windows a new run closes.
#include <cmath>
#include <cstring>

#include "tests/trace/fft_fixture.h"

namespace {

using namespace fw;

// Bin 0 of a rectangular window is the sum of the samples taken.
double DcDecibels(double sum, int N, double ts) {
  return (sum != 0 ? 20 * std::log10(std::abs(sum)) : 0) + 10 * std::log10(ts / N);
}

TEST_F(FftTest, TheRangeEntersWithGapsAsZeroAndEachChannelsSignedness) {
  Write("Motiq.INI", "[Motiq]\nFFT_Window=2\n");
  // 50 samples, the range 5..45 (40 samples, N = 64); samples outside the
  // range are large so that taking one would show.
  std::vector<std::uint16_t> ch(50, 30000), gaps(50, 0);
  for (int i = 5; i < 45; ++i) ch[i] = 0xFFFF;
  gaps[7] = gaps[20] = gaps[44] = 1;
  struct Case { int signed_flag; double sum; };
  for (const Case& c : {Case{1, -37.0}, Case{0, 37.0 * 65535}, Case{2, 0.0}}) {
    SCOPED_TRACE(c.signed_flag);
    CFftJob job;
    FillJob(job, 64, 40, nullptr, ch.data());
    job.SetStartIndex(5);
    job.SetEndIndex(45);
    job.SetSigned2(c.signed_flag);
    job.SetGapFlags(gaps.data());
    RunJob(job);
    ASSERT_EQ(Docs().size(), 1u);
    const FftResult& r = Docs()[0]->Result();
    ASSERT_NE(r.area.data2, nullptr);
    EXPECT_NEAR(r.area.data2[0], DcDecibels(c.sum, 64, 0.001), 1e-4);
    // A constant (or empty) range has nothing but DC under a rectangular
    // window: its other bins hold the offset alone, as silence does.
    if (c.signed_flag == 2) {
      for (int i = 0; i < 33; ++i) EXPECT_NEAR(r.area.data2[i], -48.0618, 1e-4) << i;
    }
  }
}

TEST_F(FftTest, ARunFillsTheStoreAndOpensItsOneDocument) {
  const std::vector<std::uint16_t> a = Tone(1000, 0.05, 2000), b = Tone(1000, 0.2, 500);
  CFftJob job;
  FillJob(job, 1024, 1000, a.data(), b.data());
  job.SetOffset1(3.5f);
  job.SetFormat1(0x8002);
  RunJob(job, kFftSourceHistorical);
  ASSERT_EQ(Docs().size(), 1u);
  CFftDoc* doc = Docs()[0];
  EXPECT_EQ(doc->m_nFromFile, 0);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(&doc->Result(), &FftStore());
  const FftResult& r = FftStore();
  EXPECT_EQ(job.half_size, 512);
  EXPECT_EQ(r.header.format, 1);
  EXPECT_EQ(r.header.source, kFftSourceHistorical);
  EXPECT_EQ(r.header.point_count, 513u);
  EXPECT_EQ(r.header.sampling_time, 1.0f);
  EXPECT_EQ(r.header.df, 0.9765625f);
  EXPECT_EQ(r.header.scale1, 2.0f);
  EXPECT_EQ(r.header.offset1, 3.5f);
  EXPECT_EQ(r.header.format1, 0x8002);
  EXPECT_EQ(std::memcmp(&r.header.info, &r.info, sizeof r.info), 0);
  EXPECT_EQ(r.info.present1, 1);
  EXPECT_EQ(r.info.present2, 1);
  EXPECT_EQ(r.info.mode, 0);
  EXPECT_EQ(r.info.position1, 1);
  EXPECT_EQ(r.info.position2, 2);
  EXPECT_EQ(r.info.db_per_div1, 10);
  EXPECT_EQ(r.info.line2, 2);
  EXPECT_EQ(FftText(r.info.name1), "速度指令");
  EXPECT_EQ(FftText(r.info.scale_text2), "0");
  EXPECT_EQ(r.info.range_low2, -50.0f);
  EXPECT_EQ(std::string(r.area.name), "FFT");
  EXPECT_EQ(r.area.capacity, 16384);
  EXPECT_EQ(r.area.point_count, 513);
  EXPECT_EQ(r.area.first, 0);
  EXPECT_EQ(r.area.last, 512);
  // The tones' peaks at 0.05 and 0.2 cycles per sample: bins 51 and 205.
  auto peak = [&](const double* v) { return static_cast<int>(std::max_element(v, v + 513) - v); };
  EXPECT_NEAR(peak(r.area.data1), 51, 1);
  EXPECT_NEAR(peak(r.area.data2), 205, 1);
  EXPECT_TRUE(Backend().Problems().empty());
}

TEST_F(FftTest, AJobWithChannelTwoAloneLeavesChannelOneAbsent) {
  const std::vector<std::uint16_t> b = Tone(64, 0.1, 100);
  CFftJob job;
  FillJob(job, 64, 64, nullptr, b.data());
  RunJob(job);
  ASSERT_EQ(Docs().size(), 1u);
  const FftResult& r = Docs()[0]->Result();
  EXPECT_EQ(r.info.present1, 0);
  EXPECT_EQ(r.info.present2, 1);
  EXPECT_EQ(r.area.data1, nullptr);
  EXPECT_EQ(FftText(r.info.name1), "");
}

TEST_F(FftTest, TheDialogClosesOnTheTickAfterTheWorkersEnd) {
  const std::vector<std::uint16_t> a = Tone(64, 0.1, 100);
  CFftJob job;
  FillJob(job, 64, 64, a.data(), nullptr);
  int bar_after_first = -1;
  bool open_after_first = false;
  Backend().OnModal(mqd9::IDD_FFT_PROGRESS, [&](CWnd& dlg) {
    auto& d = static_cast<CFftprogress&>(dlg);
    EXPECT_EQ(d.GetWindowText(), "ＦＦＴ計算中");
    EXPECT_EQ(Backend().Cursor(), IDC_WAIT);
    int low = 0, high = 0;
    d.m_Progress.GetRange(low, high);
    EXPECT_EQ(high, 30);
    ASSERT_TRUE(session_->PumpUntil([] { return !FftThreadRunning(); }));
    session_->RunFor(999);
    EXPECT_EQ(d.m_Progress.GetPos(), 0);
    session_->RunFor(1);
    bar_after_first = d.m_Progress.GetPos();
    open_after_first = d.ContinueModal();
    session_->RunFor(1000);
    EXPECT_FALSE(d.ContinueModal());
  });
  job.Run(kFftSourceRealTime);
  EXPECT_EQ(bar_after_first, 30);
  EXPECT_TRUE(open_after_first);
  EXPECT_EQ(Backend().Cursor(), IDC_ARROW);
  EXPECT_EQ(Docs().size(), 1u);
}

TEST_F(FftTest, CancelAndAFailedCalculationOpenNothingAndEmptyTheStore) {
  const std::vector<std::uint16_t> a = Tone(128, 0.1, 100);
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    // A window kind the calculation does not know fails it.
    Write("Motiq.INI", cancel ? "[Motiq]\nFFT_Window=0\n" : "[Motiq]\nFFT_Window=3\n");
    CFftJob job;
    FillJob(job, 128, 100, a.data(), a.data());
    RunJob(job, kFftSourceRealTime, cancel);
    EXPECT_FALSE(FftThreadRunning());
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(FftStore().header.point_count, 0u);
    EXPECT_EQ(FftStore().area.data1, nullptr);
    EXPECT_EQ(FftStore().area.data2, nullptr);
  }
}

TEST_F(FftTest, ANewRunClosesTheFftWindowsAndOffersAnEditedOneForSaving) {
  const std::vector<std::uint16_t> a = Tone(64, 0.1, 100);
  auto run = [&] {
    CFftJob job;
    FillJob(job, 64, 64, a.data(), nullptr);
    RunJob(job);
  };
  run();
  ASSERT_EQ(Docs().size(), 1u);
  // The window of a document (a new document may reuse a freed one's address).
  auto window = [&] { return Docs().at(0)->GetFirstView()->GetParentFrame()->m_hWnd; };
  // Unchanged: closed without a question.
  const HWND first = window();
  run();
  ASSERT_EQ(Docs().size(), 1u);
  EXPECT_NE(window(), first);
  EXPECT_TRUE(Backend().Boxes().empty());

  // Its comment edited: the question; Cancel keeps the window and runs nothing.
  CFftDoc* edited = Docs()[0];
  const HWND edited_window = window();
  edited->SetComment("軸受けの共振");
  EXPECT_TRUE(edited->IsModified());
  Backend().AnswerNextBox(IDCANCEL);
  const int modals = Backend().ModalCount();
  CFftJob job;
  FillJob(job, 64, 64, a.data(), nullptr);
  job.Run(kFftSourceRealTime);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().ModalCount(), modals);
  ASSERT_EQ(Docs().size(), 1u);
  EXPECT_EQ(Docs()[0], edited);
  EXPECT_EQ(Docs()[0]->Result().comment, "軸受けの共振");
  // No: closed, and the run goes on.
  Backend().AnswerNextBox(IDNO);
  run();
  ASSERT_EQ(Docs().size(), 1u);
  EXPECT_NE(window(), edited_window);
  EXPECT_EQ(Docs()[0]->Result().comment, "");
}

TEST_F(FftTest, SettersClampAndCutAndAnImpossibleRangeRunsNothing) {
  CFftJob job;
  job.SetStartIndex(-3);
  job.SetEndIndex(-1);
  job.SetFftSize(-64);
  EXPECT_EQ(job.start, 0);
  EXPECT_EQ(job.end, 0);
  EXPECT_EQ(job.fft_size, 0);
  job.SetName1(std::string(60, 'x').c_str());
  EXPECT_EQ(std::strlen(job.name1), 39u);
  job.SetScaleText1(std::string(60, 'y').c_str());
  EXPECT_EQ(std::strlen(job.scale_text1), 31u);
  job.SetName1(nullptr);
  EXPECT_STREQ(job.name1, "");

  // More samples than N would run past the arrays; a size that is no power of two cannot be transformed.
  const std::vector<std::uint16_t> a(200, 1);
  for (auto [N, n] : {std::pair{64, 65}, std::pair{96, 90}, std::pair{0, 0}}) {
    CFftJob bad;
    FillJob(bad, N, n, a.data(), nullptr);
    bad.Run(kFftSourceRealTime);
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(Backend().ModalCount(), 0);
  }
}

}  // namespace
