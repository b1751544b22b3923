// The model's geometry in widget terms: where a window's widget sits, where
// its client area starts in it, the frame outside a top-level widget and the
// caption parts of a child frame.
#include "platform/fw/qt/geometry.h"

#include <algorithm>

#include "platform/fw/qt/detail/title.h"

namespace fw::qt {

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so it is compared with the whole mask; a
// window with only a border would pass a plain non-zero test.
bool DrawsOwnFrame(const WindowView& ws) {
  return !ws.IsChild() && ws.Kind() == WndKind::kDialog && (ws.Style() & WS_CAPTION) == WS_CAPTION &&
         !(ws.Style() & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
}

// The widest style wins, so the order of the tests matters. A caption brings the WS_DLGFRAME and
// WS_BORDER bits with it, so a captioned window without a thick frame gets the dialog edge, not
// the thin border.
int FrameEdge(const WindowView& ws) {
  const DWORD s = ws.Style();
  if (s & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((s & WS_DLGFRAME) || (ws.ExStyle() & WS_EX_DLGMODALFRAME) ||
      (ws.Kind() == WndKind::kDialog && (s & DS_MODALFRAME) && !(s & WS_CHILD)))
    return GetSystemMetrics(SM_CXDLGFRAME);
  if (s & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

QMargins Decoration(const WindowView& ws) {
  if (ws.IsChild() || DrawsOwnFrame(ws)) return {};
  const int e = FrameEdge(ws);
  const int cap = (ws.Style() & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  // The caption adds to the top margin only: an edge of 4 and a caption of 20 give 4, 24, 4, 4.
  return {e, e + cap, e, e};
}

int MenuBarHeight(const WindowView& ws) { return (!ws.IsChild() && ws.Menu()) ? GetSystemMetrics(SM_CYMENU) : 0; }

QPoint ClientOriginInWidget(const WindowView& ws) {
  const CRect c = ws.ClientRect();
  const QMargins d = Decoration(ws);
  return {c.left - d.left(), c.top - d.top()};
}

QRect WidgetGeometry(const WindowView& ws) {
  const CRect& r = ws.Rect();
  if (ws.IsChild()) {
    QPoint o;
    // A child's rectangle counts from its parent's client area but its widget from the parent's
    // widget, so the parent's client origin is added; without a parent the offset stays zero.
    if (WindowView p = WindowView::Of(ws.Parent())) o = ClientOriginInWidget(p);
    return QRect(r.left + o.x(), r.top + o.y(), std::max(r.Width(), 0), std::max(r.Height(), 0));
  }
  const QMargins d = Decoration(ws);
  // The widget leaves out the outer frame: a window 300 wide with margins of 4 gets 292, and never
  // less than 1.
  return QRect(r.left + d.left(), r.top + d.top(), std::max(r.Width() - d.left() - d.right(), 1),
               std::max(r.Height() - d.top() - d.bottom(), 1));
}

CaptionParts CaptionOf(const WindowView& ws) {
  CaptionParts parts;
  if (!ws.IsChild() || (ws.Style() & WS_CAPTION) != WS_CAPTION) return parts;
  const int e = FrameEdge(ws);
  const int h = GetSystemMetrics(SM_CYCAPTION);
  const int w = ws.Rect().Width();
  parts.caption = QRect(e, e, std::max(w - 2 * e, 0), h);
  parts.close = TitleCloseRect(parts.caption);
  const int bw = kTitleButtonWidth, bh = parts.close.height();
  const int y = parts.close.top();
  // The buttons are laid leftwards from the close button. With close at 100 and buttons 16 wide,
  // maximise starts at 82 after a gap of 2 and minimise at 66; without a maximise box, minimise
  // starts at 84.
  int x = parts.close.left();
  if (ws.Style() & WS_MAXIMIZEBOX) {
    x -= bw + 2;
    parts.max = QRect(x, y, bw, bh);
  }
  if (ws.Style() & WS_MINIMIZEBOX) {
    x -= bw;
    parts.min = QRect(x, y, bw, bh);
  }
  return parts;
}

}  // namespace fw::qt
