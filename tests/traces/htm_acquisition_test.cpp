// The historical acquisition end to end against the emulated amplifier: a
// single run to its end, normal mode arming again, STOP, the give-ups of
// START, the re-read of the amplifier's stored trace, a failed read.
#include <atomic>
#include <memory>

#include "link/texts/status_texts.h"
#include "platform/ocx/graph_ids.h"
#include "tests/link/packed.h"
#include "tests/traces/htm_view_fixture.h"

namespace {

class HtmAcquisition : public HtmViewTest {
 protected:
  // Channel 1 as the graph draws it.
  static const std::int16_t* Shown(CHtmView* v) {
    static const std::int16_t none[101] = {};
    const auto* samples = reinterpret_cast<const std::int16_t*>(
        static_cast<std::intptr_t>(v->m_wndGraph.GetProperty(ocx::graph::kSamples[1]).ToInt64()));
    return samples ? samples : none;
  }
};

TEST_F(HtmAcquisition, ASingleRunShowsTheMotorsTraceAndEnds) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(gHtmTrace.config.analog_count, 3) << "the default configuration";
  Amp().AdvanceClock(1'500'000);
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_EQ(gHtmTrace.state, 1) << testing::PrintToString(BoxTexts());
  EXPECT_EQ(Status(v), Text(mqd9::IDS_HTM_STATE_WAITING));
  EXPECT_TRUE(gwCommActivity & kCommHistoricalTrace);
  EXPECT_EQ(gHtmTrace.captionSet, 1);
  EXPECT_EQ(CellColour(v, 1, 5), CHtmView::kGreyCell) << "no signal change while the run is active";
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_TRACE_VIEW_SELECTOR)->IsWindowVisible());
  EXPECT_TRUE(v->GetDlgItem(mqd9::IDC_TRACE_STATUS_ICON)->IsWindowVisible());

  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Backend().Boxes().empty()) << testing::PrintToString(BoxTexts());
  EXPECT_EQ(Status(v), Text(mqd9::IDS_HTM_STATE_DONE));
  EXPECT_FALSE(gwCommActivity & kCommHistoricalTrace);
  EXPECT_EQ(gHtmTrace.captionSet, 0);
  EXPECT_EQ(gHtmTrace.completedRead, 1);
  EXPECT_FALSE(TrgEngine().NetOpened());
  EXPECT_NE(CellColour(v, 1, 5), CHtmView::kGreyCell) << "the grid is editable again";
  EXPECT_TRUE(v->GetDlgItem(mqd9::IDC_TRACE_VIEW_SELECTOR)->IsWindowVisible());
  EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);

  // 500 samples at 0.1 ms: the command pulses end 50 samples before the end.
  ASSERT_EQ(ByValue(gHtmTrace.record.count), 500u);
  const TRACE_FILE_HEADER& h = gHtmTrace.header;
  EXPECT_EQ(ByValue(h.data_count), 500u);
  EXPECT_EQ(ByValue(h.trigger_found), 1);
  EXPECT_EQ(ByValue(h.trigger_index), 449u);
  EXPECT_EQ(h.trace_type, 0);
  EXPECT_EQ(h.config.analog_count, 3);
  EXPECT_EQ(v->GGet(ocx::graph::kTriggerPosition).ToLong(), 449);
  EXPECT_EQ(gHtmTrace.digitalData.bits[1][448], 1) << "pulses until the trigger";
  EXPECT_EQ(gHtmTrace.digitalData.bits[1][449], 0);
  EXPECT_NE(TrgArray(&gHtmTrace.record, 1)[100], 0) << "the motor's speed before the trigger";
  EXPECT_TRUE(v->GGet(ocx::graph::kCurrentDrawn).ToBool());
  EXPECT_EQ(std::string(h.config.wave_name[1]), "帰還速度");
  EXPECT_EQ(std::string(h.config.wave_name[4]), "指令パルス入力中");
  EXPECT_GT(ByValue(h.params[0].number), 0) << "the parameter snapshot";
  SWaveInf_Data info{};
  getWaveInfForPrint(kTrgKindHistorical, &info);
  EXPECT_EQ(std::string(info.file_name), Text(mqd9::IDS_TRACE_UNTITLED));
  EXPECT_EQ(std::string(info.time_axis), "10.0[ms]");
  EXPECT_EQ(std::string(info.sampling_time), "0.100[ms]");
}

TEST_F(HtmAcquisition, NormalModeArmsAgainUntilStopped) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gHtmTrace.config.trigger_mode = 1;
  Amp().AdvanceClock(1'500'000);
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_EQ(gHtmTrace.state, 1);
  ASSERT_TRUE(RunUntil([] { return gHtmTrace.completedRead == 1; }));
  EXPECT_EQ(gHtmTrace.state, 1) << "armed again at once";
  EXPECT_TRUE(gwCommActivity & kCommHistoricalTrace);
  EXPECT_EQ(Status(v), Text(mqd9::IDS_HTM_STATE_WAITING));
  const std::int16_t first = Shown(v)[100];
  ASSERT_NE(first, 0) << "the motor's speed as shown";

  // STOP while it waits for the trigger: no message, a blank status, the trace kept.
  v->m_pCurrent->m_cmbKind.SetCurSel(3);
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Backend().Boxes().empty()) << testing::PrintToString(BoxTexts());
  EXPECT_EQ(Status(v), Text(mqd9::IDS_TRACE_STATUS_STARTED));
  EXPECT_FALSE(gwCommActivity & kCommHistoricalTrace);
  EXPECT_FALSE(TrgEngine().NetOpened());
  ASSERT_EQ(ByValue(gHtmTrace.record.count), 500u) << "nothing read after the stop: the previous trace stays";
  EXPECT_EQ(TrgArray(&gHtmTrace.record, 1)[100], first);
  EXPECT_EQ(v->m_pCurrent->CursorKind(), 1) << "the selection saved at START";
  EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);
}

TEST_F(HtmAcquisition, AReadFailureInNormalModeRestoresTheTraceAndDoesNotArmAgain) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gHtmTrace.config.trigger_mode = 1;
  Amp().AdvanceClock(1'500'000);
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_TRUE(RunUntil([] { return gHtmTrace.completedRead == 1; }));
  const std::int16_t first = Shown(v)[100];
  ASSERT_NE(first, 0) << "the motor's speed as shown";
  Amp().UpdateState([](emu::AmpState& s) { s.trace.failure_flags = 0x40; });
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{srvPrd_ErrMsg_Text(7)});
  ASSERT_EQ(ByValue(gHtmTrace.record.count), 500u);
  EXPECT_EQ(TrgArray(&gHtmTrace.record, 1)[100], first);
  EXPECT_EQ(gHtmTrace.state, 0);
  EXPECT_FALSE(gwCommActivity & kCommHistoricalTrace);
}

// The worker armed again reads into the engine's buffer: meanwhile the graph
// and the pages read the one record of the trace shown.
TEST_F(HtmAcquisition, TheReArmedWorkerLeavesTheShownTraceToTheGraphAndThePages) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gHtmTrace.config.trigger_mode = 1;
  Amp().AdvanceClock(1'500'000);
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_TRUE(RunUntil([] { return gHtmTrace.completedRead == 1; }));
  ASSERT_EQ(gHtmTrace.state, 1) << "armed again";
  EXPECT_EQ(ByValue(gHtmTrace.record.count), 500u) << "the trace shown";
  EXPECT_EQ(Shown(v), TrgArray(&gHtmTrace.record, 1)) << "the graph draws the record the pages read";
  EXPECT_TRUE(v->HasSamples());
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(ByValue(gHtmTrace.record.count), 500u);
}

// A read that fails, before its first sample or part way, keeps the trace
// shown before the run in either mode, and the status says the run failed.
TEST_F(HtmAcquisition, AFailedReadKeepsTheTraceShownAndTheStatusSaysSo) {
  const struct {
    const char* what;
    int good_blocks;  // answered with samples before the failure
    int mode;
  } cases[] = {{"single, before any sample", 0, 0}, {"single, part way", 3, 0}, {"normal, part way", 3, 1}};
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  Record(v);
  ASSERT_EQ(ByValue(gHtmTrace.record.count), 500u);
  const std::int16_t first = TrgArray(&gHtmTrace.record, 1)[100];
  ASSERT_NE(first, 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Backend().ClearBoxes();
    auto answered = std::make_shared<std::atomic<int>>(0);
    Amp().SetHandler(emu::kCmdTrace, 0x0E, 0x20,
                     [answered, good = c.good_blocks](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
                       b.data.assign(emu::WantedData(r), 0);
                       if ((*answered)++ >= good) {
                         b.str1 = 0x40;  // the amplifier's failure 7
                         return;
                       }
                       const int samples = r.data_at(2);
                       emu::Put16(b.data, 1, 500);
                       b.data[0] = static_cast<std::uint8_t>(samples);
                       for (int i = 0; i < samples; ++i) emu::Put16(b.data, 8 + static_cast<std::size_t>(i) * 12, 7);
                     });
    gHtmTrace.config.trigger_mode = static_cast<std::int16_t>(c.mode);
    fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
    ASSERT_EQ(gHtmTrace.state, 1) << testing::PrintToString(BoxTexts());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{srvPrd_ErrMsg_Text(7)});
    EXPECT_EQ(ByValue(gHtmTrace.record.count), 500u);
    EXPECT_EQ(TrgArray(&gHtmTrace.record, 1)[100], first);
    EXPECT_EQ(Shown(v)[100], first) << "the graph draws it";
    EXPECT_TRUE(v->GGet(ocx::graph::kCurrentDrawn).ToBool());
    EXPECT_EQ(ByValue(gHtmTrace.header.data_count), 500u);
    EXPECT_EQ(Status(v), Text(mqd9::IDS_HTM_STATE_FAILED));
    EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);
  }
}

// The fault: in normal mode the line dropped from the 21st request of the
// second run. On a loaded machine the amplifier had triggered by the worker's
// first re-ask, so the read was complete and the drop met the parameter
// snapshot after it; the run was shown as the new trace with "ﾄﾚｰｽ完了". Here
// the amplifier's time passes only in the worker's pauses, and the first pause
// of the second run lets the trigger pass as the loaded machine did: the
// requests of both runs are the same at every try.
TEST_F(HtmAcquisition, ALineDroppedFromThe21stRequestOfTheSecondRunFailsThatRun) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gHtmTrace.config.trigger_mode = 1;
  auto arms = [] {
    std::vector<std::size_t> at;
    const std::vector<emu::Bytes> requests = Amp().Requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const emu::Request r{requests[i]};
      if (r.bytes.size() >= 20 && r.command() == emu::kCmdTrace && r.mem_kind() == 0x0E && r.adr_high() == 0x03 &&
          r.adr_mid() == 0x01)
        at.push_back(i);
    }
    return at;
  };
  std::atomic<bool> dropped{false};
  std::atomic<int> second_run_requests{0};
  TrgEngine().pause_hook = [&](int ms) {
    if (!dropped) {
      const std::vector<std::size_t> at = arms();
      if (at.size() == 2) {
        // Run 1 began at request 0; run 2 as many requests before its arm.
        const std::size_t second_start = at[1] - at[0];
        const int sent = static_cast<int>(Amp().RequestCount() - second_start);
        second_run_requests = sent;
        emu::Fault drop;
        drop.kind = emu::FaultKind::kDrop;
        drop.after = 20 - sent;
        Amp().SetFault(drop);
        Amp().AdvanceClock(1'500'000);  // the trigger meanwhile
        dropped = true;
      }
    }
    Amp().AdvanceClock(static_cast<std::int64_t>(ms) * 1000);
  };
  Amp().AdvanceClock(1'500'000);
  Amp().ClearRequests();
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  ASSERT_EQ(gHtmTrace.state, 1) << testing::PrintToString(BoxTexts());
  ASSERT_TRUE(session_->PumpUntil([] { return gHtmTrace.completedRead == 1; }));
  const std::uint32_t first_count = gHtmTrace.record.count;
  ASSERT_GT(first_count, 0u);
  const std::int16_t first = TrgArray(&gHtmTrace.record, 1)[100];
  ASSERT_TRUE(session_->PumpUntil([] { return gHtmTrace.state == 0; }));
  TrgEngine().pause_hook = [](int) {};
  ASSERT_TRUE(dropped);
  ASSERT_LT(second_run_requests.load(), 20) << "the drop is to come after the re-ask";

  // The run failed: its link failure and the stop that could not be sent are
  // said, the trace of the first run stays shown, and no run is armed again.
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes, (std::vector<std::string>{boxes[0], Text(mqd9::IDS_HTM_STOP_FAILED)}));
  EXPECT_EQ(Status(v), Text(mqd9::IDS_HTM_STATE_FAILED));
  EXPECT_EQ(ByValue(gHtmTrace.record.count), first_count);
  EXPECT_EQ(TrgArray(&gHtmTrace.record, 1)[100], first);
  EXPECT_EQ(Shown(v)[100], first) << "the graph draws it";
  EXPECT_FALSE(gwCommActivity & kCommHistoricalTrace);
  EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);
}

TEST_F(HtmAcquisition, StartGivesUpBeforeTheLinkOnABadConfiguration) {
  struct Case {
    const char* what;
    int analog, digital;
    bool both_triggers;
    int message;
  };
  const Case cases[] = {
      {"3 + 3", 3, 3, false, mqd9::IDS_HTM_CHANNEL_COUNT_ERROR},
      {"none", 0, 0, false, mqd9::IDS_HTM_NO_CHANNEL},
      {"both triggers", 2, 1, true, mqd9::IDS_HTM_TRIGGER_BOTH_KINDS},
  };
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Backend().ClearBoxes();
    TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
    c.analog_count = static_cast<std::int16_t>(k.analog);
    c.digital_count = static_cast<std::int16_t>(k.digital);
    for (int i = 0; i < kTraceChannelRows; ++i) {
      c.kind[i] = i < k.analog ? kTraceChannelAnalog : i < k.analog + k.digital ? kTraceChannelDigital : kTraceChannelUnused;
      c.trigger_flag[i] = 0;
    }
    if (k.both_triggers) {
      c.trigger_flag[0] = 1;
      c.edge[0] = 1;
      c.trigger_flag[2] = 1;
      c.edge[2] = 3;
    }
    fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(k.message)});
    EXPECT_EQ(gHtmTrace.state, 0);
    EXPECT_FALSE(TrgEngine().NetOpened());
    EXPECT_FALSE(gwCommActivity & kCommHistoricalTrace);
    EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);
  }
}

TEST_F(HtmAcquisition, ARefusedStartClosesTheLinkAndReleasesTheButton) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  Amp().SetHandler(emu::kCmdTrace, 0x0E, 0x03, [](emu::AmpState& s, const emu::Request& r, emu::AnswerBody& b) {
    b.data.assign(emu::WantedData(r), 0);
    if (r.adr_mid() == 0x01) b.end_code = 0x50;  // refused
    else emu::TraceStop(s);
  });
  fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_START_FAILED)});
  EXPECT_EQ(gHtmTrace.state, 0);
  EXPECT_FALSE(TrgEngine().NetOpened());
  EXPECT_FALSE(v->LinkOpen());
  EXPECT_FALSE(gwCommActivity & kCommHistoricalTrace);
  EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);
  EXPECT_TRUE(v->GetDlgItem(mqd9::IDC_TRACE_VIEW_SELECTOR)->IsWindowVisible());
}

TEST_F(HtmAcquisition, ReReadWithoutAStoredTraceSaysSo) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  fw::input::Click(v, mqd9::IDC_HTM_REREAD);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_NO_DATA)});
  EXPECT_EQ(gHtmTrace.state, 0);
  EXPECT_FALSE(TrgEngine().NetOpened());
  EXPECT_FALSE(gwCommActivity & kCommHistoricalTrace);
  EXPECT_EQ(v->m_wndStartStop.m_bPressed, 0);
}

TEST_F(HtmAcquisition, ReReadTakesTheAmplifiersBlockAndTraceInSingleMode) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gHtmTrace.config.post_trigger = 100;
  Record(v);
  gHtmTrace.completedRead = 0;
  // A configuration the amplifier does not hold, in normal mode.
  gHtmTrace.config.trigger_mode = 1;
  gHtmTrace.config.analog_count = 1;
  gHtmTrace.config.post_trigger = 7;
  Backend().ClearBoxes();
  fw::input::Click(v, mqd9::IDC_HTM_REREAD);
  ASSERT_EQ(gHtmTrace.state, 1) << testing::PrintToString(BoxTexts());
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Backend().Boxes().empty()) << testing::PrintToString(BoxTexts());
  const TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  EXPECT_EQ(c.analog_count, 3);
  EXPECT_EQ(c.digital_count, 2);
  EXPECT_EQ(c.source[1], 0x10);
  EXPECT_EQ(c.flag_group[4], 10);
  EXPECT_EQ(c.post_trigger, 100);
  EXPECT_EQ(c.trigger_mode, 0) << "a re-read is a single run";
  EXPECT_EQ(gHtmTrace.state, 0);
  EXPECT_EQ(ByValue(gHtmTrace.record.count), 500u);
  EXPECT_EQ(gHtmTrace.completedRead, 1);
  EXPECT_EQ(Status(v), Text(mqd9::IDS_HTM_STATE_DONE));
}

TEST_F(HtmAcquisition, ReReadExchangesTheAnswersBytes) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  // A stored trace whose block names only two digital lines (word 11) and 0x3344 samples after the trigger.
  Amp().SetHandler(emu::kCmdRead, 0x0F, 0x02, [](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
    b.data.assign(emu::WantedData(r), 0);
    b.str2 |= 0x10;
    // Answer byte k is data byte k - 2: block word w at bytes 3 + 2w.
    auto word = [&b](int w, std::uint16_t v) {
      b.data[static_cast<std::size_t>(1 + 2 * w)] = static_cast<std::uint8_t>(v & 0xFF);
      b.data[static_cast<std::size_t>(2 + 2 * w)] = static_cast<std::uint8_t>(v >> 8);
    };
    for (int w = 3; w < 8; ++w) word(w, 0xFF00);
    for (int w = 8; w < 11; ++w) word(w, 0xFFFF);
    b.data[23] = 0x11;  // bytes 25..28
    b.data[24] = 0x22;
    b.data[25] = 0x33;
    b.data[26] = 0x44;
  });
  fw::input::Click(v, mqd9::IDC_HTM_REREAD);
  ASSERT_TRUE(RunUntilIdle());
  const TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  EXPECT_EQ(c.analog_count, 0);
  ASSERT_EQ(c.digital_count, 2);
  EXPECT_EQ(c.flag_group[0], 2) << "word 11 = 0x1122: line 6 is 0x22";
  EXPECT_EQ(c.source[0], 2);
  EXPECT_EQ(c.flag_group[1], 1);
  EXPECT_EQ(c.post_trigger, 0x3344) << "word 12";
}

TEST_F(HtmAcquisition, PrintPagesFollowTheTraceAndAPreviewShowsTheDisplayedPage) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ComputePageCount(), 0);
  Record(v);
  // 50 ms of samples, 10 ms a page.
  EXPECT_EQ(v->ComputePageCount(), 5);
  // A preview without a chosen range prints the displayed page.
  fw::CPrintInfo info;
  info.m_bPreview = true;
  v->OnBeginPrinting(nullptr, &info);
  EXPECT_EQ(v->GetPrintPageCount(), 1);
  EXPECT_EQ(info.GetMaxPage(), 1u);
  EXPECT_EQ(v->m_nPrintMode, 2);
}

}  // namespace
