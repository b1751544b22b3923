#pragma once
// The multi-document child frame of every document window, which composes the
// window title and publishes the amplifier name shown in it, and the parameter
// editor's frame with a splitter whose lower pane keeps its height.
#include <functional>
#include <string>
#include <vector>

#include "platform/fw/frame.h"
#include "platform/fw/menu.h"
#include "platform/fw/view.h"

// A document whose window shows a title of its own (the trace, FFT, monitor,
// diagnosis, analysis and fine-tuning documents); other documents show their
// document title.
class IFrameTitleSource {
 public:
  virtual ~IFrameTitleSource() = default;
  virtual std::string GetFrameTitle() = 0;
};

// The parameter editor's information pane (the picture of a parameter).
class IParamInfoPane {
 public:
  virtual ~IParamInfoPane() = default;
  // Drops the picture; with 1 also the picture's file name.
  virtual void ClearPicture(int forget_name) = 0;
  // The picture for a key text (reloaded a moment after the last change).
  virtual void SetPictureFile(const char* key) = 0;
};

class CChildFrame : public fw::CMDIChildWnd {
  FW_DECLARE_DYNCREATE(CChildFrame)
 public:
  CChildFrame();
  bool m_bMenuExpanded = false;

  // What the first activation of each frame asks of the host application
  // (extending the shell's menu); set once by the application.
  static void SetMenuExpander(std::function<void()> expand);

  void ActivateFrame(int cmd = -1) override;
  void OnUpdateFrameTitle(bool add_to_title) override;
  void OnGetMinMaxInfo(fw::MINMAXINFO* mmi) override;

  // The amplifier name in a window title: after mqd9::IDS_AMPID_NAME_LABEL, up to
  // two bytes before IDS_FRAME_TITLE_PARAM_EDIT (else IDS_FRAME_TITLE_POSITION_EDIT,
  // else the end); empty without the label.
  static std::string ExtractAmpName(const std::string& title);
};

class CPrmChildFrame : public CChildFrame {
  FW_DECLARE_DYNCREATE(CPrmChildFrame)
 public:
  fw::CSplitterWnd m_wndSplitter;
  fw::CView* m_pInfoPane = nullptr;
  std::int32_t m_nInfoHeight = 100;
  bool m_bSplitterReady = false;

  // The lower pane's class (the parameter picture pane); the upper pane is the template's view.
  static void SetInfoPaneClass(const fw::CRuntimeClass* info_class);

  void RecalcLayout(bool notify = true) override;
  bool OnCreateClient(fw::CREATESTRUCT* cs, fw::CCreateContext* context) override;
  // While active, the popups of its template's menu stand in the main
  // frame's menu bar before the Window menu.
  void OnMDIActivate(bool activate, fw::CWnd* activate_wnd, fw::CWnd* deactivate_wnd) override;
  bool LoadFrame(fw::UINT id, fw::DWORD style = fw::WS_CHILD | fw::WS_OVERLAPPEDWINDOW | fw::FWS_ADDTOTITLE,
                 fw::CWnd* parent = nullptr, fw::CCreateContext* context = nullptr) override;
  void OnDestroy() override;
  void ClearParamInfo();
  void ShowParamInfo(const char* key);
  // The pane reports its new height when the user drags the bar.
  void SetInfoHeight(int height);

 private:
  void ShowTemplateMenu(bool show);

  bool in_layout_ = false;
  fw::UINT menu_id_ = 0;  // the template's resource: its menu
  fw::CMenu template_menu_;
  std::vector<fw::CMenu*> shown_popups_;
};
