#pragma once
// Frames: the window around views with its menu, title and status bar; the
// multi-document frame, its child frames and the static splitter.
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/menu.h"
#include "platform/fw/wnd.h"

namespace fw {

class CView;
class CDocument;
class CMDIChildWnd;

class CStatusBar : public CWnd {
  FW_DECLARE_DYNAMIC(CStatusBar)
 public:
  bool Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_STATUS_BAR);
  // Panes by command id: ID_SEPARATOR (0) is a message pane, others show their resource text.
  bool SetIndicators(const UINT* ids, int count);
  int GetCount() const { return static_cast<int>(panes_.size()); }
  bool SetPaneText(int index, const char* text, bool update = true);
  std::string GetPaneText(int index) const;
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  static constexpr int kHeight = 20;

 private:
  struct Pane {
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    std::string text;
  };
  std::vector<Pane> panes_;
};

class CFrameWnd : public CWnd {
  FW_DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;
  bool IsFrameWnd() const override { return true; }

  // A frame from resource `id`: its menu (when one exists) and its title
  // (the resource text's first part), with the views the context asks for.
  virtual bool LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  bool CreateFrame(const char* title, DWORD style, const CRect& rect, CWnd* parent, UINT menu_id = 0,
                   DWORD ex_style = 0, CCreateContext* context = nullptr);
  virtual bool OnCreateClient(CREATESTRUCT* cs, CCreateContext* context);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  // Places the status bar at the bottom and the pane (AFX_IDW_PANE_FIRST) in the rest.
  virtual void RecalcLayout(bool notify = true);
  virtual void ActivateFrame(int cmd = -1);
  virtual void OnUpdateFrameTitle(bool add_to_title);
  virtual void InitialUpdateFrame(CDocument* doc, bool make_visible);
  CView* GetActiveView() const;
  void SetActiveView(CView* view, bool notify = true);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame() { return this; }
  void SetMessageText(const char* text);
  void SetMessageText(UINT id);
  CWnd* GetMessageBar() const;
  std::string GetTitle() const { return m_strTitle; }
  void SetTitle(const char* title) { m_strTitle = title ? title : ""; }
  void UpdateFrameTitleForDocument(const char* doc_name);
  void SetMinTrackSize(CSize s) { min_track_ = s; }

  bool OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe = nullptr) override;
  bool PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnClose() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(CWnd* old) override;
  void OnActivate(UINT state, CWnd* other, bool minimized) override;
  void OnInitMenuPopup(CMenu* popup, UINT index, bool sys_menu) override;
  void OnGetMinMaxInfo(MINMAXINFO* mmi) override;
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

  int m_nWindow = 0;  // this frame's number among the document's frames, 0 when alone
  std::string m_strTitle;
  UINT m_nIDHelp = 0;
  CMenu m_menu;       // the frame's own menu (LoadFrame)

 protected:
  HWND active_view_ = 0;
  CSize min_track_;
};

class CMDIFrameWnd : public CFrameWnd {
  FW_DECLARE_DYNAMIC(CMDIFrameWnd)
 public:
  // The Window menu lists the children under these commands (the first nine).
  static constexpr UINT kFirstChildCommand = 0xFF00;
  static constexpr int kListedChildren = 9;
  // The Window commands (cascade, tile, arrange...): a popup with one of them is the Window menu.
  static constexpr UINT kWindowCommandFirst = 0xE130, kWindowCommandLast = 0xE13F;

  CMDIFrameWnd();
  bool OnCreateClient(CREATESTRUCT* cs, CCreateContext* context) override;
  CWnd* GetMDIClient() const;
  CMDIChildWnd* MDIGetActive(bool* maximized = nullptr) const;
  void MDIActivate(CWnd* child);
  void MDIMaximize(CWnd* child);
  void MDIRestore(CWnd* child);
  void MDINext();
  // The children as the Window menu lists them: visible ones, oldest first.
  std::vector<CMDIChildWnd*> ListedChildren() const;
  // Ctrl+F6: the child behind the active one comes up and the active one goes
  // to the back; with `previous` (Shift) the one at the back comes up.
  void ActivateNextChild(bool previous);
  std::vector<CMDIChildWnd*> GetChildFrames() const;
  // The multi-document keys: Ctrl+F4 closes the active child, Ctrl+F6 and
  // Ctrl+Tab go to the next one, with Shift to the previous one.
  bool PreTranslateMessage(MSG* msg) override;
  // A popup holding the Window commands lists the open children, the active one checked.
  void OnInitMenuPopup(CMenu* popup, UINT index, bool sys_menu) override;
  CFrameWnd* GetActiveFrame() override;
  CDocument* GetActiveDocument() override;
  void OnUpdateFrameTitle(bool add_to_title) override;
  void RecalcLayout(bool notify = true) override;
  bool OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe = nullptr) override;
  // A child frame went away: the next one becomes active.
  void ChildDestroyed(CMDIChildWnd* child);

 private:
  HWND active_child_ = 0;
};

class CMDIChildWnd : public CFrameWnd {
  FW_DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  bool LoadFrame(UINT id, DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                 CCreateContext* context = nullptr) override;
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  void MDIDestroy() { DestroyWindow(); }
  void ActivateFrame(int cmd = -1) override;
  void OnUpdateFrameTitle(bool add_to_title) override;
  virtual void OnMDIActivate(bool activate, CWnd* activate_wnd, CWnd* deactivate_wnd);
  bool PreCreateWindow(CREATESTRUCT& cs) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
};

// A static splitter: rows and columns of panes with set sizes (no user splitting
// of new panes); the user may drag the bars.
class CSplitterWnd : public CWnd {
  FW_DECLARE_DYNAMIC(CSplitterWnd)
 public:
  bool CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_PANE_FIRST);
  virtual bool CreateView(int row, int col, const CRuntimeClass* view_class, CSize initial, CCreateContext* context);
  CWnd* GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return cols_; }
  void SetRowInfo(int row, int ideal, int min);
  void GetRowInfo(int row, int& cur, int& min) const;
  void SetColumnInfo(int col, int ideal, int min);
  void GetColumnInfo(int col, int& cur, int& min) const;
  virtual void RecalcLayout();
  // The user drags the bar above row `row + 1` so that row `row` gets `height` pixels.
  void TrackRowSize(int height, int row);
  void TrackColumnSize(int width, int col);
  void OnSize(UINT type, int cx, int cy) override;
  static constexpr int kGap = 7;  // a bar between two panes

 private:
  struct Info {
    int ideal = 0, min = 0, cur = 0;
  };
  int rows_ = 0, cols_ = 0;
  std::vector<Info> row_info_, col_info_;
};

}  // namespace fw
