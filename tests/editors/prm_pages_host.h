#pragma once
// A parameter window for the pages: a document of data sets filled from the
// installed definition tables, a view that puts the group pages in a child
// sheet and the filtered page's container beside it and routes the change
// hints to them, in the parameter frame with a picture pane that records
// what it is asked to show. Include it in one source file of a program.
#include <memory>
#include <string>
#include <vector>

#include "editors/prm_pages.h"
#include "link/parameters/parameter_edit.h"
#include "platform/fw/fw.h"
#include "uikit/frames.h"

namespace prm_pages_test {

class PagesDoc : public fw::CDocument, public IPrmPageDocument {
  FW_DECLARE_DYNCREATE(PagesDoc)
 public:
  static inline int set_count = 1;
  std::vector<std::unique_ptr<CPrmNewDataSet>> sets;
  std::vector<fw::LPARAM> hints;

  bool OnNewDocument() override {
    if (!fw::CDocument::OnNewDocument()) return false;
    for (int i = 0; i < set_count; ++i) {
      sets.push_back(std::make_unique<CPrmNewDataSet>());
      if (sets.back()->LoadInitialValues() != 0) return false;
      std::snprintf(sets.back()->Title, sizeof sets.back()->Title, "SET%d", i);
    }
    return true;
  }
  int GetDataSetCount() override { return static_cast<int>(sets.size()); }
  CPrmNewDataSet* GetDataSet(int index) override { return sets[static_cast<std::size_t>(index)].get(); }
  int ChangeValue(int number, double value, int index, int hint_base) override {
    const int rc = srvPrd_NewPara_Dat_Chg(GetDataSet(index), number, value);
    if (rc != 0) return rc;
    SetModifiedFlag(true);
    hints.push_back(PrmChangeHint(number, index, hint_base));
    UpdateAllViews(nullptr, hints.back());
    return 0;
  }
  int ResetValue(int number, int index, int hint_base) override {
    const int rc = IPrmPageDocument::ResetValue(number, index, hint_base);
    if (rc == 0) hints.push_back(PrmChangeHint(number, index, hint_base));
    return rc;
  }
};
FW_IMPLEMENT_DYNCREATE(PagesDoc, fw::CDocument)

class PagesView : public fw::CView {
  FW_DECLARE_DYNCREATE(PagesView)
 public:
  // The pages outlive the sheet that points at them.
  std::vector<std::unique_ptr<CPrmChartEditPageBase>> pages;
  fw::CPropertySheet sheet;
  CPrmChartEditPageFilTab filter;

  int OnCreate(fw::CREATESTRUCT* cs) override {
    if (fw::CView::OnCreate(cs) == -1) return -1;
    auto* doc = dynamic_cast<PagesDoc*>(GetDocument());
    pages.push_back(std::make_unique<CPrmChartEditPage1>(doc ? doc->GetDataSetCount() : 1));
    pages.push_back(std::make_unique<CPrmChartEditPage2>());
    pages.push_back(std::make_unique<CPrmChartEditPage3>());
    pages.push_back(std::make_unique<CPrmChartEditPage4>());
    if (PrmIsSupportScp()) {
      pages.push_back(std::make_unique<CPrmChartEditPage5>());
      pages.push_back(std::make_unique<CPrmChartEditPage6>());
      pages.push_back(std::make_unique<CPrmChartEditPage7>());
    }
    for (auto& p : pages) sheet.AddPage(p.get());
    if (!sheet.Create(this, fw::WS_CHILD | fw::WS_VISIBLE)) return -1;
    sheet.MoveWindow(0, 0, 820, 640);
    if (!filter.Create(mqd9::IDD_PRM_FILTER_TAB, &sheet)) return -1;
    filter.MoveWindow(0, 0, 820, 640);
    filter.ShowWindow(fw::SW_HIDE);
    return 0;
  }
  void OnInitialUpdate() override {
    fw::CView::OnInitialUpdate();
    // Every page once, so that all page windows exist, then the first.
    for (int i = sheet.GetPageCount() - 1; i >= 0; --i) sheet.SetActivePage(i);
    pages[0]->PostMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  }
  void OnUpdate(fw::CView*, fw::LPARAM hint, fw::CObject*) override {
    const int high = static_cast<int>(static_cast<std::uint32_t>(hint) >> 16), index = static_cast<int>(hint & 0xFFFF);
    if (high >= kPrmHintBaseFilterPage) {
      filter.GetPage()->ApplyChangeHint(high - kPrmHintBaseFilterPage, index);
    } else if (high >= kPrmHintBaseGroupPage) {
      const int n = high - kPrmHintBaseGroupPage;
      const std::size_t page = n == 0 ? 1 : static_cast<std::size_t>((n - 1) / kPrdParaGroupSize);
      if (n <= kPrdParaCount && page < pages.size()) pages[page]->ApplyChangeHint(n, index);
    }
  }
  void OnDraw(fw::CDC*) override {}
  CPrmChartEditPageBase& Page(int i) { return *pages[static_cast<std::size_t>(i)]; }
  CPrmChartEditPageFil& Filtered() { return *filter.GetPage(); }
  void ShowFilter(int mask, const char* title) {
    sheet.GetTabControl()->ShowWindow(fw::SW_HIDE);
    for (auto& p : pages)
      if (p->m_hWnd) p->ShowWindow(fw::SW_HIDE);
    filter.SetFilter(mask, title);
    filter.ShowWindow(fw::SW_SHOW);
  }
};
FW_IMPLEMENT_DYNCREATE(PagesView, fw::CView)

// The picture pane: the last key it was given and how often it was cleared.
class InfoPane : public fw::CView, public IParamInfoPane {
  FW_DECLARE_DYNCREATE(InfoPane)
 public:
  static inline std::vector<std::string> keys;
  static inline int clears = 0;
  void OnDraw(fw::CDC*) override {}
  void ClearPicture(int) override { ++clears; }
  void SetPictureFile(const char* key) override { keys.emplace_back(key ? key : ""); }
};
FW_IMPLEMENT_DYNCREATE(InfoPane, fw::CView)

// The main frame with one parameter window open on a new document.
struct PagesWindow {
  fw::CMDIFrameWnd* main = nullptr;
  fw::CMultiDocTemplate* tmpl = nullptr;
  PagesDoc* doc = nullptr;
  PagesView* view = nullptr;

  bool Open(fw::CWinApp& app, int sets = 1) {
    InfoPane::keys.clear();
    InfoPane::clears = 0;
    PagesDoc::set_count = sets;
    main = new fw::CMDIFrameWnd;
    if (!main->CreateFrame("Motiq", fw::WS_OVERLAPPEDWINDOW | fw::WS_VISIBLE, fw::CRect(0, 0, 1000, 900), nullptr))
      return false;
    app.m_pMainWnd = main;
    CPrmChildFrame::SetInfoPaneClass(FW_RUNTIME_CLASS(InfoPane));
    tmpl = new fw::CMultiDocTemplate(130, FW_RUNTIME_CLASS(PagesDoc), FW_RUNTIME_CLASS(CPrmChildFrame),
                                     FW_RUNTIME_CLASS(PagesView));
    app.AddDocTemplate(tmpl);
    doc = dynamic_cast<PagesDoc*>(tmpl->OpenDocumentFile(nullptr));
    if (!doc) return false;
    view = dynamic_cast<PagesView*>(doc->GetFirstView());
    if (view) view->GetParentFrame()->MoveWindow(0, 0, 900, 860);
    return view != nullptr;
  }
  void Close(fw::CWinApp& app) {
    if (main && main->m_hWnd) main->DestroyWindow();
    main = nullptr;  // the frame deletes itself
    app.m_pMainWnd = nullptr;
    CPrmChildFrame::SetInfoPaneClass(nullptr);
  }
};

}  // namespace prm_pages_test
