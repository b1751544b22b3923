// The forced output dialogs against the emulated amplifier: the OUT signals
// a model has, the FZ output of a general-interface amplifier, the blocks the
// ON and OFF buttons send and the lamps that follow; the pulse frequency's
// range and its 16-bit form; and every close of the forced pulse dialog
// leaving no pulses going.
#include <functional>
#include <optional>

#include "emulator/handlers_params.h"
#include "monitor/onc_forced_dlgs.h"
#include "platform/qli/qli_transport.h"
#include "tests/monitor/trial_fixture.h"
#include "tests/support/emulator_transport.h"

namespace {

using namespace mqd9;

// Requests of memory kind 0x0D with code `code` so far.
int ForcedSent(std::uint8_t code) {
  int n = 0;
  for (const emu::Bytes& r : emu::InProcessAmplifier().Requests())
    n += r.size() >= 20 && r[10] == 0x51 && r[16] == 0x0D && r[19] == code ? 1 : 0;
  return n;
}

class ForcedDlgsTest : public TrialDlgTest {
 protected:
  COncStsOutDlg* Sts() { return static_cast<COncStsOutDlg*>(Dlg(kTrialModeSignalOutput)); }
  COncPlsOutDlg* Pls() { return static_cast<COncPlsOutDlg*>(Dlg(kTrialModePulseOutput)); }
  bool Enabled(COncTrialDrvDlg* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled(); }
  std::string ItemText(COncTrialDrvDlg* d, int id) {
    std::string t;
    d->GetDlgItemText(id, t);
    return t;
  }
  void Kinds(std::uint8_t model, std::uint8_t amp) {
    Amp().UpdateState([&](emu::AmpState& s) {
      s.sys_condition[1] = model;
      s.sys_condition[11] = amp;
    });
  }
  // OK to the forced-output question.
  bool OpenForced(int mode) { return Open(mode, {fw::IDOK}); }
  const fw::CBitmap* Lamp(int out) { return Sts()->m_lamps[static_cast<std::size_t>(out - 1)].GetBitmap(); }
  // Once the amplifier can be reached: the Z output off, the frequency 0, nothing owed.
  void ExpectPulsesReleasedSoon() {
    Run(2500);
    const emu::AmpState s = Now();
    EXPECT_FALSE(s.pulse_output);
    EXPECT_EQ(s.pulse_frequency, 0);
    EXPECT_EQ(theOncManager.GetOwedStops(), 0u);
  }
};

TEST_F(ForcedDlgsTest, TheOutSignalCountsByKindAndOutsideTheTable) {
  EXPECT_EQ(OutSignalCountAt(0), 5);
  EXPECT_EQ(OutSignalCountAt(1), 2);
  EXPECT_EQ(OutSignalCountAt(12), 32);
  EXPECT_EQ(OutSignalCountAt(31), 7);
  EXPECT_EQ(OutSignalCountAt(59), 32);
  // Mended: a kind beyond the table allows no forced output instead of reading past it.
  EXPECT_EQ(OutSignalCountAt(60), 0);
  EXPECT_EQ(OutSignalCountAt(255 * 10 + 255), 0);
  EXPECT_EQ(OutSignalCountAt(-1), 0);
}

TEST_F(ForcedDlgsTest, AModelOfKindOneHasTwoOutSignals) {
  Kinds(0, 1);
  ASSERT_TRUE(OpenForced(kTrialModeSignalOutput));
  EXPECT_EQ(gnOutSignalIndex, 1);
  for (int out = 1; out <= 8; ++out) EXPECT_EQ(Enabled(Sts(), kStsOutRadio[out - 1]), out <= 2) << out;
  EXPECT_NE(ItemText(Sts(), kStsOutText[0]), "");
  EXPECT_EQ(ItemText(Sts(), kStsOutText[2]), "");
  EXPECT_EQ(Lamp(1), &Sts()->m_bmpOff);
  EXPECT_EQ(Lamp(3), nullptr);
  fw::input::Click(Sts(), IDC_ONC_END);
  ExpectSafeEnd("kind 1");
}

TEST_F(ForcedDlgsTest, TheFzOutputOfKindZeroFollowsPa398) {
  for (const auto& [value, available] : {std::pair{28.0, true}, std::pair{0.0, false}}) {
    SCOPED_TRACE(value);
    FreshAmp();
    Amp().UpdateState([&](emu::AmpState& s) {
      s.sys_condition[12] = 1;  // the I/O option, which has the FZ output
      emu::SetParamValue(s, emu::ParamNo(3, 98), value);
    });
    ASSERT_TRUE(OpenForced(kTrialModeSignalOutput));
    EXPECT_EQ(ItemText(Sts(), kStsOutRadio[7]), "FZ");
    EXPECT_EQ(Enabled(Sts(), kStsOutRadio[7]), available);
    EXPECT_FALSE(Enabled(Sts(), kStsOutRadio[5]));  // OUT 6 and 7: beyond the five
    fw::input::Click(Sts(), IDC_ONC_END);
    ExpectSafeEnd("FZ");
  }
}

TEST_F(ForcedDlgsTest, OnAndOffSendTheirBlocksAndTheLampsFollow) {
  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[12] = 1; });
  ASSERT_TRUE(OpenForced(kTrialModeSignalOutput));
  EXPECT_TRUE(theOncManager.GetStsOutMode());
  EXPECT_EQ(Now().forced, emu::ForcedMode::kSignal);
  // OUT 3 on, then off: the OFF block is 00 00 02 00 00 00 00 00 and 24 zeros.
  fw::input::Click(Sts(), kStsOutRadio[2]);
  fw::input::Click(Sts(), IDC_STSOUT_ON);
  EXPECT_EQ(Now().dout[0] & 0x04, 0x04);
  EXPECT_EQ(Lamp(3), &Sts()->m_bmpOn);
  fw::input::Click(Sts(), IDC_STSOUT_OFF);
  std::array<std::uint8_t, 32> off{};
  off[2] = 2;
  EXPECT_EQ(Now().forced_pattern, off);
  EXPECT_EQ(Now().dout[0] & 0x04, 0);
  EXPECT_EQ(Lamp(3), &Sts()->m_bmpOff);
  // FZ on a kind-0 amplifier: only the 3-byte block with code 1.
  fw::input::Click(Sts(), kStsOutRadio[7]);
  Amp().ClearRequests();
  fw::input::Click(Sts(), IDC_STSOUT_ON);
  EXPECT_EQ(ForcedSent(4), 0);
  EXPECT_EQ(ForcedSent(7), 1);
  EXPECT_EQ(Now().forced_fz, 1);
  EXPECT_EQ(Lamp(8), &Sts()->m_bmpOn);
  fw::input::Click(Sts(), IDC_ONC_END);
  EXPECT_FALSE(theOncManager.GetStsOutMode());
  ExpectSafeEnd("forced OUT");
}

TEST_F(ForcedDlgsTest, TheFrequencyIsLimitedAndSentAsSixteenBits) {
  ASSERT_TRUE(OpenForced(kTrialModePulseOutput));
  EXPECT_TRUE(Enabled(Pls(), IDC_PLSOUT_SET));
  EXPECT_FALSE(Enabled(Pls(), IDC_PLSOUT_Z_ON));
  Pls()->SetDlgItemText(IDC_PLSOUT_FREQUENCY, "-1");
  EXPECT_EQ(Pls()->m_nFrequency, -1);
  EXPECT_EQ(Pls()->m_spin.GetPos32(), -1);
  fw::input::Click(Pls(), IDC_PLSOUT_SET);
  EXPECT_EQ(Now().pulse_frequency, -1);
  EXPECT_EQ(Amp().Requests().back()[17], 0xFF);
  EXPECT_EQ(Amp().Requests().back()[18], 0xFF);
  NewBoxes();
  Pls()->SetDlgItemText(IDC_PLSOUT_FREQUENCY, "2000");
  EXPECT_EQ(NewBoxes().size(), 1u);  // the exchange's range prompt
  EXPECT_EQ(Pls()->m_nFrequency, -1);
  // The spin's step goes into the edit through the hidden button.
  Pls()->SetDlgItemText(IDC_PLSOUT_FREQUENCY, "10");
  fw::input::SpinStep(Pls()->GetDlgItem(IDC_PLSOUT_SPIN), true);
  Session().Pump();
  EXPECT_EQ(ItemText(Pls(), IDC_PLSOUT_FREQUENCY), "11");
  EXPECT_EQ(Pls()->m_nFrequency, 11);
  fw::input::Click(Pls(), IDC_ONC_END);
  ExpectSafeEnd("frequency");
}

// Mended: every close stops the pulses (Esc and the close box sent nothing).
TEST_F(ForcedDlgsTest, EveryCloseOfTheForcedPulseDialogStopsThePulses) {
  const std::vector<std::pair<const char*, std::function<void()>>> paths = {
      {"close button", [this] { fw::input::Click(Pls(), IDC_ONC_END); }},
      {"Esc",
       [this] {
         fw::input::SetFocus(Pls()->GetDlgItem(IDC_PLSOUT_Z_ON));
         fw::input::Key(fw::VK_ESCAPE);
       }},
      {"close box", [this] { fw::input::Close(Pls()); }},
      {"menu command", [this] { GetTrialDlgHost().toggleTrialDlg(Pls()); }},
      {"stop of all test runs, then all dialogs",
       [this] {
         Pls()->StopTrialDrv();
         EXPECT_FALSE(Now().pulse_output);
         Pls()->HideTrialDlg();
       }},
      {"another dialog, then its close and this one's",
       [this] {
         ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
         EXPECT_FALSE(Now().pulse_output);
         EXPECT_TRUE(Pls()->m_bShown);
         EXPECT_TRUE(Dlg(kTrialModeManual)->HideTrialDlg());
         EXPECT_TRUE(Pls()->HideTrialDlg());
       }},
  };
  for (const auto& [what, close] : paths) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(OpenForced(kTrialModePulseOutput));
    fw::input::Click(Pls(), IDC_PLSOUT_Z);
    fw::input::Click(Pls(), IDC_PLSOUT_Z_ON);
    ASSERT_TRUE(Now().pulse_output);
    Amp().UpdateState([](emu::AmpState& s) { s.pulse_frequency = 500; });
    close();
    EXPECT_FALSE(Pls()->IsWindowVisible());
    EXPECT_FALSE(Now().pulse_output);
    EXPECT_EQ(Now().pulse_frequency, 0);
    EXPECT_FALSE(theOncManager.GetPulseOutMode());
    ExpectSafeEnd(what);
  }
}

// Mended: the forced OUT dialog left the signals it had forced on as they
// were, whichever way it ended.
TEST_F(ForcedDlgsTest, EveryEndOfTheForcedOutDialogForcesOffWhatItForcedOn) {
  const std::vector<std::pair<const char*, std::function<void()>>> paths = {
      {"close button", [this] { fw::input::Click(Sts(), IDC_ONC_END); }},
      {"Esc",
       [this] {
         fw::input::SetFocus(Sts()->GetDlgItem(IDC_STSOUT_OFF));
         fw::input::Key(fw::VK_ESCAPE);
       }},
      {"close box", [this] { fw::input::Close(Sts()); }},
      {"menu command", [this] { GetTrialDlgHost().toggleTrialDlg(Sts()); }},
      {"all dialogs (the program's end)", [this] { Sts()->HideTrialDlg(); }},
      {"stop of all test runs, then all dialogs",
       [this] {
         Sts()->StopTrialDrv();
         EXPECT_EQ(Now().dout[0] & 0x02, 0);
         Sts()->HideTrialDlg();
       }},
      {"another dialog, then its close and this one's",
       [this] {
         ASSERT_TRUE(Open(kTrialModeManual, {fw::IDOK}));
         EXPECT_EQ(Now().dout[0] & 0x02, 0);
         EXPECT_EQ(Now().ext_io[3] & 0x01, 0);
         EXPECT_EQ(Sts()->m_byForcedOn, 0);
         EXPECT_EQ(Lamp(2), &Sts()->m_bmpOff);
         EXPECT_TRUE(Sts()->m_bShown);
         EXPECT_TRUE(Dlg(kTrialModeManual)->HideTrialDlg());
         Amp().ClearRequests();
         EXPECT_TRUE(Sts()->HideTrialDlg());
         EXPECT_EQ(ForcedSent(4) + ForcedSent(7), 0);  // nothing left to force off
       }},
  };
  for (const auto& [what, close] : paths) {
    SCOPED_TRACE(what);
    FreshAmp();
    Amp().UpdateState([](emu::AmpState& s) {
      s.sys_condition[12] = 1;
      emu::SetParamValue(s, emu::ParamNo(3, 98), 28);
    });
    ASSERT_TRUE(OpenForced(kTrialModeSignalOutput));
    for (int out : {2, 8}) {
      fw::input::Click(Sts(), kStsOutRadio[out - 1]);
      fw::input::Click(Sts(), IDC_STSOUT_ON);
    }
    ASSERT_EQ(Now().dout[0] & 0x02, 0x02);
    ASSERT_EQ(Now().ext_io[3] & 0x01, 0x01);
    close();
    EXPECT_FALSE(Sts()->IsWindowVisible());
    EXPECT_EQ(Now().dout[0] & 0x02, 0);
    EXPECT_EQ(Now().ext_io[3] & 0x01, 0);
    EXPECT_EQ(Now().forced_fz, 2);
    EXPECT_FALSE(theOncManager.GetStsOutMode());
    ExpectSafeEnd(what);
  }
}

// Mended: an output forced on whose answer was lost (the amplifier took the
// request) was not remembered, so no ending of the dialog forced it off.
TEST_F(ForcedDlgsTest, AnOutputForcedOnWhoseAnswerIsLostIsForcedOffAtTheEnd) {
  // No answered request may be tried again here, or the fault would fall on
  // another request: the time-out leaves a loaded machine time to answer.
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  ASSERT_TRUE(OpenForced(kTrialModeSignalOutput));
  fw::input::Click(Sts(), kStsOutRadio[1]);
  Fault("bad-crc@1");  // the model read answers; the write gets through, its answer does not
  NewBoxes();
  fw::input::Click(Sts(), IDC_STSOUT_ON);
  EXPECT_EQ(NewBoxes().size(), 1u);
  ASSERT_EQ(Now().dout[0] & 0x02, 0x02) << "the amplifier forced it on";
  Amp().SetFault(emu::Fault{});
  fw::input::Click(Sts(), IDC_ONC_END);
  Onc_SetWaitHook(nullptr);
  EXPECT_FALSE(Sts()->IsWindowVisible());
  EXPECT_EQ(Now().dout[0] & 0x02, 0);
  ExpectSafeEnd("lost answer");
}

// Mended: a release owed on a lost line, then answered by the amplifier
// started again meanwhile (a power cycle) with a refusal, as it is not
// offline, stayed owed and went out again each second until the program
// ended. Answered, refused or not, it is owed no more, as the pulses'
// releases are.
TEST_F(ForcedDlgsTest, AnOwedReleaseTheRestartedAmplifierRefusesIsNotSentAgain) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  // Yes to the question whether to close anyway.
  Backend().AnswerBoxes([](const fw::MessageBoxRequest& r) {
    return (r.type & 0x0F) == fw::MB_YESNO ? fw::IDYES : fw::IDOK;
  });
  ASSERT_TRUE(OpenForced(kTrialModeSignalOutput));
  fw::input::Click(Sts(), kStsOutRadio[1]);
  fw::input::Click(Sts(), IDC_STSOUT_ON);
  ASSERT_EQ(Now().dout[0] & 0x02, 0x02);
  Fault("no-answer");
  fw::input::Click(Sts(), IDC_ONC_END);
  EXPECT_FALSE(Sts()->IsWindowVisible());
  ASSERT_TRUE(theOncManager.IsStopOwed(COncManager::kOwedSignals));
  FreshAmp();  // started again: online, nothing forced, answering
  Amp().SetFault(emu::Fault{});
  Run(1500);  // the owed release is answered, refused
  EXPECT_EQ(theOncManager.GetOwedStops() & COncManager::kOwedSignals, 0u);
  Amp().ClearRequests();
  Run(3000);
  EXPECT_EQ(ForcedSent(4), 0);
  Onc_SetWaitHook(nullptr);
}

// Mended: OFF and Z off began with the model check, whose read a line that
// loses answers fails after all its tries, so the release that would have
// reached the amplifier never went and the output stayed on until the close.
// A release goes out first, once, and again each second until answered.
TEST_F(ForcedDlgsTest, OffAndZOffReachTheAmplifierOnALineThatLosesAnswers) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  struct Case {
    const char* what;
    int mode;
    std::function<void()> on, off;
    std::function<bool()> is_on;
    unsigned owed;
  };
  const std::vector<Case> cases = {
      {"forced OUT", kTrialModeSignalOutput,
       [this] {
         fw::input::Click(Sts(), kStsOutRadio[1]);
         fw::input::Click(Sts(), IDC_STSOUT_ON);
       },
       [this] { fw::input::Click(Sts(), IDC_STSOUT_OFF); }, [this] { return (Now().dout[0] & 0x02) != 0; },
       COncManager::kOwedSignals},
      {"forced pulses", kTrialModePulseOutput,
       [this] {
         fw::input::Click(Pls(), IDC_PLSOUT_Z);
         fw::input::Click(Pls(), IDC_PLSOUT_Z_ON);
       },
       [this] { fw::input::Click(Pls(), IDC_PLSOUT_Z_OFF); }, [this] { return Now().pulse_output; },
       COncManager::kOwedPulses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenForced(c.mode));
    c.on();
    ASSERT_TRUE(c.is_on());
    Fault("bad-crc");  // the requests get through, no answer can be read
    NewBoxes();
    c.off();
    EXPECT_FALSE(c.is_on()) << "the release did not reach the amplifier";
    EXPECT_EQ(NewBoxes().size(), 1u);
    EXPECT_TRUE(theOncManager.IsStopOwed(c.owed));
    Amp().ClearRequests();
    Run(2100);
    EXPECT_GE(ForcedSent(c.mode == kTrialModeSignalOutput ? 4 : 6), 2);  // again each second
    EXPECT_TRUE(NewBoxes().empty());
    Amp().SetFault(emu::Fault{});
    Run(1100);
    EXPECT_FALSE(theOncManager.IsStopOwed(c.owed));
    fw::input::Close(Dlg(c.mode));
    ExpectSafeEnd(c.what);
  }
  Onc_SetWaitHook(nullptr);
}

// Mended: the Z off's failure was told in a box before the frequency went
// out, so on a line that loses answers a close left the pulses at their
// frequency, and after an answer lost the switch to A/B left them stopped,
// for as long as the box stood. Both go out first, then one box tells the
// failure.
TEST_F(ForcedDlgsTest, TheZOffAndTheFrequencyGoOutBeforeTheirFailureIsTold) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  struct Case {
    const char* what;
    const char* fault;  // bad-crc: the requests get through, no answer can be read
    std::function<void()> act;
    std::int16_t frequency;  // what the amplifier has at the first box
    std::size_t boxes;       // the failure's, and the close's question whether to close anyway
  };
  const std::vector<Case> cases = {
      {"Esc", "bad-crc",
       [this] {
         fw::input::SetFocus(Pls()->GetDlgItem(IDC_PLSOUT_Z_OFF));
         fw::input::Key(fw::VK_ESCAPE);
       },
       0, 2},
      {"A/B phase, the Z off's answer lost", "bad-crc:1", [this] { fw::input::Click(Pls(), IDC_PLSOUT_AB); }, 300, 1},
  };
  std::optional<emu::AmpState> at_box;
  Backend().AnswerBoxes([&](const fw::MessageBoxRequest& r) {
    if (!at_box) at_box = Now();
    return (r.type & 0x0F) == fw::MB_YESNO ? fw::IDYES : fw::IDOK;  // Yes: close anyway
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshAmp();
    ASSERT_TRUE(OpenForced(kTrialModePulseOutput));
    Pls()->SetDlgItemText(IDC_PLSOUT_FREQUENCY, "300");
    fw::input::Click(Pls(), IDC_PLSOUT_Z);
    fw::input::Click(Pls(), IDC_PLSOUT_Z_ON);
    Amp().UpdateState([](emu::AmpState& s) { s.pulse_frequency = 500; });
    ASSERT_TRUE(Now().pulse_output);
    Fault(c.fault);
    NewBoxes();
    at_box.reset();
    c.act();
    ASSERT_TRUE(at_box) << "the failure was not told";
    EXPECT_FALSE(at_box->pulse_output);
    EXPECT_EQ(at_box->pulse_frequency, c.frequency);
    EXPECT_EQ(NewBoxes().size(), c.boxes);
    Amp().SetFault(emu::Fault{});
    if (Pls()->m_bShown) fw::input::Close(Pls());
    ExpectPulsesReleasedSoon();
  }
  Onc_SetWaitHook(nullptr);
}

// Mended: the Z off and the frequency 0 were owed as one, so a frequency 0
// answered cleared a Z off that was not, and the Z output stayed on after the
// line came back; and a close whose link could not be opened owed nothing.
// Closed on a failing line (anyway, when asked), the pulse dialog leaves each
// release owed until it is answered: the Z output goes off and the frequency
// to 0 once the amplifier can be reached.
TEST_F(ForcedDlgsTest, AClosesPulseReleasesReachTheAmplifierOnceTheLineAnswers) {
  Write("V9_SERVO.SET", SetupFile(kLostAnswerTimeoutMs, 1));
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  // Yes to the question whether to close anyway.
  Backend().AnswerBoxes([](const fw::MessageBoxRequest& r) {
    return (r.type & 0x0F) == fw::MB_YESNO ? fw::IDYES : fw::IDOK;
  });
  const v9test::KeptEmulatorTransport kept;
  const qli::Transport& emulator = kept.emulator;
  ASSERT_TRUE(emulator);
  struct Case {
    const char* what;
    std::function<void()> fail, mend;
    bool z_left_on;  // by the close (else its leave sent the Z off still owed)
  };
  const std::vector<Case> cases = {
      {"no answers", [] { Fault("no-answer"); }, [] { Amp().SetFault(emu::Fault{}); }, true},
      {"only the frequency 0 answered", [] { Fault("no-answer:1"); }, [] {}, false},
      {"the link cannot be opened", [] { qli::RegisterTransport(qli::kEmulatorTransport, {}); },
       [&] { qli::RegisterTransport(qli::kEmulatorTransport, emulator); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshAmp();
    ASSERT_TRUE(OpenForced(kTrialModePulseOutput));
    fw::input::Click(Pls(), IDC_PLSOUT_Z);
    fw::input::Click(Pls(), IDC_PLSOUT_Z_ON);
    ASSERT_TRUE(Now().pulse_output);
    Amp().UpdateState([](emu::AmpState& s) { s.pulse_frequency = 500; });
    c.fail();
    fw::input::Click(Pls(), IDC_ONC_END);
    ASSERT_FALSE(Pls()->IsWindowVisible());
    EXPECT_EQ(Now().pulse_output, c.z_left_on);
    c.mend();
    ExpectPulsesReleasedSoon();
  }
  Onc_SetWaitHook(nullptr);
}

}  // namespace
