#pragma once
// What a presentation backend reads of the model: a read-only view of each
// window (its common state and its kind's part, ctrl_*.h) and the model's
// focus, capture and active windows. The backend changes nothing through
// these; a person's input goes through input.h.
//
// User-interface thread only. A view reads the model live; it holds as long
// as the window exists, so after anything that may run the system's handlers
// (input, messages, painting) take the view again before using it.
#include <string>
#include <vector>

#include "platform/fw/wnd.h"

namespace fw {

class CFont;
class CMenu;

class WindowView {
 public:
  WindowView() = default;
  // The view of a window; an empty view when there is none.
  static WindowView Of(HWND hwnd);
  static WindowView Of(const CWnd* wnd);
  explicit operator bool() const { return ws_ != nullptr; }

  HWND Hwnd() const;
  WndKind Kind() const;
  // The handler attached to the window (the system's class, or the framework's own).
  CWnd* Object() const;
  HWND Parent() const;  // a child's parent
  HWND Owner() const;   // a top-level window's owner, 0 when none
  bool IsChild() const;
  const std::vector<HWND>& Children() const;  // z-order, top (first in tab order) first
  UINT Id() const;
  const std::string& Text() const;  // CP932
  DWORD Style() const;
  DWORD ExStyle() const;
  // The window's rectangle: in its parent's client coordinates (a child) or on the screen.
  const CRect& Rect() const;
  int ShowState() const;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
  CFont* Font() const;    // null: the framework's default font
  CMenu* Menu() const;
  OutsideControl* Outside() const;  // the hosted control of a kOutside window
  const std::string& OutsideClass() const;
  // The window's own scroll bars (SB_HORZ, SB_VERT; WS_HSCROLL / WS_VSCROLL show them).
  const SCROLLINFO& ScrollInfo(int bar) const;
  bool ScrollEnabled(int bar) const;
  // The client area in window coordinates (frame, caption, menu bar and edges around it).
  CRect ClientRect() const;
  CPoint ClientOriginOnScreen() const;
  // The kind's part when it is (or derives from) P, else null (an empty view too).
  template <class P>
  const P* Part() const {
    return dynamic_cast<const P*>(ControlPartOf());
  }

 private:
  explicit WindowView(const detail::WindowState* ws) : ws_(ws) {}
  const ControlPart* ControlPartOf() const;
  const detail::WindowState* ws_ = nullptr;
};

// The model's focus, mouse capture and active window (0 when none); unlike
// CWnd::GetFocus and its kin these attach no object.
HWND GetFocusHwnd();
HWND GetCaptureHwnd();
HWND GetActiveHwnd();

}  // namespace fw
