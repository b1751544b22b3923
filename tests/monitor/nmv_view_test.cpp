// The no-move diagnosis window over the real link to the emulated amplifier:
// its document, the form's set-up, the causes the emulator's station shows
// and what the diagnosis makes of them after its first poll, the poll's
// timing and its refusals, start, stop and closing, and the painting.
#include <algorithm>
#include <functional>
#include <vector>

#include "emulator/drive.h"
#include "emulator/quirks.h"
#include "link/texts/status_texts.h"
#include "platform/fw/dc.h"
#include "tests/monitor/nmv_fixture.h"

namespace {


class NmvWindow : public NmvWindowTest {
 protected:
  // The suspect controls and wires of the view, in id order.
  static std::vector<int> Suspects(const CDgnNmvView* v) {
    std::vector<int> ids;
    for (int id : CDgnNmvView::SuspectCapable())
      if (v->IsSuspect(id)) ids.push_back(id);
    for (int id : {mqd9::IDC_DGN_WIRE_PC, mqd9::IDC_DGN_WIRE_BUS, mqd9::IDC_DGN_WIRE_POWER, mqd9::IDC_DGN_WIRE_MOTOR})
      if (v->IsSuspect(id)) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static int Picture(CDgnNmvView* v, int id) {
    auto* st = dynamic_cast<fw::CStatic*>(v->GetDlgItem(id));
    return st && st->GetBitmap() ? st->GetBitmap()->ResourceId() : 0;
  }
  static std::string ErrorText(int code) {
    char text[400] = {};
    srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof text, text);
    return text;
  }
  // Starts the diagnosis with operation `index` chosen and runs to its first poll.
  CDgnNmvView* StartAndPoll(int index) {
    CDgnNmvView* v = Open();
    if (!v) return nullptr;
    Choose(v, index);
    Press(v);
    session_->RunFor(1000);
    return v;
  }
};

TEST_F(NmvWindow, TheDocumentHasItsTitleSavesNothingAndAFileOpensAnEmptyWindow) {
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(CDgnNmvDoc::GetTitle(), "動かない診断");
  fw::CDocument* doc = v->GetDocument();
  for (fw::UINT id : {fw::ID_FILE_SAVE, fw::ID_FILE_SAVE_AS, 0xE10Bu})
    EXPECT_FALSE(fw::QueryCommandState(doc, id, false).enabled) << id;
  EXPECT_EQ(tmpl_->GetDocString(fw::CDocTemplate::filterExt), ".NMV");

  Write("old.NMV", std::string(300, '\x5A'));
  fw::CDocument* opened = tmpl_->OpenDocumentFile(Path("old.NMV").c_str());
  ASSERT_NE(opened, nullptr);
  auto* w = dynamic_cast<CDgnNmvView*>(opened->GetViews().at(0));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->m_bRunning);
  EXPECT_EQ(ItemText(w, mqd9::IDC_DGN_ADVICE), "");
  EXPECT_EQ(Read("old.NMV"), std::string(300, '\x5A'));
}

TEST_F(NmvWindow, TheFormIsSetUpWithItsOperationsAndItsHiddenControls) {
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_cmbOperation.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v->m_cmbOperation.GetLBText(i), Text(mqd9::IDS_DGN_OPERATION_BASE + i));
  EXPECT_EQ(v->m_cmbOperation.GetCurSel(), 0);
  EXPECT_EQ(v->m_State.operation, 1);
  Choose(v, 3);
  EXPECT_EQ(v->m_State.operation, 4);
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_DGN_BUS_DIAGNOSIS)->IsWindowVisible());
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_DGN_STATUS_FIELD)->IsWindowVisible());
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_DGN_STOP_STATION)->IsWindowVisible());
  ASSERT_EQ(v->m_statusColours.size(), 3u);
  EXPECT_EQ(v->m_statusColours[0].name, "正常");
  EXPECT_EQ(v->m_statusColours[0].back, 0x50B000u);
  EXPECT_EQ(v->m_statusColours[2].back, 0x0000FFu);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_PC), mqd9::IDB_DGN_WIRE_PC);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_BUS), mqd9::IDB_DGN_WIRE_BUS);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_MOTOR), mqd9::IDB_DGN_MOTOR);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_LAMP_INPUT1), mqd9::IDB_MNT2_INPUT_OFF);
}

TEST_F(NmvWindow, ASmallScreenOpensTheWindowMaximised) {
  Backend().SetScreenSize(fw::CSize(800, 600));
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->GetParentFrame()->IsZoomed());
  v->GetParentFrame()->DestroyWindow();
  Backend().SetScreenSize(fw::CSize(1280, 1024));
  CDgnNmvView* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->GetParentFrame()->IsZoomed());
  const fw::CRect client = main_->GetClientRect();
  EXPECT_EQ(w->GetParentFrame()->GetWindowRect().Width(), client.Width() - 5);
}

// One cause at a time on a station that is ready to move (servo on, position
// control): what is suspect and the advice after the first poll.
TEST_F(NmvWindow, EachCauseGivesItsSuspectsAndAdvice) {
  constexpr int kFwd = mqd9::IDC_DGN_INPUT1 + 10, kRev = mqd9::IDC_DGN_INPUT1 + 11;
  const struct {
    const char* name;
    int operation;  // combo index
    std::function<void(emu::AmpState&)> cause;
    std::vector<int> suspects;
    std::vector<int> advice;
  } cases[] = {
      {"EMG off", 2, [](auto& s) { s.drive.conditions.forced_stop = true; }, {mqd9::IDC_DGN_INPUT1 + 1, kFwd, kRev},
       {mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL}},
      {"BX on", 2, [](auto& s) { s.drive.conditions.free_run = true; }, {mqd9::IDC_DGN_INPUT1 + 2, kFwd, kRev},
       {mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL}},
      {"+OT", 2, [](auto& s) { s.drive.conditions.plus_ot = true; }, {mqd9::IDC_DGN_INPUT1 + 3, kFwd, kRev, mqd9::IDC_DGN_OUTPUT1 + 1},
       {mqd9::IDS_DGN_ADVICE_OVERTRAVEL}},
      {"alarm", 2, [](auto& s) { emu::RaiseAlarm(s, 2); }, {mqd9::IDC_DGN_ALARM, kFwd, kRev},
       {mqd9::IDS_DGN_ADVICE_ALARM, mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL}},
      // Left offline by a test run that switched its servo off.
      {"offline test run", 2, [](auto& s) { emu::GoOffline(s), emu::SetPcServo(s, false); },
       {mqd9::IDC_DGN_ONLINE, mqd9::IDC_DGN_WIRE_PC, mqd9::IDC_DGN_INPUT1, kFwd, kRev},
       {mqd9::IDS_DGN_ADVICE_TEST_MODE, mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL}},
      {"main power off", 2, [](auto& s) { s.drive.conditions.main_power_off = true; },
       {mqd9::IDC_DGN_DC_MAX, mqd9::IDC_DGN_DC_MIN, kFwd, kRev, mqd9::IDC_DGN_WIRE_POWER}, {mqd9::IDS_DGN_ADVICE_MAIN_POWER_LOW}},
      {"no command pulses", 0, [](auto&) {}, {mqd9::IDC_DGN_PULSE_FREQUENCY, mqd9::IDC_DGN_COMMAND_SPEED},
       {mqd9::IDS_DGN_ADVICE_PULSE_FREQUENCY}},
      {"bus offline", 2,
       [](auto& s) {
         s.sys_condition[11] = 1;
         s.drive.conditions.bus_offline = true;
       },
       {mqd9::IDC_DGN_COMMAND_SPEED, mqd9::IDC_DGN_BUS_ONLINE, kFwd, kRev, mqd9::IDC_DGN_WIRE_BUS},
       {mqd9::IDS_DGN_ADVICE_BUS_NOT_ESTABLISHED, mqd9::IDS_DGN_ADVICE_COMMAND_CHANGE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
    Amp().UpdateState([&](emu::AmpState& s) {
      Ready(s);
      c.cause(s);
    });
    CDgnNmvView* v = StartAndPoll(c.operation);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->m_bRunning);
    EXPECT_EQ(Backend().Boxes().size(), 0u);
    EXPECT_EQ(Suspects(v), c.suspects);
    EXPECT_EQ(v->AdviceIds(), c.advice);
    EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_ADVICE), v->m_strAdvice);
    EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_SERIES), "VELTA9");
    Press(v);
    v->GetParentFrame()->DestroyWindow();
  }
}

// The machine jams while the host sends pulses: the torque limit holds (the
// motor current and the motor wiring are suspect), and a second later the
// overload alarm (15) points at the motor wiring.
TEST_F(NmvWindow, AJamAtTheTorqueLimitAndTheOverloadAfterIt) {
  Amp().UpdateState([](emu::AmpState& s) {
    Ready(s);
    s.drive.conditions.pulse_khz = 2000;
    s.drive.mechanics.jammed = true;
  });
  Amp().Sync();  // the station's time runs from here
  CDgnNmvView* v = StartAndPoll(2);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Suspects(v), (std::vector<int>{mqd9::IDC_DGN_MOTOR_CURRENT, mqd9::IDC_DGN_INPUT1 + 10, mqd9::IDC_DGN_INPUT1 + 11,
                                           mqd9::IDC_DGN_OUTPUT1, mqd9::IDC_DGN_WIRE_MOTOR}));
  EXPECT_EQ(v->AdviceIds(), std::vector<int>{mqd9::IDS_DGN_ADVICE_TORQUE_LIMIT});
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_LAMP_OUTPUT1), mqd9::IDB_DGN_OUTPUT_ON);
  session_->RunFor(3000);
  EXPECT_EQ(v->m_State.alarmCode, 15);
  EXPECT_TRUE(v->IsSuspect(mqd9::IDC_DGN_WIRE_MOTOR));
  EXPECT_EQ(v->AdviceIds(),
            (std::vector<int>{mqd9::IDS_DGN_ADVICE_ALARM, mqd9::IDS_DGN_ADVICE_BLINKING_SIGNAL, mqd9::IDS_DGN_ADVICE_WIRING}));
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_ALARM), Framed(Text(mqd9::IDS_ALARM_NAME_BASE + 15)));
}

TEST_F(NmvWindow, PollsOneSecondAfterTheStartThenEveryThreeSeconds) {
  Amp().UpdateState(Ready);
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  Amp().ClearRequests();
  Press(v);
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_STATUS), Framed(Text(mqd9::IDS_DGN_RUNNING)));
  std::vector<int> monitor_reads;
  for (int s = 1; s <= 8; ++s) {
    session_->RunFor(1000);
    monitor_reads.push_back(Reads(1, 2));
  }
  EXPECT_EQ(monitor_reads, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3}));
  EXPECT_EQ(Reads(2, 0x04), 1);  // the system condition once a run
  EXPECT_EQ(Reads(2, 0x10), 3);
  EXPECT_EQ(Reads(2, 0x13), 3);
  EXPECT_EQ(Reads(2, 0x14), 0);  // no bus
  EXPECT_EQ(Reads(1, 0x03), 3);  // positioning of the general interface
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_TYPE), "ＴＱ");
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_ONLINE), Framed("ONLINE"));
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_LAMP_INPUT1), mqd9::IDB_MNT2_INPUT_ON);
}

TEST_F(NmvWindow, InterfaceKindTwoStopsAtTheFirstPollWithItsText) {
  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[11] = 2; });
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  Amp().ClearRequests();
  Press(v);
  EXPECT_NE(gwCommActivity & kCommNoMoveDiagnosis, 0);
  EXPECT_NE(gbAmpDlgLock & kAmpDlgLockTestRun, 0);
  session_->RunFor(1000);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, ErrorText(-40));
  EXPECT_FALSE(v->m_bRunning);
  EXPECT_EQ(v->m_nBlinkPhase, 0);
  EXPECT_EQ(Reads(1, 2), 0);
  EXPECT_EQ(gwCommActivity & kCommNoMoveDiagnosis, 0);
  EXPECT_EQ(gbAmpDlgLock & kAmpDlgLockTestRun, 0);
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_STATUS), Framed(Text(mqd9::IDS_DGN_STOPPED)));
  session_->RunFor(3000);
  EXPECT_EQ(Reads(2, 0x04), 1);  // no poll after the stop
}

TEST_F(NmvWindow, ARefusedAmplifierAndAFailedReadStopTheDiagnosis) {
  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[2] = 0x41; });
  CDgnNmvView* v = StartAndPoll(0);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, ErrorText(-22));
  EXPECT_FALSE(v->m_bRunning);

  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[2] = 0x70; });
  Press(v);
  session_->RunFor(1000);
  ASSERT_TRUE(v->m_bRunning);
  const std::string advice = v->m_strAdvice;
  const std::string online = ItemText(v, mqd9::IDC_DGN_ONLINE);
  Fault("no-answer");
  session_->RunFor(3000);
  Amp().SetFault(emu::Fault{});
  EXPECT_FALSE(v->m_bRunning);
  EXPECT_EQ(v->m_nBlinkPhase, 0);
  EXPECT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(v->m_strAdvice, advice);  // the last diagnosis stays
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_ONLINE), online);
  EXPECT_EQ(gwCommActivity & kCommNoMoveDiagnosis, 0);
}

TEST_F(NmvWindow, TheBusFormIsNeverAskedForItsPositioningData) {
  Amp().UpdateState([](emu::AmpState& s) {
    Ready(s);
    s.sys_condition[11] = 1;
  });
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  Amp().ClearRequests();
  Press(v);
  session_->RunFor(4000);
  EXPECT_EQ(Reads(1, 2), 2);
  EXPECT_EQ(Reads(2, 0x14), 2);
  EXPECT_EQ(Reads(1, 0x03), 0);
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_TYPE), "ＴＷ");
  EXPECT_NE(v->m_State.busOnline, 0);
  for (int id = mqd9::IDC_DGN_ADDRESS; id <= mqd9::IDC_DGN_STOP_POSITION; ++id) EXPECT_EQ(ItemText(v, id), "") << id;
}

// The station's type and interface kind, as v9amp's quirks set them, decide
// the type text and which answers the poll asks for.
TEST_F(NmvWindow, TheTypeAndInterfaceKindOfTheStationDecideTheReads) {
  const std::string suffix = Text(mqd9::IDS_DGN_TYPE_SUFFIX);
  const struct {
    const char* quirks;
    std::string type;
    int bus_reads, positioning_reads;
  } cases[] = {
      {"amp-kind=0", "ＴＱ", 0, 1},
      {"amp-kind=1", "ＴＷ", 1, 0},
      {"model-kind=1", "ＴＢ" + suffix, 0, 1},
      {"model-kind=1,amp-kind=1", "ＴＤ" + suffix, 1, 1},
      {"model-kind=2,amp-kind=1", "ＴＸ" + suffix, 1, 1},
      {"model-kind=3", Text(mqd9::IDS_DGN_OTHER), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quirks);
    const auto quirks = emu::ParseQuirks(c.quirks);
    ASSERT_TRUE(quirks.has_value());
    Amp().UpdateState([&](emu::AmpState& s) { emu::ApplyQuirks(s, *quirks); });
    Amp().ClearRequests();
    CDgnNmvView* v = StartAndPoll(2);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->m_bRunning);
    EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_TYPE), c.type);
    EXPECT_EQ(Reads(2, 0x14), c.bus_reads);
    EXPECT_EQ(Reads(1, 0x03), c.positioning_reads);
    v->GetParentFrame()->DestroyWindow();
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
  }
}

TEST_F(NmvWindow, ARestartReadsTheSystemConditionAgainAndEmptiesAdviceAndPositioning) {
  Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.forced_stop = true; });
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  Amp().ClearRequests();
  Press(v);
  session_->RunFor(1000);
  ASSERT_NE(v->m_strAdvice, "");
  Press(v);
  EXPECT_FALSE(v->m_bRunning);
  EXPECT_EQ(v->m_nBlinkPhase, 1);  // the last diagnosis stays highlighted
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_STATUS), Framed(Text(mqd9::IDS_DGN_STOPPED)));
  v->m_strAddress = "12";
  v->m_strSpeed = "100";
  const std::string alarm = ItemText(v, mqd9::IDC_DGN_ALARM);
  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[11] = 1; });
  Press(v);
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_ADVICE), "");
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_ADDRESS), "");
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_SPEED), "");
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_ALARM), alarm);  // kept until the first poll
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_TYPE), "ＴＱ");
  session_->RunFor(1000);
  EXPECT_EQ(Reads(2, 0x04), 2);
  EXPECT_EQ(ItemText(v, mqd9::IDC_DGN_TYPE), "ＴＷ");
  EXPECT_NE(v->m_strAdvice, "");
}

// Regression: closing the window while it ran left the busy bit and the
// station dialogs' lock set for the rest of the process.
TEST_F(NmvWindow, ClosingWhileRunningFreesTheBusyBitAndTheStationDialogs) {
  Amp().UpdateState(Ready);
  CDgnNmvView* v = StartAndPoll(2);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->m_bRunning);
  EXPECT_EQ(gwCommActivity, kCommNoMoveDiagnosis);
  EXPECT_EQ(gbAmpDlgLock, kAmpDlgLockTestRun);
  fw::input::Close(v->GetParentFrame());
  session_->RunFor(1);
  EXPECT_TRUE(tmpl_->GetDocuments().empty());
  EXPECT_EQ(gwCommActivity, 0);
  EXPECT_EQ(gbAmpDlgLock, 0);
  Amp().ClearRequests();
  session_->RunFor(4000);
  EXPECT_EQ(Amp().RequestCount(), 0u);
}

// A tick that comes while a poll is under way (its message box, another
// window's poll) is dropped.
TEST_F(NmvWindow, ATickDuringAPollIsDropped) {
  Amp().UpdateState(Ready);
  CDgnNmvView* v = Open();
  ASSERT_NE(v, nullptr);
  Amp().ClearRequests();
  Press(v);
  CDgnNmvView::InTick() = true;
  session_->RunFor(2000);
  EXPECT_EQ(Reads(1, 2), 0);
  EXPECT_EQ(v->m_nStatusBlink, 1);
  CDgnNmvView::InTick() = false;
  session_->RunFor(1000);
  EXPECT_EQ(Reads(1, 2), 1);
}

// Phase 1 paints the suspect texts yellow and shows the suspect wires' blink
// B; phase 2 paints nothing and shows blink A; the status text is white on
// blue every other second; the power-on note is always red.
TEST_F(NmvWindow, SuspectsBlinkYellowAndTheWiresAlternate) {
  Amp().UpdateState([](emu::AmpState& s) {
    Ready(s);
    s.drive.conditions.main_power_off = true;
  });
  CDgnNmvView* v = StartAndPoll(2);
  ASSERT_NE(v, nullptr);
  auto back = [&](int id) { return fw::PaintWindow(v->GetDlgItem(id)); };
  // The tick of the poll drew phase 1 and went on to 2.
  EXPECT_EQ(v->m_nBlinkPhase, 2);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER_BLINK_B);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_PC), mqd9::IDB_DGN_WIRE_PC);
  EXPECT_NE(back(mqd9::IDC_DGN_DC_MAX).bk_color, fw::RGB(255, 255, 0));
  session_->RunFor(1000);
  EXPECT_EQ(v->m_nBlinkPhase, 1);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER_BLINK_A);
  const fw::PaintResult dc_max = back(mqd9::IDC_DGN_DC_MAX);
  EXPECT_TRUE(dc_max.has_ctl_color);
  EXPECT_EQ(dc_max.bk_color, fw::RGB(255, 255, 0));
  EXPECT_NE(back(mqd9::IDC_DGN_ALARM).bk_color, fw::RGB(255, 255, 0));
  const fw::PaintResult status = back(mqd9::IDC_DGN_STATUS);
  EXPECT_EQ(v->m_nStatusBlink, 1);
  EXPECT_EQ(status.text_color, fw::RGB(255, 255, 255));
  EXPECT_EQ(status.bk_color, fw::RGB(0, 0, 255));
  EXPECT_EQ(back(mqd9::IDC_DGN_POWER_ON_NOTE).text_color, fw::RGB(255, 0, 0));
  session_->RunFor(1000);
  EXPECT_NE(back(mqd9::IDC_DGN_STATUS).bk_color, fw::RGB(0, 0, 255));
  // The user's stop keeps the suspects highlighted, the wires in blink A.
  ASSERT_EQ(v->m_nBlinkPhase, 2);
  Press(v);
  EXPECT_EQ(v->m_nBlinkPhase, 1);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER_BLINK_A);
  EXPECT_EQ(back(mqd9::IDC_DGN_DC_MAX).bk_color, fw::RGB(255, 255, 0));
  session_->RunFor(3000);
  EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER_BLINK_A);
}

// A poll that fails stops the diagnosis without highlighting, whichever phase
// the blinking was in: the suspect texts lose their yellow and the suspect
// wire its blink picture (a stop by the user keeps them, above).
TEST_F(NmvWindow, AFailedPollLeavesNoHighlightingInEitherPhase) {
  for (const int ticks_before : {2, 5}) {  // the poll at tick 4 (phase 2) or at tick 7 (phase 1)
    SCOPED_TRACE(ticks_before);
    Amp().SetFault(emu::Fault{});
    Amp().UpdateState([](emu::AmpState& s) {
      Ready(s);
      s.drive.conditions.main_power_off = true;
    });
    CDgnNmvView* v = StartAndPoll(2);
    ASSERT_NE(v, nullptr);
    session_->RunFor(1000 * ticks_before);
    ASSERT_TRUE(v->m_bRunning);
    ASSERT_EQ(v->m_nBlinkPhase, ticks_before == 2 ? 2 : 1);
    ASSERT_NE(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER);
    const std::size_t boxes = Backend().Boxes().size();
    Fault("no-answer");
    session_->RunFor(1000);
    Amp().SetFault(emu::Fault{});
    EXPECT_FALSE(v->m_bRunning);
    EXPECT_EQ(Backend().Boxes().size(), boxes + 1);
    EXPECT_EQ(v->m_nBlinkPhase, 0);
    EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER);
    EXPECT_NE(fw::PaintWindow(v->GetDlgItem(mqd9::IDC_DGN_DC_MAX)).bk_color, fw::RGB(255, 255, 0));
    EXPECT_NE(fw::PaintWindow(v->GetDlgItem(mqd9::IDC_DGN_STATUS)).bk_color, fw::RGB(0, 0, 255));
    session_->RunFor(3000);
    EXPECT_EQ(Picture(v, mqd9::IDC_DGN_WIRE_POWER), mqd9::IDB_DGN_POWER);
    v->GetParentFrame()->DestroyWindow();
  }
}

}  // namespace
