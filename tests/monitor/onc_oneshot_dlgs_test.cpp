// The seven one-shot test-run dialogs against the emulated amplifier: the
// request each button sends, the text that follows it, the Z-phase set's own
// refusal text, the sequence test's refusal and the offset adjustment's
// text no earlier than 2 s after its request.
#include <functional>

#include "link/texts/status_texts.h"
#include "monitor/onc_oneshot_dlgs.h"
#include "tests/monitor/trial_fixture.h"

namespace {

using namespace mqd9;

// Takes failure codes of either sign: the tests pass -40, -34 and 6. The zero-filled buffer makes
// the result an empty string when nothing is written into it.
std::string OneShotErrText(int code) {
  char text[600] = {};
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof text, text);
  return text;
}

// The last write of memory kind 8 or 0x0D so far, as "kind code value".
std::string LastCommand() {
  // Each match overwrites the last one, so the newest command wins; the result stays empty when
  // none was sent.
  std::string out;
  for (const emu::Bytes& r : emu::InProcessAmplifier().Requests()) {
    // The length check comes first because the bytes up to index 19 are read below.
    if (r.size() < 20 || r[10] != 0x51 || (r[16] != 0x08 && r[16] != 0x0D)) continue;
    char text[32];
    // The value byte stands before the code byte in the request, so the two are swapped here:
    // r[16]=0x08, r[18]=0x01, r[19]=0x32 gives "8 32 1". Only the code is padded to two digits.
    std::snprintf(text, sizeof text, "%X %02X %X", r[16], r[19], r[18]);
    out = text;
  }
  return out;
}

class OneShotDlgsTest : public TrialDlgTest {};

// One row of the table. `setup` changes the emulated amplifier before the dialog opens; `boxes` is
// the exact list of texts in order, so an empty list means that no box may appear.
struct OneShotCase {
  const char* what;
  int mode;
  std::function<void(emu::AmpState&)> setup;
  std::function<void(COncTrialDrvDlg*)> before;  // on the open dialog
  int button;
  const char* sent;  // the request's memory kind, code and value
  std::vector<std::string> boxes;
};

TEST_F(OneShotDlgsTest, EachButtonSendsItsRequestAndSaysHowItWent) {
  const auto none = [](emu::AmpState&) {};
  const auto as_is = [](COncTrialDrvDlg*) {};
  const auto input2 = [](COncTrialDrvDlg* d) { d->CheckRadioButton(IDC_PULSE_INPUT1, IDC_PULSE_INPUT2, IDC_PULSE_INPUT2); };
  const auto z_seen = [](emu::AmpState& s) { s.drive.z_seen = true; };
  // Some rows differ in one part of the request only: the pulse input picks code 02 or 03, and the
  // two pulse clears share code 35 with value 1 or 0. The refused rows still expect their request,
  // since the refusal comes after it was sent.
  const std::vector<OneShotCase> cases = {
      {"offset adjustment", kTrialModeAutoOffset, none, as_is, IDC_OFFSET_RUN, "8 24 1", {Text(IDS_ONC_OFFSET_DONE)}},
      {"position preset", kTrialModePreset, none, as_is, IDC_PRESET_RUN, "8 18 1", {Text(IDS_ONC_PRESET_DONE)}},
      {"pulse train 1 valid", kTrialModePulseTrain, none, as_is, IDC_PULSE_VALID, "8 02 1", {}},
      {"pulse train 1 invalid", kTrialModePulseTrain, none, as_is, IDC_PULSE_INVALID, "8 02 0", {}},
      {"pulse train 2 valid", kTrialModePulseTrain, none, input2, IDC_PULSE_VALID, "8 03 1", {}},
      {"pulse train 2 invalid", kTrialModePulseTrain, none, input2, IDC_PULSE_INVALID, "8 03 0", {}},
      {"Z-phase set after the Z phase passed", kTrialModeZPhase, z_seen, as_is, IDC_ZPHASE_RUN, "8 32 1",
       {Text(IDS_ONC_ZPHASE_SET_DONE)}},
      {"Z-phase set before it: its own text", kTrialModeZPhase, none, as_is, IDC_ZPHASE_RUN, "8 32 1",
       {Text(IDS_ONC_ZPHASE_SET_FAILED)}},
      {"feedback pulse clear", kTrialModeFeedbackClear, none, as_is, IDC_FP_CLEAR_RUN, "8 35 1",
       {Text(IDS_ONC_FEEDBACK_PULSES_CLEARED)}},
      {"command pulse clear", kTrialModeCommandClear, none, as_is, IDC_CP_CLEAR_RUN, "8 35 0",
       {Text(IDS_ONC_COMMAND_PULSES_CLEARED)}},
      {"sequence test", kTrialModeSequenceTest, none, as_is, IDC_SEQTEST_START, "8 37 4",
       {Text(IDS_ONC_SEQUENCE_TEST_STARTED)}},
      {"sequence test refused", kTrialModeSequenceTest,
       [](emu::AmpState& s) { s.sequence_test_supported = false; }, as_is, IDC_SEQTEST_START, "8 37 4",
       {OneShotErrText(-40)}},
  };
  for (const OneShotCase& c : cases) {
    SCOPED_TRACE(c.what);
    Amp().UpdateState(c.setup);
    ASSERT_TRUE(Open(c.mode));
    c.before(Dlg(c.mode));
    // Cleared only now, so that whatever opening and preparing the dialog sent or showed is not
    // counted as the button's work.
    Amp().ClearRequests();
    NewBoxes();
    fw::input::Click(Dlg(c.mode), c.button);
    EXPECT_EQ(LastCommand(), c.sent);
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_TRUE(Dlg(c.mode)->HideTrialDlg());
    ExpectSafeEnd(c.what);
    // What `setup` changed must not reach the next row: a z_seen left over would make the Z-phase
    // row that expects a refusal succeed.
    FreshAmp();
  }
}

TEST_F(OneShotDlgsTest, PulseTrainAndSequenceTestSetUpTheirControls) {
  ASSERT_TRUE(Open(kTrialModePulseTrain));
  EXPECT_TRUE(Dlg(kTrialModePulseTrain)->IsDlgButtonChecked(IDC_PULSE_INPUT1));
  // Online behind the dialog's back: the pulse input is refused.
  ASSERT_EQ(theOncManager.SwitchToOnline(false), 0);
  NewBoxes();
  fw::input::Click(Dlg(kTrialModePulseTrain), IDC_PULSE_VALID);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{OneShotErrText(-34)});
  EXPECT_TRUE(Dlg(kTrialModePulseTrain)->HideTrialDlg());
  ASSERT_TRUE(Open(kTrialModeSequenceTest));
  auto* seq = static_cast<COncNonMotorDlg*>(Dlg(kTrialModeSequenceTest));
  // Asserted, because entry 0 is read next.
  ASSERT_EQ(seq->m_cmbEncoder.GetCount(), 1);
  std::string entry;
  seq->m_cmbEncoder.GetLBText(0, entry);
  EXPECT_EQ(entry, "24bit");
  EXPECT_EQ(seq->m_cmbEncoder.GetCurSel(), 0);
  EXPECT_TRUE(seq->HideTrialDlg());
  ExpectSafeEnd("controls");
}

TEST_F(OneShotDlgsTest, TheOffsetTextComesNoEarlierThanTwoSecondsAfterTheRequest) {
  // The text is due at the later of the answer and 2000 ms: an answer at 100 ms gives 2000, one at
  // 2500 ms gives 2500.
  struct Delay {
    std::int64_t answer_ms;
    std::uint64_t text_at_ms;
  };
  ASSERT_TRUE(Open(kTrialModeAutoOffset));
  const std::string done = Text(IDS_ONC_OFFSET_DONE);
  for (const Delay d : {Delay{100, 2000}, Delay{2500, 2500}}) {
    SCOPED_TRACE(d.answer_ms);
    Amp().UpdateState([&](emu::AmpState& s) { s.auto_offset_answer_us = d.answer_ms * 1000; });
    // 0 stands for "not shown yet" and is checked right after the click, so the text has to come
    // up before the click returns.
    std::uint64_t shown_at = 0;
    Backend().AnswerBoxes([&](const fw::MessageBoxRequest& r) {
      if (r.text == done) shown_at = fw::GetTickCount64();
      return fw::IDOK;
    });
    const std::uint64_t start = fw::GetTickCount64();
    fw::input::Click(Dlg(kTrialModeAutoOffset), IDC_OFFSET_RUN);
    ASSERT_NE(shown_at, 0u);
    EXPECT_GE(shown_at - start, d.text_at_ms);
    // The upper bound keeps the dialog from adding the two seconds to the answer's own time: the
    // second case would then end near 4500 ms, not within 2520.
    EXPECT_LE(shown_at - start, d.text_at_ms + 20);
  }
  // A refusal says so at once.
  Fault("end-code:50");
  NewBoxes();
  const std::uint64_t start = fw::GetTickCount64();
  fw::input::Click(Dlg(kTrialModeAutoOffset), IDC_OFFSET_RUN);
  // Lifted before the dialog closes, so that the close and the final check talk to an amplifier
  // that answers normally.
  Amp().SetFault(emu::Fault{});
  // Far below 2000 ms, so a wait for the two seconds on a refused request would fail here.
  EXPECT_LT(fw::GetTickCount64() - start, 100u);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{OneShotErrText(6)});
  EXPECT_TRUE(Dlg(kTrialModeAutoOffset)->HideTrialDlg());
  ExpectSafeEnd("offset");
}

}  // namespace
