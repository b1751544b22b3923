// The twelve test-run dialogs of jog, skip feed, the one-shot commands,
// homing, positioning start and teaching on screen, as a user sees them.
#include "monitor/onc_easy_dlgs.h"
#include "monitor/onc_forced_dlgs.h"
#include "monitor/onc_trial_dlg.h"

#include <initializer_list>
#include <string>
#include "onc/onc_manager.h"
#include "platform/fw/controls.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace fw;
using namespace mqd9;

// Loads the resource DLL for each test and makes it the module that dialog templates and strings
// are taken from. The tests below create each dialog without a parent and fill its controls by
// hand with sample values, so the pictures need no run in progress. ShowTrialDlg, which asks the
// mode questions and switches the amplifier, is not called.
class TrialScreens : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    AfxSetResourceHandle(module_);
  }
  // The base class is torn down while the module is still loaded. The resource handle is then
  // cleared before the module is freed, so that it never refers to an unloaded module.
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
    // Serves both as the trace text of a failure and as the name handed to Shot, so each row needs
    // its own.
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
    // The list is empty until a string is added, and SetCurSel(0) needs that first entry to have
    // something to select.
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
    // Messages are pumped until none are left and the display is synchronised before the picture
    // is taken; otherwise it could catch a half-painted dialog.
    PumpUntilIdle();
    fw::qt::Sync();
    const QImage img = Shot(dlg, s.name);
    // Only a lower bound on the width is checked: it catches an empty or collapsed dialog, but not
    // wrong contents.
    EXPECT_GT(img.width(), 150);
    // The loop owns the dialog: the window is destroyed first, while its C++ object still exists
    // to receive the messages of that, and then the object is deleted.
    dlg->DestroyWindow();
    delete dlg;
  }
}

// The easy tuning, pattern operation and forced output dialogs with what a
// running dialog shows: its run parameters, the status of the run, the lamps.
TEST_F(TrialScreens, TheEasyAndForcedOutputDialogs) {
  struct Screen {
    int mode;
    const char* name;
  };
  // kTrialModeEasyTune stands here twice, for the tuning run and for the slow run. The mode can't
  // tell these two rows apart, so `slow` is derived from the name; renaming the last row means
  // changing that comparison too.
  const Screen screens[] = {
      {kTrialModeEasyTune, "trial_easy_tuning"},  {kTrialModeEasyTune1, "trial_easy_tuning_first"},
      {kTrialModePattern, "trial_pattern"},       {kTrialModePattern1, "trial_pattern_first"},
      {kTrialModeSignalOutput, "trial_forced_out"}, {kTrialModePulseOutput, "trial_forced_pulses"},
      {kTrialModeEasyTune, "trial_easy_slow_run"},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    COncTrialDrvDlg* dlg = CreateTrialDrvDlg(s.mode, nullptr);
    ASSERT_NE(dlg, nullptr);
    // True for the two modes whose names lack the final 1. They show other decimals and have a
    // direction list, which is looked up only for them.
    const bool extended = s.mode == kTrialModeEasyTune || s.mode == kTrialModePattern;
    const bool tune = s.mode == kTrialModeEasyTune || s.mode == kTrialModeEasyTune1;
    const bool pattern = s.mode == kTrialModePattern || s.mode == kTrialModePattern1;
    if (tune || pattern) {
      const char* values[] = {extended ? "100.0" : "0.100", extended ? "100.0" : "0.100", extended ? "2.00" : "2.0",
                              extended ? "500.00" : "500.0", extended ? "1.000" : "1.00"};
      const int tune_ids[] = {IDC_EASY_ACCEL, IDC_EASY_DECEL, IDC_EASY_STROKE, IDC_EASY_SPEED, IDC_EASY_TIMER};
      const int pattern_ids[] = {IDC_PATTERN_ACCEL, IDC_PATTERN_DECEL, IDC_PATTERN_STROKE, IDC_PATTERN_SPEED,
                                 IDC_PATTERN_TIMER};
      // values, tune_ids and pattern_ids run in the same order: index 2, for example, is the
      // stroke in all three, "2.00" or "2.0".
      for (int i = 0; i < 5; ++i) dlg->SetDlgItemText(tune ? tune_ids[i] : pattern_ids[i], values[i]);
      if (extended) {
        auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(tune ? IDC_EASY_DIRECTION : IDC_PATTERN_DIRECTION));
        // The three direction texts have consecutive ids starting at the base.
        for (int i = 0; i < 3; ++i) combo->AddString(LoadString(IDS_EASY_DIRECTION_BASE + i).c_str());
        combo->SetCurSel(0);
      }
    }
    const bool slow = std::string(s.name) == "trial_easy_slow_run";
    if (tune) {
      auto* t = static_cast<COncEasyTuneBaseDlg*>(dlg);
      // Checks one button and clears the others in the id range, so the slow-run id must stay the
      // lower end and the tuning id the upper.
      dlg->CheckRadioButton(IDC_EASY_SLOWRUN, IDC_EASY_TUNING, slow ? IDC_EASY_SLOWRUN : IDC_EASY_TUNING);
      dlg->SetDlgItemText(IDC_EASY_DESCRIPTION,
                          LoadString(slow ? IDS_EASY_SLOWRUN_INFO_PICTURE
                                          : (extended ? IDS_EASY_TUNING_INFO_PICTURE : IDS_EASY_TUNING_INFO)));
      dlg->SetDlgItemText(IDC_EASY_COUNT_LABEL, LoadString(slow ? IDS_EASY_COUNT_OF_ONE : IDS_EASY_COUNT_OF_25));
      static_cast<CStatic*>(dlg->GetDlgItem(IDC_EASY_BITMAP))->SetBitmap(slow ? &t->m_bmpSlow : &t->m_bmpTuning);
      // The slow run has no acceleration time on show. The loop below still writes that field's
      // text, but the control stays hidden.
      if (slow)
        for (int id : {IDC_EASY_ACCEL_LABEL, IDC_EASY_ACCEL_UNIT, IDC_EASY_ACCEL_TIME})
          dlg->GetDlgItem(id)->ShowWindow(SW_HIDE);
      // The samples agree with each other for a tuning run: 12 of 25 runs is 48 percent, the
      // figure in the progress text.
      for (const auto& [id, text] : std::initializer_list<std::pair<int, const char*>>{
               {IDC_EASY_RUNS, slow ? "1" : "12"}, {IDC_EASY_GAIN, "17"}, {IDC_EASY_INERTIA, extended ? "4.0" : "4.00"},
               {IDC_EASY_THERMAL, extended ? "35" : "35.20"}, {IDC_EASY_ACCEL_TIME, extended ? "16.5" : "0.017"},
               {IDC_EASY_TORQUE, "48.20"}, {IDC_EASY_PROGRESS, "48[%]終了"}})
        dlg->SetDlgItemText(id, text);
      dlg->GetDlgItem(IDC_EASY_MONITOR)->EnableWindow(true);
    }
    if (pattern) {
      dlg->SetDlgItemText(IDC_PATTERN_DESCRIPTION, LoadString(extended ? IDS_PATTERN_INFO_PICTURE : IDS_PATTERN_INFO));
      for (const auto& [id, text] : std::initializer_list<std::pair<int, const char*>>{
               {IDC_PATTERN_RUNS, "7"}, {IDC_PATTERN_GAIN, "10"}, {IDC_PATTERN_INERTIA, extended ? "4.0" : "4.00"},
               {IDC_PATTERN_THERMAL, extended ? "22" : "22.10"}, {IDC_PATTERN_TORQUE, "31.04"},
               {IDC_PATTERN_ELAPSED, "00 : 01 : 25"}})
        dlg->SetDlgItemText(id, text);
      dlg->GetDlgItem(IDC_PATTERN_REGEN_TEXT)->ShowWindow(SW_SHOW);
      dlg->GetDlgItem(IDC_PATTERN_REGEN_PICTURE)->ShowWindow(SW_SHOW);
    }
    if (s.mode == kTrialModeSignalOutput || s.mode == kTrialModePulseOutput)
      dlg->SetDlgItemText(IDC_ONC_STATION, "局番：01\n名称：press");
    if (s.mode == kTrialModeSignalOutput) {
      // Rows 0 to 4 get names, rows 5 and 6 are disabled and row 7 is "FZ". Lamps 0 and 2 are lit,
      // lamps 1, 3, 4 and 7 are dark, and lamps 5 and 6 are given no bitmap.
      const char* names[] = {"サーボレディ", "位置決め完了", "アラーム検出(b接点)", "ブレーキタイミング", "無指定"};
      for (int i = 0; i < 5; ++i) dlg->SetDlgItemText(kStsOutText[i], names[i]);
      dlg->SetDlgItemText(kStsOutRadio[7], "FZ");
      for (int i = 5; i < 7; ++i) dlg->GetDlgItem(kStsOutRadio[i])->EnableWindow(false);
      auto* out = static_cast<COncStsOutDlg*>(dlg);
      for (int i = 0; i < 5; ++i) out->m_lamps[static_cast<std::size_t>(i)].SetBitmap(i == 0 || i == 2 ? &out->m_bmpOn : &out->m_bmpOff);
      out->m_lamps[7].SetBitmap(&out->m_bmpOff);
    }
    if (s.mode == kTrialModePulseOutput) {
      dlg->SetDlgItemText(IDC_PLSOUT_FREQUENCY, "100");
      dlg->CheckDlgButton(IDC_PLSOUT_AB, BST_CHECKED);
      dlg->GetDlgItem(IDC_PLSOUT_Z_ON)->EnableWindow(false);
      dlg->GetDlgItem(IDC_PLSOUT_Z_OFF)->EnableWindow(false);
    }
    // The clips as installed beside the program, each at a frame a run shows.
    const std::string bin = std::string(v9test::BinDir()) + "/";
    if (tune) {
      auto* t = static_cast<COncEasyTuneBaseDlg*>(dlg);
      t->m_animPicture.Open((bin + (slow ? "EasyTune2_A.avi" : "EasyTune2_B.avi")).c_str());
      // Seeking to a fixed frame keeps the picture the same from one run to the next, which a
      // playing clip would not.
      t->m_animPicture.Seek(23);
      t->m_animSmall.Open((bin + (slow ? "EasyTune1_A.avi" : "EasyTune1.avi")).c_str());
      t->m_animSmall.Seek(2);
      t->m_animGain.Open((bin + "EasyTune3.avi").c_str());
      // The 17 repeats the text put into IDC_EASY_GAIN above; change both together, or the clip
      // and the number disagree.
      t->m_animGain.Seek(static_cast<UINT>(EasyGainFrame(17, 10, t->GainMiddle())));
    }
    if (pattern) {
      auto* d = static_cast<COncEasyDriveBaseDlg*>(dlg);
      d->m_animPicture.Open((bin + "EasyTune2_C.avi").c_str());
      d->m_animPicture.Seek(23);
      d->m_animSmall.Open((bin + "EasyTune1.avi").c_str());
      d->m_animSmall.Seek(4);
    }
    dlg->ShowWindow(SW_SHOW);
    PumpUntilIdle();
    fw::qt::Sync();
    const QImage img = Shot(dlg, s.name);
    EXPECT_GT(img.width(), 300);
    dlg->DestroyWindow();
    delete dlg;
  }
}

}  // namespace
}  // namespace fwqt_test
