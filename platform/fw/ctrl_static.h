#pragma once
// The static control: a text, a frame, an etched line or a picture.
#include "platform/fw/wnd.h"

namespace fw {

class CBitmap;

// What a static keeps beyond its text and style: its picture.
struct StaticPart : ControlPart {
  int image_type = -1;  // IMAGE_BITMAP / IMAGE_ICON when set
  const void* image = nullptr;  // the CBitmap set
  int image_id = 0;  // resource number of a picture from a template
};

class CStatic : public CWnd {
  FW_DECLARE_DYNCREATE(CStatic)
 public:
  bool Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id = static_cast<UINT>(IDC_STATIC));
  CBitmap* SetBitmap(CBitmap* bitmap);
  CBitmap* GetBitmap() const;
  // Icons are bitmaps in this model.
  CBitmap* SetIcon(CBitmap* icon);
  CBitmap* GetIcon() const;
  // The resource number of the picture the template named (0 when none).
  int GetPictureId() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  bool OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

}  // namespace fw
