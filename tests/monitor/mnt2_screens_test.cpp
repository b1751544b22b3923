// The monitor-2 window on screen, each of its seven pages after its first
// poll of the emulated amplifier (an alarm history of three entries, the
// positioning layout, a bus amplifier for the IQ page). Each picture's key
// texts and values are asserted through the pages as they are drawn.
#include <QWidget>

#include <map>
#include <string>

#include "tests/monitor/mnt2_fixture.h"
#include "tests/support/screens.h"

namespace {

// Runs the same fixture on the Qt offscreen backend, without a test session. Run therefore does
// not advance the clock here, and the tests rely on the polls made when monitoring is switched on
// or a page is shown. Each page is pictured first and then checked through its controls.
class Mnt2Screens : public Mnt2Test {
 protected:
  // The backend is installed once, before the first SetUp creates a window.
  static void SetUpTestSuite() { ASSERT_TRUE(v9test::InstallOffscreenBackend()); }
  void SetUp() override {
    // Must come before the base SetUp, which reads it to decide whether to create a session.
    on_screen_ = true;
    Mnt2Test::SetUp();
  }
  void TearDown() override {
    // The windows go first and the backend is brought up to date before the base class takes the
    // application apart. The base TearDown finds main_ null and does not destroy it again.
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    main_ = nullptr;
    fw::ShutdownWindows();
    fw::qt::Sync();
    Mnt2Test::TearDown();
  }
  // The base class calls this from Open, Show and Switch, so those steps also wait for the
  // on-screen windows.
  void Settle() override { v9test::SettleWindows(); }
  void Shot(fw::CWnd* wnd, const std::string& name) {
    // Settles first so that the picture shows the finished state. A failed picture is recorded but
    // does not stop the test.
    Settle();
    EXPECT_TRUE(v9test::SaveShot(wnd, name)) << name;
  }

  // The status page's shown values by the names above them.
  static std::map<std::string, std::string> StatusValues(CMnt2Digital* page) {
    std::map<std::string, std::string> out;
    for (int p = 1; p <= kMnt2StatusPositions; ++p) {
      // Place 1 has an identifier of its own, because the formula would give IDC_MNT2_MODE itself
      // for p = 1, and that control shows the mode. Place 9 lies eight strides above it.
      const int value = p == 1 ? mqd9::IDC_MNT2_VALUE_FIRST : mqd9::IDC_MNT2_MODE + mqd9::IDC_MNT2_PLACE_STRIDE * (p - 1);
      const std::string name = ItemText(page, mqd9::IDC_MNT2_NAME_BASE + mqd9::IDC_MNT2_PLACE_STRIDE * (p - 1));
      // Places without a name or with a hidden value are left out, so the size of the map tells
      // how many values the layout shows. Two places with the same name would count once.
      if (!name.empty() && Visible(page, value)) out[name] = ItemText(page, value);
    }
    return out;
  }
  static std::string Cell(COcxGrid& grid, int row, int col) { return grid.GetTextMatrix(row, col); }
};

TEST_F(Mnt2Screens, TheSevenPagesAfterTheirFirstPoll) {
  // Written before the window opens, because the version fields checked on the last page appear
  // only with this setting.
  Write("Motiq.INI", "[Motiq]\r\nScp=1\r\n");
  Amp().UpdateState([](emu::AmpState& s) {
    // Bit 0 is the first terminal: 0x05 sets bits 0 and 2, and 0x03 sets bits 0 and 1.
    s.di[0] = 0x05;
    s.dout[0] = 0x03;
    // Raised from oldest to newest, so the last one, 15 with sub-code 0x102, becomes the current
    // alarm and the first history row.
    emu::RaiseAlarm(s, 3, 0x12);
    emu::RaiseAlarm(s, 48, 0x3);
    s.drive.mechanics.jammed = true;
    emu::RaiseAlarm(s, 15, 0x102);
  });
  CMonitor2View* v = Open();
  ASSERT_NE(v, nullptr);
  fw::CFrameWnd* frame = v->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  Shot(frame, "mnt2_idle");
  // Before the switch: the lamp idle, the signals' places numbered and unnamed.
  EXPECT_EQ(gbMnt2Monitoring, 0);
  EXPECT_EQ(v->m_lamp.GetBitmap(), &v->m_bmpIdle);
  // All places are numbered until a poll tells which signals exist; after it, the label of the
  // absent input 17 is empty.
  EXPECT_EQ(ItemText(v->m_pIo, mqd9::IDC_MNT2_INPUT_LABEL_BASE + 16), "17");
  EXPECT_EQ(ItemText(v->m_pIo, mqd9::kMnt2InputText[0]), "");
  Switch(v);
  EXPECT_EQ(gbMnt2Monitoring, 1);

  Show(v, 0);
  Shot(frame, "mnt2_io");
  {
    CMnt2IOMonitor2* io = v->m_pIo;
    EXPECT_EQ(ItemText(io, mqd9::kMnt2InputText[0]), "運転指令[RUN]");
    EXPECT_EQ(ItemText(io, mqd9::kMnt2InputText[7]), "原点LS[LS]");
    EXPECT_EQ(ItemText(io, mqd9::kMnt2OutputText[0]), "運転準備完了[RDY]");
    EXPECT_EQ(ItemText(io, mqd9::kMnt2OutputText[4]), "ブレーキタイミング");
    // Inputs 1 and 3, outputs 1 and 2 lit; eight inputs and five outputs there.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(Picture(io, mqd9::kMnt2InputLamp[i]), i == 0 || i == 2 ? &io->m_bmpInOn : &io->m_bmpInOff) << i;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(Picture(io, mqd9::kMnt2OutputLamp[i]), i < 2 ? &io->m_bmpOutOn : &io->m_bmpOutOff) << i;
    // Index 8 is the ninth input, the first one absent. An absent signal has no picture at all,
    // which differs from the unlit picture of a present one.
    EXPECT_EQ(Picture(io, mqd9::kMnt2InputLamp[8]), nullptr);
    EXPECT_EQ(Picture(io, mqd9::kMnt2OutputLamp[5]), nullptr);
    EXPECT_EQ(ItemText(io, mqd9::IDC_MNT2_INPUT_LABEL_BASE + 16), "");
  }

  Show(v, 1);
  Shot(frame, "mnt2_status");
  {
    CMnt2Digital* page = v->m_pStatus;
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CONTROL_MODE), "位置制御");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_MODE), "サーボオフ");
    const std::map<std::string, std::string> values = StatusValues(page);
    // The count is checked before the lookups below; at() throws on a missing name and would end
    // the test there.
    EXPECT_EQ(values.size(), 26u);
    EXPECT_EQ(values.at("帰還速度"), "0");
    EXPECT_EQ(values.at("直流中間電圧(最大)"), "283");
    EXPECT_EQ(values.at("負荷慣性モーメント比"), "4.0");
    EXPECT_EQ(values.at("共振周波数2"), "4000");
    // Only the presence of this channel is checked. It is one of those that must be missing for
    // interface type 2 in the next test.
    EXPECT_EQ(values.count("VREF入力電圧"), 1u);
    // The positioning layout: its monitor beside the values.
    EXPECT_TRUE(Visible(page, mqd9::IDC_MNT2_POS_GROUP));
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_POS_FEEDBACK), "0");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_POS_EXECUTION), "00");
  }

  Show(v, 2);
  Shot(frame, "mnt2_alarm");
  {
    CMnt2Alarm2* page = v->m_pAlarm;
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_ALARM), "過負荷１");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_SUB_CODE), "0x102");
    // The newest first: the unnamed code 48 by its number.
    const char* const rows[][2] = {{"過負荷１", "0x102"}, {"0x30", "0x3"}, {"過速度", "0x12"}};
    // Row 0 holds the headings, so entry r stands in row r + 1.
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(Cell(page->m_grid, r + 1, 1), rows[r][0]) << r;
      EXPECT_EQ(Cell(page->m_grid, r + 1, 2), rows[r][1]) << r;
    }
    // Three alarms were raised, so the fourth row must be blank.
    EXPECT_EQ(Cell(page->m_grid, 4, 1), "");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_HISTORY_NO), "1");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_HIS_CONTROL_MODE), "位置制御");
  }

  Show(v, 3);
  Shot(frame, "mnt2_warning");
  {
    CMnt2Warning* page = v->m_pWarning;
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CAPACITOR_ELAPSED), "1200");
    // Elapsed and remaining hours add up to the life: 1200 + 86400 = 87600 for the capacitor, and
    // 1500 + 42300 = 43800 for the fan.
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CAPACITOR_REMAINING), "86400");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_FAN_ELAPSED), "1500");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_FAN_REMAINING), "42300");
    for (int lamp : {mqd9::IDC_MNT2_BATTERY_LAMP, mqd9::IDC_MNT2_CAPACITOR_LAMP, mqd9::IDC_MNT2_FAN_LAMP})
      EXPECT_EQ(Picture(page, lamp), &page->m_bmpOff) << lamp;
  }

  Show(v, 4);
  Shot(frame, "mnt2_damping");
  {
    CMnt2AutoDmpen* page = v->m_pDamping;
    // The base text itself is the state before any learning; later states are offsets from it.
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_STATE), Text(mqd9::IDS_MNT2_DAMPING_STATE_BASE));
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_COUNT), "0 / 0");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_LEARN_FREQUENCY), "---");
  }

  Show(v, 5);
  Shot(frame, "mnt2_iq");
  {
    // A general amplifier: empty grids of ten rows each.
    CMnt2IQMonitor* page = v->m_pIq;
    // Row 0 is the heading, so ten blank rows give 11.
    EXPECT_EQ(page->m_gridToPlc.GetRows(), 11);
    EXPECT_EQ(page->m_gridFromPlc.GetRows(), 11);
    EXPECT_EQ(Cell(page->m_gridToPlc, 1, 0), "");
    EXPECT_EQ(Cell(page->m_gridFromPlc, 1, 18), "");
  }

  Show(v, 6);
  Shot(frame, "mnt2_system");
  {
    CMnt2System* page = v->m_pSystem;
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_AMP_MODEL), "DRQ 04S9 - TQ 0");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_VOLTAGE), "三相AC200V");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_CAPACITY), "400W");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_Z_NUMBER), "01");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_MOTOR_MODEL), "KMC 04C 7 - E*0");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_RATED_SPEED), "3000r/min");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_ENCODER), "24bit ABS");
    // The versions only with Scp=1, as here; a release ROM leaves the text's
    // last word, "DBG", empty behind its blank.
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_ROM_VERSION), "V01.20-N0003 ");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_ROM_CRC), "2109 / 0042");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_SYS_OPTION), "0000 / NONE");
  }
  // Stops monitoring before the windows are taken down.
  Switch(v);
}

TEST_F(Mnt2Screens, TheIqPageOfABusAmplifierAndTheStatusPageOfInterfaceType2) {
  // The kind is set before monitoring starts, because the start decides the layout of the grids.
  Quirks("amp-kind=1");
  CMonitor2View* v = Open();
  ASSERT_NE(v, nullptr);
  fw::CFrameWnd* frame = v->GetParentFrame();
  Show(v, 5);
  Switch(v);
  Shot(frame, "mnt2_iq_bus");
  {
    // Ten words to the PLC (addresses 0 to 9), six from it (10 to 15); word 0
    // holds bit 12, shown in bits, hexadecimal, decimal and as a double word.
    CMnt2IQMonitor* page = v->m_pIq;
    ASSERT_EQ(page->m_gridToPlc.GetRows(), 11);
    ASSERT_EQ(page->m_gridFromPlc.GetRows(), 7);
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(Cell(page->m_gridToPlc, r, 0), std::to_string(r - 1)) << r;
    // Row 1 is address 10 and row 6 is address 15, following on from the ten addresses of the
    // first grid.
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(Cell(page->m_gridFromPlc, r, 0), std::to_string(r + 9)) << r;
    EXPECT_EQ(Cell(page->m_gridToPlc, 1, 18), "1000 H");
    EXPECT_EQ(Cell(page->m_gridToPlc, 1, 19), "4096");
    // The double word takes word 0 as its lower half and word 1 as its upper half: 0 * 65536 +
    // 4096 = 4096.
    EXPECT_EQ(Cell(page->m_gridToPlc, 1, 20), "4096");
    // Bit 15 is in column 1 and bit 0 in column 16, so the single set bit 12 appears in column 4.
    for (int bit = 15; bit >= 0; --bit)
      EXPECT_EQ(Cell(page->m_gridToPlc, 1, 16 - bit), bit == 12 ? "1" : "0") << bit;
    EXPECT_EQ(Cell(page->m_gridToPlc, 10, 18), "0000 H");
    EXPECT_EQ(Cell(page->m_gridFromPlc, 6, 19), "0");
    // The double words stand on the even rows only.
    EXPECT_EQ(Cell(page->m_gridToPlc, 2, 20), "");
    // Even refers to the word's address, not the grid row. Row 1 here is word 10 and carries a
    // double word, while row 2 of the other grid is word 1 and stays blank.
    EXPECT_EQ(Cell(page->m_gridFromPlc, 1, 20), "0");
  }
  // Monitoring is stopped before the kind changes, so that the next start initialises the status
  // page for the new amplifier.
  Switch(v);
  Quirks("amp-kind=2");
  Show(v, 1);
  Switch(v);
  Shot(frame, "mnt2_status_type2");
  {
    // Interface type 2: 22 values and no positioning monitor.
    CMnt2Digital* page = v->m_pStatus;
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CONTROL_MODE), "位置制御");
    EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_MODE), "サーボオフ");
    const std::map<std::string, std::string> values = StatusValues(page);
    // Four fewer than the 26 values of the positioning layout, in step with the four names checked
    // as absent below.
    EXPECT_EQ(values.size(), 22u);
    const std::map<std::string, std::string> shown = {
        {"直流中間電圧(最大)", "283"}, {"直流中間電圧(最小)", "283"}, {"負荷慣性モーメント比", "4.0"},
        {"アンプ温度", "35"},          {"モータ温度", "30"},          {"共振周波数1", "560"},
        {"共振周波数2", "4000"},       {"LS-Z相間パルス", "0"},       {"目標位置", "0"},
    };
    for (const auto& [name, value] : shown) {
      // Stops here with the missing name in the message, since at() on the next line would throw
      // without it.
      ASSERT_EQ(values.count(name), 1u) << name;
      EXPECT_EQ(values.at(name), value) << name;
    }
    for (const char* absent : {"VREF入力電圧", "TREF入力電圧", "指令ﾊﾟﾙｽ周波数", "帰還累積パルス"})
      EXPECT_EQ(values.count(absent), 0u) << absent;
    // The positioning monitor must be hidden as a whole, both its frame and a value inside it,
    // while the resonance note stays.
    EXPECT_FALSE(Visible(page, mqd9::IDC_MNT2_POS_GROUP));
    EXPECT_FALSE(Visible(page, mqd9::IDC_MNT2_POS_FEEDBACK));
    EXPECT_TRUE(Visible(page, mqd9::IDC_MNT2_RESONANCE_NOTE));
  }
  Switch(v);
}

}  // namespace
