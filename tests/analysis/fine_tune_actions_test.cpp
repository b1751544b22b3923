// The fine-tuning window's actions against the emulated amplifier: the
// analysis and the adjustment end to end, their refusals and failures, and
// every way a running action ends with the motor stopped, servo off and online.
#include "tests/analysis/fine_tune_fixture.h"

#include <functional>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/generic_access.h"
#include "link/parameters/parameter_set.h"
#include "platform/win/paths.h"
#include "trace/engine/trace_exports.h"

namespace {

TEST_F(FineTuneViewTest, AnalysisFindsThePlantsResonanceAndInertia) {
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

namespace {

// One pattern run of the emulated station with the gains of velocity gain
// `hz` (the notches as the amplifier has them): the checks of its trace.
int PatternVibration(double hz) {
  emu::Amplifier& amp = emu::InProcessAmplifier();
  const double kv = 2 * 3.141592653589793 * hz;
  double kp = 0, ti = 0, tf = 0;
  ftCalc_Gains_Calc(12, 0.25, kv, &kp, &ti, &tf);
  amp.UpdateState([&](emu::AmpState& s) {
    emu::SetParamValue(s, emu::ParamNo(1, 55), kp);
    emu::SetParamValue(s, emu::ParamNo(1, 56), hz);
    emu::SetParamValue(s, emu::ParamNo(1, 57), ti);
    emu::SetParamValue(s, emu::ParamNo(1, 59), tf);
    EXPECT_TRUE(emu::GoOffline(s));
    emu::SetPcServo(s, true);
  });
  EXPECT_EQ(TrgNetOpen(), 0);
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  std::uint8_t data[40] = {1, 1, 3, 50, 0, 1};
  std::uint8_t answer[128] = {};
  EXPECT_EQ(srvPrd_Onc_General_Acs(station, 0x52, 0, 0x0E, 0, 0x01, 0x21, 40, data, 40, answer), 0);
  amp.AdvanceClock(3'000'000);
  amp.Sync();
  const emu::AmpState st = amp.State();
  EXPECT_FALSE(st.fine_tune.pattern);
  std::vector<int> a(st.fine_tune.a.begin(), st.fine_tune.a.end()), b(st.fine_tune.b.begin(), st.fine_tune.b.end());
  amp.UpdateState([](emu::AmpState& s) { emu::GoOnline(s); });
  TrgNetClose();
  double amplitude = 0, frequency = 0;
  return ftCalc_StepResp_Chk(ftCalc_Vibration_Chk(a.data(), static_cast<int>(2.5 * 4096 / 1000)), b.data(), 30,
                             &amplitude, &frequency);
}

TEST_F(FineTuneViewTest, AdjustmentFindsAQuietGainAndRestoresTheAmplifier) {
  CFineTuneView* v = Analysed();
  ASSERT_NE(v, nullptr);
  const std::vector<double> snapshot(std::begin(doc_->dSnapshot), std::end(doc_->dSnapshot));
  const std::uint32_t runs_before = Amp().State().fine_tune.pattern_runs;
  ASSERT_TRUE(Run(v, mqd9::IDC_FT_ADJUST));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(doc_->nStep, FTSTEP_ADJUSTED);
  EXPECT_EQ(Status(v), Text(mqd9::IDS_FINETUNE_ADJUSTMENT_DONE));
  EXPECT_GT(Amp().State().fine_tune.pattern_runs, runs_before + 1);
  EXPECT_EQ(doc_->m_Results[2].after, doc_->GetParam("1_56").GetValueText(0));
  EXPECT_TRUE(WorkFileExists("fbdata1.txt"));
  EXPECT_TRUE(WorkFileExists("updprm1.csv"));
  // The last run's trace file holds the amplifier's trace of that run, "%d, %d" lines ended by LF.
  {
    const emu::AmpState st = Amp().State();
    std::string trace, bytes;
    for (std::size_t k = 0; k < st.fine_tune.a.size(); ++k)
      trace += std::to_string(st.fine_tune.a[k]) + ", " + std::to_string(st.fine_tune.b[k]) + "\n";
    const std::string name = "fbdata" + std::to_string(st.fine_tune.pattern_runs - runs_before) + ".txt";
    ASSERT_TRUE(win::ReadFile(ftCalc_WorkDir_Get() + "/" + name, bytes)) << name;
    EXPECT_EQ(bytes, trace);
  }
  ExpectSafe();
  // The amplifier holds the snapshot again; the document keeps what was found.
  ExpectAmplifierHolds(snapshot);
  const double found = doc_->GetParam("1_56").Value;
  // Writing the results puts them into the amplifier and reaches step 6.
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDYES);
  ASSERT_TRUE(Run(v, mqd9::IDC_FT_WRITE_RESULTS));
  EXPECT_EQ(doc_->nStep, FTSTEP_WRITTEN);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_FINETUNE_WRITE_RESULT_ASK),
                                                  Text(mqd9::IDS_FINETUNE_PARAMS_WRITTEN)}));
  EXPECT_DOUBLE_EQ(AmpParam(1, 56), found);
  EXPECT_NEAR(AmpParam(4, 51), doc_->GetParam("4_51").Value, 1e-6);
  // The gain found is quiet on the plant; the limit lies not far above it.
  EXPECT_EQ(PatternVibration(found), 0);
  EXPECT_NE(PatternVibration(2 * found), 0);
}

// The interface leaves the document to the running action: an edit that
// still had the focus when the action started (a key started it) and loses
// it meanwhile changes nothing; its text is taken once the action is over.
TEST_F(FineTuneViewTest, PatternEditLeftDuringTheAdjustmentChangesNothingUntilItEnds) {
  CFineTuneView* v = Analysed();
  ASSERT_NE(v, nullptr);
  doc_->m_Pattern[4].maximum = 100;
  const double before = doc_->m_Pattern[4].value, set_before = doc_->GetParam("1_22").Value;
  ASSERT_NE(before, 7.5);
  fw::input::SetFocus(v->GetDlgItem(mqd9::IDC_FT_DWELL_TIME));
  v->SetDlgItemText(mqd9::IDC_FT_DWELL_TIME, "7.5");
  v->SendMessage(fw::WM_COMMAND, mqd9::IDC_FT_ADJUST, 0);
  ASSERT_TRUE(v->ActionRunning());
  fw::input::SetFocus(v->GetDlgItem(mqd9::IDC_FT_GO));
  EXPECT_DOUBLE_EQ(doc_->m_Pattern[4].value, before);
  EXPECT_DOUBLE_EQ(doc_->GetParam("1_22").Value, set_before);
  ASSERT_TRUE(WaitIdle(v));
  EXPECT_EQ(doc_->nStep, FTSTEP_ADJUSTED);
  EXPECT_TRUE(BoxTexts().empty());
  fw::input::SetFocus(v->GetDlgItem(mqd9::IDC_FT_DWELL_TIME));
  fw::input::SetFocus(v->GetDlgItem(mqd9::IDC_FT_TORQUE));
  EXPECT_DOUBLE_EQ(doc_->m_Pattern[4].value, 7.5);
  ExpectSafe();
}

}  // namespace

namespace {

// Every way a running analysis can end: the motor ends stopped, servo off and
// online, the busy marks cleared; a stopped one writes no ftestalt.csv.
TEST_F(FineTuneViewTest, EveryEndingOfARunningAnalysisLeavesTheMotorSafe) {
  struct Case {
    const char* name;
    std::function<void(CFineTuneView*)> end;
    bool window_stays;
    bool completes;  // the analysis goes on to its end
  } cases[] = {
      {"a second press", [](CFineTuneView* v) { fw::input::Click(v, mqd9::IDC_FT_START_STOP); }, true, false},
      {"Esc",
       [](CFineTuneView* v) {
         v->GetDlgItem(mqd9::IDC_FT_TORQUE)->SetFocus();
         fw::input::Key(fw::VK_ESCAPE);
       },
       true, false},
      {"the close box: refused while it runs",
       [](CFineTuneView* v) { v->GetParentFrame()->SendMessage(fw::WM_CLOSE, 0, 0); }, true, true},
      {"closing the document", [this](CFineTuneView*) { doc_->OnCloseDocument(); }, false, false},
      {"the program's end", [this](CFineTuneView*) { app_->CloseAllDocuments(false); }, false, false},
      // The last case: no main window is left for another.
      {"the main window destroyed", [this](CFineTuneView*) { CloseMainWindow(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFineTuneView* v = Open();
    ASSERT_NE(v, nullptr);
    Amp().ClearRequests();
    Backend().ClearBoxes();
    fw::input::Click(v, mqd9::IDC_FT_START_STOP);
    // Into the torque blocks: the motor was excited, offline and servo on.
    ASSERT_TRUE(session_->PumpUntil([this] {
      const std::vector<int> seen = Entries();
      return std::count(seen.begin(), seen.end(), 6) >= 20;
    }));
    EXPECT_TRUE(Amp().State().Offline());
    EXPECT_TRUE(Amp().State().ServoOn());
    EXPECT_NE(gwCommActivity & kCommFineTuning, 0);
    c.end(v);
    if (c.window_stays) {
      ASSERT_TRUE(WaitIdle(v));
      if (c.completes) {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_FINETUNE_RUNNING_CANNOT_CLOSE)});
        EXPECT_EQ(doc_->nStep, FTSTEP_ANALYSED);
      } else {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{FineTuneMessage(0, 16)});
        EXPECT_EQ(Status(v), Text(mqd9::IDS_FINETUNE_STOPPED));
        EXPECT_EQ(doc_->nStep, FTSTEP_START);
        EXPECT_FALSE(WorkFileExists("ftestalt.csv"));
        const std::vector<int> seen = Entries();
        EXPECT_LT(std::count(seen.begin(), seen.end(), 6), 154);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 7), 0);
      }
    } else {
      session_->Pump();
    }
    EXPECT_EQ(Tail(2), (std::vector<int>{10, 11}));
    ExpectSafe();
    if (c.window_stays) doc_->OnCloseDocument();
  }
}

TEST_F(FineTuneViewTest, DroppedLineMidExcitationStillSendsServoOffAndOnline) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  fw::input::Click(v, mqd9::IDC_FT_START_STOP);
  ASSERT_TRUE(session_->PumpUntil([this] {
    const std::vector<int> seen = Entries();
    return std::count(seen.begin(), seen.end(), 6) >= 3;
  }));
  const std::size_t from = Amp().RequestCount();
  Fault("drop:4");
  ASSERT_TRUE(WaitIdle(v));
  const std::vector<int> after = Entries(from);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(std::vector<int>(after.end() - 2, after.end()), (std::vector<int>{10, 11}));
  ASSERT_EQ(Backend().Boxes().size(), 1u);  // the link's error text
  EXPECT_EQ(doc_->nStep, FTSTEP_START);
  ExpectSafe();
}

// The line loses the excitation's servo off (both tries, and both tries of
// the one sent again) or its online: online still goes out, or the lost
// ending goes out once more; the amplifier ends servo off and online.
TEST_F(FineTuneViewTest, DroppedServoOffAtTheExcitationsEndStillEndsOnline) {
  // A whole analysis shows where its ending lies among its requests; the
  // answers get time enough that no retry of a late one shifts it.
  SetLine(Line::kDirectUsb, 2000);
  Amp().Reset();
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  std::size_t from = Amp().RequestCount();
  ASSERT_TRUE(Run(v, mqd9::IDC_FT_START_STOP));
  const long servo_off = RequestOffset(Amp().Requests(), from, &EntryOf, 10);
  const long online = RequestOffset(Amp().Requests(), from, &EntryOf, 11);
  ASSERT_GT(servo_off, 0);
  ASSERT_EQ(online, servo_off + 1);
  doc_->OnCloseDocument();
  const struct Case {
    const char* name;
    long at;
    int lost;
  } cases[] = {
      {"the servo off lost", servo_off, 2},
      {"the servo off and the one sent again lost", servo_off, 4},
      {"online lost", online, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Amp().Reset();
    v = Open();
    ASSERT_NE(v, nullptr);
    Backend().ClearBoxes();
    from = Amp().RequestCount();
    Fault(("drop:" + std::to_string(c.lost) + "@" + std::to_string(c.at)).c_str());
    ASSERT_TRUE(Run(v, mqd9::IDC_FT_START_STOP));
    ASSERT_GT(Amp().RequestCount(), from + static_cast<std::size_t>(c.at));
    EXPECT_EQ(EntryOf(emu::Request{Amp().Requests()[from + static_cast<std::size_t>(c.at)]}), c.at == online ? 11 : 10);
    EXPECT_EQ(Tail(2), (std::vector<int>{10, 11}));
    ASSERT_EQ(Backend().Boxes().size(), 1u);  // the link's error text
    EXPECT_EQ(doc_->nStep, FTSTEP_START);
    ExpectSafe();
    doc_->OnCloseDocument();
  }
}

TEST_F(FineTuneViewTest, StopDuringTheAdjustmentSwitchesBackAndRestores) {
  CFineTuneView* v = Analysed();
  ASSERT_NE(v, nullptr);
  const double gain = AmpParam(1, 56);
  const std::uint32_t runs = Amp().State().fine_tune.pattern_runs;
  fw::input::Click(v, mqd9::IDC_FT_ADJUST);
  ASSERT_TRUE(session_->PumpUntil([&] { return Amp().State().fine_tune.pattern_runs >= runs + 2; }));
  EXPECT_EQ(v->GetDlgItem(mqd9::IDC_FT_ADJUST)->GetWindowText(), "調整STOP");
  fw::input::Click(v, mqd9::IDC_FT_ADJUST);
  ASSERT_TRUE(WaitIdle(v));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{FineTuneMessage(0, 16)});
  EXPECT_EQ(doc_->nStep, FTSTEP_ANALYSED);
  EXPECT_EQ(v->GetDlgItem(mqd9::IDC_FT_ADJUST)->GetWindowText(), "調整START");
  EXPECT_DOUBLE_EQ(AmpParam(1, 56), gain);
  ExpectSafe();
}

// The main window destroyed while the adjustment runs, or while it waits for
// GO in step mode: the adjustment ends on its document, which is still there,
// and nothing asks or tells once the window has gone. The amplifier holds its
// parameters of before the adjustment again; the motor stands, servo off and
// online.
TEST_F(FineTuneViewTest, MainWindowDestroyedDuringTheAdjustmentRestoresTheAmplifier) {
  const struct Case {
    const char* name;
    bool step_mode;
  } cases[] = {{"a pattern run going", false}, {"paused before the first run", true}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      EndProgram();
      ASSERT_TRUE(StartMain());
    }
    first = false;
    Settings(c.step_mode ? "[Motiq]\nFTTest=1\n" : "");
    CFineTuneView* v = Analysed();
    ASSERT_NE(v, nullptr);
    const std::vector<double> snapshot(std::begin(doc_->dSnapshot), std::end(doc_->dSnapshot));
    const double gain = AmpParam(1, 56);
    const std::uint32_t runs = Amp().State().fine_tune.pattern_runs;
    if (c.step_mode) fw::input::Click(v, mqd9::IDC_FT_STEP_MODE);
    fw::input::Click(v, mqd9::IDC_FT_ADJUST);
    if (c.step_mode) {
      const std::string paused = Text(mqd9::IDS_FINETUNE_PATTERN_PAUSED);
      ASSERT_TRUE(session_->PumpUntil([&] { return Status(v) == paused; }));
    } else {
      ASSERT_TRUE(session_->PumpUntil([&] { return Amp().State().fine_tune.pattern_runs >= runs + 2; }));
    }
    EXPECT_TRUE(Amp().State().Offline());
    EXPECT_TRUE(Amp().State().ServoOn());
    EXPECT_NE(AmpParam(1, 56), gain);
    Backend().ClearBoxes();
    CloseMainWindow();
    const std::uint32_t ended = Amp().State().fine_tune.pattern_runs;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    ExpectSafe();
    ExpectAmplifierHolds(snapshot);
    session_->Pump();
    EXPECT_EQ(Amp().State().fine_tune.pattern_runs, ended);
  }
}

// The line drops a few requests as the adjustment ends, from a pause in step
// mode (no request is under way there): the run's start and the servo off
// lost (both tries of each), or after a stop the servo off lost, or the servo
// off and online both lost. Online goes out whatever the servo off gave, and
// once the restore has got through (the line answers again) the ending goes
// out again: the amplifier ends servo off and online, with its parameters of
// before the adjustment.
TEST_F(FineTuneViewTest, DroppedServoOffAtTheAdjustmentsEndStillEndsOnline) {
  Settings("[Motiq]\nFTTest=1\n");
  CFineTuneView* v = Analysed();
  ASSERT_NE(v, nullptr);
  const std::vector<double> snapshot(std::begin(doc_->dSnapshot), std::end(doc_->dSnapshot));
  fw::input::Click(v, mqd9::IDC_FT_STEP_MODE);
  const std::string paused = Text(mqd9::IDS_FINETUNE_PATTERN_PAUSED);
  const struct Case {
    const char* name;
    const char* fault;
    int button;
    bool stopped;  // else the link's failure is told
  } cases[] = {
      {"GO: the run's start and the servo off lost", "drop:4", mqd9::IDC_FT_GO, false},
      {"stopped: the servo off lost", "drop:2", mqd9::IDC_FT_ADJUST, true},
      {"stopped: the servo off and online lost", "drop:4", mqd9::IDC_FT_ADJUST, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Backend().ClearBoxes();
    fw::input::Click(v, mqd9::IDC_FT_ADJUST);
    ASSERT_TRUE(session_->PumpUntil([&] { return Status(v) == paused; }));
    EXPECT_TRUE(Amp().State().ServoOn());
    const std::size_t from = Amp().RequestCount();
    Fault(c.fault);
    fw::input::Click(v, c.button);
    ASSERT_TRUE(WaitIdle(v));
    const std::vector<int> after = Entries(from);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.front(), c.stopped ? 10 : 12);
    EXPECT_EQ(std::vector<int>(after.end() - 2, after.end()), (std::vector<int>{10, 11}));
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(BoxTexts()[0] == FineTuneMessage(0, 16), c.stopped);
    EXPECT_EQ(doc_->nStep, FTSTEP_ANALYSED);
    ExpectSafe();
    ExpectAmplifierHolds(snapshot);
  }
}

}  // namespace

namespace {

TEST_F(FineTuneViewTest, StepModeWaitsForGoBeforeEveryRun) {
  Settings("[Motiq]\nFTTest=1\n");
  CFineTuneView* v = Analysed();
  ASSERT_NE(v, nullptr);
  fw::input::Click(v, mqd9::IDC_FT_STEP_MODE);
  ASSERT_EQ(v->bStepMode.load(), 1);
  const std::uint32_t before = Amp().State().fine_tune.pattern_runs;
  fw::input::Click(v, mqd9::IDC_FT_ADJUST);
  const std::string paused = Text(mqd9::IDS_FINETUNE_PATTERN_PAUSED);
  int pauses = 0;
  while (v->ActionRunning()) {
    ASSERT_TRUE(session_->PumpUntil([&] { return !v->ActionRunning() || Status(v) == paused; }));
    if (!v->ActionRunning()) break;
    ++pauses;
    // Paused: no further run starts until GO.
    const std::uint32_t runs = Amp().State().fine_tune.pattern_runs;
    EXPECT_TRUE(Enabled(v, mqd9::IDC_FT_GO));
    session_->Pump();
    EXPECT_EQ(Amp().State().fine_tune.pattern_runs, runs);
    fw::input::Click(v, mqd9::IDC_FT_GO);
    ASSERT_TRUE(session_->PumpUntil([&] { return !v->ActionRunning() || Status(v) != paused; }));
  }
  session_->Pump();
  EXPECT_EQ(doc_->nStep, FTSTEP_ADJUSTED);
  EXPECT_EQ(static_cast<std::uint32_t>(pauses), Amp().State().fine_tune.pattern_runs - before);
  ExpectSafe();
}

}  // namespace
