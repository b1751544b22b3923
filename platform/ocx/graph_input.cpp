// The host's input as the graph takes it: every press, release and move of
// the mouse becomes the control's event, and a press on the label area's right
// edge drags that edge. The control moves no cursor: the views do, from the
// events, while 465 says no label drag is under way.
#include <algorithm>
#include <cstdlib>

#include "platform/fw/input.h"
#include "platform/ocx/graph.h"

namespace ocx {

using namespace fw;
using namespace graph;

namespace {
constexpr int kEdgeSlack = 3;  // pixels either side of the label area's edge that take a press
constexpr int kMinPlot = 16;   // pixels the plot keeps when the label area is dragged wide
}  // namespace

void GraphControl::FireMouse(DISPID event, short button, WPARAM flags, CPoint pt) {
  FireEvent(event, mouse::EventArgs(button, flags, pt));
}

bool GraphControl::OnHostMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  const CPoint pt(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
  *result = 0;
  const std::shared_ptr<bool> alive = alive_;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int plot_bottom = ControlSize().cy - FontHeight();
      if (!Frequency() && std::abs(pt.x - LabelWidth()) <= kEdgeSlack && pt.y < plot_bottom) {
        label_drag_ = true;
        if (CWnd* host = Host()) host->SetCapture();
      }
      FireMouse(kMouseDownEvent, kLeftButton, wp, pt);
      return true;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: FireMouse(kMouseDownEvent, kRightButton, wp, pt); return true;
    case WM_LBUTTONUP:
      // 465 stays TRUE through the event that ends a label drag.
      FireMouse(kMouseUpEvent, kLeftButton, wp, pt);
      if (*alive && label_drag_) {
        label_drag_ = false;
        if (CWnd::GetCapture() == Host()) CWnd::ReleaseCapture();
      }
      return true;
    case WM_RBUTTONUP: FireMouse(kMouseUpEvent, kRightButton, wp, pt); return true;
    case WM_MOUSEMOVE: {
      if (label_drag_ && (wp & MK_LBUTTON)) {
        label_width_ = std::clamp(static_cast<int>(pt.x), 0, std::max(0, ControlSize().cx - kMinPlot));
        Redraw(true);
      }
      FireMouse(kMouseMoveEvent, mouse::Buttons(wp), wp, pt);
      return true;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: label_drag_ = false; return false;
    default: return false;
  }
}

}  // namespace ocx
