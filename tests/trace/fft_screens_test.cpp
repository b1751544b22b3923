// The FFT's windows on screen: the progress of a calculation, the comment
// dialog with a comment of several lines, at its size and enlarged, and the
// FFT window with the spectra of two channels in the main window.
#include <cmath>
#include <thread>

#include "link/texts/window_picture.h"
#include "platform/fw/backend.h"
#include "platform/fw/clock.h"
#include "platform/fw/controls.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/qt/graph_painter.h"
#include "platform/win/clipboard.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "trace/engine/fft_store.h"
#include "trace/fft_comment.h"
#include "trace/fft_doc.h"
#include "trace/fft_job.h"
#include "trace/fft_view.h"
#include "uikit/frames.h"

namespace fwqt_test {
namespace {

using namespace fw;

class FftScreens : public QtModuleFixture {};

TEST_F(FftScreens, TheProgressFillsAndCloses) {
  CFftprogress dlg;
  QImage shot;
  const int answer = RunModal([&] { return dlg.DoModal(); },
                              [&](CWnd* d) {
                                Advance(1000);  // no worker runs: the bar is filled
                                shot = Shot(d, "fft_progress");
                                Advance(1000);
                              });
  EXPECT_EQ(answer, IDOK);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(CountNot(shot, shot.pixel(2, shot.height() - 3)), 200);
}

TEST_F(FftScreens, TheCommentDialogAtItsSizeAndEnlarged) {
  CFftDoc doc;
  doc.SetComment("軸受け交換後の測定\r\n共振 1.2kHz 付近、ノッチ未設定\r\n速度ループゲイン 40Hz");
  QImage small, large;
  RunModal([&] {
    CFftComment dlg(&doc);
    return dlg.DoModal();
  },
           [&](CWnd* d) {
             small = Shot(d, "fft_comment");
             input::Resize(d, 700, 420);
             fw::qt::Sync();
             large = Shot(d, "fft_comment_enlarged");
             input::Click(d, IDCANCEL);
           });
  ASSERT_FALSE(small.isNull());
  ASSERT_FALSE(large.isNull());
  EXPECT_GT(large.width(), small.width());
}

// The FFT window as a user sees it after a run from a real-time trace: the
// speed and torque spectra of a machine with a resonance, the cursor on it.
TEST_F(FftScreens, TheSpectraOfTwoChannelsInTheFftWindow) {
  ocx::RegisterGraphControl();
  ocx::qt::RegisterGraphPainter();
  auto* main = new CMDIFrameWnd;
  ASSERT_TRUE(main->CreateFrame("motiq", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1280, 860), nullptr, 0));
  App().m_pMainWnd = main;
  main->ShowWindow(SW_SHOW);
  auto* tmpl = new CMultiDocTemplate(mqd9::IDR_FFT_DOC, FW_RUNTIME_CLASS(CFftDoc), FW_RUNTIME_CLASS(CChildFrame),
                                     FW_RUNTIME_CLASS(CFftView));
  App().AddDocTemplate(tmpl);

  // 8,192 samples at 0.125 ms: a speed with its command tone and the
  // resonance at 410 Hz, the torque with the resonance and a higher mode.
  constexpr int n = 8192;
  std::vector<std::uint16_t> speed(n), torque(n);
  std::uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
  };
  for (int i = 0; i < n; ++i) {
    const double t = i * 0.125e-3;
    const double s = 6000 * std::sin(2 * M_PI * 35 * t) + 900 * std::sin(2 * M_PI * 410 * t) + 120 * noise();
    const double q = 2500 * std::sin(2 * M_PI * 410 * t + 0.4) + 700 * std::sin(2 * M_PI * 1250 * t) + 60 * noise();
    speed[i] = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s)));
    torque[i] = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(q)));
  }
  CFftJob job;
  job.SetStartIndex(0);
  job.SetEndIndex(n);
  job.SetFftSize(n);
  job.SetSamplingTime(0.125f);
  job.SetName1("モータ速度");
  job.SetName2("トルク指令");
  job.SetScaleText1("1/1:0");
  job.SetScaleText2("1/10:1");
  job.SetScale1(1.0f);
  job.SetScale2(0.1f);
  job.SetSigned1(1);
  job.SetSigned2(1);
  job.SetSamples1(speed.data());
  job.SetSamples2(torque.data());
  RunModal([&] {
    job.Run(kFftSourceRealTime);
    return 0;
  },
           [&](CWnd*) {
             while (FftThreadRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
             Advance(1000);
             Advance(1000);
           });
  ASSERT_EQ(tmpl->GetDocuments().size(), 1u);
  auto* doc = static_cast<CFftDoc*>(tmpl->GetDocuments().front());
  auto* view = dynamic_cast<CFftView*>(doc->GetFirstView());
  ASSERT_NE(view, nullptr);
  // The cursor on the resonance.
  const FftResult& r = doc->Result();
  const int k = FftBinsBelow1Hz(r.header.df, r.area.point_count);
  input::Scroll(view->GetDlgItem(mqd9::IDC_FFT_CURSOR_BAR), SB_THUMBPOSITION,
                static_cast<int>(std::lround(410 / r.header.df)) - k);
  fw::qt::Sync();
  EXPECT_EQ(view->GetDlgItemText(mqd9::IDC_FFT_FREQUENCY), "410.16");
  // The window is larger than the form: the graph takes the room, the panel
  // on the right and the buttons under the graph stay at the view's edges.
  const auto place = [view](CWnd* w) {
    CRect r = w->GetWindowRect();
    view->ScreenToClient(&r);
    return r;
  };
  int bottom_margin = -1;  // the form's own, under its buttons
  int save_left = -1;
  const auto check_edges = [&] {
    const CRect client = view->GetClientRect();
    const CRect graph = place(&view->m_Graph), panel = place(view->GetDlgItem(mqd9::IDC_FFT_COLOR_RESET));
    const CRect save = place(view->GetDlgItem(mqd9::IDC_FFT_SAVE)), decade = place(&view->m_sbDecade);
    EXPECT_GT(client.right - panel.right, 0);
    EXPECT_LT(client.right - panel.right, 40);
    EXPECT_LT(graph.right, panel.left);
    EXPECT_GT(graph.right, panel.left - 40);
    EXPECT_EQ(decade.top, graph.bottom);
    EXPECT_LT(decade.bottom, save.top);
    if (save_left < 0) save_left = save.left;
    EXPECT_EQ(save.left, save_left) << "the buttons keep to the left";
    const CRect range = place(view->GetDlgItem(mqd9::IDC_FFT_RANGE));
    EXPECT_GT(range.right, graph.right - 100) << "the display range keeps to the graph's end";
    EXPECT_GT(client.bottom - save.bottom, 0);
    EXPECT_LT(client.bottom - save.bottom, 60);
    if (bottom_margin < 0) bottom_margin = client.bottom - save.bottom;
    EXPECT_EQ(client.bottom - save.bottom, bottom_margin);
    return graph;
  };
  const CRect big = check_edges();
  CFrameWnd* frame = view->GetParentFrame();
  const CRect framed = frame->GetWindowRect();
  frame->SetWindowPos(HWND_TOP, 0, 0, framed.Width() - 150, framed.Height() - 100, SWP_NOMOVE | SWP_NOACTIVATE);
  fw::qt::Sync();
  const CRect smaller = check_edges();
  EXPECT_EQ(smaller.Width(), big.Width() - 150);
  EXPECT_EQ(smaller.Height(), big.Height() - 100);
  frame->SetWindowPos(HWND_TOP, 0, 0, framed.Width(), framed.Height(), SWP_NOMOVE | SWP_NOACTIVATE);
  fw::qt::Sync();
  EXPECT_EQ(check_edges(), big);
  const QImage shot = Shot(view->GetParentFrame(), "fft_view");
  ASSERT_FALSE(shot.isNull());
  Shot(main, "fft_view_in_main_window");
  // Both spectra are drawn in their colours.
  auto count = [&shot](QRgb rgb) {
    int c = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) c += (shot.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return c;
  };
  EXPECT_GT(count(qRgb(0, 255, 0)), 300);
  EXPECT_GT(count(qRgb(255, 255, 0)), 300);

  // The screen copy takes the view's picture through the presentation.
  srvPrd_WndClip_SetCapture([](win::Hwnd w) { return GetBackend().CaptureWindow(w); });
  input::Click(view, mqd9::IDC_FFT_COPY);
  srvPrd_WndClip_SetCapture(nullptr);
  const std::optional<win::ClipboardImage> copied = win::ClipboardGetImage();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->width, W(view)->width());
  EXPECT_LE(copied->height, W(view)->height());
  EXPECT_GT(copied->height, 300);

  App().m_pMainWnd = nullptr;
}

}  // namespace
}  // namespace fwqt_test
