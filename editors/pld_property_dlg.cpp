/*
 * Lets the user pick the decimals of stop positions and stop timers with two radio groups. The
 * constructor clamps the starting values, OnInitDialog shows them, ReadFromAmp changes only the
 * radio choice, and OnOK copies the choice into the members the getters return.
 */
#include "editors/pld_property_dlg.h"

#include <algorithm>
#include <string>

#include "link/core/status.h"
#include "link/positioning/positioning_transfer.h"
#include "platform/fw/app.h"
#include "platform/fw/fw.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

// Clamping keeps the starting values inside the radio ranges: 7 position decimals become 5, and -1
// becomes 0.
CPldPropertyDlg::CPldPropertyDlg(std::uint16_t station, int stop_pos_decimals, int stop_timer_decimals,
                                 fw::CWnd* parent)
    : CDialog(mqd9::IDD_PLD_PROPERTY, parent),
      m_nStation(station),
      m_nStopPosDecimals(std::clamp(stop_pos_decimals, 0, 5)),
      m_nStopTimerDecimals(std::clamp(stop_timer_decimals, 0, 1)) {
  MapCommand(mqd9::IDC_PLD_PROP_AMP_READ, [this] { ReadFromAmp(); });
}

bool CPldPropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(fw::LoadString(mqd9::IDS_PLD_DECIMALS_CAPTION).c_str());
  CheckRadioButton(mqd9::IDC_PLD_PROP_POS0, mqd9::IDC_PLD_PROP_POS5, mqd9::IDC_PLD_PROP_POS0 + m_nStopPosDecimals);
  CheckRadioButton(mqd9::IDC_PLD_PROP_TIMER0, mqd9::IDC_PLD_PROP_TIMER1,
                   mqd9::IDC_PLD_PROP_TIMER0 + m_nStopTimerDecimals);
  return true;
}

void CPldPropertyDlg::ReadFromAmp() {
  fw::CWaitCursor wait;
  std::uint16_t pos = 0, timer = 0;
  const std::string station = std::to_string(m_nStation);
  const int status = OncSigned(srvPrd_ItiAtt_AmpRd(station.c_str(), pos, timer));
  if (status != 0) {
    srvUieErrorBox(status);
    MessageBox(fw::LoadString(mqd9::IDS_PLD_DECIMALS_READ_FAILED).c_str(),
               fw::LoadString(mqd9::IDS_PLD_DECIMALS_READ_CAPTION).c_str(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return;
  }
  // The members stay as they were until OK, so a cancelled dialog drops what was read. Larger
  // values are shown as the highest button.
  CheckRadioButton(mqd9::IDC_PLD_PROP_POS0, mqd9::IDC_PLD_PROP_POS5, mqd9::IDC_PLD_PROP_POS0 + std::min<int>(pos, 5));
  CheckRadioButton(mqd9::IDC_PLD_PROP_TIMER0, mqd9::IDC_PLD_PROP_TIMER1,
                   mqd9::IDC_PLD_PROP_TIMER0 + std::min<int>(timer, 1));
}

void CPldPropertyDlg::OnOK() {
  // Each button's offset from the first is its value; with none checked the old value stays.
  for (int d = 0; d <= 5; ++d)
    if (IsDlgButtonChecked(mqd9::IDC_PLD_PROP_POS0 + d)) m_nStopPosDecimals = d;
  for (int d = 0; d <= 1; ++d)
    if (IsDlgButtonChecked(mqd9::IDC_PLD_PROP_TIMER0 + d)) m_nStopTimerDecimals = d;
  CDialog::OnOK();
}
