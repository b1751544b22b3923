// The historical trace window on screen with a trace the emulated amplifier
// recorded (the host's move, the default configuration), with the details
// shown and hidden.
#include "tests/traces/trace_screens_fixture.h"

namespace {

using HtmScreens = TraceScreens;

TEST_F(HtmScreens, ARecordedTraceWithTheDetailsShownAndHidden) {
  auto* container = dynamic_cast<CTraceDoc*>(templates_[2]->OpenDocumentFile(nullptr));
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(container->SetTraceType(TRACE_TYPE_HISTORICAL));
  CHtmView* v = gHtmTrace.view;
  ASSERT_NE(v, nullptr);
  // The offscreen screen is 800 pixels wide, narrower than the form: the
  // window is widened inside the main window so that the pages show whole.
  v->GetParentFrame()->MoveWindow(0, 0, 1300, 840);
  // The whole trace on one screen: 50 ms of 0.1 ms samples.
  gHtmTrace.config.time_axis_code = 2;
  v->m_pMonSetting->Refresh();
  Settle();
  Shot(v->GetParentFrame(), "htm_view_empty");
  Amp().AdvanceClock(1'500'000);
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_EQ(gHtmTrace.state, 1);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_waiting");
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(gHtmTrace.record.count, 500u);
  v->m_pCurrent->ApplyCursorKind(1, false);
  v->m_pCurrent->ApplyMovedCursor(1, false);
  v->MoveVCursorA(449);
  v->MoveVCursorB(100);
  v->RefreshCursorReadouts();
  v->GRefresh(1);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_trace");
  // The current-trace and FFT pages over the recorded trace.
  for (int tab : {1, 4}) {
    SelectTab(v, mqd9::IDC_HTM_TAB, tab);
    Settle();
    Shot(v->GetParentFrame(), tab == 1 ? "htm_view_current_page" : "htm_view_fft_page");
  }
  // The recorded trace read back as the reference behind itself: the reference page.
  ASSERT_TRUE(v->GetHtmDoc()->OnSaveDocument(Path("shown.V9H").c_str()));
  v->GetHtmDoc()->SetRefLoading();
  ASSERT_TRUE(v->GetHtmDoc()->OnOpenDocument(Path("shown.V9H").c_str()));
  v->GetHtmDoc()->ClearRefLoading();
  v->m_pDisplayFit->SetReferenceShown(1);
  v->m_pDisplayFit->SetReferenceOverlay(1);
  v->m_pReference->Refresh();
  v->MoveVCursorA(100);
  v->m_pReference->RefreshReadouts();
  v->GRefresh(1);
  SelectTab(v, mqd9::IDC_HTM_TAB, 2);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_reference_page");
  for (int tab : {3, 5}) {
    SelectTab(v, mqd9::IDC_HTM_TAB, tab);
    Settle();
    Shot(v->GetParentFrame(), tab == 3 ? "htm_view_display_fit_page" : "htm_view_colour_page");
  }
  // The comment and the parameter settings the recording stored.
  gHtmTrace.comment = "Host move, 0.1 ms samples\r\nsecond line";
  ShotModal(v, mqd9::IDC_HTM_COMMENT, fw::IDCANCEL, "htm_comment");
  ShotModal(v, mqd9::IDC_HTM_PARAM_INFO, fw::IDOK, "htm_param_info");
  SelectTab(v, mqd9::IDC_HTM_TAB, 0);
  fw::input::Click(v, mqd9::IDC_HTM_DETAILS);
  Settle();
  Shot(v->GetParentFrame(), "htm_view_trace_details_hidden");
  EXPECT_FALSE(v->m_wndGrid.IsWindowVisible());
}

}  // namespace
