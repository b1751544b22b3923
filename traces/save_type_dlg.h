#pragma once
// The save-range dialog of the trace views: all samples in memory (preset) or
// the displayed screen. After OK, `m_bAll` tells the choice; the view turns it
// into the save-range field of its channel configuration (0 all, 1 the
// displayed screen) and then starts its save-as. User-interface thread only.
#include <cstdint>

#include "platform/fw/dialog.h"

class CSaveType : public fw::CDialog {
 public:
  explicit CSaveType(fw::CWnd* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;

  std::uint8_t m_bAll = 1;
};
