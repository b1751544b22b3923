#pragma once
// The up-down control.
#include <vector>

#include "platform/fw/ctrl_range.h"

namespace fw {

struct SpinPart : RangePart {
  // The platform's defaults: 100 down to 0, faster after 2 and 5 seconds.
  SpinPart() : accel{{0, 1}, {2, 5}, {5, 20}} {
    range_min = 100;
    range_max = 0;
  }
  HWND buddy = 0;
  int base = 10;
  std::vector<UDACCEL> accel;
};

// Up-down control. The default range is 100 (minimum) to 0 (maximum), so that
// "up" counts down until a range is set, as on the platform.
class CSpinButtonCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CSpinButtonCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  int SetPos(int pos);
  int SetPos32(int pos);
  int GetPos() const;  // low word: position; high word nonzero when the buddy's text is no valid number
  int GetPos32(bool* error = nullptr) const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  int SetBase(int base);
  UINT GetBase() const;
  bool SetAccel(int count, const UDACCEL* accel);
  UINT GetAccel(int count, UDACCEL* accel) const;
};

}  // namespace fw
