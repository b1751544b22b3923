// The monitor-2 window against the emulated amplifier: the switch and its
// start check, the lamp, the page contract (link step, first-time
// initialisation, one-shot polls, stop), and the input/output and status pages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "link/parameters/parameter_edit.h"
#include "tests/monitor/mnt2_fixture.h"

namespace {

class Mnt2Window : public Mnt2Test {
 protected:
  // The lamps of a direction that show a picture.
  static int LitLamps(CMnt2IOMonitor2* page, bool input) {
    int n = 0;
    for (int i = 0; i < 32; ++i) n += Picture(page, input ? mqd9::kMnt2InputLamp[i] : mqd9::kMnt2OutputLamp[i]) ? 1 : 0;
    return n;
  }
};

TEST_F(Mnt2Window, OpensWithMonitoringOffAndTheLampIdle) {
  CMonitor2View* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(gbMnt2Monitoring, 0);
  EXPECT_EQ(v->m_lamp.GetBitmap(), &v->m_bmpIdle);
  EXPECT_EQ(v->GetSheet()->GetPageCount(), kMnt2PageCount);
  EXPECT_EQ(doc_->GetTitle(), Text(mqd9::IDS_MNT2_TITLE));
  // The alarm-history and IQ pages exist: the watch does not ask about an alarm shown here.
  EXPECT_EQ(gbAlarmAnnounced, 1);
  EXPECT_EQ(gwCommActivity & 0x8, 0);
  // Nothing polls: the amplifier sees no request while the window stands.
  const auto before = Amp().RequestCount();
  Run(3000);
  EXPECT_EQ(Amp().RequestCount(), before);
  doc_->OnCloseDocument();
  Settle();
  EXPECT_EQ(gbAlarmAnnounced, 0);
}

TEST_F(Mnt2Window, ARefusedModelLeavesTheLampIdleAndTheStationDialogsFree) {
  Quirks("foreign-model");
  CMonitor2View* v = Open();
  Switch(v);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{StatusText(-22)});
  EXPECT_EQ(gbMnt2Monitoring, 0);
  EXPECT_EQ(v->m_lamp.GetBitmap(), &v->m_bmpIdle);
  EXPECT_EQ(gbAmpDlgLock & 0x10, 0);
  EXPECT_EQ(gwCommActivity & 0x8, 0);
  Run(2000);
  EXPECT_EQ(gbMnt2FirstTime[kMnt2FirstIo], 0);
}

TEST_F(Mnt2Window, WithTheLinkDownThePageReportsAndTheLampIsIdleWithinASecond) {
  ::setenv("V9_QLI_TARGET", "tcp:127.0.0.1:1", 1);  // nothing listens there
  CMonitor2View* v = Open();
  Switch(v);
  // The blink started, then the first page's poll failed at its link step.
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(gbMnt2Monitoring, 0);
  EXPECT_EQ(gbAmpDlgLock & 0x10, 0x10);
  EXPECT_TRUE(RunUntil([v] { return v->m_lamp.GetBitmap() == &v->m_bmpIdle; }, 1000));
  EXPECT_EQ(gbAmpDlgLock & 0x10, 0);
  EXPECT_EQ(gwCommActivity & 0x8, 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(Mnt2Window, TheLampBlinksWhileMonitoringAndTheSwitchStopsIt) {
  CMonitor2View* v = Open();
  Switch(v);
  EXPECT_EQ(gbMnt2Monitoring, 1);
  EXPECT_EQ(v->m_lamp.GetBitmap(), &v->m_bmpLit);
  EXPECT_EQ(gbAmpDlgLock & 0x10, 0x10);
  EXPECT_EQ(gwCommActivity & 0x8, 0x8);
  Run(1000);
  EXPECT_EQ(v->m_lamp.GetBitmap(), &v->m_bmpUnlit);
  Run(1000);
  EXPECT_EQ(v->m_lamp.GetBitmap(), &v->m_bmpLit);
  EXPECT_EQ(gbMnt2FirstTime[kMnt2FirstIo], 1);
  Switch(v);
  EXPECT_EQ(gbMnt2Monitoring, 0);
  EXPECT_EQ(v->m_lamp.GetBitmap(), &v->m_bmpIdle);
  EXPECT_EQ(gbMnt2FirstTime[kMnt2FirstIo], 0);
  EXPECT_EQ(gbAmpDlgLock & 0x10, 0);
  EXPECT_EQ(gwCommActivity & 0x8, 0);
  const auto before = Amp().RequestCount();
  Run(3000);
  EXPECT_EQ(Amp().RequestCount(), before);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Mnt2Window, ARestartInitialisesAgain) {
  CMonitor2View* v = Open();
  Switch(v);
  Run(1000);
  EXPECT_EQ(LitLamps(v->m_pIo, true), 8);
  Switch(v);
  // The amplifier is fitted with the I/O option meanwhile: the next start reads it.
  Quirks("io-option");
  Switch(v);
  Run(1000);
  EXPECT_EQ(LitLamps(v->m_pIo, true), 26);
  EXPECT_EQ(LitLamps(v->m_pIo, false), 22);
}

TEST_F(Mnt2Window, IoSignalsByKindAndOption) {
  struct Case {
    const char* quirks;
    int inputs, outputs;
  };
  const Case cases[] = {
      {"", 8, 5}, {"io-option", 26, 22}, {"amp-kind=1", 5, 2}, {"model-kind=1", 21, 10}, {"model-kind=2,amp-kind=1", 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quirks);
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
    Amp().UpdateState([](emu::AmpState& s) { emu::LoadParams(s); });
    if (*c.quirks) Quirks(c.quirks);
    CMonitor2View* v = Open();
    Switch(v);
    Run(1000);
    EXPECT_EQ(gbMnt2Monitoring, 1);
    EXPECT_EQ(LitLamps(v->m_pIo, true), c.inputs);
    EXPECT_EQ(LitLamps(v->m_pIo, false), c.outputs);
    // An absent signal's number label is empty, a present one's keeps its number.
    EXPECT_EQ(ItemText(v->m_pIo, mqd9::IDC_MNT2_INPUT_LABEL_BASE + 0), "01");
    EXPECT_EQ(ItemText(v->m_pIo, mqd9::IDC_MNT2_INPUT_LABEL_BASE + 29), c.inputs >= 30 ? "30" : "");
    EXPECT_TRUE(BoxTexts().empty());
    Switch(v);
    doc_->OnCloseDocument();
    Settle();
  }
}

TEST_F(Mnt2Window, SignalLampsFollowTheTerminalsAndNameTheirFunctions) {
  Amp().UpdateState([](emu::AmpState& s) {
    s.di[0] = 0x04;    // input 3
    s.dout[0] = 0x02;  // output 2
  });
  CMonitor2View* v = Open();
  Switch(v);
  Run(1000);
  CMnt2IOMonitor2* io = v->m_pIo;
  EXPECT_EQ(Picture(io, mqd9::kMnt2InputLamp[2]), &io->m_bmpInOn);
  for (int i = 0; i < 8; ++i) EXPECT_NE(Picture(io, mqd9::kMnt2InputLamp[i]), nullptr) << i;
  EXPECT_EQ(Picture(io, mqd9::kMnt2OutputLamp[1]), &io->m_bmpOutOn);
  EXPECT_EQ(Picture(io, mqd9::kMnt2InputLamp[8]), nullptr);
  EXPECT_EQ(ItemText(io, mqd9::kMnt2InputText[8]), "");
  // Each present terminal names a function: a choice text of its item, or "無指定".
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(ItemText(io, mqd9::kMnt2InputText[i]).empty()) << i;
  // A value beyond every choice, and the first choice of the function items.
  std::string text;
  EXPECT_FALSE(io->FunctionName(true, 100, text));
  EXPECT_EQ(text, "無指定");
  std::string first;
  ASSERT_EQ(srvPrd_NewPara_ValueString_Rd(io->m_pPara.get(), 199, 1, first), 0);
  io->FunctionName(true, 0, text);
  EXPECT_EQ(text, first == "無処理" ? std::string("無指定") : first);
}

TEST_F(Mnt2Window, StatusLayoutsByInterfaceType) {
  struct Case {
    const char* quirks;
    int shown;
    int note_place;  // the place the resonance note stands under
  };
  const Case cases[] = {{"", 26, 25}, {"amp-kind=1", 24, 25}, {"amp-kind=2", 22, 23}, {"amp-kind=3", 24, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quirks);
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
    Amp().UpdateState([](emu::AmpState& s) { emu::LoadParams(s); });
    if (*c.quirks) Quirks(c.quirks);
    CMonitor2View* v = Open();
    Show(v, 1);
    Switch(v);
    Run(1000);
    CMnt2Digital* page = v->m_pStatus;
    auto value_id = [](int p) { return p == 1 ? mqd9::IDC_MNT2_VALUE_FIRST : mqd9::IDC_MNT2_MODE + 3 * (p - 1); };
    int shown = 0;
    for (int p = 1; p <= 32; ++p) shown += Visible(page, value_id(p)) ? 1 : 0;
    EXPECT_EQ(shown, c.shown);
    if (c.shown == 22) {
      for (int p : {17, 18, 25, 26}) EXPECT_FALSE(Visible(page, value_id(p))) << p;
      EXPECT_EQ(ItemText(page, value_id(25)), "");
    }
    // The note's left edge follows the value it belongs under.
    fw::CRect note = page->GetDlgItem(mqd9::IDC_MNT2_RESONANCE_NOTE)->GetWindowRect();
    fw::CRect home = page->GetDlgItem(value_id(25))->GetWindowRect();
    fw::CRect under = page->GetDlgItem(value_id(c.note_place))->GetWindowRect();
    page->ScreenToClient(&note);
    page->ScreenToClient(&home);
    page->ScreenToClient(&under);
    EXPECT_EQ(note.left, page->m_rcNote.left + (under.left - home.left));
    // The sequence state and the names are there.
    EXPECT_FALSE(ItemText(page, mqd9::IDC_MNT2_CONTROL_MODE).empty());
    EXPECT_FALSE(ItemText(page, mqd9::IDC_MNT2_NAME_BASE).empty());
    EXPECT_TRUE(BoxTexts().empty());
    Switch(v);
    doc_->OnCloseDocument();
    Settle();
  }
}

// The two positions (monitors 9 and 23, at places 9 and 23) take their unit
// from PA1_31: 0 the command unit, 1 the encoder's pulses.
TEST_F(Mnt2Window, PositionsTakeTheirUnitFromTheDeviationUnitSetting) {
  for (int setting : {0, 1}) {
    SCOPED_TRACE(setting);
    Amp().UpdateState([setting](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(1, 31), setting); });
    CMonitor2View* v = Open();
    Show(v, 1);
    Switch(v);
    const std::string unit = Text(mqd9::IDS_UNIT_BASE + (setting ? 12 : 13) - 1);
    EXPECT_EQ(ItemText(v->m_pStatus, mqd9::IDC_MNT2_UNIT_BASE + 3 * (9 - 1)), unit);
    EXPECT_EQ(ItemText(v->m_pStatus, mqd9::IDC_MNT2_UNIT_BASE + 3 * (23 - 1)), unit);
    // Another channel keeps the unit of its own row.
    EXPECT_EQ(ItemText(v->m_pStatus, mqd9::IDC_MNT2_UNIT_BASE), "r/min");
    Switch(v);
    doc_->OnCloseDocument();
    Settle();
  }
}

TEST_F(Mnt2Window, HidingAPageStopsItsPollAndShowingItPollsAtOnce) {
  CMonitor2View* v = Open();
  Show(v, 1);
  Switch(v);
  Run(1000);
  Show(v, 6);  // the system page reads once
  const auto after_show = Amp().RequestCount();
  Run(3000);
  // Nothing but the lamp's blink: no page polls from behind.
  EXPECT_EQ(Amp().RequestCount(), after_show);
  Show(v, 1);
  EXPECT_GT(Amp().RequestCount(), after_show);
}

}  // namespace
