// The real-time trace window on screen: the empty view, a trace of the
// emulated motor's speed while it jogs (the running view with its indicator
// in both of its images,
// the trace ended with the cursors on its last sample), the current-trace and
// colour pages, the details hidden, and the parameter information.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "emulator/signals.h"
#include "link/texts/window_picture.h"
#include "platform/win/clipboard.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/traces/trace_screens_fixture.h"
#include "traces/rtm_view.h"

#include <utility>

namespace {

using RtmScreens = TraceScreens;

TEST_F(RtmScreens, ATraceOfAJogWithItsPages) {
  auto* container = dynamic_cast<CTraceDoc*>(templates_[2]->OpenDocumentFile(nullptr));
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(container->SetTraceType(TRACE_TYPE_REALTIME));
  CRtmView* v = gRtmTrace.view;
  ASSERT_NE(v, nullptr);
  v->GetParentFrame()->MoveWindow(0, 0, 1300, 840);
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  v->SetChannelCounts(3, 1);
  c.source[0] = emu::kMonSpeed;
  c.source[1] = emu::kMonCommandSpeed;
  c.source[2] = emu::kMonTorque;
  c.time_axis_code = 3;  // a second per screen
  c.amplitude[0] = c.amplitude[1] = c.amplitude[2] = 2;
  c.position[0] = 2;
  c.position[1] = 4;
  c.position[2] = 6;
  c.position[3] = 9;
  v->ApplyChannelChange(nullptr);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_empty");
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 1);
  Amp().UpdateState([](emu::AmpState& s) {
    ASSERT_TRUE(emu::GoOffline(s));
    emu::SetPcServo(s, true);
    s.operating = emu::OperatingMode::kManual;
    s.manual_speed = 2;
    s.drive.jog_hold_us = 10'000'000;
    emu::StartJog(s, 1);
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (gRtmTrace.record.count < 900 && std::chrono::steady_clock::now() < until) {
    Amp().AdvanceClock(20'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fw::PumpUntilIdle();
    v->OnTimer(CRtmView::kPollTimer);
  }
  // The indicator blinks between its two images while the trace runs.
  v->BlinkIndicator(1);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_running");
  for (int i = 0; i < CRtmView::kBlinkTicks; ++i) v->BlinkIndicator(0);
  ASSERT_TRUE(v->m_bBlinkOther);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_running_blink");
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 0);
  v->m_pCurrent->ApplyCursorKind(1, false);
  v->m_pCurrent->ApplyMovedCursor(1, false);
  v->MoveVCursorA(200);
  v->MoveVCursorB(700);
  v->RefreshCursorReadouts();
  v->GRefresh(1);
  const std::pair<int, const char*> pages[] = {
      {0, "rtm_view_monitor_page"}, {1, "rtm_view_current_page"}, {2, "rtm_view_reference_page_empty"}, {3, "rtm_view_display_fit_page"}, {4, "rtm_view_fft_page"}, {5, "rtm_view_colour_page"}};
  for (const auto& [tab, name] : pages) {
    SelectTab(v, mqd9::IDC_RTM_TAB, tab);
    Settle();
    Shot(v->GetParentFrame(), name);
  }
  // The FFT page follows the cursor choice of the current-trace page.
  EXPECT_EQ(v->m_pFft->CursorKind(), 1);
  EXPECT_TRUE(v->m_pFft->m_cmbChannel1.IsWindowEnabled());
  // Printed to PDF at 200 ms per screen: a page for each stretch of 200 ms,
  // every text inside the printable area.
  SelectTab(v, mqd9::IDC_RTM_TAB, 0);
  fw::input::SelectItem(v->m_pMonSetting->GetDlgItem(mqd9::IDC_HTM_TIME_AXIS), 1);
  const std::string pdf = v9test::ShotDir() + "/rtm_print.pdf";
  std::filesystem::remove(pdf);
  fw::qt::PrintNextJobToPdf(pdf);
  v->OnFilePrintDirect();
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  EXPECT_EQ(v->m_nPrintPages, static_cast<int>((gRtmTrace.record.count + 199) / 200));
  EXPECT_EQ(fwqt_test::ReadPdfPages(pdf).count, v->m_nPrintPages);
  EXPECT_EQ(fwqt_test::PdfTextOutsidePrintableArea(pdf), std::vector<std::string>{});
  fw::input::SelectItem(v->m_pMonSetting->GetDlgItem(mqd9::IDC_HTM_TIME_AXIS), 3);

  // The screen copy puts the view's picture on the clipboard, as the other views' copies do.
  srvPrd_WndClip_SetCapture([](win::Hwnd w) { return fw::GetBackend().CaptureWindow(w); });
  fw::input::Click(v, mqd9::IDC_RTM_SCREEN_COPY);
  srvPrd_WndClip_SetCapture(nullptr);
  const std::optional<win::ClipboardImage> copied = win::ClipboardGetImage();
  ASSERT_TRUE(copied);
  auto* widget = static_cast<QWidget*>(fw::qt::WidgetOf(v));
  EXPECT_EQ(copied->width, widget->width());
  EXPECT_LE(copied->height, widget->height());
  EXPECT_GT(copied->height, 400);
  fw::input::Click(v, mqd9::IDC_RTM_DETAILS);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_details_hidden");
  fw::input::Click(v, mqd9::IDC_RTM_DETAILS);
  ShotModal(v, mqd9::IDC_RTM_PARAM_INFO, fw::IDOK, "rtm_param_info");
  // The print dialog with its range: the displayed part chosen, the trace's length as the end.
  bool shown = false;
  fw::qt::SetModalObserver([&](fw::CWnd* dlg) {
    fw::qt::Sync();
    Shot(dlg, "rtm_print_dialog");
    EXPECT_EQ(dlg->IsDlgButtonChecked(mqd9::IDC_PRINT_DISPLAYED), 1u);
    EXPECT_EQ(dlg->GetDlgItemText(mqd9::IDC_PRINT_END), std::to_string(gRtmTrace.record.count));
    shown = true;
    fw::input::Click(dlg, fw::IDCANCEL);
  });
  v->OnFilePrint();
  fw::qt::SetModalObserver(nullptr);
  EXPECT_TRUE(shown);

  // The recorded trace read back as the reference behind itself: the reference page.
  ASSERT_TRUE(v->GetRtmDoc()->OnSaveDocument(Path("shown.V9R").c_str()));
  v->GetRtmDoc()->SetRefLoading();
  ASSERT_TRUE(v->GetRtmDoc()->OnOpenDocument(Path("shown.V9R").c_str()));
  v->GetRtmDoc()->ClearRefLoading();
  v->m_pDisplayFit->SetReferenceShown(1);
  v->m_pDisplayFit->SetReferenceOverlay(1);
  v->m_pReference->Refresh();
  v->m_pReference->ApplyCursorKind(kCursorKindVAB, false);
  v->MoveVCursorA(200);
  v->MoveVCursorB(700);
  v->m_pReference->RefreshReadouts();
  v->GRefresh(1);
  SelectTab(v, mqd9::IDC_RTM_TAB, 2);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_reference_page");
  EXPECT_FALSE(v->m_pReference->Field(mqd9::IDC_RTM_REF_VALUE_A).empty());
}

// The default rows (the deviation, the speed, the torque command and two
// flags) at 500 ms a screen: the grid with its units whole; a trace that ends
// at its trigger (CH2, the speed, rising through 200 r/min in a jog) drawn
// to its last sample; a trace of a jog on its fourth screen while it records, the graph on the
// screen of the newest sample; after STOP the last screen with both cursors on
// the last sample.
TEST_F(RtmScreens, TheGraphFollowsTheRecordAndShowsItsEnd) {
  auto* container = dynamic_cast<CTraceDoc*>(templates_[2]->OpenDocumentFile(nullptr));
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(container->SetTraceType(TRACE_TYPE_REALTIME));
  CRtmView* v = gRtmTrace.view;
  ASSERT_NE(v, nullptr);
  v->GetParentFrame()->MoveWindow(0, 0, 1300, 840);
  Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.host_move.enabled = false; });
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  ASSERT_EQ(c.source[0], emu::kMonDeviation);
  ASSERT_EQ(c.time_axis_code, 2);
  c.edge[1] = 1;
  c.trigger_flag[1] = 1;
  c.trigger_level[1] = 200;
  v->ApplyChannelChange(nullptr);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_default_rows");
  // The deviation's unit fits its cell.
  const std::string unit = v->m_wndGrid.GetTextMatrix(1, 8);
  EXPECT_EQ(unit, "[" + fw::LoadString(mqd9::IDS_UNIT_BASE + 12) + "]");
  auto* grid = dynamic_cast<ocx::GridControl*>(v->m_wndGrid.GetOutsideControl());
  ASSERT_NE(grid, nullptr);
  const ocx::GridPaint plan = grid->Plan(v->m_wndGrid.GetClientRect());
  fw::CClientDC dc(&v->m_wndGrid);
  fw::CFont font;
  font.CreateFontIndirect(&plan.font);
  dc.SelectObject(&font);
  int unit_cells = 0;
  for (const ocx::GridPaintCell& cell : plan.cells) {
    if (cell.text != unit) continue;
    ++unit_cells;
    EXPECT_LE(dc.GetTextExtent(unit).cx, cell.rect.Width() - 4) << "the text inside the cell's margins";
  }
  EXPECT_EQ(unit_cells, 1);
  namespace g = ocx::graph;
  // The PC's jog once the motor is at rest (the amplifier's time runs on until then).
  const auto jog = [] {
    bool started = false;
    for (int wait = 0; wait < 200 && !started; ++wait) {
      Amp().UpdateState([&started](emu::AmpState& s) {
        if (!emu::GoOffline(s)) return;
        emu::SetPcServo(s, true);
        s.operating = emu::OperatingMode::kManual;
        s.manual_speed = 2;
        s.drive.jog_hold_us = 2'000'000;
        emu::StartJog(s, 1);
        started = true;
      });
      if (!started) Amp().AdvanceClock(100'000);
    }
    return started;
  };
  const auto poll = [v](const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until) {
      Amp().AdvanceClock(20'000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      fw::PumpUntilIdle();
      if (gRtmTrace.state == 1) v->OnTimer(CRtmView::kPollTimer);
    }
    return done();
  };
  // The end after the trigger tells so in a box, answered as it comes.
  int boxes = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&boxes] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->defaultButton()) {
      ++boxes;
      box->defaultButton()->click();
    }
  });
  answer.start(10);
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 1);
  ASSERT_TRUE(poll([] { return gRtmTrace.record.count >= 1000; }));
  ASSERT_TRUE(jog());
  ASSERT_TRUE(poll([] { return gRtmTrace.state == 0; }));
  answer.stop();
  EXPECT_EQ(boxes, 1);
  ASSERT_EQ(gRtmTrace.header.trigger_found, 1);
  ASSERT_EQ(gRtmTrace.record.count, gRtmTrace.header.trigger_index + 1);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_trigger_end");

  c.edge[1] = 0;
  c.trigger_flag[1] = 0;
  v->ApplyChannelChange(nullptr);
  // The first jog is over before the trace; the second starts on its fourth screen.
  Amp().AdvanceClock(3'000'000);
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 1);
  ASSERT_TRUE(poll([] { return gRtmTrace.record.count >= 1550; }));
  ASSERT_TRUE(jog());
  ASSERT_TRUE(poll([] { return gRtmTrace.record.count >= 1800; }));
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_running_newest");
  const std::uint32_t newest = gRtmTrace.record.count - 1;
  EXPECT_DOUBLE_EQ(v->GGet(g::kShownLeft).ToDouble(), newest - newest % 500);
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 0);
  SelectTab(v, mqd9::IDC_RTM_TAB, 1);
  v->m_pCurrent->ApplyCursorKind(kCursorKindVAB, true);
  v->RefreshCursorReadouts();
  v->GRefresh(1);
  Settle();
  Shot(v->GetParentFrame(), "rtm_view_stopped_at_the_end");
  const int last = static_cast<int>(gRtmTrace.record.count) - 1;
  EXPECT_DOUBLE_EQ(v->GGet(g::kShownLeft).ToDouble(), last - last % 500);
  EXPECT_EQ(v->m_pCurrent->Field(mqd9::IDC_RTM_CUR_TIME_A), std::to_string(last));
}

}  // namespace
