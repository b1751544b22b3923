// The warning, automatic damping, IQ area and system pages against the
// emulated amplifier.
#include <gtest/gtest.h>

#include "emulator/handlers_params.h"
#include "tests/monitor/mnt2_fixture.h"

namespace {

// Adds a start on a chosen page, and readers for the amplifier's parameters and a control's text
// colour. Tests change the emulated amplifier's state, let time pass for a poll, and then compare
// the page's controls with it.
class Mnt2Pages : public Mnt2Test {
 protected:
  // The page is shown before the switch is pressed, so it is the one in front when monitoring
  // starts.
  CMonitor2View* StartOn(int page) {
    CMonitor2View* v = Open();
    Show(v, page);
    Switch(v);
    Run(1000);
    return v;
  }
  static double Param(int number) {
    emu::AmpState s = Amp().State();
    // The fallback of -1 keeps an absent parameter from passing for the 0 or 1 that the tests
    // expect.
    return emu::ParamValue(s, number).value_or(-1);
  }
  // Calls the page's colour handler with a fresh device context and reads back the colour it set,
  // so nothing has to be painted.
  static fw::COLORREF TextColour(fw::CPropertyPage* page, int id) {
    fw::CDC dc;
    page->OnCtlColor(&dc, page->GetDlgItem(id), fw::CTLCOLOR_EDIT);
    return dc.GetTextColor();
  }
};

TEST_F(Mnt2Pages, LifeRemainingZeroTurnsRedAndAnHourMoreBlack) {
  struct Case {
    std::uint16_t main_hours;  // the capacitor's elapsed hours follow the main circuit's
    const char* remaining;
    bool red;
  };
  // The capacitor's life is 87600 hours; the main-circuit count is 16 bits.
  Amp().UpdateState([](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(6, 33), 1200); });
  // The life is lowered to 1200 hours because a 16-bit count ends at 65535 and could not reach
  // 87600. Then 1200 - 1200 = 0 is already red, 1200 - 1199 = 1 is black again, and 1200 - 1300 =
  // -100 stays negative and red.
  const Case cases[] = {{1200, "0", true}, {1199, "1", false}, {1300, "-100", true}};
  CMonitor2View* v = StartOn(3);
  CMnt2Warning* page = v->m_pWarning;
  for (const Case& c : cases) {
    Amp().UpdateState([&](emu::AmpState& s) { s.main_hours = c.main_hours; });
    // Long enough for the page to poll again and pick up the changed hours.
    Run(5000);
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CAPACITOR_REMAINING), c.remaining);
    EXPECT_EQ(page->m_bCapacitorRed, c.red);
    EXPECT_EQ(Picture(page, mqd9::IDC_MNT2_CAPACITOR_LAMP), c.red ? &page->m_bmpOn : &page->m_bmpOff);
    EXPECT_EQ(TextColour(page, mqd9::IDC_MNT2_CAPACITOR_REMAINING), c.red ? fw::RGB(255, 0, 0) : fw::RGB(0, 0, 0));
  }
  // The fan's elapsed hours follow the control circuit's; the battery warning its own bit.
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_FAN_ELAPSED), std::to_string(Amp().State().control_hours));
  EXPECT_EQ(Picture(page, mqd9::IDC_MNT2_BATTERY_LAMP), &page->m_bmpOff);
  Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.battery_low = true; });
  Run(5000);
  EXPECT_EQ(Picture(page, mqd9::IDC_MNT2_BATTERY_LAMP), &page->m_bmpOn);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Mnt2Pages, LeavingTheWarningPageStopsItsPollAndComingBackPollsAtOnce) {
  CMonitor2View* v = StartOn(3);
  Show(v, 4);
  Show(v, 0);
  Run(1000);
  Show(v, 4);
  // Counted after the warning page was left and the damping page was shown for the second time, so
  // a poll still running behind would push the count below past two.
  const auto requests = Amp().RequestCount();
  Run(10000);
  // The damping page polls every 5 seconds: two polls of one request each.
  EXPECT_EQ(Amp().RequestCount(), requests + 2);
  Show(v, 3);
  // Two requests came from the damping polls, and two more from the warning page as it was shown,
  // before any further Run.
  EXPECT_EQ(Amp().RequestCount(), requests + 4);
}

TEST_F(Mnt2Pages, LearningIsSwitchedWithoutMonitoringAndItsStateShows) {
  CMonitor2View* v = Open();
  Show(v, 4);
  CMnt2AutoDmpen* page = v->m_pDamping;
  // Monitoring is still off here; the handler writes parameter 1, 77 itself, without waiting for a
  // poll.
  page->OnLearn();
  Settle();
  EXPECT_EQ(Param(emu::ParamNo(1, 77)), 1);
  EXPECT_TRUE(BoxTexts().empty());
  Switch(v);
  Run(1000);
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_STATE), Text(mqd9::IDS_MNT2_DAMPING_STATE_BASE + 1));
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_COUNT), "0 / 0");
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_FREQUENCY), "---");
  // Nine runs after long rests end the learning with the machine's anti-resonance.
  Amp().UpdateState([](emu::AmpState& s) {
    // Both counters rise together, so each of the nine starts counts as one after a rest and the
    // page shows 9 / 9.
    s.drive.starts += 9;
    s.drive.rested_starts += 9;
  });
  Run(5000);
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_STATE), Text(mqd9::IDS_MNT2_DAMPING_STATE_BASE + 5));
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_COUNT), "9 / 9");
  EXPECT_EQ(Param(emu::ParamNo(1, 77)), 0);
  EXPECT_GT(Amp().State().damping.tenths, 0);
  // The amplifier keeps the frequency in tenths, so 123 would stand for 12.3. The tolerance is
  // half of one tenth.
  EXPECT_NEAR(Param(emu::ParamNo(1, 78)), Amp().State().damping.tenths / 10.0, 0.05);
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_FREQUENCY), Mnt2DampingFrequencyText(Amp().State().damping.tenths));
  // Learning again, then disabled: interrupted.
  page->OnLearn();
  // No time passes between the two calls, so learning is broken off before it can finish, and the
  // state is base + 6 instead of the finished base + 5.
  page->OnDisable();
  Run(5000);
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_STATE), Text(mqd9::IDS_MNT2_DAMPING_STATE_BASE + 6));
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Mnt2Pages, ARefusedModelRefusesTheLearning) {
  CMonitor2View* v = Open();
  // Set after the window is open, so it is the learning command that meets the refusal: exactly
  // one box, and the parameter stays 0.
  Quirks("foreign-model");
  v->m_pDamping->OnLearn();
  Settle();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{StatusText(-22)});
  EXPECT_EQ(Param(emu::ParamNo(1, 77)), 0);
}

TEST_F(Mnt2Pages, IqWordsOfABusAmplifier) {
  // The kind is set before the page starts, since the grids are laid out for the amplifier found
  // then.
  Quirks("amp-kind=1");
  CMonitor2View* v = StartOn(5);
  CMnt2IQMonitor* page = v->m_pIq;
  // One heading row plus ten words; the other grid has one plus six.
  ASSERT_EQ(page->m_gridToPlc.GetRows(), 11);
  ASSERT_EQ(page->m_gridFromPlc.GetRows(), 7);
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(10, 0), "9");
  EXPECT_EQ(page->m_gridFromPlc.GetTextMatrix(1, 0), "10");
  EXPECT_EQ(page->m_gridFromPlc.GetTextMatrix(6, 0), "15");
  // Word 1 is the current alarm code, in every column.
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(2, 18), "0000 H");
  // Words start at byte 2 with the high byte first: bytes 2 and 3 are word 0, bytes 6 and 7 are
  // word 2, here 0x0012.
  std::uint8_t answer[kMnt2IqAnswerSize] = {};
  answer[2] = answer[3] = answer[4] = answer[5] = 0xFF;
  answer[6] = 0x00, answer[7] = 0x12;
  // Fed straight to the page, with no Run before the checks, so no poll can overwrite it. Column
  // 19 is a signed 16-bit value, so FFFF reads -1; column 20 joins words 0 and 1, and also gives
  // -1.
  page->ShowArea(answer);
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(1, 18), "FFFF H");
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(1, 19), "-1");
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(1, 20), "-1");
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(2, 19), "-1");
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(3, 18), "0012 H");
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(3, 19), "18");
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(1, 1), "1");
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(3, 16), "0");
  // Bit b stands in column 16 - b. 0x0012 has bits 4 and 1 set, so column 12 shows 1 while column
  // 16, bit 0, shows 0.
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(3, 12), "1");
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Mnt2Pages, AGeneralAmplifierShowsEmptyIqGridsAndReadsNoArea) {
  CMonitor2View* v = StartOn(5);
  CMnt2IQMonitor* page = v->m_pIq;
  EXPECT_EQ(page->m_gridToPlc.GetRows(), 11);
  EXPECT_EQ(page->m_gridFromPlc.GetRows(), 11);
  EXPECT_EQ(page->m_gridToPlc.GetTextMatrix(1, 0), "");
  const auto before = Amp().RequestCount();
  Run(3000);
  EXPECT_EQ(Amp().RequestCount(), before);
  // Monitoring is still on, so the unchanged request count is not the effect of a stop.
  EXPECT_EQ(gbMnt2Monitoring, 1);
}

TEST_F(Mnt2Pages, TheSystemPageShowsTheIdentityAndTheVersionsOnlyWithScp) {
  for (bool scp : {false, true}) {
    SCOPED_TRACE(scp);
    // Written before the window opens, so that the setting is in place when the page starts.
    Write("Motiq.INI", scp ? "[Motiq]\r\nScp=1\r\n" : "[Motiq]\r\nScp=0\r\n");
    CMonitor2View* v = StartOn(6);
    CMnt2System* page = v->m_pSystem;
    EXPECT_FALSE(ItemText(page, mqd9::IDC_MNT2_SYS_AMP_MODEL).empty());
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_AMP_MODEL), std::string(page->m_identity.AmpModel));
    // What the labels name (the fault: the motor series "KMC" as the rated
    // speed, the option "なし" as the input voltage).
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_VOLTAGE), "三相AC200V");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_CAPACITY), "400W");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_Z_NUMBER), "01");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_RATED_SPEED), "3000r/min");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_ENCODER), "24bit ABS");
    EXPECT_EQ(Visible(page, mqd9::IDC_MNT2_SYS_L_ROM_VERSION), scp);
    EXPECT_EQ(Visible(page, mqd9::IDC_MNT2_SYS_OPTION), scp);
    if (scp) {
      EXPECT_FALSE(ItemText(page, mqd9::IDC_MNT2_SYS_ROM_VERSION).empty());
    }
    EXPECT_TRUE(BoxTexts().empty());
    // Monitoring is stopped and the document closed so that the second pass starts with a new
    // window.
    Switch(v);
    doc_->OnCloseDocument();
    Settle();
  }
}

TEST_F(Mnt2Pages, TheWarningPageShowsOnTheViewsMessage) {
  CMonitor2View* v = Open();
  // SendMessage returns after the view has handled the message, so the active page can be checked
  // without settling.
  v->SendMessage(kMnt2ShowWarningPage, 0, 0);
  EXPECT_EQ(v->GetSheet()->GetActivePage(), v->m_pWarning);
}

}  // namespace
