// The monitor-2 window on screen, each of its seven pages after its first
// poll of the emulated amplifier (an alarm history of three entries, the
// positioning layout, a bus amplifier for the IQ page).
#include <QWidget>

#include "platform/fw/qt/qt.h"
#include "tests/monitor/mnt2_fixture.h"

namespace {

std::string Mnt2ScreenshotDir() {
  const std::filesystem::path dir = std::filesystem::path(v9test::TestDir()).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

class Mnt2Screens : public Mnt2Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(fw::qt::InstallBackend());
  }
  void SetUp() override {
    on_screen_ = true;
    Mnt2Test::SetUp();
  }
  void TearDown() override {
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    main_ = nullptr;
    fw::ShutdownWindows();
    fw::qt::Sync();
    Mnt2Test::TearDown();
  }
  void Settle() override {
    for (int i = 0; i < 3; ++i) {
      fw::PumpUntilIdle();
      fw::qt::Sync();
    }
  }
  void Shot(fw::CWnd* wnd, const std::string& name) {
    Settle();
    const std::string path = Mnt2ScreenshotDir() + "/" + name + ".png";
    EXPECT_TRUE(fw::qt::SaveScreenshot(wnd, path)) << path;
  }
};

TEST_F(Mnt2Screens, TheSevenPagesAfterTheirFirstPoll) {
  Write("Motiq.INI", "[Motiq]\r\nScp=1\r\n");
  Amp().UpdateState([](emu::AmpState& s) {
    s.di[0] = 0x05;
    s.dout[0] = 0x03;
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
  Switch(v);
  const char* names[kMnt2PageCount] = {"mnt2_io", "mnt2_status", "mnt2_alarm", "mnt2_warning",
                                       "mnt2_damping", "mnt2_iq", "mnt2_system"};
  for (int i = 0; i < kMnt2PageCount; ++i) {
    Show(v, i);
    Shot(frame, names[i]);
  }
  EXPECT_EQ(gbMnt2Monitoring, 1);
  Switch(v);
}

TEST_F(Mnt2Screens, TheIqPageOfABusAmplifierAndTheStatusPageOfInterfaceType2) {
  Quirks("amp-kind=1");
  CMonitor2View* v = Open();
  fw::CFrameWnd* frame = v->GetParentFrame();
  Show(v, 5);
  Switch(v);
  Shot(frame, "mnt2_iq_bus");
  Switch(v);
  Quirks("amp-kind=2");
  Show(v, 1);
  Switch(v);
  Shot(frame, "mnt2_status_type2");
  Switch(v);
}

}  // namespace
