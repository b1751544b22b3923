/*
 * Declares the slider's state and its class: SliderPart adds step sizes and tick spacing to the
 * range and position it inherits, and CSliderCtrl reaches them by sending messages to its window.
 */
#pragma once
// The slider (track bar).
#include "platform/fw/ctrl_range.h"

namespace fw {

struct SliderPart : RangePart {
  int page_size = 20, line_size = 1, tic_freq = 1;
};

class CSliderCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CSliderCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(int min_pos, int max_pos, bool redraw = false);
  void SetRangeMin(int min_pos, bool redraw = false);
  void SetRangeMax(int max_pos, bool redraw = false);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void GetRange(int& min_pos, int& max_pos) const;
  void SetPos(int pos);
  int GetPos() const;
  void SetTicFreq(int freq);
  // Returns the previous size, as SetLineSize does, so a caller can restore it.
  int SetPageSize(int size);
  int GetPageSize() const;
  int SetLineSize(int size);
  int GetLineSize() const;
};

}  // namespace fw
