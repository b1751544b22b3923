// The no-move diagnosis window on screen, against the emulated amplifier
// over the real link: a station whose main power is off while +OT holds,
// with manual operation chosen, in both phases of the blinking (the suspect
// texts yellow, then not; the suspect wires in their two blink pictures).
#include <fstream>
#include <functional>

#include "emulator/amplifier.h"
#include "emulator/amp_state.h"
#include "emulator/faults.h"
#include "link/amplifier/link_reset.h"
#include "monitor/nmv_view.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/qli/qli.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "uikit/frames.h"

namespace fwqt_test {
namespace {

using namespace fw;

class NmvScreens : public QtModuleFixture {
 protected:
  void SetUp() override {
    QtModuleFixture::SetUp();
    InstallProgramFiles();
    namespace fs = std::filesystem;
    const fs::path folder(win::ProgramFolder());
    fs::copy_file(fs::path(v9test::BinDir()) / "RSC/V9_LTRSPRM0411.MNT", folder / "RSC/V9_LTRSPRM0411.MNT",
                  fs::copy_options::skip_existing);
    std::ofstream(folder / "V9_SERVO.SET", std::ios::binary)
        << "SERVO\ncaption\nVEL,COM1,38400,1,300,8,2,0,0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n";
    std::ofstream(folder / "V9_SERVO.CON", std::ios::binary) << "SERVO,1\n1\nheader\n001,0,one\n";
    PrdLink_Reset();
    emu::InProcessAmplifier().Reset();
    emu::InProcessAmplifier().SetClock([this] { return static_cast<std::int64_t>(clock_.NowMs()) * 1000; });
    gwCommActivity = 0;
    gbAmpDlgLock = 0;
  }
  void TearDown() override {
    QtModuleFixture::TearDown();
    PrdLink_Reset();
    qliExit();
    emu::InProcessAmplifier().SetClock(nullptr);
    emu::InProcessAmplifier().Reset();
    gwCommActivity = 0;
    gbAmpDlgLock = 0;
  }
  // The window opened in an MDI main window (main_) on an amplifier whose
  // conditions `set` gives; null when it did not open.
  CDgnNmvView* OpenView(const std::function<void(emu::AmpState&)>& set) {
    main_ = new CMDIFrameWnd;
    if (!main_->CreateFrame("motiq", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1240, 900), nullptr, 0)) return nullptr;
    App().m_pMainWnd = main_;
    main_->ShowWindow(SW_SHOW);
    auto* tmpl = new CMultiDocTemplate(mqd9::IDR_DGNNMV_DOC, FW_RUNTIME_CLASS(CDgnNmvDoc),
                                       FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CDgnNmvView));
    App().AddDocTemplate(tmpl);
    emu::InProcessAmplifier().UpdateState(set);
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    return doc ? dynamic_cast<CDgnNmvView*>(doc->GetViews().at(0)) : nullptr;
  }
  void CloseMainWindow() {
    main_->DestroyWindow();
    App().m_pMainWnd = nullptr;
  }
  // Pixels of the painted yellow of a suspect text.
  static int Yellow(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    return n;
  }
  CMDIFrameWnd* main_ = nullptr;
};

TEST_F(NmvScreens, BothPhasesOfTheBlinking) {
  CDgnNmvView* view = OpenView([](emu::AmpState& s) {
    s.drive.conditions.servo_on = true;
    s.drive.conditions.main_power_off = true;
    s.drive.conditions.plus_ot = true;
  });
  ASSERT_NE(view, nullptr);
  fw::qt::Sync();
  Shot(view->GetParentFrame(), "nmv_view_set_up");
  input::SelectItem(view->GetDlgItem(mqd9::IDC_DGN_OPERATION), 2);
  input::Click(view, mqd9::IDC_DGN_START_STOP);
  Advance(1000);  // the first poll
  Advance(1000);
  ASSERT_TRUE(view->m_bRunning);
  ASSERT_EQ(view->m_nBlinkPhase, 1);
  const QImage lit = Shot(view->GetParentFrame(), "nmv_view_blink_phase1");
  Advance(1000);
  ASSERT_EQ(view->m_nBlinkPhase, 2);
  const QImage dark = Shot(view->GetParentFrame(), "nmv_view_blink_phase2");
  Shot(main_, "nmv_view_in_main_window");
  // Phase 1: the DC link voltages, +OT and +OT detected and FWD, REV are yellow.
  EXPECT_GT(Yellow(lit), 6 * 200);
  EXPECT_EQ(Yellow(dark), 0);
  EXPECT_NE(view->m_strAdvice, "");
  input::Click(view, mqd9::IDC_DGN_START_STOP);
  EXPECT_EQ(gwCommActivity, 0);
  // The user's stop leaves the last diagnosis on the form, its suspects
  // highlighted steadily; the status text is not blue any more.
  fw::qt::Sync();
  const QImage stopped = Shot(view->GetParentFrame(), "nmv_view_stopped");
  EXPECT_EQ(Yellow(stopped), Yellow(lit));
  Advance(3000);
  EXPECT_EQ(Yellow(Shot(view->GetParentFrame(), "nmv_view_stopped_later")), Yellow(lit));
  CloseMainWindow();
}

// A poll that fails stops the diagnosis and takes the highlighting away from
// the screen, also when it comes while the suspects are painted yellow.
TEST_F(NmvScreens, AFailedPollLeavesNoYellowBehind) {
  CDgnNmvView* view = OpenView([](emu::AmpState& s) {
    s.drive.conditions.servo_on = true;
    s.drive.conditions.main_power_off = true;
  });
  ASSERT_NE(view, nullptr);
  input::SelectItem(view->GetDlgItem(mqd9::IDC_DGN_OPERATION), 2);
  input::Click(view, mqd9::IDC_DGN_START_STOP);
  for (int tick = 1; tick <= 6; ++tick) Advance(1000);  // the polls at 1 s and 4 s
  ASSERT_TRUE(view->m_bRunning);
  ASSERT_EQ(view->m_nBlinkPhase, 1);  // the texts painted yellow, the next poll due
  EXPECT_GT(Yellow(Shot(view->GetParentFrame(), "nmv_view_before_failed_poll")), 2 * 200);

  // The amplifier stops answering; the box of the failure is closed when it shows.
  const auto fault = emu::ParseFault("no-answer");
  ASSERT_TRUE(fault.has_value());
  emu::InProcessAmplifier().SetFault(*fault);
  bool boxed = false;
  WhenShown([&](QWidget* box) {
    boxed = true;
    box->close();
  });
  Advance(1000);
  emu::InProcessAmplifier().SetFault(emu::Fault{});
  ASSERT_FALSE(view->m_bRunning);
  EXPECT_TRUE(boxed);
  fw::qt::Sync();
  EXPECT_EQ(Yellow(Shot(view->GetParentFrame(), "nmv_view_after_failed_poll")), 0);
  CloseMainWindow();
}

}  // namespace
}  // namespace fwqt_test
