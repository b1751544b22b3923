/*
 * Ties a view's life to its frame and document, prints it page by page, scrolls content larger
 * than the client area, and builds a form view from a dialog template. Painting and printing both
 * call OnPrepareDC before drawing, so by default one OnDraw serves screen and paper. CScrollView
 * works with sizes in device units, while the scroll bars hold the position; the sizes decide
 * which bars show, and OnPrepareDC turns the position into the drawing origin. CFormView feeds its
 * template's size into the same scrolling.
 */
#include "platform/fw/view.h"

#include <algorithm>

#include "platform/fw/detail/dialog.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/dialog.h"
#include "platform/fw/doc.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"

namespace fw {

FW_IMPLEMENT_DYNAMIC(CView, CWnd)
FW_IMPLEMENT_DYNAMIC(CScrollView, CView)
FW_IMPLEMENT_DYNAMIC(CFormView, CScrollView)

CPrintInfo::CPrintInfo() = default;
// Deletes just the dialog that DoPreparePrinting made; one supplied by a derived view stays its
// maker's.
CPrintInfo::~CPrintInfo() {
  if (owns_pd) delete m_pPD;
}

// ---- CView

CView::CView() {
  MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
  MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
  MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
  MapMessage(WM_INITIALUPDATE, [this](WPARAM, LPARAM) -> LRESULT {
    OnInitialUpdate();
    return 0;
  });
}

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

bool CView::PreCreateWindow(CREATESTRUCT& cs) {
  // A kind already chosen by a derived class is kept.
  if (cs.kind == WndKind::kGeneric) cs.kind = WndKind::kView;
  return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // The cast is unchecked: a view's creation parameter must be null or a CCreateContext.
  auto* ctx = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  if (ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
  return 0;
}

// The frame must drop its pointer to this view before the window goes.
void CView::OnDestroy() {
  if (CFrameWnd* f = GetParentFrame())
    if (f->GetActiveView() == this) f->SetActiveView(nullptr, false);
  CWnd::OnDestroy();
}

// The view deletes itself with its window, so it must have been made with new, and nothing may
// touch it after this call.
void CView::PostNcDestroy() {
  if (m_pDocument) m_pDocument->RemoveView(this);
  delete this;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

// Focus makes this the frame's active view. The comparison avoids activating it again when it
// already is.
void CView::OnSetFocus(CWnd* old) {
  if (CFrameWnd* f = GetParentFrame())
    if (f->GetActiveView() != this) f->SetActiveView(this, false);
  CWnd::OnSetFocus(old);
}

void CView::OnDraw(CDC*) {}
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(); }
// Takes the focus only when the frame's top-level window is active and no child of the view has
// the focus, so a control being typed in keeps it.
void CView::OnActivateView(bool activate, CView*, CView*) {
  if (activate && m_hWnd && IsWindowVisible()) {
    if (CFrameWnd* f = GetParentFrame())
      if (CWnd::GetActiveWindow() == f->GetTopLevelParent() && !IsChild(CWnd::GetFocus())) SetFocus();
  }
}
void CView::OnActivateFrame(UINT, CFrameWnd*) {}
void CView::OnPrepareDC(CDC*, CPrintInfo*) {}
bool CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

// The view's own handlers come first; the document gets what they leave.
bool CView::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  if (CWnd::OnCmdMsg(id, code, extra, probe)) return true;
  return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, probe);
}

bool CView::DoPreparePrinting(CPrintInfo* info) {
  if (!info->m_pPD) {
    info->m_pPD = new CPrintDialog(false, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION, this);
    info->owns_pd = true;
  }
  CPrintDialog* pd = info->m_pPD;
  // The dialog's page fields are 16 bits wide. Without the limit, 0x10000 would be cut to 0.
  pd->m_pd.nMinPage = static_cast<WORD>(std::min<UINT>(info->m_nMinPage, 0xFFFF));
  pd->m_pd.nMaxPage = static_cast<WORD>(std::min<UINT>(info->m_nMaxPage, 0xFFFF));
  pd->m_pd.nFromPage = pd->m_pd.nMinPage;
  pd->m_pd.nToPage = pd->m_pd.nMaxPage;
  // Direct printing and preview take the defaults without showing a dialog; otherwise anything but
  // OK ends the job.
  if (info->m_bDirect || info->m_bPreview) {
    pd->GetDefaults();
  } else if (pd->DoModal() != IDOK) {
    return false;
  }
  if (pd->PrintRange()) {
    info->m_nFromPage = pd->GetFromPage();
    info->m_nToPage = pd->GetToPage();
  } else {
    info->m_nFromPage = info->m_nMinPage;
    info->m_nToPage = info->m_nMaxPage;
  }
  return true;
}

void CView::RunPrintJob(bool direct, bool preview) {
  CPrintInfo info;
  info.m_bDirect = direct;
  info.m_bPreview = preview;
  if (!OnPreparePrinting(&info)) return;
  // An overridden OnPreparePrinting may return true without setting a dialog; there is then no
  // printer to draw on.
  if (!info.m_pPD) return;
  std::unique_ptr<CDC> dc(info.m_pPD->CreatePrinterDC());
  const std::string name = m_pDocument ? m_pDocument->GetTitle() : std::string();
  dc->StartDoc(name.c_str());
  OnBeginPrinting(dc.get(), &info);
  // The chosen range is cut to the document's: 3 to 8 in a document of pages 1 to 5 prints 3 to 5.
  // If nothing is left, the loop is skipped, but the begin and end calls still run.
  const UINT first = std::max(info.m_nFromPage, info.m_nMinPage);
  const UINT last = std::min(info.m_nToPage, info.m_nMaxPage);
  for (UINT page = first; page <= last && page != 0; ++page) {
    info.m_nCurPage = page;
    OnPrepareDC(dc.get(), &info);
    // OnPrepareDC can end the job by clearing this flag. It is tested before StartPage, so no
    // blank page is left behind.
    if (!info.m_bContinuePrinting) break;
    dc->StartPage();
    // What OnPrint changes in the DC is undone after each page, while OnPrepareDC's settings, made
    // before the save, stay.
    dc->SaveDC();
    CRect draw(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    // Needs the mapping OnPrepareDC has just set: m_rectDraw is the page in logical units.
    dc->DPtoLP(&draw);
    info.m_rectDraw = draw;
    OnPrint(dc.get(), &info);
    dc->RestoreDC(-1);
    dc->EndPage();
    if (page == 0xFFFF) break;
  }
  OnEndPrinting(dc.get(), &info);
  dc->EndDoc();
  GetBackend().Print(name, dc->Pages(), dc->GetDeviceCapsInfo(), preview);
}

void CView::OnFilePrint() { RunPrintJob(false, false); }
void CView::OnFilePrintDirect() { RunPrintJob(true, false); }
void CView::OnFilePrintPreview() { RunPrintJob(false, true); }

// ---- CScrollView

void CScrollView::SetScrollSizes(int map_mode, CSize total, CSize page, CSize line) {
  map_mode_ = map_mode;
  total_log_ = total;
  CDC dc;
  dc.SetMapMode(map_mode);
  CSize t = total, p = page, l = line;
  dc.LPtoDP(&t);
  dc.LPtoDP(&p);
  dc.LPtoDP(&l);
  total_dev_ = t;
  // A page of zero both ways becomes a tenth of the total, and a zero line a tenth of the page, at
  // least 1. In MM_TEXT a total of 1000 x 800 gives pages of 100 x 80 and lines of 10 x 8.
  page_dev_ = p.cx || p.cy ? p : CSize(t.cx / 10, t.cy / 10);
  line_dev_ = l.cx || l.cy ? l : CSize(page_dev_.cx / 10, page_dev_.cy / 10);
  if (line_dev_.cx < 1) line_dev_.cx = 1;
  if (line_dev_.cy < 1) line_dev_.cy = 1;
  // Before the window exists the sizes are just stored; OnSize applies them later.
  if (m_hWnd) UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int& map_mode, CSize& total, CSize& page, CSize& line) const {
  map_mode = map_mode_;
  total = total_dev_;
  page = page_dev_;
  line = line_dev_;
}

CPoint CScrollView::GetDeviceScrollPosition() const { return {GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)}; }

CPoint CScrollView::GetScrollPosition() const {
  CPoint p = GetDeviceScrollPosition();
  CDC dc;
  dc.SetMapMode(map_mode_);
  dc.DPtoLP(&p);
  return p;
}

void CScrollView::ScrollToPosition(CPoint pt) {
  CDC dc;
  dc.SetMapMode(map_mode_);
  dc.LPtoDP(&pt);
  const CPoint old = GetDeviceScrollPosition();
  SetScrollPos(SB_HORZ, pt.x);
  SetScrollPos(SB_VERT, pt.y);
  // Read back because the bar may limit the position; the window moves by the distance really
  // travelled. From 0 to 30 down, the content shifts by -30.
  const CPoint now = GetDeviceScrollPosition();
  if (now != old) ScrollWindow(old.x - now.x, old.y - now.y);
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar can resize the client area and come back here through OnSize; the flag
  // stops that recursion.
  static thread_local bool busy = false;
  if (busy || !m_hWnd) return;
  busy = true;
  CRect c = GetClientRect();
  // Bars shown take room: a client area with both bars away first.
  const DWORD style = GetStyle();
  int cx = c.Width() + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  int cy = c.Height() + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  bool need_h = total_dev_.cx > cx, need_v = total_dev_.cy > cy;
  if (need_h) cy -= GetSystemMetrics(SM_CYHSCROLL);
  if (need_v) cx -= GetSystemMetrics(SM_CXVSCROLL);
  // One bar's room can make the other necessary. With bars 17 thick, content of 110 x 95 in 100 x
  // 100 first needs only the horizontal bar; the height left is 83, so the vertical one is needed
  // too.
  need_h = total_dev_.cx > cx;
  need_v = total_dev_.cy > cy;
  ShowScrollBar(SB_HORZ, need_h);
  ShowScrollBar(SB_VERT, need_v);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMin = 0;
  // The range includes its last value, hence the -1: 500 units run from 0 to 499.
  si.nMax = std::max(total_dev_.cx - 1, 0);
  si.nPage = need_h ? static_cast<UINT>(std::max(cx, 0)) : 0;
  SetScrollInfo(SB_HORZ, &si);
  si.nMax = std::max(total_dev_.cy - 1, 0);
  si.nPage = need_v ? static_cast<UINT>(std::max(cy, 0)) : 0;
  SetScrollInfo(SB_VERT, &si);
  // Without a bar the user couldn't scroll back, so the content returns to its start.
  if (!need_h) SetScrollPos(SB_HORZ, 0);
  if (!need_v) SetScrollPos(SB_VERT, 0);
  busy = false;
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  dc->SetMapMode(map_mode_);
  // Only screen drawing is shifted. At position (0, 30) the origin is (0, -30), so content at 30
  // lands on the top edge; printed pages ignore the scroll position.
  if (!info && !dc->IsPrinting()) {
    const CPoint p = GetDeviceScrollPosition();
    dc->SetViewportOrg(-p.x, -p.y);
  }
  CView::OnPrepareDC(dc, info);
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  UpdateBars();
}

void CScrollView::ScrollBy(int bar, UINT code, UINT pos) {
  const int cur = GetScrollPos(bar);
  const int line = bar == SB_HORZ ? line_dev_.cx : line_dev_.cy;
  SCROLLINFO si;
  GetScrollInfo(bar, &si, SIF_ALL);
  // The bar's page, the visible extent, goes before the page size given to SetScrollSizes.
  const int page = si.nPage ? static_cast<int>(si.nPage) : (bar == SB_HORZ ? page_dev_.cx : page_dev_.cy);
  int next = cur;
  switch (code) {
    case SB_LINEUP: next -= line; break;
    case SB_LINEDOWN: next += line; break;
    case SB_PAGEUP: next -= page; break;
    case SB_PAGEDOWN: next += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: next = static_cast<int>(pos); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = GetScrollLimit(bar); break;
    default: return;
  }
  SetScrollPos(bar, next);
  const int now = GetScrollPos(bar);
  if (now != cur) {
    if (bar == SB_HORZ) ScrollWindow(cur - now, 0);
    else ScrollWindow(0, cur - now);
  }
}

void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // A non-null bar is a scroll bar control, not the view's own bar, so the view's position stays
  // put.
  if (bar) {
    CView::OnHScroll(code, pos, bar);
    return;
  }
  ScrollBy(SB_HORZ, code, pos);
}

void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (bar) {
    CView::OnVScroll(code, pos, bar);
    return;
  }
  ScrollBy(SB_VERT, code, pos);
}

bool CScrollView::OnMouseWheel(UINT, short delta, CPoint) {
  if (!(GetStyle() & WS_VSCROLL)) return false;
  const int notches = delta / WHEEL_DELTA;
  // Three lines a notch: a delta of 240 is two notches and scrolls six lines up.
  for (int i = 0; i < std::abs(notches) * 3; ++i) ScrollBy(SB_VERT, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  return true;
}

void CScrollView::ResizeParentToFit(bool shrink_only) {
  CFrameWnd* frame = GetParentFrame();
  if (!frame) return;
  const CRect c = GetClientRect();
  CSize want = total_dev_;
  if (shrink_only) {
    want.cx = std::min(want.cx, c.Width());
    want.cy = std::min(want.cy, c.Height());
  }
  const CRect fr = frame->GetWindowRect();
  // The frame changes by the difference between content and client area, which keeps room for
  // borders and bars. A 320 x 260 frame around a 300 x 200 client becomes 270 x 210 for content of
  // 250 x 150.
  frame->SetWindowPos(static_cast<HWND>(0), 0, 0, fr.Width() + want.cx - c.Width(), fr.Height() + want.cy - c.Height(),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScrollView::FillOutsideRect(CDC* dc, CBrush* brush) {
  const CRect c = GetClientRect();
  const CPoint p = GetDeviceScrollPosition();
  const int right = total_dev_.cx - p.x, bottom = total_dev_.cy - p.y;
  dc->SaveDC();
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  if (right < c.right) {
    CRect r(right, 0, c.right, c.bottom);
    dc->FillRect(&r, brush);
  }
  if (bottom < c.bottom) {
    // Stops at the right strip, so the corner isn't filled twice. For 250 x 150 in 300 x 200,
    // unscrolled, the strips are (250, 0, 300, 200) and (0, 150, 250, 200).
    CRect r(0, bottom, std::min(right, c.right), c.bottom);
    dc->FillRect(&r, brush);
  }
  dc->RestoreDC(-1);
}

// ---- CFormView

CFormView::CFormView(UINT template_id) : m_nIDTemplate(template_id) {}

bool CFormView::Create(const char* class_name, const char* window_name, DWORD style, const CRect& rect, CWnd* parent,
                       UINT id, CCreateContext* context) {
  template_ = FindDialogTemplate(static_cast<int>(m_nIDTemplate));
  // Checked before any window is made, so a missing template leaves nothing to undo.
  if (!template_) return false;
  if (!CWnd::Create(class_name, window_name, style, rect, parent, id, context)) return false;
  return detail::OnUi([&] {
    if (detail::WindowState* ws = State()) ws->dialog_manager = true;
    detail::ApplyTemplateFont(this, template_);
    detail::CreateTemplateControls(this, template_);
    // The window may be gone once the controls have been created, so the handle is tested before
    // sizes are set.
    if (!m_hWnd) return false;
    const CRect client = DialogUnitsToPixels(TemplateBaseUnits(template_), 0, 0, template_->cx, template_->cy);
    // The template's size in pixels becomes the scroll size, so bars appear when the view is
    // smaller than the form.
    SetScrollSizes(MM_TEXT, client.Size());
    return true;
  });
}

void CFormView::OnInitialUpdate() {
  // Moves the members' values into the controls before the first update.
  UpdateData(false);
  CScrollView::OnInitialUpdate();
}

// The controls paint themselves. Printing also ends here through OnPrint, so a form prints blank
// pages unless a derived class overrides one of the two.
void CFormView::OnDraw(CDC*) {}

bool CFormView::PreTranslateMessage(MSG* msg) { return detail::DialogKeys(this, msg); }

}  // namespace fw
