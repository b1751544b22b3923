#pragma once
// The decimal-point dialog of the positioning edit page: the number of
// decimals of the stop positions (0..5) and of the stop timers (setting 0 or
// 1), chosen by radio buttons or read from the amplifier. The page applies
// the two values after OK.
//
// User-interface thread only.
#include <cstdint>

#include "platform/fw/dialog.h"

class CPldPropertyDlg : public fw::CDialog {
 public:
  CPldPropertyDlg(std::uint16_t station, int stop_pos_decimals, int stop_timer_decimals, fw::CWnd* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  // The amplifier read of button 2214.
  void ReadFromAmp();

  int GetStopPosDecimals() const { return m_nStopPosDecimals; }
  int GetStopTimerDecimals() const { return m_nStopTimerDecimals; }

 private:
  std::uint16_t m_nStation;
  std::int32_t m_nStopPosDecimals;
  std::int32_t m_nStopTimerDecimals;
};
