/*
 * Shows one picture in a scrolling pane, scaled to the screen's resolution. A hint from another
 * view leads to LoadPicture, which swaps the stored path and image and asks for a repaint. The
 * scroll range and the jump to the top left wait for OnDraw, where a device context gives the
 * drawn size; scrollReset carries the pending jump there.
 */
#include "safety/image_view.h"

#include "platform/fw/messages.h"
#include "platform/win/codepage.h"

FW_IMPLEMENT_DYNCREATE(CImageView, fw::CScrollView)

CImageView::CImageView() = default;

void CImageView::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  SetScrollSizes(fw::MM_TEXT, fw::CSize(0, 0));
}

void CImageView::OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* object) {
  if (!sender || hint != kWardlokPictureHint) return;
  const auto* path = dynamic_cast<const CImagePath*>(object);
  LoadPicture(path ? path->path.c_str() : nullptr);
}

void CImageView::LoadPicture(const char* path) {
  const std::string next = path ? path : "";
  // A path that failed to load is remembered too, so naming it again does not retry; an empty path
  // passes this test and clears the pane.
  if (!next.empty() && win::Cp932EqualsNoCase(next, imagePath)) return;
  fw::CImage loaded;
  if (!next.empty()) loaded.Load(next);  // a failed load leaves no picture
  scrollReset = 1;
  imagePath = next;
  image = loaded;
  Invalidate(true);
}

fw::CSize CImageView::DrawnSize(fw::CDC* dc) const {
  if (image.IsNull() || !dc) return {0, 0};
  // At 96 pixels per inch the factor is 0.8: a picture 501 pixels wide is drawn 400 wide, the
  // fraction cut off.
  const double sx = dc->GetDeviceCaps(fw::LOGPIXELSX) / 120.0, sy = dc->GetDeviceCaps(fw::LOGPIXELSY) / 120.0;
  return {static_cast<int>(image.GetWidth() * sx), static_cast<int>(image.GetHeight() * sy)};
}

void CImageView::OnDraw(fw::CDC* dc) {
  const fw::CSize size = DrawnSize(dc);
  if (size.cx > 0 && size.cy > 0) image.Draw(dc, 0, 0, size.cx, size.cy);
  SetScrollSizes(fw::MM_TEXT, size, fw::CSize(0, 0), fw::CSize(kLine, kLine));
  // The new sizes are set first, so the jump works on this picture's range; the flag is cleared
  // before it, so a repaint it causes does not jump again.
  if (scrollReset == 1) {
    scrollReset = 0;
    ScrollToPosition(fw::CPoint(0, 0));
  }
}

bool CImageView::OnMouseWheel(fw::UINT flags, short delta, fw::CPoint pt) {
  // One line first, then the scroll view's own handling.
  OnVScroll(delta < 0 ? fw::SB_LINEDOWN : fw::SB_LINEUP, 0, nullptr);
  return CScrollView::OnMouseWheel(flags, delta, pt);
}

void CImageView::OnKeyDown(fw::UINT key, fw::UINT repeat, fw::UINT flags) {
  switch (key) {
    case fw::VK_PRIOR: OnVScroll(fw::SB_PAGEUP, 0, nullptr); return;
    case fw::VK_NEXT: OnVScroll(fw::SB_PAGEDOWN, 0, nullptr); return;
    case fw::VK_HOME: OnVScroll(fw::SB_TOP, 0, nullptr); return;
    case fw::VK_END: OnVScroll(fw::SB_BOTTOM, 0, nullptr); return;
    case fw::VK_UP: OnVScroll(fw::SB_LINEUP, 0, nullptr); return;
    case fw::VK_DOWN: OnVScroll(fw::SB_LINEDOWN, 0, nullptr); return;
    case fw::VK_LEFT: OnHScroll(fw::SB_LINELEFT, 0, nullptr); return;
    case fw::VK_RIGHT: OnHScroll(fw::SB_LINERIGHT, 0, nullptr); return;
    default: CScrollView::OnKeyDown(key, repeat, flags);
  }
}
