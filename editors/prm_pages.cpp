#include "editors/prm_pages.h"

#include "platform/fw/ddx.h"

FW_IMPLEMENT_DYNAMIC(CPrmChartEditPageBase, CUieScalablePage)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage1, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage2, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage3, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage4, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage5, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage6, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPage7, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPageFil, CPrmChartEditPageBase)
FW_IMPLEMENT_DYNAMIC(CPrmChartEditPageFilTab, fw::CPropertyPage)

using namespace fw;

CPrmChartEditPageBase::CPrmChartEditPageBase(UINT template_id) : CUieScalablePage(template_id) {}
CPrmChartEditPageBase::~CPrmChartEditPageBase() = default;

void CPrmChartEditPageBase::SetRange(int first, int count, int group_index) {
  firstNumber = first;
  lastNumber = first + count - 1;
  groupIndex = group_index;
}

bool CPrmChartEditPageBase::CommitPendingEdit() { return true; }
int CPrmChartEditPageBase::GetCurrentParam() { return GetRowParam(currentRow); }
void CPrmChartEditPageBase::ShowParamInfo(int) {}
void CPrmChartEditPageBase::ApplyChangeHint(int, int) {}
void CPrmChartEditPageBase::RefreshGrid() {}
void CPrmChartEditPageBase::RefreshPastedBlock() {}
void CPrmChartEditPageBase::FillRows(bool, int) {}
int CPrmChartEditPageBase::GetRowParam(int row) {
  return row >= 0 && row < kPrmRowTableSize ? rowParam[static_cast<std::size_t>(row)] : 0;
}
int CPrmChartEditPageBase::CommitValue(IPrmPageDocument*) { return 0; }
void CPrmChartEditPageBase::OnRowsFilled(int) {}
bool CPrmChartEditPageBase::IsRowIncluded(IPrmPageDocument*, int number, int) {
  return number >= firstNumber && number <= lastNumber;
}
void CPrmChartEditPageBase::BeforeRow(const SPrdParaItem_Data&, int&) {}
void CPrmChartEditPageBase::ResetFill() {}
void CPrmChartEditPageBase::EnableEditControls(int) {}
bool CPrmChartEditPageBase::PreTranslateMessage(MSG* msg) { return CUieScalablePage::PreTranslateMessage(msg); }
LRESULT CPrmChartEditPageBase::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  return CUieScalablePage::WindowProc(msg, wparam, lparam);
}
bool CPrmChartEditPageBase::OnInitDialog() { return CUieScalablePage::OnInitDialog(); }
void CPrmChartEditPageBase::OnCancel() {}
bool CPrmChartEditPageBase::OnSetActive() { return CUieScalablePage::OnSetActive(); }
bool CPrmChartEditPageBase::OnKillActive() { return CommitPendingEdit(); }
void CPrmChartEditPageBase::OnSizeItems() {}
void CPrmChartEditPageBase::DoDataExchange(CDataExchange* dx) {
  CUieScalablePage::DoDataExchange(dx);
  DDX_Control(dx, mqd9::IDC_PRM_VALUE, m_editValue);
  DDX_Control(dx, mqd9::IDC_PRM_COMMENT, m_editComment);
  DDX_Control(dx, mqd9::IDC_PRM_SPIN, m_spin);
  DDX_Control(dx, mqd9::IDC_PRM_GRID, m_grid);
  DDX_Control(dx, mqd9::IDC_PRM_INITIAL, m_btnInitial);
}
void CPrmChartEditPageBase::OnPaint() { CUieScalablePage::OnPaint(); }
IPrmPageDocument* CPrmChartEditPageBase::GetDoc() { return document; }
SPrdParaItem_Data* CPrmChartEditPageBase::Record(int, int) { return nullptr; }
bool CPrmChartEditPageBase::IsFilterPage() const { return false; }

CPrmChartEditPage1::CPrmChartEditPage1(int set_count)
    : CPrmChartEditPageBase(mqd9::IDD_PRM_PAGE1), m_nSetCount(set_count) {
  SetRange(1, kPrdParaGroupSize, 0);
}
void CPrmChartEditPage1::RefreshGrid() { CPrmChartEditPageBase::RefreshGrid(); }
void CPrmChartEditPage1::OnSizeItems() { CPrmChartEditPageBase::OnSizeItems(); }

#define V9_PRM_GROUP_PAGE(n, id)                                         \
  CPrmChartEditPage##n::CPrmChartEditPage##n() : CPrmChartEditPageBase(id) { \
    SetRange(PrdParaNumber(n, 1), kPrdParaGroupSize, n - 1);             \
  }
V9_PRM_GROUP_PAGE(2, mqd9::IDD_PRM_PAGE2)
V9_PRM_GROUP_PAGE(3, mqd9::IDD_PRM_PAGE3)
V9_PRM_GROUP_PAGE(4, mqd9::IDD_PRM_PAGE4)
V9_PRM_GROUP_PAGE(5, mqd9::IDD_PRM_PAGE5)
V9_PRM_GROUP_PAGE(6, mqd9::IDD_PRM_PAGE6)
V9_PRM_GROUP_PAGE(7, mqd9::IDD_PRM_PAGE7)
#undef V9_PRM_GROUP_PAGE

CPrmChartEditPageFil::CPrmChartEditPageFil() : CPrmChartEditPageBase(mqd9::IDD_PRM_FILTER_PAGE) {}
bool CPrmChartEditPageFil::OnInitDialog() { return CPrmChartEditPageBase::OnInitDialog(); }
void CPrmChartEditPageFil::RefreshGrid() {}
void CPrmChartEditPageFil::RefreshPastedBlock() {}
void CPrmChartEditPageFil::FillRows(bool select_first, int filter_mask) {
  filterMask = filter_mask;
  CPrmChartEditPageBase::FillRows(select_first, filter_mask);
}
int CPrmChartEditPageFil::CommitValue(IPrmPageDocument*) { return 0; }
void CPrmChartEditPageFil::OnRowsFilled(int) {}
bool CPrmChartEditPageFil::IsRowIncluded(IPrmPageDocument*, int, int) { return false; }
void CPrmChartEditPageFil::BeforeRow(const SPrdParaItem_Data&, int&) {}
void CPrmChartEditPageFil::ResetFill() { lastGroupIndex = 0; }
void CPrmChartEditPageFil::RefreshCells() {}

CPrmChartEditPageFilTab::CPrmChartEditPageFilTab() : CPropertyPage(mqd9::IDD_PRM_FILTER_TAB) {}
CPrmChartEditPageFilTab::~CPrmChartEditPageFilTab() = default;
void CPrmChartEditPageFilTab::SetFilter(int mask, const char* title) {
  if (page_) page_->FillRows(true, mask);
  if (m_tab.m_hWnd) m_tab.SetItemText(0, title ? title : "");
}
void CPrmChartEditPageFilTab::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, mqd9::IDC_PRM_FILTER_TABS, m_tab);
}
bool CPrmChartEditPageFilTab::OnInitDialog() { return CPropertyPage::OnInitDialog(); }
void CPrmChartEditPageFilTab::OnSize(UINT type, int cx, int cy) { CPropertyPage::OnSize(type, cx, cy); }
