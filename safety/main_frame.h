#pragma once
// The safety loader's main window: a frame without a menu, with a status bar.
#include "platform/fw/frame.h"

class CMainFrame : public fw::CFrameWnd {
  FW_DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  bool PreCreateWindow(fw::CREATESTRUCT& cs) override;
  int OnCreate(fw::CREATESTRUCT* cs) override;

  fw::CStatusBar m_wndStatusBar;
};
