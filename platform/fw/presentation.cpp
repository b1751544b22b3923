/*
 * Answers a backend's questions about a window by forwarding them to the window's live state
 * record, so no copy is made and each call reads the current value. A view is made first through
 * Of, from a handle or a window object, and must be tested with its bool operator, since the
 * accessors follow the pointer unchecked. The focus, capture and active handles come from the
 * shared model instead.
 */
#include "platform/fw/presentation.h"

#include "platform/fw/detail/state.h"

namespace fw {

WindowView WindowView::Of(HWND hwnd) { return WindowView(detail::Lookup(hwnd)); }
WindowView WindowView::Of(const CWnd* wnd) { return WindowView(wnd ? wnd->State() : nullptr); }

HWND WindowView::Hwnd() const { return ws_->hwnd; }
WndKind WindowView::Kind() const { return ws_->kind; }
CWnd* WindowView::Object() const { return ws_->object; }
HWND WindowView::Parent() const { return ws_->parent; }
HWND WindowView::Owner() const { return ws_->owner; }
bool WindowView::IsChild() const { return ws_->IsChild(); }
const std::vector<HWND>& WindowView::Children() const { return ws_->children; }
UINT WindowView::Id() const { return ws_->id; }
const std::string& WindowView::Text() const { return ws_->text; }
DWORD WindowView::Style() const { return ws_->style; }
DWORD WindowView::ExStyle() const { return ws_->ex_style; }
const CRect& WindowView::Rect() const { return ws_->rect; }
int WindowView::ShowState() const { return ws_->show_state; }
CFont* WindowView::Font() const { return ws_->font; }
CMenu* WindowView::Menu() const { return ws_->menu; }
OutsideControl* WindowView::Outside() const { return ws_->outside.get(); }
const std::string& WindowView::OutsideClass() const { return ws_->outside_class; }
// Any bar value other than SB_HORZ selects the vertical bar.
const SCROLLINFO& WindowView::ScrollInfo(int bar) const { return bar == SB_HORZ ? ws_->hscroll.info : ws_->vscroll.info; }
bool WindowView::ScrollEnabled(int bar) const { return bar == SB_HORZ ? ws_->hscroll.enabled : ws_->vscroll.enabled; }
CRect WindowView::ClientRect() const { return detail::ClientRectOf(ws_); }
CPoint WindowView::ClientOriginOnScreen() const { return detail::ClientOriginOnScreen(ws_); }
// The null test is here because Part() may be called on an empty view.
const ControlPart* WindowView::ControlPartOf() const { return ws_ ? ws_->part.get() : nullptr; }

HWND GetFocusHwnd() { return detail::FocusWindow(); }
HWND GetCaptureHwnd() { return detail::CaptureWindow(); }
HWND GetActiveHwnd() { return detail::ActiveWindow(); }

}  // namespace fw
