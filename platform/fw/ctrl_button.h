#pragma once
// Buttons: push buttons, check boxes, radio buttons, group boxes.
#include "platform/fw/wnd.h"

namespace fw {

class CBitmap;

struct ButtonPart : ControlPart {
  int check = BST_UNCHECKED;
  bool pushed = false;
  bool tracking = false;  // the left button went down on it and has not come up
  CBitmap* image = nullptr;
};

class CButton : public CWnd {
  FW_DECLARE_DYNCREATE(CButton)
 public:
  bool Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(bool highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, bool redraw = true);
  CBitmap* SetBitmap(CBitmap* bitmap);
  CBitmap* GetBitmap() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  bool OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

}  // namespace fw
