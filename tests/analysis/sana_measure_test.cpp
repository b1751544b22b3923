// The measurement against the emulated amplifier over the real link: the
// script, the result at the plant's resonance, the notch written back and
// measured again, the answers that abort it, and every way it can end, each
// leaving the motor stopped, servo off and the amplifier online.
#include <algorithm>
#include <cmath>

#include "emulator/handlers_params.h"
#include "link/texts/module_texts.h"
#include "link/texts/status_texts.h"
#include "tests/analysis/sana_fixture.h"

TEST_F(SanaTest, MeasurementRunsTheScriptAndGivesTheResonance) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(Measure(v));
  EXPECT_EQ(Status(v), Text(mqd9::IDS_SANA_DONE));
  EXPECT_TRUE(BoxTexts().empty());
  const SSanaResult_Data& s = SanaResult();
  ASSERT_EQ(s.nPoints, kSanaEntries);
  EXPECT_EQ(s.bModified, 1);
  EXPECT_EQ(s.nTorque, 50);
  EXPECT_EQ(s.nStroke, 3);
  // The entries in order: 1 twice, 2-4, three runs of a start and two signals' blocks, 14-17.
  const std::vector<int> seen = Entries();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 2);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 5), 3);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 7), 3 * 26);
  EXPECT_EQ(StartTorques(), (std::vector<int>{50, 33, 16}));
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(std::vector<int>(seen.end() - 4, seen.end()), (std::vector<int>{14, 15, 16, 17}));
  ExpectSafe();
  // The gain peaks at the shaft's resonance.
  int peak = kSanaFirstPoint + 238;  // from 254 Hz on: the resonance lies in the top band
  for (int i = peak; i < kSanaEntries; ++i)
    if (s.pdGain[i] > s.pdGain[peak]) peak = i;
  const double resonance = emu::Mechanics{}.resonance_hz;
  EXPECT_NEAR(s.pdFreq[peak], resonance, 0.03 * resonance) << "peak " << s.pdGain[peak] << " dB";
  EXPECT_EQ(v->m_prgRun.GetPos(), 0);
}

namespace {

// The highest gain of the top band: its entry.
int SanaPeakEntry() {
  const SSanaResult_Data& s = SanaResult();
  int peak = kSanaFirstPoint + 238;
  for (int i = peak; i < kSanaEntries; ++i)
    if (s.pdGain[i] > s.pdGain[peak]) peak = i;
  return peak;
}

}  // namespace

TEST_F(SanaTest, NotchWrittenAtTheCursorLowersThePeak) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(Measure(v));
  const SSanaResult_Data& s = SanaResult();
  const int peak = SanaPeakEntry();
  const double before = s.pdGain[peak];
  // The cursor to the peak: the position whose frequency lies nearest it.
  int best = 0;
  double best_gap = 1e9;
  for (int c = 0; c < kSanaPoints - 1; ++c) {
    v->MoveCursor(c);
    const double gap = std::abs(v->m_Graph.GetProperty(ocx::graph::kCursorFrequency).ToDouble() - s.pdFreq[peak]);
    if (gap < best_gap) best_gap = gap, best = c;
  }
  v->MoveCursor(best);
  const double f = v->m_Graph.GetProperty(ocx::graph::kCursorFrequency).ToDouble();
  EXPECT_NEAR(f, s.pdFreq[peak], 12.0);
  EXPECT_EQ(v->m_strFrequency, PrdFormat("%.2f", f));
  fw::input::Click(v, mqd9::IDC_SANA_SET_FREQUENCY);
  v->SetDlgItemInt(mqd9::IDC_SANA_DEPTH, 30, true);
  fw::input::Click(v, mqd9::IDC_SANA_SET_DEPTH);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_SANA_PARAMS_WRITTEN), Text(mqd9::IDS_SANA_PARAMS_WRITTEN)}));
  double written[2] = {};
  Amp().UpdateState([&written](emu::AmpState& st) {
    written[0] = emu::ParamValue(st, emu::ParamNo(1, 71)).value_or(-1);
    written[1] = emu::ParamValue(st, emu::ParamNo(1, 72)).value_or(-1);
  });
  EXPECT_NEAR(written[0], f, 0.5);
  EXPECT_EQ(written[0], std::trunc(written[0]));  // no decimals
  EXPECT_EQ(written[1], 30);
  // Measured again with the notch filters on.
  v->CheckRadioButton(mqd9::IDC_SANA_NOTCH_OFF, mqd9::IDC_SANA_NOTCH_ON, mqd9::IDC_SANA_NOTCH_ON);
  ASSERT_TRUE(Measure(v));
  EXPECT_EQ(Status(v), Text(mqd9::IDS_SANA_DONE));
  EXPECT_EQ(s.nNotch, 1);
  const double after = s.pdGain[SanaPeakEntry()];
  EXPECT_LE(after, before - 10.0) << "peak " << before << " dB, with the notch " << after << " dB";
  ExpectSafe();
}

TEST_F(SanaTest, AnswersThatAbortTheRunStillSendServoOffAndOnline) {
  struct Case {
    const char* name;
    int torque;
    std::function<void(emu::AmpState&)> set;
    std::vector<int> starts;
    int box;
  } cases[] = {
      {"an alarm at entry 1", 50, [](emu::AmpState& st) { emu::RaiseAlarm(st, 0x16); }, {}, mqd9::IDS_SANA_ALARM},
      {"torque 1: the second run's torque 0 is refused", 1, nullptr, {1, 0}, mqd9::IDS_SANA_START_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Amp().Reset();
    if (c.set) Amp().UpdateState(c.set);
    CSanaView* v = Open();
    ASSERT_NE(v, nullptr);
    v->SetDlgItemInt(mqd9::IDC_SANA_TORQUE, static_cast<fw::UINT>(c.torque), true);
    Backend().ClearBoxes();
    ASSERT_TRUE(Measure(v));
    EXPECT_EQ(StartTorques(), c.starts);
    const std::vector<int> seen = Entries();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<int>(seen.end() - 4, seen.end()), (std::vector<int>{14, 15, 16, 17}));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(c.box)});
    EXPECT_EQ(Status(v), Text(mqd9::IDS_SANA_STOPPED));
    EXPECT_EQ(SanaResult().nPoints, 0);
    const emu::AmpState st = Amp().State();
    EXPECT_FALSE(st.Offline());
    EXPECT_FALSE(st.ServoOn());
    EXPECT_EQ(SanaResult().nRunState.load(), kSanaIdle);
    EXPECT_EQ(gwCommActivity, 0);
    doc_->OnCloseDocument();
  }
}

TEST(SanaScriptTest, RunTorques) {
  struct Case {
    int torque, want[3];
  } cases[] = {{1, {1, 0, 0}}, {200, {200, 133, 66}}, {50, {50, 33, 16}}, {3, {3, 2, 1}}};
  for (const Case& c : cases)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(SanaRunTorque(c.torque, r), c.want[r]) << c.torque << " run " << r;
}

// Every way a running measurement can end: the motor ends stopped, servo off
// and online, the busy bit and the station lock cleared.
TEST_F(SanaTest, EveryEndingOfARunningMeasurementLeavesTheMotorSafe) {
  struct Case {
    const char* name;
    std::function<void(CSanaView*)> end;
    bool window_stays;
    int status;  // the status text it ends with while the window stays
  } cases[] = {
      {"a second press", [](CSanaView* v) { fw::input::Click(v, mqd9::IDC_SANA_START_STOP); }, true,
       mqd9::IDS_SANA_CANCELLED_BY_USER},
      {"Esc", [](CSanaView* v) {
         v->GetDlgItem(mqd9::IDC_SANA_START_STOP)->SetFocus();
         fw::input::Key(fw::VK_ESCAPE);
       }, true, mqd9::IDS_SANA_CANCELLED_BY_USER},
      {"the window's close box",
       [](CSanaView* v) { v->GetParentFrame()->SendMessage(fw::WM_CLOSE, 0, 0); }, false, 0},
      {"closing the document", [this](CSanaView*) { doc_->OnCloseDocument(); }, false, 0},
      {"the program's end",
       [this](CSanaView*) {
         EXPECT_TRUE(app_->SaveAllModified());
         app_->CloseAllDocuments(false);
       },
       false, 0},
      // The last case: no main window is left for another.
      {"the main window destroyed", [this](CSanaView*) { CloseMainWindow(); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSanaView* v = Open();
    ASSERT_NE(v, nullptr);
    Amp().ClearRequests();
    fw::input::Click(v, mqd9::IDC_SANA_START_STOP);
    // Into the second run's block reads: the motor is excited, offline and servo on.
    ASSERT_TRUE(session_->PumpUntil([this] {
      const std::vector<int> seen = Entries();
      return std::count(seen.begin(), seen.end(), 5) == 2;
    }));
    EXPECT_TRUE(Amp().State().Offline());
    EXPECT_TRUE(Amp().State().ServoOn());
    EXPECT_NE(gwCommActivity & kCommServoAnalysis, 0);
    c.end(v);
    if (c.window_stays) {
      ASSERT_TRUE(WaitIdle(v));
      EXPECT_EQ(Status(v), Text(c.status));
      EXPECT_TRUE(BoxTexts().empty());
    } else {
      session_->Pump();
      EXPECT_EQ(SanaResult().nPoints, 0);
    }
    const std::vector<int> seen = Entries();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<int>(seen.end() - 4, seen.end()), (std::vector<int>{14, 15, 16, 17}));
    ExpectSafe();
    if (c.window_stays) doc_->OnCloseDocument();
  }
}

TEST_F(SanaTest, DroppedLineMidScriptStillSendsServoOffAndOnline) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  fw::input::Click(v, mqd9::IDC_SANA_START_STOP);
  ASSERT_TRUE(session_->PumpUntil([this] {
    const std::vector<int> seen = Entries();
    return std::count(seen.begin(), seen.end(), 7) >= 3;
  }));
  // The line drops for the next requests and comes back after them.
  const std::size_t from = Amp().RequestCount();
  Fault("drop:4");
  ASSERT_TRUE(WaitIdle(v));
  const std::vector<int> after = Entries(from);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(std::vector<int>(after.end() - 2, after.end()), (std::vector<int>{14, 15}));
  ASSERT_EQ(Backend().Boxes().size(), 1u);  // the link's error text
  EXPECT_NE(BoxTexts()[0], Text(mqd9::IDS_SANA_ALARM));
  ExpectSafe();
}

// The line loses the script's servo off (both tries, and both tries of the
// one sent again) or its online: the ending goes out once more and the
// amplifier ends servo off and online.
TEST_F(SanaTest, DroppedServoOffAtTheScriptsEndStillEndsOnline) {
  // A whole measurement shows where its ending lies among its requests.
  Amp().Reset();
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  std::size_t from = Amp().RequestCount();
  ASSERT_TRUE(Measure(v));
  const long servo_off = RequestOffset(Amp().Requests(), from, &EntryOf, 14);
  const long online = RequestOffset(Amp().Requests(), from, &EntryOf, 15);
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
    ASSERT_TRUE(Measure(v));
    ASSERT_GT(Amp().RequestCount(), from + static_cast<std::size_t>(c.at));
    EXPECT_EQ(EntryOf(emu::Request{Amp().Requests()[from + static_cast<std::size_t>(c.at)]}), c.at == online ? 15 : 14);
    const std::vector<int> seen = Entries(from);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(std::vector<int>(seen.end() - 2, seen.end()), (std::vector<int>{14, 15}));
    ASSERT_EQ(Backend().Boxes().size(), 1u);  // the link's error text
    ExpectSafe();
    doc_->OnCloseDocument();
  }
}

TEST_F(SanaTest, BlockZeroThatNeverBecomesReady) {
  struct Case {
    const char* name;
    bool press;  // the user presses again while it waits
    int status;
    int waits_at_least;
  } cases[] = {
      {"the waits' limit: a data error", false, mqd9::IDS_SANA_EXCITATION_READ_ERROR, CSanaView::kReadyWaits},
      {"a second press", true, mqd9::IDS_SANA_CANCELLED_BY_USER, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Amp().UpdateState([](emu::AmpState& st) { st.sana.never_ready = true; });
    CSanaView* v = Open();
    ASSERT_NE(v, nullptr);
    Amp().ClearRequests();
    fw::input::Click(v, mqd9::IDC_SANA_START_STOP);
    if (c.press) {
      ASSERT_TRUE(session_->PumpUntil([this] {
        const std::vector<int> seen = Entries();
        return std::count(seen.begin(), seen.end(), 6) >= 5;
      }));
      fw::input::Click(v, mqd9::IDC_SANA_START_STOP);
    }
    ASSERT_TRUE(WaitIdle(v));
    const std::vector<int> seen = Entries();
    EXPECT_GE(std::count(seen.begin(), seen.end(), 6), c.waits_at_least);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 7), 0);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<int>(seen.end() - 4, seen.end()), (std::vector<int>{14, 15, 16, 17}));
    EXPECT_EQ(Status(v), Text(c.status));
    EXPECT_TRUE(BoxTexts().empty());
    Amp().UpdateState([](emu::AmpState& st) { st.sana.never_ready = false; });
    ExpectSafe();
    doc_->OnCloseDocument();
  }
}

TEST_F(SanaTest, StrokeExceededKeepsTheEarlierResult) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(Measure(v));
  ASSERT_EQ(SanaResult().nPoints, kSanaEntries);
  const std::vector<double> gain(SanaResult().pdGain.get(), SanaResult().pdGain.get() + kSanaEntries);
  // The second run leaves the allowed stroke.
  v->SetDlgItemInt(mqd9::IDC_SANA_TORQUE, 200, true);
  Amp().UpdateState([](emu::AmpState& st) { st.sana.exceed_in_run = 1; });
  ASSERT_TRUE(Measure(v));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SANA_STROKE_EXCEEDED)});
  EXPECT_EQ(Status(v), Text(mqd9::IDS_SANA_STOPPED));
  EXPECT_EQ(std::vector<double>(SanaResult().pdGain.get(), SanaResult().pdGain.get() + kSanaEntries), gain);
  EXPECT_EQ(SanaResult().nTorque, 200);  // the settings are the aborted run's
  ExpectSafe();
}

TEST_F(SanaTest, WriteBackChoosesTheParameterAndAsksAboutTheAutomaticNotch) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(Measure(v));
  v->MoveCursor(150);  // near 76 Hz: inside the anti-resonance range too
  const double f = v->m_Graph.GetProperty(ocx::graph::kCursorFrequency).ToDouble();
  auto param = [](int n) {
    double value = -1;
    Amp().UpdateState([&](emu::AmpState& st) { value = emu::ParamValue(st, emu::ParamNo(1, n)).value_or(-1); });
    return value;
  };
  auto reads_of_70 = [this](std::size_t from) {
    int n = 0;
    const auto requests = Amp().Requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
      const emu::Request r{requests[i]};
      if (r.bytes.size() >= 20 && r.command() == 0x50 && r.mem_kind() == 0x21 && r.adr_mid() == 0x70) ++n;
    }
    return n;
  };
  // An anti-resonance frequency: one decimal, no question about the automatic notch.
  Amp().UpdateState([](emu::AmpState& st) { emu::SetParamValue(st, emu::ParamNo(1, 70), 1); });
  v->CheckRadioButton(mqd9::IDC_SANA_FREQ_PA1_71, mqd9::IDC_SANA_FREQ_PA1_84, mqd9::IDC_SANA_FREQ_PA1_80);
  Backend().ClearBoxes();
  std::size_t from = Amp().RequestCount();
  fw::input::Click(v, mqd9::IDC_SANA_SET_FREQUENCY);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SANA_PARAMS_WRITTEN)});
  EXPECT_NEAR(param(80), f, 0.1);
  EXPECT_NE(param(80), std::trunc(param(80)));
  EXPECT_EQ(reads_of_70(from), 0);
  // A notch frequency with the automatic notch on: the question; No writes nothing.
  v->CheckRadioButton(mqd9::IDC_SANA_FREQ_PA1_71, mqd9::IDC_SANA_FREQ_PA1_84, mqd9::IDC_SANA_FREQ_PA1_74);
  const double before = param(74);
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDNO);
  fw::input::Click(v, mqd9::IDC_SANA_SET_FREQUENCY);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SANA_AUTO_NOTCH_ASK)});
  EXPECT_EQ(param(74), before);
  EXPECT_EQ(param(70), 1);
  // Yes switches it off and writes.
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDYES);
  fw::input::Click(v, mqd9::IDC_SANA_SET_FREQUENCY);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_SANA_AUTO_NOTCH_ASK), Text(mqd9::IDS_SANA_PARAMS_WRITTEN)}));
  EXPECT_EQ(param(70), 0);
  EXPECT_NEAR(param(74), f, 0.5);
  EXPECT_EQ(param(74), std::trunc(param(74)));
  // A typed depth is not clamped: the amplifier refuses 55.
  v->CheckRadioButton(mqd9::IDC_SANA_DEPTH_PA1_72, mqd9::IDC_SANA_DEPTH_PA1_75, mqd9::IDC_SANA_DEPTH_PA1_75);
  v->SetDlgItemInt(mqd9::IDC_SANA_DEPTH, 55, true);
  Backend().ClearBoxes();
  from = Amp().RequestCount();
  fw::input::Click(v, mqd9::IDC_SANA_SET_DEPTH);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SANA_PARAMS_WRITE_FAILED)});
  EXPECT_EQ(reads_of_70(from), 1);
  bool sent_55 = false;
  const auto requests = Amp().Requests();
  for (std::size_t i = from; i < requests.size(); ++i) {
    const emu::Request r{requests[i]};
    if (r.bytes.size() >= 26 && r.command() == 0x51 && r.mem_kind() == 0x21 && r.adr_mid() == 0x75)
      sent_55 = r.data_at(r.data_size() - 1) == 0x55;
  }
  EXPECT_TRUE(sent_55);
  // Width 3 of filter 2.
  v->CheckRadioButton(mqd9::IDC_SANA_WIDTH_PA1_73, mqd9::IDC_SANA_WIDTH_PA1_76, mqd9::IDC_SANA_WIDTH_PA1_76);
  v->SetDlgItemInt(mqd9::IDC_SANA_WIDTH, 3, true);
  Backend().ClearBoxes();
  fw::input::Click(v, mqd9::IDC_SANA_SET_WIDTH);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SANA_PARAMS_WRITTEN)});
  EXPECT_EQ(param(76), 3);
}

// An amplifier of another series is refused before anything is switched: its
// text, and nothing more is sent.
TEST_F(SanaTest, RefusedAmplifierGetsNoFurtherRequest) {
  Amp().UpdateState([](emu::AmpState& st) { st.sys_condition[2] = 0x10; });
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  Amp().ClearRequests();
  ASSERT_TRUE(Measure(v));
  EXPECT_EQ(Entries(), std::vector<int>{1});
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{srvPrd_ErrMsg_Text(-22)});
  EXPECT_EQ(SanaResult().nPoints, 0);
  ExpectSafe();
}
