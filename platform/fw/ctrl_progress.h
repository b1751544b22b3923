/*
 * Adds a step to the shared range state and declares the calls that ctrl_progress.cpp sends to the
 * window as PBM messages.
 */
#pragma once
// The progress bar.
#include "platform/fw/ctrl_range.h"

namespace fw {

struct ProgressPart : RangePart {
  // Added to pos by PBM_STEPIT; may be negative.
  int step = 10;
};

class CProgressCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CProgressCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
};

}  // namespace fw
