#include "safety/main_frame.h"

FW_IMPLEMENT_DYNCREATE(CMainFrame, fw::CFrameWnd)

namespace {
const fw::UINT kIndicators[] = {0};
}

CMainFrame::CMainFrame() = default;

bool CMainFrame::PreCreateWindow(fw::CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return false;
  cs.style &= ~fw::FWS_ADDTOTITLE;
  cs.x = 0;
  cs.y = 0;
  cs.cx = 800;
  cs.cy = 600;
  return true;
}

int CMainFrame::OnCreate(fw::CREATESTRUCT* cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 1)) return -1;
  return 0;
}
