/*
 * Builds the main window and keeps its upper pane as tall as the form. OnCreateClient makes both
 * panes, fits the window to them and only then sets splitterReady, which OnSize and
 * PreTranslateMessage test before they touch the panes. From then on a resize measures the form
 * again and leaves the rest to the picture.
 */
#include "safety/main_frame.h"

#include "platform/fw/input.h"
#include "platform/fw/messages.h"
#include "platform/fw/backend.h"
#include "safety/image_view.h"
#include "safety/wardlok_view.h"

FW_IMPLEMENT_DYNCREATE(CMainFrame, fw::CFrameWnd)

namespace {
const fw::UINT kIndicators[] = {fw::ID_SEPARATOR, fw::ID_INDICATOR_CAPS, fw::ID_INDICATOR_NUM, fw::ID_INDICATOR_SCRL};
}

fw::LRESULT CFixedSplitterWnd::OnNcHitTest(fw::CPoint) { return fw::HTBORDER; }

CMainFrame::CMainFrame() = default;

bool CMainFrame::PreCreateWindow(fw::CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return false;
  cs.style &= ~fw::FWS_ADDTOTITLE;
  // The horizontal resolution scales both sides.
  const double scale = fw::GetBackend().ScreenDpi() / 96.0;
  cs.x = 0;
  cs.y = 0;
  // At 120 pixels per inch the scale is 1.25, which gives a window of 1000 x 750.
  cs.cx = static_cast<int>(scale * kWidth);
  cs.cy = static_cast<int>(scale * kHeight);
  return true;
}

int CMainFrame::OnCreate(fw::CREATESTRUCT* cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_wndStatusBar.Create(this) ||
      !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(sizeof kIndicators / sizeof kIndicators[0])))
    return -1;
  return 0;
}

int CMainFrame::FormHeight() const {
  // The total scroll size is the form's full height even when less of it is visible; a pane that
  // is missing or no scroll view counts as 0.
  const auto* form = dynamic_cast<const fw::CScrollView*>(m_wndSplitter.GetPane(0, 0));
  return form ? form->GetTotalSize().cy : 0;
}

bool CMainFrame::OnCreateClient(fw::CREATESTRUCT*, fw::CCreateContext* context) {
  if (!m_wndSplitter.CreateStatic(this, 2, 1, fw::WS_CHILD | fw::WS_VISIBLE, fw::AFX_IDW_PANE_FIRST)) return false;
  if (!m_wndSplitter.CreateView(0, 0, FW_RUNTIME_CLASS(CWardlokView), fw::CSize(800, 600), context) ||
      !m_wndSplitter.CreateView(1, 0, FW_RUNTIME_CLASS(CImageView), fw::CSize(800, 250), context)) {
    // One view may already exist when the other fails, so the whole splitter goes before the
    // failure is reported.
    m_wndSplitter.DestroyWindow();
    return false;
  }
  FitToForm();
  if (auto* form = dynamic_cast<fw::CView*>(m_wndSplitter.GetPane(0, 0))) SetActiveView(form, false);
  // Set last: size messages that arrive while the panes are being made or fitted skip the row code
  // in OnSize.
  splitterReady = 1;
  return true;
}

void CMainFrame::FitToForm() {
  const int h = FormHeight();
  m_wndSplitter.SetRowInfo(0, h, h);
  // The picture's row has a minimum of 0, so it is the one to give way in a low window.
  m_wndSplitter.SetRowInfo(1, kPictureRowHeight, 0);
  RecalcLayout();
  // The client's left, top and width stay; the outer height becomes the
  // form's height and the picture row's.
  const fw::CRect client = GetClientRect();
  SetWindowPos(nullptr, 0, 0, GetWindowRect().Width(), h + kPictureRowHeight - client.top,
               fw::SWP_NOMOVE | fw::SWP_NOZORDER);
}

void CMainFrame::OnSize(fw::UINT type, int cx, int cy) {
  if (splitterReady == 1) {
    const int h = FormHeight();
    m_wndSplitter.SetRowInfo(0, h, h);
    m_wndSplitter.RecalcLayout();
  }
  CFrameWnd::OnSize(type, cx, cy);
}

bool CMainFrame::PreTranslateMessage(fw::MSG* msg) {
  // F6 and Shift+F6: the next and the previous pane (there are two).
  if (msg->message == fw::WM_KEYDOWN && msg->wParam == fw::VK_F6 && splitterReady == 1 &&
      fw::GetKeyState(fw::VK_CONTROL) >= 0) {
    fw::CWnd* form = m_wndSplitter.GetPane(0, 0);
    fw::CWnd* picture = m_wndSplitter.GetPane(1, 0);
    fw::CWnd* focus = fw::CWnd::GetFocus();
    // Focus often sits on a control inside the form, so the form's children count as the form;
    // from anywhere else, even outside both panes, F6 goes to the form.
    const bool in_form = focus && form && (focus == form || form->IsChild(focus));
    fw::CWnd* next = in_form ? picture : form;
    if (next) {
      next->SetFocus();
      if (auto* view = dynamic_cast<fw::CView*>(next)) SetActiveView(view, false);
    }
    return true;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}
