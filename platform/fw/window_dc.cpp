// The device contexts of windows and the paint in progress: CPaintDC,
// CClientDC, CWindowDC, PaintWindow, CWnd::GetDC and a surface's clip box
// within its window (dc.h), and the paint session the window procedures take
// part in (detail/paint.h). Kept apart from dc.cpp, so that the surface and
// the drawing objects know no window.
#include <vector>

#include "platform/fw/backend.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/paint.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/wnd.h"

namespace fw {

// Takes the clip in device pixels, falling back to the window's client area, or to the device
// resolution without a window. Normalizing is needed because a map mode whose y axis points up
// swaps top and bottom.
int CDC::GetClipBox(CRect* rect) const {
  CRect d = clip_ ? *clip_ : CRect(0, 0, caps_.horz_res, caps_.vert_res);
  if (window_) {
    const CRect c = window_->GetClientRect();
    if (!clip_) d = c;
  }
  CRect l = d;
  DPtoLP(&l);
  l.NormalizeRect();
  *rect = l;
  return 2;
}

// ---- Painting

namespace {

// Both pointers refer to locals of PaintWindow, so an entry must be popped before that call
// returns.
struct PaintSession {
  HWND hwnd;
  CDC* dc;
  PaintResult* result;
};

thread_local std::vector<PaintSession> t_sessions;

// Searches from the newest entry, so a paint nested in another paint of the same window gets its
// own output. The pointer is good only until the next push or pop.
PaintSession* SessionOf(HWND hwnd) {
  for (auto it = t_sessions.rbegin(); it != t_sessions.rend(); ++it)
    if (it->hwnd == hwnd) return &*it;
  return nullptr;
}

}  // namespace

namespace detail {

CDC* CurrentPaintDC(HWND hwnd) {
  PaintSession* s = SessionOf(hwnd);
  return s ? s->dc : nullptr;
}

void MarkNativePaint(HWND hwnd) {
  if (PaintSession* s = SessionOf(hwnd)) s->result->native = true;
}

void RecordCtlColor(HWND hwnd, CDC* dc, LRESULT brush) {
  PaintSession* s = SessionOf(hwnd);
  if (!s || !dc) return;
  s->result->has_ctl_color = true;
  s->result->text_color = dc->GetTextColor();
  s->result->bk_color = dc->GetBkColor();
  s->result->bk_mode = dc->GetBkMode();
  // The brush travels as a CBrush pointer in an LRESULT; with zero, ctl_brush keeps its former
  // value.
  if (brush) s->result->ctl_brush = reinterpret_cast<CBrush*>(brush)->Info();
}

// The background colour and the brush come from the same system colour, so text cells match the
// area behind them. Without a DC the brush is still returned.
LRESULT DefaultCtlColor(CDC* dc, UINT msg) {
  int bk = COLOR_BTNFACE;
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) bk = COLOR_WINDOW;
  if (msg == WM_CTLCOLORSCROLLBAR) bk = COLOR_SCROLLBAR;
  if (dc) {
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(bk));
  }
  return reinterpret_cast<LRESULT>(GetSysColorBrush(bk));
}

void PaintNow(HWND hwnd) {
  if (CWnd* w = CWnd::FromHandle(hwnd)) PaintWindow(w);
}

}  // namespace detail

PaintResult PaintWindow(CWnd* wnd, const DeviceCaps* caps) {
  PaintResult result;
  if (!wnd || !wnd->m_hWnd) return result;
  return detail::OnUi([&] {
    CDC dc;
    if (caps) dc.SetDeviceCaps(*caps);
    dc.SetWindow(wnd);
    if (CFont* f = wnd->GetFont()) dc.SelectObject(f);
    const HWND h = wnd->m_hWnd;
    // Pushed before the erase, since handlers reach this recording through CurrentPaintDC.
    t_sessions.push_back({h, &dc, &result});
    detail::Dispatch(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0);
    detail::Dispatch(h, WM_PAINT, 0, 0);
    t_sessions.pop_back();
    // Looked up again by handle, because a handler may have destroyed the window.
    if (detail::WindowState* ws = detail::Lookup(h)) ws->invalid = false;
    result.ops = dc.TakeOps();
    return result;
  });
}

// Inside a session the device caps and selected font are taken from its DC; otherwise the window's
// own font is used.
CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd) {
  if (wnd) {
    if (CDC* session = detail::CurrentPaintDC(wnd->m_hWnd)) {
      SetDeviceCaps(session->GetDeviceCapsInfo());
      if (CFont* f = session->GetCurrentFont()) SelectObject(f);
    } else if (CFont* f = wnd->GetFont()) {
      SelectObject(f);
    }
    SetWindow(wnd);
    m_ps.rcPaint = wnd->GetClientRect();
  }
}

CPaintDC::~CPaintDC() {
  if (!wnd_ || !wnd_->m_hWnd) return;
  // Appended behind what the erase drew, which keeps the drawing order.
  if (CDC* session = detail::CurrentPaintDC(wnd_->m_hWnd)) session->AppendOps(TakeOps());
  wnd_->ValidateRect(nullptr);
}

CClientDC::CClientDC(CWnd* wnd) {
  SetWindow(wnd);
  if (wnd)
    if (CFont* f = wnd->GetFont()) SelectObject(f);
}

// Drawing done outside a paint reaches the backend in one batch here.
CClientDC::~CClientDC() {
  CWnd* wnd = GetWindow();
  if (!wnd || !wnd->m_hWnd || Ops().empty()) return;
  std::vector<DrawOp> ops = TakeOps();
  detail::OnUi([&] { GetBackend().DrawnOutsidePaint(wnd, ops); });
}

CWindowDC::CWindowDC(CWnd* wnd) { SetWindow(wnd); }

CDC* CWnd::GetDC() { return new CClientDC(this); }
int CWnd::ReleaseDC(CDC* dc) {
  delete dc;
  return 1;
}

}  // namespace fw
