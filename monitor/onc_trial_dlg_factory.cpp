/*
 * Maps a test-run mode number to a newly allocated dialog object, handing the parent window on to
 * its constructor. Nothing here keeps the pointer, so the object belongs to the caller.
 */
#include "monitor/onc_trial_dlg_factory.h"

#include "monitor/onc_easy_dlgs.h"
#include "monitor/onc_forced_dlgs.h"
#include "monitor/onc_manu_drv_dlg.h"
#include "monitor/onc_oneshot_dlgs.h"
#include "monitor/onc_place_dlgs.h"
#include "onc/onc_manager.h"

COncTrialDrvDlg* NewTrialDrvDlg(int mode, fw::CWnd* parent) {
  switch (mode) {
    case kTrialModeManual: return new COncManuDrvDlg(parent);
    case kTrialModeSkip: return new COncSkipDrvDlg(parent);
    case kTrialModeHoming: return new COncOrgRetDlg(parent);
    case kTrialModeAutoOffset: return new COncBootOffsetDlg(parent);
    case kTrialModePositioning: return new COncPldBootDlg(parent);
    case kTrialModePreset: return new COncPresetDlg(parent);
    case kTrialModePulseTrain: return new COncPulseDrvDlg(parent);
    case kTrialModeZPhase: return new COncZOffsetDlg(parent);
    case kTrialModeFeedbackClear: return new COncFpClearDlg(parent);
    case kTrialModeCommandClear: return new COncCpClearDlg(parent);
    // The numbering crosses over here: the two modes whose names end in 1 take the plain easy
    // dialogs, while kTrialModeEasyTune and kTrialModePattern take the classes with a 2.
    case kTrialModeEasyTune1: return new COncEasyTuneDlg(parent);
    case kTrialModePattern1: return new COncEasyDriveDlg(parent);
    case kTrialModeEasyTune: return new COncEasyTune2Dlg(parent);
    case kTrialModePattern: return new COncEasyDrive2Dlg(parent);
    case kTrialModeSignalOutput: return new COncStsOutDlg(parent);
    case kTrialModePulseOutput: return new COncPlsOutDlg(parent);
    case kTrialModeSequenceTest: return new COncNonMotorDlg(parent);
    case kTrialModeTeach: return new COncTeachDlg(parent);
    // Leaving the test run (mode 0) ends here too, so a caller must test for null.
    default: return nullptr;
  }
}
