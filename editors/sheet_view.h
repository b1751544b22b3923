#pragma once
// The scroll view every editor window stands on: a property sheet with the
// editor's pages, a row of picture command buttons along its top edge, and,
// for a parameter document, the parameter tree on the left with four display
// modes (group menu, page list, changed-from-initial filter, function-group
// filter), the filter pane and seven group buttons. It lays these out when
// first shown and on every resize, keeps the keyboard focus across
// activations and gives derived views two printing hooks.
//
// User-interface thread only. The command buttons' pictures are made once
// per picture and kept for the program's life.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/propsheet.h"
#include "platform/fw/view.h"

class CPrmChartEditPageFilTab;
class CUieNewSheetView;

// Printer lines per page of a page `vert_size_mm` high: the page less 24 mm,
// in points, less an 18-point margin, in 12-point lines, less one line.
int UieSheetLinesPerPage(int vert_size_mm);
// Pages of a printout of `lines` lines with `header_lines` of header, `per_page`
// lines a page: rounded up (an exact fit adds no blank page), at least one.
int UieSheetPageCount(int lines, int header_lines, int per_page);

class CUieSheet : public fw::CPropertySheet {
  FW_DECLARE_DYNAMIC(CUieSheet)
 public:
  explicit CUieSheet(int button_slots);
  ~CUieSheet() override;

  // Places the tab control and the active page for a sheet area of that size.
  void LayoutPages(int width, int height, int flag = 0);
  // Widens the sheet (696 for a positioning document, 756 for parameters) and
  // makes it 55 pixels taller, for the command row.
  void GrowForCommandBar(bool positioning);

  int OnCreate(fw::CREATESTRUCT* cs) override;
  bool OnNotify(fw::WPARAM wparam, fw::LPARAM lparam, fw::LRESULT* result) override;

  bool m_bParam = false;
  fw::CFont m_font;
  std::vector<fw::CButton*> m_buttons;  // bottom-row buttons; the sheet views never fill it
  std::size_t m_nButtonSlots = 0;
};

enum ParamTreeMode : int {
  kTreeModeNone = -1,
  kTreeModeGroupMenu = 0,
  kTreeModePageList = 1,
  kTreeModeChanged = 2,
  kTreeModeFunctionGroup = 3,
};

class CUieParamTree : public fw::CTreeCtrl {
  FW_DECLARE_DYNAMIC(CUieParamTree)
 public:
  explicit CUieParamTree(CUieNewSheetView* view);
  bool IsFilterMode() const { return m_nMode > kTreeModePageList; }
  bool PreTranslateMessage(fw::MSG* msg) override;

  int m_nMode = kTreeModeNone;
  int m_nMask = 0;  // the filter's function-group mask (0 in the changed filter)

 private:
  void OnSelChanging(fw::NMHDR* hdr, fw::LRESULT* result);
  void OnSelChanged(fw::NMHDR* hdr, fw::LRESULT* result);
  CUieNewSheetView* view_;
};

class CUieNewSheetView : public fw::CScrollView {
  FW_DECLARE_DYNAMIC(CUieNewSheetView)
 public:
  static constexpr int kPageSlots = 7;
  static constexpr int kTreeItems = 7;
  static constexpr fw::UINT kTreeId = 55555;
  static constexpr fw::UINT kGroupButtonFirst = 33900;

  CUieNewSheetView();
  ~CUieNewSheetView() override;

  bool Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context = nullptr) override;
  void OnPrepareDC(fw::CDC* dc, fw::CPrintInfo* info = nullptr) override;
  void OnInitialUpdate() override;
  void OnActivateView(bool activate, fw::CView* activate_view, fw::CView* deactive_view) override;
  void OnActivateFrame(fw::UINT state, fw::CFrameWnd* frame) override;
  void OnDraw(fw::CDC* dc) override;
  bool OnPreparePrinting(fw::CPrintInfo* info) override;
  void OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnSize(fw::UINT type, int cx, int cy) override;

  // Sets the printout's last page for `lines` lines of the page the device holds.
  virtual void SetPrintPages(fw::CDC* dc, fw::CPrintInfo* info, int lines);
  // Lines the printout's header block takes.
  virtual int GetHeaderLines() { return 8; }

  // Shows or hides the sheet's tab control; every page window is hidden.
  void ShowSheetPages(bool show);
  void ShowGroupMenu();
  void ShowPageList();
  void ShowGroupFilter(int mask);
  // The name of the document set's function group of that mask (text 142 for 0).
  std::string GetGroupName(int mask);

  CUieSheet* GetSheet() const { return m_pSheet.get(); }
  CUieParamTree* GetTree() const { return m_pTree.get(); }
  CPrmChartEditPageFilTab* GetFilterPane() const { return m_pFilterPane.get(); }
  bool IsParamDocument() const { return m_bParam; }
  fw::CButton* GetGroupButton(int i) const { return m_groupButtons[static_cast<std::size_t>(i)].get(); }
  fw::HTREEITEM GetTreeItem(int i) const { return m_treeItems[static_cast<std::size_t>(i)]; }
  // The command button of `command` (null when the row has none).
  fw::CButton* GetCommandButton(fw::UINT command) const;

 protected:
  std::array<fw::CPropertyPage*, kPageSlots> m_pPages{};

 private:
  struct CommandEntry {
    std::unique_ptr<fw::CButton> button;
    int position = 0;  // 0: the top edge
  };

  bool CreateTree();
  bool CreateFilterPane();
  bool CreateGroupButtons();
  void BuildCommandBar();
  void FitSheetToView(fw::CFrameWnd* frame, int cx, int cy);
  void BuildTree();
  void SetGroupButtonTexts();
  void OnGroupButton(fw::UINT id);
  bool IsPositioningDocument() const;
  int SheetWidth() const;
  // The data set's five function groups (name, mask), empty for other documents.
  std::vector<std::pair<std::string, int>> FunctionGroups() const;

  std::unique_ptr<CUieSheet> m_pSheet;
  std::unique_ptr<CUieParamTree> m_pTree;
  fw::CFont m_treeFont;
  bool m_bParam = false;
  bool m_bLayoutDone = false;
  fw::HWND m_hSavedFocus = 0;
  std::unique_ptr<CPrmChartEditPageFilTab> m_pFilterPane;
  std::vector<CommandEntry> m_commands;
  std::array<std::unique_ptr<fw::CButton>, kTreeItems> m_groupButtons;
  std::array<fw::HTREEITEM, kTreeItems> m_treeItems{};
};
