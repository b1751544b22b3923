/*
 * Implements the test-run dialogs whose buttons each send a single request through theOncManager
 * and then tell the result. The constructors tie the buttons to their requests, and a result of 0
 * means success throughout. Most requests with a success text share Report; the offset adjustment
 * delays its text, and the Z-phase set first picks out one refusal for a warning of its own. The
 * pulse train dialog shows a box through TrialErrorBox alone and has no success text.
 */
#include "monitor/onc_oneshot_dlgs.h"

#include <cstdio>

#include "link/core/status.h"
#include "onc/onc_manager.h"
#include "platform/fw/clock.h"
#include "platform/fw/ddx.h"
#include "platform/fw/thread.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(COncBootOffsetDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncPresetDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncPulseDrvDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncZOffsetDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncFpClearDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncCpClearDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncNonMotorDlg, COncTrialDrvDlg)

namespace {

// The success text in an information box, or the failure's text.
void Report(int result, int done_text) {
  // Runs after the request has returned, so the box reflects the amplifier's answer or the failure
  // to get one.
  if (result == 0) {
    srvUieMsgBoxId(static_cast<fw::UINT>(done_text), fw::MB_OK | fw::MB_ICONINFORMATION);
  } else {
    TrialErrorBox(result);
  }
}

}  // namespace

// ---- Automatic offset adjustment ---------------------------------------------------------

COncBootOffsetDlg::COncBootOffsetDlg(fw::CWnd* parent)
    : COncTrialDrvDlg(mqd9::IDD_ONC_BOOT_OFFSET, kTrialModeAutoOffset, parent) {
  MapCommand(mqd9::IDC_OFFSET_RUN, [this] { OnRun(); });
}

void COncBootOffsetDlg::OnRun() {
  fw::CWaitCursor wait;
  // Taken before the request, so the time spent on the exchange counts towards the wait.
  const std::uint32_t sent = fw::GetTickCount();
  const int result = theOncManager.RunAutoOffset();
  // A failure is told at once, without the wait.
  if (result != 0) {
    TrialErrorBox(result);
    return;
  }
  // The amplifier answers before it is done: the text waits for the 2 s the
  // adjustment takes, counted from the request.
  const std::uint32_t elapsed = fw::GetTickCount() - sent;
  // The unsigned difference stays right when the tick counter wraps: sent at 0xFFFFFF00 and
  // answered at 0x100 gives 512 ms, leaving 1488 ms to sleep. The comparison keeps the subtraction
  // from going below zero, which would become a huge sleep after a slow answer.
  if (elapsed < kDoneTextAfterMs) fw::Sleep(kDoneTextAfterMs - elapsed);
  srvUieMsgBoxId(mqd9::IDS_ONC_OFFSET_DONE, fw::MB_OK | fw::MB_ICONINFORMATION);
}

// ---- Position preset ---------------------------------------------------------------------

COncPresetDlg::COncPresetDlg(fw::CWnd* parent) : COncTrialDrvDlg(mqd9::IDD_ONC_PRESET, kTrialModePreset, parent) {
  MapCommand(mqd9::IDC_PRESET_RUN, [] { Report(theOncManager.PresetPosition(), mqd9::IDS_ONC_PRESET_DONE); });
}

// ---- Pulse train input -------------------------------------------------------------------

COncPulseDrvDlg::COncPulseDrvDlg(fw::CWnd* parent)
    : COncTrialDrvDlg(mqd9::IDD_ONC_PULSE_DRV, kTrialModePulseTrain, parent) {
  MapCommand(mqd9::IDC_PULSE_VALID, [this] { Send(true); });
  MapCommand(mqd9::IDC_PULSE_INVALID, [this] { Send(false); });
}

bool COncPulseDrvDlg::OnInitDialog() {
  COncTrialDrvDlg::OnInitDialog();
  // Selects input 1 from the start, because Send takes an unchecked input 1 to mean input 2.
  CheckRadioButton(mqd9::IDC_PULSE_INPUT1, mqd9::IDC_PULSE_INPUT2, mqd9::IDC_PULSE_INPUT1);
  return true;
}

void COncPulseDrvDlg::Send(bool valid) {
  // Only the first button is asked; the pair is exclusive, so the other answer must be input 2.
  const int input = IsDlgButtonChecked(mqd9::IDC_PULSE_INPUT1) ? 1 : 2;
  TrialErrorBox(theOncManager.SetPulseInput(input, valid));
}

// ---- Z-phase position set ----------------------------------------------------------------

COncZOffsetDlg::COncZOffsetDlg(fw::CWnd* parent) : COncTrialDrvDlg(mqd9::IDD_ONC_Z_OFFSET, kTrialModeZPhase, parent) {
  MapCommand(mqd9::IDC_ZPHASE_RUN, [] {
    const int result = theOncManager.SetZPhaseOffset();
    // Refused: most likely the encoder has not seen its Z phase yet.
    if (result == OncSigned(kOncStr1Bit7)) {
      srvUieWarnBoxId(mqd9::IDS_ONC_ZPHASE_SET_FAILED);
      return;
    }
    Report(result, mqd9::IDS_ONC_ZPHASE_SET_DONE);
  });
}

// ---- Pulse clears ------------------------------------------------------------------------

COncFpClearDlg::COncFpClearDlg(fw::CWnd* parent)
    : COncTrialDrvDlg(mqd9::IDD_ONC_FP_CLEAR, kTrialModeFeedbackClear, parent) {
  MapCommand(mqd9::IDC_FP_CLEAR_RUN,
             [] { Report(theOncManager.ClearFeedbackPulse(), mqd9::IDS_ONC_FEEDBACK_PULSES_CLEARED); });
}

COncCpClearDlg::COncCpClearDlg(fw::CWnd* parent)
    : COncTrialDrvDlg(mqd9::IDD_ONC_CP_CLEAR, kTrialModeCommandClear, parent) {
  MapCommand(mqd9::IDC_CP_CLEAR_RUN,
             [] { Report(theOncManager.ClearCommandPulse(), mqd9::IDS_ONC_COMMAND_PULSES_CLEARED); });
}

// ---- Sequence test -----------------------------------------------------------------------

COncNonMotorDlg::COncNonMotorDlg(fw::CWnd* parent)
    : COncTrialDrvDlg(mqd9::IDD_ONC_NON_MOTOR, kTrialModeSequenceTest, parent) {
  // Sends the fixed value 4 whatever the encoder box shows.
  MapCommand(mqd9::IDC_SEQTEST_START, [] {
    Report(theOncManager.SetSequenceTest(kSequenceTestValue), mqd9::IDS_ONC_SEQUENCE_TEST_STARTED);
  });
}

void COncNonMotorDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_SEQTEST_ENCODER, m_cmbEncoder);
}

void COncNonMotorDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  // Hiding needs no work; the list is filled again at the next showing.
  if (!show) return;
  // The one encoder the series has; the request does not depend on it.
  char text[16];
  std::snprintf(text, sizeof text, "%sbit", "24");
  // Emptied first, since this runs at each showing and would otherwise add the same entry again.
  m_cmbEncoder.ResetContent();
  m_cmbEncoder.AddString(text);
  m_cmbEncoder.SetCurSel(0);
}
