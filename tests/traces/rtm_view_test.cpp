// The real-time trace view in a trace window on the headless backend, with
// the installed tables, the graph and grid controls, and the emulated
// amplifier behind the real link: a trace of the motor's speed while the PC
// jogs it, the trim after the post-trigger count, STOP, an engine error,
// START's refusals, the grid's edits and the view selector.
#include <chrono>
#include <filesystem>
#include <thread>

#include "emulator/signals.h"
#include "link/parameters/parameter_set.h"
#include "tests/link/packed.h"
#include "tests/traces/trace_view_fixture.h"
#include "link/texts/status_texts.h"
#include "trace/engine/trace_exports.h"
#include "traces/rtm_view.h"

namespace {

class RtmViewTest : public TraceViewTest {
 protected:
  CRtmView* Open() {
    OpenWindow(TRACE_TYPE_REALTIME);
    EXPECT_NE(gRtmTrace.view, nullptr);
    return gRtmTrace.view;
  }
  // One analogue row of the speed (with a rising trigger at `level` when asked)
  // and one of the command speed, 1 ms sampling.
  static void SpeedRows(CRtmView* v, bool trigger, int level, int post) {
    TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
    v->SetChannelCounts(2, 0);
    c.source[0] = emu::kMonSpeed;
    c.source[1] = emu::kMonCommandSpeed;
    c.edge[0] = trigger ? 1 : 0;
    c.trigger_flag[0] = trigger ? 1 : 0;
    c.trigger_level[0] = static_cast<std::int16_t>(level);
    c.sampling_code = 0;
    c.post_trigger = static_cast<std::int16_t>(post);
    v->ApplyChannelChange(nullptr);
  }
  // The amplifier's time and the view's timer move on together until `done`.
  bool RunUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Amp().AdvanceClock(20'000);
      Amp().Sync();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      session_->RunFor(20);
    }
    return true;
  }
  void Start(CRtmView* v) {
    fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
    ASSERT_EQ(gRtmTrace.state, 1) << ::testing::PrintToString(BoxTexts());
  }
  // The view open with the rows of SpeedRows, started, and recording until
  // `samples` came; null when it did not get there.
  CRtmView* Recording(bool trigger, int level, int post, std::uint32_t samples) {
    CRtmView* v = Open();
    if (v == nullptr) return nullptr;
    SpeedRows(v, trigger, level, post);
    Start(v);
    if (HasFatalFailure()) return nullptr;
    EXPECT_TRUE(RunUntil([samples] { return gRtmTrace.record.count >= samples; }));
    return HasFailure() ? nullptr : v;
  }
};

TEST_F(RtmViewTest, AJogTraceTriggersOnTheSpeedAndEndsAfterThePostTriggerCount) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  SpeedRows(v, true, 1, 300);
  Start(v);
  EXPECT_TRUE(gwCommActivity & kCommRealTimeTrace);
  EXPECT_EQ(v->GetDlgItem(mqd9::IDC_RTM_STATUS)->GetWindowText(), Text(mqd9::IDS_TRACE_STATUS_RUNNING));
  // A second of the motor at rest, then the PC's jog.
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 1000; }));
  Jog(2);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.state == 0; }));
  EXPECT_EQ(BoxTexts().back(), Text(mqd9::IDS_RTM_POST_TRIGGER_DONE));
  const TRACE_FILE_HEADER& h = gRtmTrace.header;
  ASSERT_EQ(h.trigger_found, 1);
  EXPECT_GE(h.trigger_index, 1000u);
  EXPECT_EQ(h.trigger_channel, 1);
  EXPECT_EQ(ByValue(gRtmTrace.record.count), h.trigger_index + 300 + 1);
  EXPECT_EQ(h.data_count, ByValue(gRtmTrace.record.count));
  EXPECT_EQ(h.format, 1);
  EXPECT_EQ(h.trace_type, 1);
  EXPECT_FALSE(gwCommActivity & kCommRealTimeTrace);
  EXPECT_FALSE(v->LinkOpen());
  // The speed rose through the trigger level at the trigger and the current-trace
  // page shows the recorded speed at the cursors (both on the last sample).
  const std::int16_t* speed = TrgArray(&gRtmTrace.record, 0);
  const std::uint32_t at = h.trigger_index, last = h.data_count - 1;
  EXPECT_LT(speed[at - 1], 1);
  EXPECT_GE(speed[at], 1);
  EXPECT_GT(speed[last], 0);
  EXPECT_NEAR(speed[last], TrgArray(&gRtmTrace.record, 1)[last], 0.05 * speed[last] + 2);
  EXPECT_EQ(v->m_nVCursorA, static_cast<int>(last));
  v->m_pCurrent->ApplyCursorKind(1, true);
  v->m_pCurrent->ShowChannel(0);
  EXPECT_EQ(v->m_pCurrent->Field(mqd9::IDC_RTM_CUR_VALUE_A), std::to_string(speed[last]));
  EXPECT_EQ(v->m_pCurrent->Field(mqd9::IDC_RTM_CUR_VALUE_B), std::to_string(speed[last]));
}

TEST_F(RtmViewTest, StopKeepsTheSamplesAndAnEngineStopErrorEndsTheTraceWithTheirText) {
  CRtmView* v = Recording(false, 0, 0, 200);
  ASSERT_NE(v, nullptr);
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  EXPECT_EQ(gRtmTrace.state, 0);
  EXPECT_GE(ByValue(gRtmTrace.record.count), 200u);
  EXPECT_EQ(gRtmTrace.header.data_count, ByValue(gRtmTrace.record.count));
  EXPECT_TRUE(v->GGet(ocx::graph::kCurrentDrawn).ToBool());
  EXPECT_FALSE(gwCommActivity & kCommRealTimeTrace);
  EXPECT_FALSE(v->LinkOpen());

  // The engine reports the stop error bits: the trace stops as by the button, with text 13.
  Backend().ClearBoxes();
  Start(v);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 100; }));
  TrgEngine().StopThread();
  TrgEngine().trcsts = 0xD000;
  session_->RunFor(200);
  EXPECT_EQ(gRtmTrace.state, 0);
  EXPECT_GE(ByValue(gRtmTrace.record.count), 100u);
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), srvPrd_ErrMsg_Text(static_cast<OncStatus>(13)));
  EXPECT_FALSE(gwCommActivity & kCommRealTimeTrace);
  EXPECT_FALSE(v->LinkOpen());
}

// The thread tells that the trace is complete just after it published its
// last block; a tick between the two took every sample, so the next finds
// none new. The trace still ends at that next tick, with its trigger and its
// samples. The fault: the tick saw no new samples and looked no further, and
// the trace ran on for ever.
TEST_F(RtmViewTest, ACompletionToldAfterTheLastBlockWasTakenEndsTheTrace) {
  CRtmView* v = Recording(true, 1, 0, 200);
  ASSERT_NE(v, nullptr);
  TrgEngine().StopThread();
  session_->RunFor(200);
  const std::uint32_t count = gRtmTrace.record.count;
  ASSERT_EQ(gRtmTrace.state, 1);
  Backend().ClearBoxes();
  TrgEngine().trg_position = static_cast<std::uint16_t>(count - 1);
  TrgEngine().trg_channel = 1;
  TrgEngine().trgsts = kTrgFound | kTrgComplete;
  session_->RunFor(200);
  EXPECT_EQ(gRtmTrace.state, 0) << "the trace ran on after its completion";
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), Text(mqd9::IDS_RTM_POST_TRIGGER_DONE));
  EXPECT_EQ(gRtmTrace.header.trigger_found, 1);
  EXPECT_EQ(gRtmTrace.header.trigger_index, count - 1);
  EXPECT_EQ(ByValue(gRtmTrace.record.count), count);
  EXPECT_FALSE(v->LinkOpen());
}

TEST_F(RtmViewTest, StartRefusesNoChannelsAndBothTriggerKinds) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  const struct {
    int analog, digital;
    bool both;
    int message;
  } cases[] = {{0, 0, false, mqd9::IDS_HTM_NO_CHANNEL}, {1, 1, true, mqd9::IDS_HTM_TRIGGER_BOTH_KINDS}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    Backend().ClearBoxes();
    v->SetChannelCounts(k.analog, k.digital);
    gRtmTrace.config.trigger_flag[0] = gRtmTrace.config.trigger_flag[1] = k.both ? 1 : 0;
    const std::size_t requests = Amp().RequestCount();
    fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
    EXPECT_EQ(gRtmTrace.state, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(k.message)}));
    EXPECT_EQ(Amp().RequestCount(), requests) << "nothing sent";
    EXPECT_FALSE(gwCommActivity & kCommRealTimeTrace);
    EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);
  }
}

TEST_F(RtmViewTest, TheGridKeepsOneAnalogueTriggerAndClampsTheLevel) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  v->SetChannelCounts(3, 2);
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  c.source[0] = c.source[1] = 0x12;  // the torque command: limits 5000 and -5000
  c.edge[0] = 2;
  c.trigger_flag[0] = 1;
  v->FillChannelGrid(1, 1);
  const std::vector<std::string> edges = TraceCommaFields(Text(mqd9::IDS_TRACE_EDGES_ANALOG));
  v->m_wndGrid.SetRow(2);
  v->m_wndGrid.SetCol(6);
  v->CommitCell(edges[1]);
  EXPECT_EQ(c.edge[0], 0);
  EXPECT_EQ(c.trigger_flag[0], 0);
  EXPECT_EQ(c.edge[1], 1);
  EXPECT_EQ(c.trigger_flag[1], 1);
  EXPECT_EQ(v->m_wndGrid.GetTextMatrix(1, 6), Text(mqd9::IDS_CMP_UNUSED));
  // Two digital rows keep their conditions together.
  const std::vector<std::string> digital = TraceCommaFields(Text(mqd9::IDS_TRACE_EDGES_DIGITAL));
  for (int row : {4, 5}) {
    v->m_wndGrid.SetRow(row);
    v->m_wndGrid.SetCol(6);
    v->CommitCell(digital[row == 4 ? 3 : 1]);
  }
  EXPECT_EQ(c.edge[3], 3);
  EXPECT_EQ(c.edge[4], 1);
  // 99999 typed into a level of limits -5000..5000 is stored as 5000.
  v->m_wndGrid.SetRow(2);
  v->m_wndGrid.SetCol(7);
  v->m_wndGrid.BeginEdit();
  ASSERT_TRUE(v->m_wndGrid.m_bEditing);
  v->m_wndGrid.m_wndEdit.SetWindowText("99999");
  v->m_wndGrid.EndEdit();
  EXPECT_EQ(c.trigger_level[1], 5000);
  EXPECT_EQ(v->m_wndGrid.GetTextMatrix(2, 7), "5000");
  // Fewer analogue rows: the digital rows keep their conditions on their new rows.
  v->SetChannelCounts(2, 2);
  EXPECT_EQ(c.kind[2], kTraceChannelDigital);
  EXPECT_EQ(c.edge[2], 3);
  EXPECT_EQ(c.edge[3], 1);
}

TEST_F(RtmViewTest, TheMonitorPageAsksBeforeDiscardingAndWritesTheConfiguration) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  CRtmMonSetting& page = *v->m_pMonSetting;
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  auto* sampling = dynamic_cast<fw::CComboBox*>(page.GetDlgItem(mqd9::IDC_RTM_SAMPLING));
  ASSERT_NE(sampling, nullptr);
  ASSERT_EQ(sampling->GetCount(), 8);
  EXPECT_EQ(page.GetDlgItem(mqd9::IDC_HTM_MEASURING_TIME)->GetWindowText(), "60 [s]");
  // With samples held, Cancel at the question keeps the sampling time.
  gRtmTrace.header.data_count = 10;
  Backend().AnswerNextBox(fw::IDCANCEL);
  fw::input::SelectItem(sampling, 7);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_CLEAR_TRACE_ASK)});
  EXPECT_EQ(sampling->GetCurSel(), 0);
  EXPECT_EQ(c.sampling_code, 0);
  EXPECT_EQ(gRtmTrace.header.data_count, 10u) << "the trace stays";
  Backend().AnswerNextBox(fw::IDOK);
  fw::input::SelectItem(sampling, 7);
  EXPECT_EQ(c.sampling_code, 7);
  EXPECT_EQ(page.GetDlgItem(mqd9::IDC_HTM_MEASURING_TIME)->GetWindowText(), "12000 [s]");
  EXPECT_EQ(gRtmTrace.header.data_count, 0u);

  // The post-trigger count: 1500 is refused by the range check, 250 is taken.
  fw::CWnd* edit = page.GetDlgItem(mqd9::IDC_RTM_POST_EDIT);
  const int post = c.post_trigger;
  Backend().ClearBoxes();
  fw::input::Type(edit, "1500");
  fw::input::SetFocus(sampling);
  EXPECT_EQ(c.post_trigger, post);
  EXPECT_EQ(Backend().Boxes().size(), 1u) << "the range message";
  fw::input::Type(edit, "250");
  fw::input::SetFocus(sampling);
  EXPECT_EQ(c.post_trigger, 250);
  EXPECT_EQ(dynamic_cast<fw::CSliderCtrl*>(page.GetDlgItem(mqd9::IDC_RTM_POST_SLIDER))->GetPos(), 250);
  fw::input::SliderMove(page.GetDlgItem(mqd9::IDC_RTM_POST_SLIDER), 700);
  EXPECT_EQ(c.post_trigger, 700);
  EXPECT_EQ(edit->GetWindowText(), "700");

  // Counts from the lists, then the position reset of two analogue and two digital rows.
  fw::input::SelectItem(page.GetDlgItem(mqd9::IDC_HTM_ANALOG_COUNT), 2);
  fw::input::SelectItem(page.GetDlgItem(mqd9::IDC_HTM_DIGITAL_COUNT), 2);
  ASSERT_EQ(c.analog_count, 2);
  ASSERT_EQ(c.digital_count, 2);
  EXPECT_EQ(v->m_wndGrid.GetRows(), 5);
  for (int i = 0; i < 4; ++i) c.position[i] = gRtmTrace.header.config.position[i] = 0;
  fw::input::Click(&page, mqd9::IDC_HTM_GRAPH_RESET);
  for (const TRACE_CHANNEL_CONFIG* k : {&c, &gRtmTrace.header.config})
    EXPECT_EQ((std::vector<int>{k->position[0], k->position[1], k->position[2], k->position[3]}),
              (std::vector<int>{1, 2, 6, 8}));
  EXPECT_FALSE(page.IsDisplayPending());

  // While a trace runs only the time per screen and the buttons are live; the time per screen works.
  v->LockChannelSettings(true);
  for (int id : {mqd9::IDC_RTM_SAMPLING, mqd9::IDC_RTM_POST_SLIDER, mqd9::IDC_RTM_POST_EDIT, mqd9::IDC_HTM_ANALOG_COUNT,
                 mqd9::IDC_HTM_DIGITAL_COUNT})
    EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
  for (int id : {mqd9::IDC_HTM_TIME_AXIS, mqd9::IDC_HTM_GRAPH_RESET, mqd9::IDC_HTM_Y_FIT})
    EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
  fw::input::SelectItem(page.GetDlgItem(mqd9::IDC_HTM_TIME_AXIS), 3);
  EXPECT_EQ(c.time_axis_code, 3);
  EXPECT_EQ(gRtmTrace.header.config.time_axis_code, 3);
  EXPECT_NEAR(v->GGet(ocx::graph::kShownWidth).ToDouble(), 1000 - 200, 1e-3) << "1 s per screen at 200 ms";
  SWaveInf_Data info{};
  getWaveInfForPrint(kTrgKindRealTime, &info);
  EXPECT_STREQ(info.time_axis, "1000[ms]");
  v->LockChannelSettings(false);
  EXPECT_TRUE(page.GetDlgItem(mqd9::IDC_RTM_SAMPLING)->IsWindowEnabled());
}

TEST_F(RtmViewTest, PrintPagesPrintLevelsAndThePrintInformationFollowTheTrace) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  SpeedRows(v, false, 0, 0);
  Start(v);
  // The time per screen still works while the trace runs: 500 ms per screen at once.
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 100; }));
  fw::input::SelectItem(v->m_pMonSetting->GetDlgItem(mqd9::IDC_HTM_TIME_AXIS), 2);
  EXPECT_EQ(gRtmTrace.config.time_axis_code, 2);
  EXPECT_NEAR(v->GGet(ocx::graph::kShownWidth).ToDouble(), 499, 1e-3);
  EXPECT_EQ(gRtmTrace.state, 1);
  // Save is refused while the trace runs, without the save-range dialog.
  Backend().ClearBoxes();
  fw::input::Click(v, mqd9::IDC_RTM_SAVE);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_RUNNING_CANNOT_SAVE)});
  EXPECT_EQ(Backend().ModalCount(), 0);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 1001; }));
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 0);

  // Pages of 500 ms at 1 ms: 1,000 samples fill two, 1,001 need a third;
  // with digital channels the digital count counts.
  SRtmTrace_Data& t = gRtmTrace;
  const std::uint32_t recorded = t.record.count;
  const struct {
    std::uint32_t samples, digital_samples;
    int digital, pages;
  } pages[] = {{1000, 0, 0, 2}, {1001, 0, 0, 3}, {1001, 1600, 1, 4}, {0, 0, 0, 0}};
  for (const auto& k : pages) {
    t.record.count = k.samples;
    t.digitalData.count = k.digital_samples;
    t.header.config.digital_count = static_cast<std::int16_t>(k.digital);
    EXPECT_EQ(v->ComputePageCount(), k.pages) << k.samples << " " << k.digital_samples;
  }
  t.record.count = recorded;
  t.digitalData.count = 0;
  t.header.config.digital_count = 0;

  // The print dialog refuses a range whose start is not before its end.
  Backend().ClearBoxes();
  Backend().OnModal(mqd9::IDD_PRINT_RANGE, [](fw::CWnd& dlg) {
    fw::input::Click(&dlg, mqd9::IDC_PRINT_SELECTED);
    dlg.SetDlgItemText(mqd9::IDC_PRINT_START, "300");
    dlg.SetDlgItemText(mqd9::IDC_PRINT_END, "300");
    fw::input::Click(&dlg, fw::IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "the dialog stays open";
    fw::input::Click(&dlg, fw::IDCANCEL);
  });
  v->OnFilePrint();
  EXPECT_EQ(Backend().ModalCount(), 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_PRINT_NO_RANGE)});
  EXPECT_EQ(v->m_nPrintPages, static_cast<int>((recorded + 499) / 500)) << "the recorded ms over 500 ms pages";
  // A preview straight from the view prints the displayed part as one page.
  fw::CPrintInfo info;
  info.m_bPreview = true;
  v->OnBeginPrinting(nullptr, &info);
  EXPECT_EQ(v->m_nPrintPages, 1);
  EXPECT_EQ(v->m_nPrintRange, 2);
  EXPECT_EQ(v->m_nPrintStartMs, static_cast<int>(v->GGet(ocx::graph::kShownLeft).ToDouble()));
  EXPECT_EQ(v->m_nPrintEndMs, 0);
  EXPECT_EQ(info.GetMaxPage(), 1u);

  // Print levels: (5v + 3) / 5 toward zero; rows without a trigger keep the last level and unit.
  TRACE_CHANNEL_CONFIG& c = t.config;
  const struct {
    int level, printed;
  } levels[] = {{-1, 0}, {-10, -9}, {0, 0}, {37, 37}};
  c.trigger_flag[0] = 1;
  for (const auto& k : levels) {
    c.trigger_level[0] = static_cast<std::int16_t>(k.level);
    v->SetPrintTriggerInfo();
    EXPECT_EQ(c.print_trigger_value, k.printed) << k.level;
    EXPECT_EQ(t.header.config.print_trigger_value, k.printed);
  }
  const std::string unit = PrdGetText(c.print_trigger_unit);
  EXPECT_FALSE(unit.empty());
  c.trigger_flag[0] = 0;
  v->SetPrintTriggerInfo();
  EXPECT_EQ(c.print_trigger_value, 37);
  EXPECT_EQ(PrdGetText(c.print_trigger_unit), unit);

  // The print information: the stop wrote the texts and conditions; 1864 shows them.
  Backend().ClearBoxes();
  v->SendMessage(fw::WM_COMMAND, mqd9::IDC_RTM_SHOW_PRINT_INFO, 0);
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("500[ms]"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("1[ms]"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("CH-10 : 0"), std::string::npos) << boxes[1];
}

TEST_F(RtmViewTest, SavingTheDisplayedPageStoresOneScreenFromTheDisplayStart) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  SpeedRows(v, false, 0, 0);
  fw::input::SelectItem(v->m_pMonSetting->GetDlgItem(mqd9::IDC_HTM_TIME_AXIS), 1);  // 200 ms per screen
  Start(v);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 600; }));
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 0);
  v->SetDisplayStart(300, 0);
  // Cancel in the save-range dialog changes nothing.
  Backend().OnModal(mqd9::IDD_SAVE_TYPE, [](fw::CWnd& dlg) { fw::input::Click(&dlg, fw::IDCANCEL); });
  fw::input::Click(v, mqd9::IDC_RTM_SAVE);
  session_->RunFor(50);
  EXPECT_EQ(gRtmTrace.config.save_range, 0);
  EXPECT_TRUE(save_names_.empty());
  // The displayed page: the document asks 12127 and writes one screen from sample 300.
  const std::string file = Path("shown.V9R");
  save_names_ = {file};
  Backend().OnModal(mqd9::IDD_SAVE_TYPE, [](fw::CWnd& dlg) {
    fw::input::Click(&dlg, mqd9::IDC_SAVE_TYPE_SHOWN);
    fw::input::Click(&dlg, fw::IDOK);
  });
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDOK);
  fw::input::Click(v, mqd9::IDC_RTM_SAVE);
  session_->RunFor(50);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_SAVE_SHOWN_PART_ASK)});
  EXPECT_TRUE(save_names_.empty()) << "the save-as asked for the name";
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(gRtmTrace.header.data_count, 200u) << "one screen of 200 samples";
  EXPECT_EQ(gRtmTrace.config.save_range, 0) << "a one-shot choice";
}

TEST_F(RtmViewTest, TheCommentAndParameterDialogsAreFreshForEveryClick) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gRtmTrace.comment = "first";
  const int before = Backend().ModalCount();
  for (int click = 0; click < 2; ++click) {
    Backend().OnModal(mqd9::IDD_RTM_COMMENT, [v](fw::CWnd& dlg) {
      EXPECT_EQ(&dlg, v->m_pComment);
      EXPECT_EQ(dlg.GetDlgItemText(mqd9::IDC_RTM_COMMENT_EDIT), "first");
      dlg.SetDlgItemText(mqd9::IDC_RTM_COMMENT_EDIT, "changed");
      fw::input::Click(&dlg, fw::IDCANCEL);
    });
    fw::input::Click(v, mqd9::IDC_RTM_COMMENT);
    EXPECT_EQ(v->m_pComment, nullptr);
    Backend().OnModal(mqd9::IDD_RTM_PARAM_INFO, [v](fw::CWnd& dlg) {
      EXPECT_EQ(&dlg, v->m_pParamInfo);
      fw::input::Click(&dlg, fw::IDOK);
    });
    fw::input::Click(v, mqd9::IDC_RTM_PARAM_INFO);
    EXPECT_EQ(v->m_pParamInfo, nullptr);
  }
  EXPECT_EQ(Backend().ModalCount(), before + 4);
  EXPECT_EQ(gRtmTrace.comment, "first");
}

TEST_F(RtmViewTest, NamesComeFromTheTablesAndADigitalFlagAbove15HasNone) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  v->SetChannelCounts(1, 2);
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  c.source[0] = emu::kMonSpeed;
  c.source[1] = 3;
  c.source[2] = 16;
  v->UpdateWaveNames();
  EXPECT_EQ(PrdGetText(c.wave_name[0]), PrdGetText(v->LookupSignalSource(emu::kMonSpeed)->name));
  std::string flag;
  ASSERT_TRUE(v->GetFlagName(c.flag_group[1], 3, flag));
  EXPECT_EQ(PrdGetText(c.wave_name[1]), flag);
  EXPECT_EQ(PrdGetText(gRtmTrace.header.config.wave_name[1]), flag);
  EXPECT_EQ(PrdGetText(c.wave_name[2]), "");
  EXPECT_EQ(PrdGetText(c.wave_name[3]), "");
}

TEST(RtmMonSettingTest, TheMeasuringTimeIsSixtyThousandSamplesInWholeSeconds) {
  const struct {
    const char* sampling;
    const char* text;
  } cases[] = {{"1ms", "60 [s]"}, {"200ms", "12000 [s]"}, {"5ms", "300 [s]"}};
  for (const auto& k : cases) EXPECT_EQ(CRtmMonSetting::MeasuringTimeText(k.sampling), k.text) << k.sampling;
}

TEST_F(RtmViewTest, TheSelectorSwitchesToTheHistoricalViewAndBack) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  v->m_wndSelector.SetCurSel(1);
  v->SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(mqd9::IDC_TRACE_VIEW_SELECTOR, fw::CBN_SELENDOK),
                 static_cast<fw::LPARAM>(v->m_wndSelector.m_hWnd));
  session_->Pump();
  EXPECT_EQ(container_->GetTraceType(), TRACE_TYPE_HISTORICAL);
  ASSERT_TRUE(container_->SetTraceType(TRACE_TYPE_REALTIME));
  EXPECT_EQ(v->m_wndSelector.GetCurSel(), 0);
  EXPECT_TRUE(v->IsWindowVisible());
}

// Closing the window writes the configuration and leaves no link open.
TEST_F(RtmViewTest, ClosingWritesTheConfigurationAndClosesTheLink) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  SpeedRows(v, false, 0, 0);
  gRtmTrace.config.time_axis_code = 5;
  Start(v);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 40; }));
  main_->DestroyWindow();
  main_ = nullptr;
  EXPECT_EQ(gRtmTrace.view, nullptr);
  EXPECT_FALSE(TrgEngine().NetOpened());
  EXPECT_FALSE(TrgEngine().ThreadRunning());
  EXPECT_FALSE(gwCommActivity & kCommRealTimeTrace);
  TRACE_CHANNEL_CONFIG c{};
  const std::string bytes = Read("V9_MNTWAVE.DAT");
  ASSERT_EQ(bytes.size(), sizeof c);
  std::memcpy(static_cast<void*>(&c), bytes.data(), sizeof c);
  EXPECT_EQ(c.time_axis_code, 5);
  EXPECT_EQ(c.source[0], emu::kMonSpeed);
}

// A recorded trace saved and loaded again as the reference: the reference
// page is empty and disabled before, then offers its channels, drops the
// digital one for the horizontal cursors, and its times follow the shift.
TEST_F(RtmViewTest, AReferenceTraceIsReadOnTheReferencePageAndShiftedByTheDisplayFitPage) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  SpeedRows(v, false, 0, 0);
  v->SetChannelCounts(2, 1);
  v->ApplyChannelChange(nullptr);
  CRtmReferencetrace& ref = *v->m_pReference;
  ASSERT_TRUE(ref.m_hWnd);
  EXPECT_FALSE(ref.KindListEnabled());
  EXPECT_EQ(ref.m_cmbChannel.GetCount(), 0);
  Start(v);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 300; }));
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 0);
  const std::string file = Path("ref.V9R");
  ASSERT_TRUE(v->GetRtmDoc()->OnSaveDocument(file.c_str()));
  Backend().ClearBoxes();
  Backend().OnFileDialog([file](fw::CFileDialog& d) { return d.Accept(file) ? fw::IDOK : fw::IDCANCEL; });
  gRtmTrace.completedRead = 1;
  Backend().AnswerNextBox(fw::IDOK);
  v->m_pDisplayFit->OnLoadReference();
  ASSERT_TRUE(v->m_pDisplayFit->IsReferenceShown());
  EXPECT_TRUE(v->ReferenceShown());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_CLEAR_CURRENT_ASK)});
  EXPECT_TRUE(ref.KindListEnabled());
  EXPECT_EQ(ref.CursorKind(), kCursorKindVA);
  EXPECT_EQ(ref.m_cmbChannel.GetCount(), 3);
  // Both horizontal cursors: the analogue channels only, the pair's control list on both.
  ref.m_cmbKind.SetCurSel(kCursorKindHAB);
  ref.SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(static_cast<fw::WORD>(mqd9::IDC_RTM_REF_KIND), fw::CBN_SELCHANGE), 0);
  EXPECT_EQ(ref.m_cmbChannel.GetCount(), 2);
  EXPECT_EQ(ref.MovedCursor(), kMovedBoth);
  EXPECT_TRUE(ref.m_cmbMoved.IsWindowEnabled());
  // Both vertical cursors on sample 100: a shift of 5 samples at 1 ms lowers the times by 5.
  ref.m_cmbKind.SetCurSel(kCursorKindVAB);
  ref.SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(static_cast<fw::WORD>(mqd9::IDC_RTM_REF_KIND), fw::CBN_SELCHANGE), 0);
  v->MoveVCursorA(100);
  v->MoveVCursorB(100);
  ref.RefreshReadouts();
  const double before = std::stod(ref.Field(mqd9::IDC_RTM_REF_TIME_A));
  v->m_pDisplayFit->SetDlgItemText(mqd9::IDC_HTM_FIT_SHIFT, "5");
  v->m_pDisplayFit->OnChangeXShift();
  EXPECT_EQ(v->m_pDisplayFit->m_nXShift, 5);
  EXPECT_DOUBLE_EQ(std::stod(ref.Field(mqd9::IDC_RTM_REF_TIME_A)), before - 5);
  EXPECT_FALSE(ref.Field(mqd9::IDC_RTM_REF_VALUE_A).empty());
  // A choice on the current-trace page shows here at once, without another cursor move.
  CRtmCurrenttrace& cur = *v->m_pCurrent;
  cur.m_cmbKind.SetCurSel(kCursorKindVA);
  cur.SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(static_cast<fw::WORD>(mqd9::IDC_RTM_CUR_KIND), fw::CBN_SELCHANGE), 0);
  EXPECT_EQ(ref.CursorKind(), kCursorKindVA);
  EXPECT_FALSE(ref.Field(mqd9::IDC_RTM_REF_VALUE_A).empty());
  EXPECT_TRUE(ref.Field(mqd9::IDC_RTM_REF_VALUE_B).empty());
  // The monitor page edits the reference's configuration and header copy too.
  CRtmMonSetting& mon = *v->m_pMonSetting;
  EXPECT_EQ(dynamic_cast<fw::CComboBox*>(mon.GetDlgItem(mqd9::IDC_HTM_DIGITAL_COUNT))->GetCurSel(),
            gRtmTrace.refConfig.digital_count);
  fw::input::SelectItem(mon.GetDlgItem(mqd9::IDC_HTM_TIME_AXIS), 4);
  EXPECT_EQ(gRtmTrace.refConfig.time_axis_code, 4);
  EXPECT_EQ(gRtmTrace.refHeader.config.time_axis_code, 4);
  gRtmTrace.refConfig.position[2] = gRtmTrace.refHeader.config.position[2] = 0;
  fw::input::Click(&mon, mqd9::IDC_HTM_GRAPH_RESET);
  EXPECT_EQ(gRtmTrace.refConfig.position[2], gRtmTrace.refConfig.kind[2] == kTraceChannelDigital ? 6 : 3);
  EXPECT_EQ(gRtmTrace.refHeader.config.position[2], gRtmTrace.refConfig.position[2]);
  // Removing the reference empties the page again.
  v->m_pDisplayFit->OnClearReference();
  EXPECT_FALSE(v->ReferenceShown());
  EXPECT_FALSE(ref.KindListEnabled());
}

// While a trace records, the graph shows the screen of its newest sample
// (500 ms a screen at 1 ms: samples 1000..1499 once the 1001st came); after
// STOP the time bar stands at the last full screen, the graph, the first shown
// sample, edit 1912 and the header's display start with it, and both cursors
// on the last sample lie on that screen.
TEST_F(RtmViewTest, TheGraphFollowsTheRecordWhileRecordingAndStopShowsWhereTheBarStands) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gRtmTrace.config.time_axis_code = 2;
  SpeedRows(v, false, 0, 0);
  Start(v);
  Jog(2);
  namespace g = ocx::graph;
  for (std::uint32_t samples : {1200u, 1700u}) {
    SCOPED_TRACE(samples);
    ASSERT_TRUE(RunUntil([samples] { return gRtmTrace.record.count >= samples; }));
    const std::uint32_t newest = gRtmTrace.record.count - 1;
    const std::uint32_t screen = newest - newest % 500;
    EXPECT_DOUBLE_EQ(v->GGet(g::kShownLeft).ToDouble(), screen);
    EXPECT_EQ(v->m_nScrollStart, screen);
    EXPECT_EQ(v->GetDlgItem(mqd9::IDC_RTM_FIRST_SHOWN)->GetWindowText(), std::to_string(screen));
  }
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 0);
  const int last = static_cast<int>(gRtmTrace.record.count) - 1;
  const int screen = last - last % 500;
  EXPECT_EQ(v->m_wndTraceBar.GetScrollPos(), screen);
  EXPECT_DOUBLE_EQ(v->GGet(g::kShownLeft).ToDouble(), screen);
  EXPECT_EQ(v->m_nScrollStart, static_cast<std::uint32_t>(screen));
  EXPECT_EQ(v->GetDlgItem(mqd9::IDC_RTM_FIRST_SHOWN)->GetWindowText(), std::to_string(screen));
  EXPECT_EQ(gRtmTrace.header.display_start, static_cast<std::uint32_t>(screen));
  const double left = v->GGet(g::kShownLeft).ToDouble(), width = v->GGet(g::kShownWidth).ToDouble();
  for (fw::DISPID cursor : {g::kVCursorXA, g::kVCursorXB}) {
    const double at = v->GGet(cursor).ToDouble();
    EXPECT_DOUBLE_EQ(at, last);
    EXPECT_GE(at, left);
    EXPECT_LE(at, left + width);
  }
  EXPECT_EQ(v->GGet(g::kRealTimeSetUp[0]).ToLong(), 10);
  EXPECT_EQ(v->GGet(g::kRealTimeSetUp[1]).ToLong(), 10);
}

// A trace that ends at its trigger (CH2 rising at 200, no samples after it):
// the graph draws every sample of the record, the last one at its place on
// the screen that holds it.
TEST_F(RtmViewTest, ATriggeredTraceIsDrawnToItsLastSample) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gRtmTrace.config.time_axis_code = 2;
  SpeedRows(v, false, 0, 0);
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  c.edge[1] = 1;
  c.trigger_flag[1] = 1;
  c.trigger_level[1] = 200;
  v->ApplyChannelChange(nullptr);
  Start(v);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 1000; }));
  Jog(2);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.state == 0; }));
  const TRACE_FILE_HEADER& h = gRtmTrace.header;
  ASSERT_EQ(h.trigger_found, 1);
  const std::uint32_t count = gRtmTrace.record.count;
  ASSERT_EQ(count, h.trigger_index + 1);
  auto* graph = dynamic_cast<ocx::GraphControl*>(v->m_wndGraph.GetOutsideControl());
  ASSERT_NE(graph, nullptr);
  const fw::CRect bounds(fw::CPoint(0, 0), graph->ControlSize());
  const ocx::GraphGeometry geometry = graph->Geometry(bounds);
  const ocx::GraphPicture& picture = graph->Picture(bounds);
  ASSERT_GE(picture.waves.size(), 2u);
  for (std::size_t w = 0; w < 2; ++w) {
    SCOPED_TRACE(w);
    ASSERT_FALSE(picture.waves[w].columns.empty());
    EXPECT_EQ(picture.waves[w].columns.back().x, geometry.plot.left + geometry.PixelColumn(count - 1));
  }
}

// A trace loaded after a short run is drawn whole: the run's sample count
// does not limit the drawing of the loaded one.
TEST_F(RtmViewTest, ATraceLoadedAfterAShortRunIsDrawnWhole) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gRtmTrace.config.time_axis_code = 2;
  SpeedRows(v, false, 0, 0);
  Start(v);
  ASSERT_TRUE(RunUntil([] { return gRtmTrace.record.count >= 100; }));
  fw::input::Click(v, mqd9::IDC_RTM_START_STOP);
  ASSERT_EQ(gRtmTrace.state, 0);
  ASSERT_LT(gRtmTrace.record.count, 400u);
  const TRACE_CHANNEL_CONFIG config = gRtmTrace.config;
  MakeTrace(gRtmTrace, true, 2, 0, 2000);
  gRtmTrace.config = gRtmTrace.appliedConfig = gRtmTrace.header.config = config;
  v->OnUpdate(nullptr, 0, nullptr);
  auto* graph = dynamic_cast<ocx::GraphControl*>(v->m_wndGraph.GetOutsideControl());
  ASSERT_NE(graph, nullptr);
  const fw::CRect bounds(fw::CPoint(0, 0), graph->ControlSize());
  const ocx::GraphGeometry geometry = graph->Geometry(bounds);
  const ocx::GraphPicture& picture = graph->Picture(bounds);
  ASSERT_FALSE(picture.waves.empty());
  ASSERT_FALSE(picture.waves[0].columns.empty());
  EXPECT_GE(picture.waves[0].columns.back().x, geometry.plot.right - 1) << "the line runs across the first screen";
}

// A recorded trace of the default rows (3 analogue, 2 digital) at 1 ms and
// 500 ms a screen, shown as a loaded one, without gap samples.
class RtmReadouts : public RtmViewTest {
 protected:
  CRtmView* OpenWithTrace(std::uint32_t count) {
    CRtmView* v = Open();
    if (!v) return nullptr;
    const TRACE_CHANNEL_CONFIG defaults = gRtmTrace.config;
    MakeTrace(gRtmTrace, true, 3, 2, count);
    gRtmTrace.config = gRtmTrace.appliedConfig = gRtmTrace.header.config = defaults;
    std::fill(gRtmTrace.bankBuffer, gRtmTrace.bankBuffer + count, std::uint16_t{0});
    v->OnUpdate(nullptr, 0, nullptr);
    return v;
  }
  static void Kind(CRtmView* v, int kind, int moved, int channel) {
    v->m_pCurrent->ApplyCursorKind(kind, true);
    v->m_pCurrent->ApplyMovedCursor(moved, true);
    v->m_pCurrent->ShowChannel(channel);
  }
  std::string F(CRtmView* v, int id) { return v->m_pCurrent->Field(id); }
};

// The values at the cursors: a gap sample reads "error" (analogue and
// digital), mean and RMS leave gaps out and read "error" over gaps only, and
// run past sample 32,767; the times are whole milliseconds.
TEST_F(RtmReadouts, GapSamplesReadErrorMeansLeaveThemOutAndTimesAreWholeMilliseconds) {
  CRtmView* v = OpenWithTrace(40000);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(gRtmTrace.config.source[0], 0x02);  // signed, no scale: the raw values
  for (std::uint32_t gap : {3u, 7u, 14u}) gRtmTrace.bankBuffer[gap] = 1;
  Kind(v, kCursorKindVAB, kMovedBoth, 0);
  const struct {
    int a, b;
    const char *value_a, *value_b, *value_ba, *mean, *rms, *time_a, *time_ba;
  } cases[] = {
      {0, 3, "-300", "error", "", "-299", "299", "0", "3"},
      {7, 7, "error", "error", "", "error", "error", "7", "0"},
      {33000, 33010, "-300", "-290", "10", "-295", "295", "33000", "10"},
      {18354, 18400, "54", "100", "46", "77", "78", "18354", "46"},
  };
  const STraceReadoutPageIds& f = v->m_pCurrent->Ids();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.a);
    v->MoveVCursorA(k.a);
    v->MoveVCursorB(k.b);
    v->RefreshCursorReadouts();
    EXPECT_EQ(F(v, f.valueA), k.value_a);
    EXPECT_EQ(F(v, f.valueB), k.value_b);
    EXPECT_EQ(F(v, f.valueBA), k.value_ba);
    EXPECT_EQ(F(v, f.mean), k.mean);
    EXPECT_EQ(F(v, f.rms), k.rms);
    EXPECT_EQ(F(v, f.timeA), k.time_a);
    EXPECT_EQ(F(v, f.timeBA), k.time_ba);
  }
  // The first digital line: a gap reads "error", a sample its bit; nothing from the count on.
  Kind(v, kCursorKindVAB, kMovedBoth, 3);
  v->MoveVCursorA(14);
  v->MoveVCursorB(21);
  v->RefreshCursorReadouts();
  EXPECT_EQ(F(v, f.valueA), "error");
  EXPECT_EQ(F(v, f.valueB), Text(mqd9::IDS_GRP_DIGITAL_ON));
  EXPECT_EQ(F(v, f.timeB), "21");
  std::string text;
  EXPECT_TRUE(v->GetDigitalText(0, 39999, text, gRtmTrace.digitalData));
  EXPECT_FALSE(v->GetDigitalText(0, 40000, text, gRtmTrace.digitalData));
}

// The time bar, step by step on 2,000 samples: SB_LEFT and SB_ENDSCROLL move
// nothing, the right end and pages stay within the data, and the first shown
// sample goes to edit 1912, the header (ms) and the graph with the bar.
TEST_F(RtmReadouts, TheTimeBarMovesTheDisplayStartWithinTheData) {
  CRtmView* v = OpenWithTrace(2000);
  ASSERT_NE(v, nullptr);
  namespace g = ocx::graph;
  const struct {
    fw::UINT code;
    int pos, first;
  } steps[] = {{fw::SB_LINERIGHT, 0, 1},    {fw::SB_PAGERIGHT, 0, 11},   {fw::SB_THUMBTRACK, 300, 300},
               {fw::SB_LINELEFT, 0, 299},   {fw::SB_LEFT, 0, 299},       {fw::SB_PAGELEFT, 0, 289},
               {fw::SB_RIGHT, 0, 1999},     {fw::SB_PAGERIGHT, 0, 1999}, {fw::SB_THUMBPOSITION, 5, 5},
               {fw::SB_PAGELEFT, 0, 0},     {fw::SB_ENDSCROLL, 0, 0},    {fw::SB_THUMBTRACK, 1500, 1500}};
  for (const auto& k : steps) {
    SCOPED_TRACE(::testing::Message() << k.code << " " << k.pos);
    v->OnHScroll(k.code, static_cast<fw::UINT>(k.pos), &v->m_wndTraceBar);
    EXPECT_EQ(v->m_nScrollStart, static_cast<std::uint32_t>(k.first));
    EXPECT_EQ(v->m_wndTraceBar.GetScrollPos(), k.first);
    EXPECT_EQ(v->GetDlgItem(mqd9::IDC_RTM_FIRST_SHOWN)->GetWindowText(), std::to_string(k.first));
    EXPECT_EQ(gRtmTrace.header.display_start, static_cast<std::uint32_t>(k.first));
    EXPECT_DOUBLE_EQ(v->GGet(g::kShownLeft).ToDouble(), k.first);
  }
  // With one sample nothing moves.
  gRtmTrace.record.count = gRtmTrace.digitalData.count = 1;
  v->SetDisplayStart(0, 0);
  v->OnHScroll(fw::SB_LINERIGHT, 0, &v->m_wndTraceBar);
  EXPECT_EQ(v->m_nScrollStart, 0u);
  EXPECT_EQ(v->GetDlgItem(mqd9::IDC_RTM_FIRST_SHOWN)->GetWindowText(), "0");
}

// A cursor bar's thumb beyond its end is ignored: the vertical one beyond the
// last sample, the horizontal one beyond 500.
TEST_F(RtmReadouts, ACursorThumbBeyondTheBarsEndIsIgnored) {
  CRtmView* v = OpenWithTrace(2000);
  ASSERT_NE(v, nullptr);
  Kind(v, kCursorKindVA, kMovedA, 0);
  v->OnHScroll(fw::SB_THUMBTRACK, 1500, &v->m_wndVCursorBar);
  ASSERT_EQ(v->m_nVCursorA, 1500);
  v->OnHScroll(fw::SB_THUMBTRACK, 5000, &v->m_wndVCursorBar);
  EXPECT_EQ(v->m_nVCursorA, 1500);
  v->OnHScroll(fw::SB_THUMBTRACK, 1999, &v->m_wndVCursorBar);
  EXPECT_EQ(v->m_nVCursorA, 1999);
  Kind(v, kCursorKindHA, kMovedA, 0);
  v->OnVScroll(fw::SB_THUMBTRACK, 200, &v->m_wndHCursorBar);
  ASSERT_EQ(v->m_nHCursorA, 200);
  v->OnVScroll(fw::SB_THUMBTRACK, 600, &v->m_wndHCursorBar);
  EXPECT_EQ(v->m_nHCursorA, 200);
  v->OnVScroll(fw::SB_THUMBTRACK, 500, &v->m_wndHCursorBar);
  EXPECT_EQ(v->m_nHCursorA, 500);
}

// The cursor bars move their cursors with the thumb while it is dragged
// (SB_THUMBTRACK); the thumb's release (SB_THUMBPOSITION) moves nothing.
TEST_F(RtmReadouts, TheCursorBarsTakeTheThumbOnlyWhileItIsDragged) {
  CRtmView* v = OpenWithTrace(2000);
  ASSERT_NE(v, nullptr);
  const struct {
    bool vertical;
    fw::UINT code;
    int pos, at;
  } steps[] = {{true, fw::SB_THUMBTRACK, 1500, 1500}, {true, fw::SB_THUMBPOSITION, 700, 1500},
               {true, fw::SB_THUMBTRACK, 700, 700},   {false, fw::SB_THUMBTRACK, 200, 200},
               {false, fw::SB_THUMBPOSITION, 300, 200}, {false, fw::SB_THUMBTRACK, 300, 300}};
  for (const auto& k : steps) {
    SCOPED_TRACE(::testing::Message() << (k.vertical ? "vertical " : "horizontal ") << k.code << " " << k.pos);
    if (k.vertical) {
      Kind(v, kCursorKindVA, kMovedA, 0);
      v->OnHScroll(k.code, static_cast<fw::UINT>(k.pos), &v->m_wndVCursorBar);
      EXPECT_EQ(v->m_nVCursorA, k.at);
    } else {
      Kind(v, kCursorKindHA, kMovedA, 0);
      v->OnVScroll(k.code, static_cast<fw::UINT>(k.pos), &v->m_wndHCursorBar);
      EXPECT_EQ(v->m_nHCursorA, k.at);
    }
  }
}

// The default rows saved and loaded again as the reference, shifted by 5
// samples at 1 ms: the reference page reads the reference sample the shift
// stands before each cursor, and its times, 5 ms less than the cursors', are
// whole ms on a screen of 500 ms. A cursor before the reference's first
// sample reads nothing, a gap sample "error" and no difference.
TEST_F(RtmReadouts, TheReferencePageReadsTheSampleTheShiftStandsBeforeEachCursorInWholeMilliseconds) {
  CRtmView* v = OpenWithTrace(2000);
  ASSERT_NE(v, nullptr);
  const std::string file = Path("ref.V9R");
  ASSERT_TRUE(v->GetRtmDoc()->OnSaveDocument(file.c_str()));
  Backend().ClearBoxes();
  Backend().OnFileDialog([file](fw::CFileDialog& d) { return d.Accept(file) ? fw::IDOK : fw::IDCANCEL; });
  CRtmDisplayfit& fit = *v->m_pDisplayFit;
  fit.OnLoadReference();
  ASSERT_TRUE(v->ReferenceShown());
  ASSERT_NE(gRtmTrace.refBankBuffer, nullptr);
  fit.SetDlgItemText(mqd9::IDC_HTM_FIT_SHIFT, "5");
  fit.OnChangeXShift();
  ASSERT_EQ(fit.m_nXShift, 5);
  CRtmReferencetrace& ref = *v->m_pReference;
  const STraceReadoutPageIds& f = ref.Ids();
  const struct {
    int entry, kind, a, b;
    bool gaps;
    std::string value_a, value_b, value_ba, mean, rms, time_a, time_b, time_ba;
  } cases[] = {
      {0, kCursorKindVAB, 100, 120, false, "-205", "-185", "20", "-195", "195", "95", "115", "20"},
      {0, kCursorKindVA, 100, 120, false, "-205", "", "", "", "", "95", "", ""},
      {0, kCursorKindVB, 100, 120, false, "", "-185", "", "", "", "", "115", ""},
      {0, kCursorKindVAB, 2, 10, false, "", "-295", "", "", "", "-3", "5", "8"},
      {0, kCursorKindVAB, 100, 120, true, "error", "-185", "", "-194", "194", "95", "115", "20"},
      {3, kCursorKindVAB, 100, 121, false, Text(mqd9::IDS_GRP_DIGITAL_ON), Text(mqd9::IDS_GRP_DIGITAL_OFF), "", "", "",
       "95", "116", "21"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "entry " << k.entry << " kind " << k.kind << " at " << k.a << ", " << k.b);
    for (std::uint32_t s : {95u, 96u}) gRtmTrace.refBankBuffer[s] = k.gaps ? 1 : 0;
    ref.m_cmbKind.SetCurSel(k.kind);
    ref.SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(static_cast<fw::WORD>(f.kind), fw::CBN_SELCHANGE), 0);
    ref.ShowChannel(k.entry);
    v->MoveVCursorA(k.a);
    v->MoveVCursorB(k.b);
    ref.RefreshReadouts();
    EXPECT_EQ(ref.Field(f.valueA), k.value_a);
    EXPECT_EQ(ref.Field(f.valueB), k.value_b);
    EXPECT_EQ(ref.Field(f.valueBA), k.value_ba);
    EXPECT_EQ(ref.Field(f.mean), k.mean);
    EXPECT_EQ(ref.Field(f.rms), k.rms);
    EXPECT_EQ(ref.Field(f.timeA), k.time_a);
    EXPECT_EQ(ref.Field(f.timeB), k.time_b);
    EXPECT_EQ(ref.Field(f.timeBA), k.time_ba);
  }
}

// Hiding the details moves the lower group (the bars, the graph, the hidden
// edits) up by the band's height with the graph's size kept; showing them
// puts everything back.
TEST_F(RtmViewTest, HidingTheDetailsMovesTheLowerGroupUpByTheBandsHeight) {
  CRtmView* v = Open();
  ASSERT_NE(v, nullptr);
  const auto rect = [v](int id) {
    fw::CRect r = v->GetDlgItem(id)->GetWindowRect();
    v->ScreenToClient(&r);
    return r;
  };
  const int d = v->GetDlgItem(mqd9::IDC_RTM_DETAILS_ANCHOR)->GetWindowRect().Height();
  ASSERT_GT(d, 0);
  const int lower[] = {mqd9::IDC_RTM_TIME_BAR, mqd9::IDC_RTM_PLOT_BAR, mqd9::IDC_RTM_GRAPH, mqd9::IDC_RTM_VCURSOR_BAR,
                       mqd9::IDC_RTM_HCURSOR_BAR};
  std::vector<fw::CRect> before;
  for (int id : lower) before.push_back(rect(id));
  fw::input::Click(v, mqd9::IDC_RTM_DETAILS);
  ASSERT_EQ(v->m_bDetailsCollapsed, 1);
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_RTM_GRID)->IsWindowVisible());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(lower[i]);
    fw::CRect moved = before[i];
    moved.OffsetRect(0, -d);
    EXPECT_EQ(rect(lower[i]), moved);
  }
  fw::input::Click(v, mqd9::IDC_RTM_DETAILS);
  ASSERT_EQ(v->m_bDetailsCollapsed, 0);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(rect(lower[i]), before[i]) << lower[i];
}

// The mouse over the plot (left 50, right 550, 100 samples per screen from
// sample 200) as a sample, and over a plot 512 high as a level, with the edges.
TEST(RtmDragMapTest, XToSampleAndYToLevelGiveTheSampleLevelAndEdge) {
  struct XCase {
    int x, last_x, first, last, sample, edge, last_after;
  };
  const XCase xs[] = {
      {300, -1, 200, 1000, 250, 0, 300},    // inside
      {546, 300, 200, 1000, 299, 2, 546},   // within a step of the right edge
      {52, 300, 200, 1000, 200, 1, 52},     // within a step of the left edge, moving left
      {52, 40, 200, 1000, 200, 0, 52},      // there, moving right: no edge
      {20, 60, 200, 1000, 200, 1, 20},      // left of the plot
      {-10, -1, 200, 1000, 200, 1, 0},      // left of the graph: the last x stays at 0
      {600, 500, 200, 1000, 300, 2, 600},   // right of the plot: a screen on
      {600, 500, 200, 250, 250, 2, 600},    // ... at most the last sample
      {540, 300, 950, 1000, 1000, 0, 540},  // inside, beyond the last sample
  };
  for (const XCase& c : xs) {
    SRtmXMap map;
    map.left = 50;
    map.right = 550;
    map.perScreen = 100;
    map.first = c.first;
    map.last = c.last;
    int last_x = c.last_x, edge = -1;
    EXPECT_EQ(RtmXToSample(map, c.x, last_x, edge), c.sample) << c.x << " after " << c.last_x;
    EXPECT_EQ(edge, c.edge) << c.x << " after " << c.last_x;
    EXPECT_EQ(last_x, c.last_after) << c.x;
  }
  struct YCase {
    int font, y, last_y, level, edge, last_after;
  };
  const YCase ys[] = {
      {12, 250, -1, 249, 0, 250},  // inside
      {12, 0, 10, 0, 1, 0},        // the top, moving up
      {12, 500, 400, 499, 0, 500},  // the bottom of the plot above the font
      {12, 505, 400, 500, 2, 505},  // below it
      {12, -3, 5, 0, 1, 0},         // above the graph
      {0, 511, 400, 498, 2, 511},   // within a step of the bottom
  };
  for (const YCase& c : ys) {
    int last_y = c.last_y, edge = -1;
    EXPECT_EQ(RtmYToLevel(512, c.font, c.y, last_y, edge), c.level) << c.y;
    EXPECT_EQ(edge, c.edge) << c.y;
    EXPECT_EQ(last_y, c.last_after) << c.y;
  }
}

}  // namespace
