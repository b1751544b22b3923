#pragma once
// The safety loader's main window: a frame without a menu, 800 x 600 pixels
// scaled by the screen's resolution, with a status bar of four panes (the
// message and the Caps, Num and Scroll Lock indicators), split into two rows
// the user cannot resize: the form at its full height above, the picture of
// the selected parameter below (155 pixels at first, then whatever is left).
// F6 and Shift+F6 move the focus to the next and the previous pane.
//
// Threads: the user-interface thread.
#include "platform/fw/frame.h"

// A splitter whose bar cannot be grabbed: every point of it is border.
class CFixedSplitterWnd : public fw::CSplitterWnd {
 public:
  fw::LRESULT OnNcHitTest(fw::CPoint pt) override;
};

class CMainFrame : public fw::CFrameWnd {
  FW_DECLARE_DYNCREATE(CMainFrame)
 public:
  static constexpr int kWidth = 800, kHeight = 600;  // at 96 pixels per inch
  static constexpr int kPictureRowHeight = 155;

  CMainFrame();
  bool PreCreateWindow(fw::CREATESTRUCT& cs) override;
  int OnCreate(fw::CREATESTRUCT* cs) override;
  bool OnCreateClient(fw::CREATESTRUCT* cs, fw::CCreateContext* context) override;
  void OnSize(fw::UINT type, int cx, int cy) override;
  bool PreTranslateMessage(fw::MSG* msg) override;

  // The form's total height in pixels (its template's, then as its layout
  // leaves it).
  int FormHeight() const;
  // The form's row at the form's height, the picture's at 155 pixels, the
  // outer height to match; the width stays.
  void FitToForm();

  fw::CStatusBar m_wndStatusBar;
  CFixedSplitterWnd m_wndSplitter;
  int splitterReady = 0;
};
