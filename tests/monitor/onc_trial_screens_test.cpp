// The twelve test-run dialogs of jog, skip feed, the one-shot commands,
// homing, positioning start and teaching on screen, as a user sees them.
#include "monitor/onc_trial_dlg.h"
#include "onc/onc_manager.h"
#include "platform/fw/controls.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace fw;
using namespace mqd9;

class TrialScreens : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    QtFixture::TearDown();
    AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  win::ModuleHandle module_ = 0;
};

TEST_F(TrialScreens, EachDialogOfTheMotionAndOneShotCommands) {
  struct Screen {
    int mode;
    const char* name;
  };
  const Screen screens[] = {
      {kTrialModeManual, "trial_manual"},           {kTrialModeSkip, "trial_skip"},
      {kTrialModeHoming, "trial_homing"},           {kTrialModeAutoOffset, "trial_offset"},
      {kTrialModePositioning, "trial_positioning"}, {kTrialModePreset, "trial_preset"},
      {kTrialModePulseTrain, "trial_pulse_train"},  {kTrialModeZPhase, "trial_zphase"},
      {kTrialModeFeedbackClear, "trial_fp_clear"},  {kTrialModeCommandClear, "trial_cp_clear"},
      {kTrialModeSequenceTest, "trial_sequence_test"}, {kTrialModeTeach, "trial_teaching"},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    COncTrialDrvDlg* dlg = CreateTrialDrvDlg(s.mode, nullptr);
    ASSERT_NE(dlg, nullptr);
    // What a shown dialog holds: the station, a speed list, a live position.
    dlg->SetDlgItemText(IDC_ONC_STATION, "局番：01\n名称：press");
    if (s.mode == kTrialModeManual) {
      auto* speeds = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_MANU_SPEED));
      speeds->AddString("手動送り速度1");
      speeds->SetCurSel(0);
    }
    if (s.mode == kTrialModePositioning) {
      dlg->SetDlgItemText(IDC_PLD_EXEC_POINT, "12");
      dlg->SetDlgItemText(IDC_PLD_FEEDBACK, "-123.45");
    }
    if (s.mode == kTrialModeTeach) {
      dlg->SetDlgItemText(IDC_PLD_POINT, "1");
      dlg->SetDlgItemText(IDC_TEACH_FEEDBACK, "5000000");
    }
    dlg->ShowWindow(SW_SHOW);
    PumpUntilIdle();
    fw::qt::Sync();
    const QImage img = Shot(dlg, s.name);
    EXPECT_GT(img.width(), 150);
    dlg->DestroyWindow();
    delete dlg;
  }
}

}  // namespace
}  // namespace fwqt_test
