#include "uikit/fit_frame.h"

#include "platform/fw/frame.h"
#include "platform/fw/thread.h"
#include "platform/fw/view.h"

void UieFitParentFrame(fw::CScrollView* view) {
  fw::CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
  if (!frame) return;
  // Twice: a frame smaller than the form first fits a client area less the
  // scroll bars, which go once it is large enough; the second fit is exact.
  for (int pass = 0; pass < 2; ++pass) {
    frame->RecalcLayout();
    view->ResizeParentToFit(false);
  }
  // The area the frame lives in: the main window's document area (a child
  // frame's coordinates), else its client area.
  fw::CWnd* main = fw::AfxGetMainWnd();
  if (!main || !main->m_hWnd) return;
  fw::CWnd* area = main;
  if (auto* mdi = dynamic_cast<fw::CMDIFrameWnd*>(main))
    if (fw::CWnd* client = mdi->GetMDIClient()) area = client;
  const fw::CRect c = area->GetClientRect();
  fw::CRect w = frame->GetWindowRect();
  area->ScreenToClient(&w);
  const auto inside = [&c](int x, int y) { return x >= c.left && x < c.right && y >= c.top && y < c.bottom; };
  if (inside(w.Width(), w.Height())) {
    if (inside(w.left + w.Width(), w.top + w.Height())) return;
    w.OffsetRect(-w.left, -w.top);
  } else {
    w = c;
  }
  frame->MoveWindow(w, true);
  frame->RedrawWindow();
}
