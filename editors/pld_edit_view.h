#pragma once
// The positioning data editor's views, one per record layout: the sheet view
// with the layout's edit page as its only page, the commands that act on the
// whole document (write changed or all points, read from the amplifier,
// compare, initialise, file information), the
// edit commands passed to the page while it is the active page, and the
// printout of the point list.
//
// User-interface thread only.
#include <memory>

#include "editors/sheet_view.h"

class CPldEditDocBase;
class CPldChartEditPageBase;
class CPldDataSetBase;

// Where the lines of a positioning printout go on page `page` (1-based) of a
// page of `vert_mm` millimetres: the line area's top (twips, y negative
// downwards), the lines it holds and the first and last point line (1-based;
// last < first when none).
struct PldPrintPage {
  int first_y = 0, lines = 0, first_line = 1, last_line = 0;
};
PldPrintPage PldPrintPageLayout(int page, int line_count, int vert_mm);
// Pages for `line_count` point lines on that paper: every line on exactly one page.
int PldPrintPageCount(int line_count, int vert_mm);

class CPldEditViewBase : public CUieNewSheetView {
  FW_DECLARE_DYNAMIC(CPldEditViewBase)
 public:
  CPldEditViewBase();
  ~CPldEditViewBase() override;

  CPldEditDocBase* GetPldDocument() const;
  CPldChartEditPageBase* GetPage() const;

  bool Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context = nullptr) override;
  bool OnPreparePrinting(fw::CPrintInfo* info) override;
  void OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnPrint(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;

  // Statuses: 0 done, -31 cancelled, else the services'.
  int WriteToAmp(bool send_all);
  int ReadFromAmp();
  // The compare dialog, the initialise dialog (the page redrawn on OK) and
  // the file information.
  void Compare();
  void Initialise();
  void ShowFileInfo();

 protected:
  virtual CPldChartEditPageBase* MakePage() = 0;

 private:
  template <class Fn>
  void Busy(Fn fn);
  bool PageActive() const;
  void ForwardEdit(fw::UINT page_command, bool post);

  struct PrintBlock;
  std::unique_ptr<PrintBlock> print_;
};

class CPldEditView : public CPldEditViewBase {
  FW_DECLARE_DYNCREATE(CPldEditView)
 protected:
  CPldChartEditPageBase* MakePage() override;
};

class CPldTqEditView : public CPldEditViewBase {
  FW_DECLARE_DYNCREATE(CPldTqEditView)
 protected:
  CPldChartEditPageBase* MakePage() override;
};
