#pragma once
// The parameter editor's view: one page per parameter group on the sheet view
// host (four, or seven with [Motiq] Scp), the editor's commands (send changed
// or all values, read all values, compare, initialise, file information,
// save, save as, copy, paste, initial value,
// the parameter information window), the routing of the document's change
// hints to the page that shows the parameter, and the printout of the
// parameter list.
//
// User-interface thread only.
#include <memory>

#include "editors/sheet_view.h"
#include "link/parameters/parameter_edit.h"

class CPrmNewEditDoc;
class CPrmNewDataSet;
class CPrmChartEditPageBase;

// Where the lines of a printout go on a page, in twips (y grows upwards from
// the page's top edge at 0; `height` is negative).
struct PrmPrintPage {
  int width = 0, height = 0;
  int first_y = 0;                  // the list's top
  int lines = 0;                    // lines this page holds
  int first_line = 0, last_line = 0;  // 1-based, inclusive; last < first when none
};
// The layout of page `page` (1-based) of a printout of `line_count` lines on a
// page of `horz_mm` x `vert_mm`, with `header_lines` lines of header on page 1.
PrmPrintPage PrmPrintPageLayout(int page, int line_count, int horz_mm, int vert_mm, int header_lines = 5);

class CPrmNewEditView : public CUieNewSheetView {
  FW_DECLARE_DYNCREATE(CPrmNewEditView)
 public:
  CPrmNewEditView();
  ~CPrmNewEditView() override;

  CPrmNewEditDoc* GetDocument() const;

  bool Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context = nullptr) override;
  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* hint_object) override;
  bool OnPreparePrinting(fw::CPrintInfo* info) override;
  void OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnPrint(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;
  int GetHeaderLines() override { return 5; }

  // Statuses: 0 done, -31 cancelled, -1 refused for an edit error, else the services'.
  int SendToAmp(bool write_all);
  void ReadAllFromAmp();
  // The compare, initialise and file-information dialogs on the edited set.
  void Compare();
  void Initialise();
  void FileInformation();
  void Save();
  void SaveAs();

  // Non-zero when the pending cell edit of the shown page cannot be committed
  // (the page has told the user).
  int HasEditError();
  // The page that is shown: the filter pane's while it is visible, else the
  // sheet's active page; null when none has a window.
  CPrmChartEditPageBase* ShownPage();
  void RefreshShownPage();
  void ForwardToShownPage(fw::UINT command);
  // The group page of that index (0..6), null when the view has none.
  CPrmChartEditPageBase* GroupPage(int index) const;

 private:
  // A command that talks to the amplifier, with the editor's busy bit set.
  template <class Fn>
  void Busy(Fn fn);
  bool FilterPaneShown() const;
  CPrmNewDataSet* EditedSet() const;

  std::unique_ptr<SPrdNewParaPrint_Data> print_block_;
  std::unique_ptr<fw::CFont> print_font_;
};
