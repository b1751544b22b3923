/*
 * Shows the parameter document as a sheet of group pages with an optional filter pane, and carries
 * out the menu commands for transfer, files and printing. Commands act on the document's first set
 * or are posted to the page on show, and the document's change hints come back through OnUpdate to
 * the page that holds the parameter. Sending and saving first commit the edit still open in a
 * page. Operations that change the set as a whole bypass the hints, so they end by refreshing the
 * shown page. Printing builds a block of lines once and then lays out each page from it by
 * arithmetic.
 */
#include "editors/prm_edit_view.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "editors/print_cells.h"
#include "editors/prm_compare.h"
#include "editors/prm_dialogs.h"
#include "editors/prm_edit_doc.h"
#include "editors/prm_pages.h"
#include "link/core/connection.h"
#include "link/core/status.h"
#include "link/files/setup_files.h"
#include "link/texts/languages.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/resources.h"
#include "platform/loader/commands.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CPrmNewEditView, CUieNewSheetView)

namespace {

constexpr int kReadStatusTextSize = 400;
constexpr int kPageGroups = 7;

// Twips of the printout.
constexpr int kRuleLeft = 453;
constexpr int kTextLeft = 553;
constexpr int kLinePitch = 240;
constexpr int kListTop = -680;

// The send prompts by service kind: all values, changed values.
constexpr int kSendPrompts[3][2] = {{mqd9::IDS_PRM_SEND_ALL, mqd9::IDS_PRM_SEND_CHANGED},
                                    {mqd9::IDS_PRM_SEND_ALL_SYSTEM, mqd9::IDS_PRM_SEND_CHANGED_SYSTEM},
                                    {mqd9::IDS_PRM_SEND_ALL_SCP, mqd9::IDS_PRM_SEND_CHANGED_SCP}};

// Black rule across the page between two heights (either order).
void Rule(fw::CDC* dc, int width, int y1, int y2) {
  // In the twips mapping y grows upwards, so the larger value is the top edge: -724 and -692 give
  // a bar 32 twips high with its top at -692.
  const fw::CRect r(kRuleLeft, std::max(y1, y2), width - kRuleLeft, std::min(y1, y2));
  dc->FillSolidRect(&r, fw::RGB(0, 0, 0));
}

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32] = {}, time[32] = {};
  std::strftime(date, sizeof date, "%Y/%m/%d", &local);  // the short date of the Japanese locale
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  return std::string(date) + " - " + time;
}

}  // namespace

// Works out one page from its number alone, so pages can be printed in any order. On 210 by 297 mm
// the height is -16837. With 6 header lines, page 1 starts at -2120 and holds 13677 / 240 - 1 = 55
// lines, 1 to 55. Page 2 starts at -680, holds 61 and begins at 61 - 5 = 56; page 3 begins at 117.
// Any change to the line count must keep this joint without gap or overlap.
PrmPrintPage PrmPrintPageLayout(int page, int line_count, int horz_mm, int vert_mm, int header_lines) {
  PrmPrintPage p;
  p.width = static_cast<int>(horz_mm / 25.4 * 1440);
  p.height = -static_cast<int>(vert_mm / 25.4 * 1440);
  p.first_y = page == 1 ? kListTop - kLinePitch * header_lines : kListTop;
  p.lines = (p.first_y - p.height - 1040) / kLinePitch - 1;
  if (page == 1) {
    p.first_line = 1;
  } else {
    // Further pages hold the page-1 header's lines as list lines.
    const int further = (kListTop - p.height - 1040) / kLinePitch - 1;
    p.first_line = (page - 1) * further - (header_lines - 1);
  }
  p.last_line = std::min(p.first_line + p.lines - 1, line_count);
  return p;
}

CPrmNewEditView::CPrmNewEditView() {
  MapCommand(mqd9::ID_PRM_VIEW_SEND_CHANGED, [this] { Busy([this] { SendToAmp(false); }); });
  MapCommand(mqd9::ID_PRM_VIEW_SEND_ALL, [this] { Busy([this] { SendToAmp(true); }); });
  MapCommand(mqd9::ID_PRM_VIEW_READ_ALL, [this] { Busy([this] { ReadAllFromAmp(); }); });
  MapCommand(mqd9::ID_PRM_VIEW_COMPARE, [this] { Busy([this] { Compare(); }); });
  MapCommand(mqd9::ID_PRM_VIEW_INITIALISE, [this] { Busy([this] { Initialise(); }); });
  MapCommand(mqd9::ID_PRM_VIEW_FILE_INFO, [this] { FileInformation(); });
  MapCommand(mqd9::ID_PRM_VIEW_PARAM_INFO, [this] {
    if (fw::CWnd* owner = GetTopLevelOwner()) owner->PostMessage(fw::WM_COMMAND, motiq::ID_VIEW_INFO);
  });
  MapCommand(fw::ID_FILE_SAVE, [this] { Save(); });
  MapCommand(fw::ID_FILE_SAVE_AS, [this] { SaveAs(); });
  MapCommand(fw::ID_EDIT_COPY, [this] { ForwardToShownPage(mqd9::ID_PRM_PAGE_COPY); });
  MapCommand(fw::ID_EDIT_PASTE, [this] { ForwardToShownPage(mqd9::ID_PRM_PAGE_PASTE); });
  MapCommand(mqd9::ID_PRM_VIEW_INITIAL_VALUE, [this] { ForwardToShownPage(mqd9::ID_PRM_PAGE_INITIAL); });
  MapUpdate(fw::ID_EDIT_COPY, [](fw::CCmdUI* ui) { ui->Enable(true); });
  MapUpdate(fw::ID_EDIT_PASTE, [](fw::CCmdUI* ui) { ui->Enable(true); });
  // Off unless a page is on show and has a current parameter; 0 stands for none.
  MapUpdate(mqd9::ID_PRM_VIEW_INITIAL_VALUE, [this](fw::CCmdUI* ui) {
    CPrmChartEditPageBase* page = ShownPage();
    ui->Enable(page && page->GetCurrentParam() != 0);
  });
}

CPrmNewEditView::~CPrmNewEditView() = default;

CPrmNewEditDoc* CPrmNewEditView::GetDocument() const { return dynamic_cast<CPrmNewEditDoc*>(m_pDocument); }

template <class Fn>
void CPrmNewEditView::Busy(Fn fn) {
  // Marks a parameter transfer for as long as the command runs, dialogs included. The bit is
  // cleared at the end, not restored, so a nested call would end the mark too early for the outer
  // one.
  gwCommActivity |= kCommParameterTransfer;
  fn();
  gwCommActivity &= static_cast<std::uint16_t>(~kCommParameterTransfer);
}

bool CPrmNewEditView::Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
                             fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context) {
  auto* doc = context ? dynamic_cast<CPrmNewEditDoc*>(context->m_pCurrentDoc) : nullptr;
  m_pPages[0] = new CPrmChartEditPage1(doc ? doc->GetDataSetCount() : 1);
  m_pPages[1] = new CPrmChartEditPage2;
  m_pPages[2] = new CPrmChartEditPage3;
  m_pPages[3] = new CPrmChartEditPage4;
  // Without this support the last three groups get no page. GroupPage then has nothing to return
  // for them, which is why its callers test for null.
  if (PrmIsSupportScp()) {
    m_pPages[4] = new CPrmChartEditPage5;
    m_pPages[5] = new CPrmChartEditPage6;
    m_pPages[6] = new CPrmChartEditPage7;
  }
  return CUieNewSheetView::Create(class_name, window_name, style, rect, parent, id, context);
}

void CPrmNewEditView::OnInitialUpdate() {
  CUieNewSheetView::OnInitialUpdate();
  CUieSheet* sheet = GetSheet();
  if (fw::CTabCtrl* tab = sheet->GetTabControl(); tab && GetTree())
    tab->SetWindowPos(GetTree(), 0, 0, 0, 0, fw::SWP_NOMOVE | fw::SWP_NOSIZE | fw::SWP_NOACTIVATE);
  // Activating each page once creates its window. OnUpdate passes a hint only to a page that has
  // one, so a page never activated would miss changes.
  for (int i = 0; i < sheet->GetPageCount(); ++i) sheet->SetActivePage(i);
  sheet->SetActivePage(0);
  ShowSheetPages(false);
  sheet->SetFocus();
}

// ---- The dialogs on the document's edited set

CPrmNewDataSet* CPrmNewEditView::EditedSet() const {
  CPrmNewEditDoc* doc = GetDocument();
  return doc && doc->GetDataSetCount() > 0 ? doc->GetDataSet(0) : nullptr;
}

void CPrmNewEditView::Compare() {
  CUieCmpDlg dlg(this, GetDocument(), EditedSet());
  dlg.DoModal();
}

void CPrmNewEditView::Initialise() {
  CUieInit2Dlg dlg(GetDocument(), this, EditedSet());
  // The dialog can change the set directly, without ChangeValue and its hints, so the page has to
  // be told to show the new values.
  if (dlg.DoModal() == fw::IDOK) RefreshShownPage();
}

void CPrmNewEditView::FileInformation() {
  CUiePropertyDlg dlg(GetParent(), GetDocument());
  dlg.DoModal();
}

CPrmChartEditPageBase* CPrmNewEditView::GroupPage(int index) const {
  if (index < 0 || index >= kPageGroups) return nullptr;
  return dynamic_cast<CPrmChartEditPageBase*>(m_pPages[static_cast<std::size_t>(index)]);
}

// The upper 16 bits of the hint hold a base plus the parameter number, the lower 16 the set index.
// A group base plus 5 with a low half of 0 means parameter 5 of set 0. The filter base is tested
// first, so it must stay the larger of the two, or group hints would never be reached.
void CPrmNewEditView::OnUpdate(fw::CView*, fw::LPARAM hint, fw::CObject*) {
  const auto h = static_cast<std::uint32_t>(hint);
  const int high = static_cast<int>(h >> 16), index = static_cast<int>(h & 0xFFFF);
  if (high >= kPrmHintBaseFilterPage) {
    if (CPrmChartEditPageFilTab* pane = GetFilterPane(); pane && pane->GetPage() && pane->GetPage()->m_hWnd)
      pane->GetPage()->ApplyChangeHint(high - kPrmHintBaseFilterPage, index);
    return;
  }
  if (high >= kPrmHintBaseGroupPage) {
    const int number = high - kPrmHintBaseGroupPage;
    if (number < 1 || number > kPrdParaCount) return;
    // Numbers start at 1, so 1 is subtracted before dividing: the last number of a group still
    // falls on that group's page.
    if (CPrmChartEditPageBase* page = GroupPage((number - 1) / kPrdParaGroupSize); page && page->m_hWnd)
      page->ApplyChangeHint(number, index);
  }
}

// ---- The shown page

bool CPrmNewEditView::FilterPaneShown() const {
  CPrmChartEditPageFilTab* pane = GetFilterPane();
  // Tests the pane's own style bit, which is independent of whether its parent windows are
  // visible.
  return pane && pane->m_hWnd && (pane->GetStyle() & fw::WS_VISIBLE) != 0;
}

CPrmChartEditPageBase* CPrmNewEditView::ShownPage() {
  if (FilterPaneShown()) {
    CPrmChartEditPageFil* page = GetFilterPane()->GetPage();
    return page && page->m_hWnd ? page : nullptr;
  }
  auto* page = dynamic_cast<CPrmChartEditPageBase*>(GetSheet() ? GetSheet()->GetActivePage() : nullptr);
  return page && page->m_hWnd ? page : nullptr;
}

void CPrmNewEditView::RefreshShownPage() {
  CPrmChartEditPageBase* page = ShownPage();
  if (!page) return;
  page->ShowParamInfo(0);
  // Posted, not sent, so the page redraws once the current command has returned to the message
  // loop.
  page->PostMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  if (FilterPaneShown()) RedrawWindow(nullptr, nullptr, fw::RDW_INVALIDATE | fw::RDW_UPDATENOW);
}

void CPrmNewEditView::ForwardToShownPage(fw::UINT command) {
  if (CPrmChartEditPageBase* page = ShownPage()) page->PostMessage(fw::WM_COMMAND, command);
}

// Besides testing, this commits the edit still open in the shown page, so call it before the set
// is sent or saved. It returns 1 only if that commit is refused. With the tab control visible the
// active page counts, otherwise the filter pane's page; having no page or no window counts as no
// error.
int CPrmNewEditView::HasEditError() {
  CPrmChartEditPageBase* page = nullptr;
  fw::CTabCtrl* tab = GetSheet() ? GetSheet()->GetTabControl() : nullptr;
  if (tab && (tab->GetStyle() & fw::WS_VISIBLE) != 0) {
    fw::CPropertyPage* active = GetSheet()->GetActivePage();
    for (int i = 0; i < kPageGroups && active; ++i)
      if (m_pPages[static_cast<std::size_t>(i)] == active) page = GroupPage(i);
  } else if (CPrmChartEditPageFilTab* pane = GetFilterPane()) {
    page = pane->GetPage();
  }
  if (!page || !page->m_hWnd) return 0;
  return page->CommitPendingEdit() ? 0 : 1;
}

// ---- Amplifier commands

int CPrmNewEditView::SendToAmp(bool write_all) {
  if (HasEditError()) {
    srvUieWarnBoxId(mqd9::IDS_PRM_SEND_EDIT_ERROR);
    return -1;
  }
  CPrmNewDataSet& set = *GetDocument()->GetDataSet(0);
  int k = set.GetKindTableEntry(kPrmKindTableServiceKind);
  // An entry outside the prompt table falls back to its first row, which keeps the index valid.
  if (k < 0 || k > 2) k = 0;
  const int prompt = kSendPrompts[k][write_all ? 0 : 1];
  const int answer = srvUieMsgBoxId(static_cast<fw::UINT>(prompt), fw::MB_OKCANCEL | fw::MB_ICONINFORMATION);
  fw::CWaitCursor wait;
  int result = OncSigned(kOncCancelled);
  if (answer == fw::IDOK) {
    // The only registered slot, else the selected station's: a fixed slot may be unused.
    const int station = GetDefaultAmpNo(srvPrd_CurAmpKyoku_Rd());
    if (station <= 0) {
      result = OncSigned(kOncRowUnused);  // nothing to send to: say so
      RefreshShownPage();
    } else {
      result = set.WriteAmp(station, write_all);
      // The page is refreshed after a failed write as well as after a good one; only a cancelled
      // one leaves it alone.
      if (result != OncSigned(kOncCancelled)) RefreshShownPage();
    }
  }
  srvUieErrorBox(result);
  return result;
}

// Reads into a copy and replaces the document's set only when the read has succeeded, so
// declining, cancelling or a failed read leaves the sheet as it was. The copy starts from the
// current set with its error marks cleared.
void CPrmNewEditView::ReadAllFromAmp() {
  if (srvUieMsgBoxId(mqd9::IDS_PLD_READ_FROM_AMP_ASK, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) != fw::IDOK) return;
  CPrmNewEditDoc* doc = GetDocument();
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  auto read = std::make_unique<CPrmNewDataSet>(kPrmKindSdp);
  static_cast<SPrdNewPara_Data&>(*read) = set;
  read->PrmKind = set.PrmKind;
  for (int n = 1; n <= read->Count(); ++n) read->GetParam(n).Error = 0;
  read->SetKind(set.Kind);

  const int station = srvPrd_CurAmpKyoku_Rd();
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  // Empty or non-numeric station text becomes 0, and no question is asked then. A sheet from
  // station 3 read while station 5 is selected does raise it, provided a medium is set and the
  // link unit is 0.
  const int sheet_station = std::atoi(PrdGetText(set.Station).c_str());
  if (setup.Medium != 0 && sheet_station != 0 && srvPrd_LinkUnit_Rd() == 0 && sheet_station != station &&
      srvUieMsgBoxId(mqd9::IDS_PRM_READ_OTHER_STATION, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) != fw::IDOK)
    return;

  const int status = read->ReadAmp(station);
  if (status != 0) {
    if (status == OncSigned(kOncModelRefused)) {
      srvUieWarnBoxWnd(fw::LoadString(mqd9::IDS_PLD_AMP_NOT_THIS_SERIES).c_str(), this);
    } else {
      char text[kReadStatusTextSize] = {};
      srvPrd_ErrMsg_Rd(static_cast<OncStatus>(status), kReadStatusTextSize, text);
      srvUieWarnBoxWnd(text, this);
    }
    return;
  }
  // The file path is carried over before the copy back, so the sheet stays tied to its file
  // although its values now come from the amplifier.
  PrdSetText(read->FilePath, PrdGetText(set.FilePath));
  static_cast<SPrdNewPara_Data&>(set) = *read;
  set.PrmKind = read->PrmKind;
  RefreshShownPage();
  std::string title;
  if (!doc->GetPathName().empty()) {
    const std::string& path = doc->GetPathName();
    title = std::string(win::PathFileName(path));
  } else {
    title = doc->GetTitle();
    // SetTitle appends the identity texts after blanks, so the old ones are cut off here;
    // otherwise each read would make the title longer.
    if (const std::size_t blank = title.find(' '); blank != std::string::npos) title.resize(blank);
  }
  doc->SetTitle(title.c_str());
}

// ---- Files

void CPrmNewEditView::Save() {
  if (HasEditError()) {
    srvUieWarnBoxId(mqd9::IDS_PLD_SAVE_FAILED);
    return;
  }
  CPrmNewEditDoc* doc = GetDocument();
  // A document that has never had a file has no path, so saving it asks for one.
  if (doc->GetPathName().empty()) {
    SaveAs();
    return;
  }
  const std::string path = doc->GetPathName();
  // A failed save has told its cause in its own box.
  if (doc->DoSave(path.c_str())) srvUieWarnBoxId(mqd9::IDS_PLD_SAVED);
}

void CPrmNewEditView::SaveAs() {
  if (HasEditError()) {
    srvUieWarnBoxId(mqd9::IDS_PLD_SAVE_FAILED);
    return;
  }
  CPrmNewEditDoc* doc = GetDocument();
  const std::string path = srvUieSaveFileSel(doc);
  // An empty path means that no file was chosen, and nothing is written.
  if (path.empty()) return;
  doc->DoSave(path.c_str());  // a failure tells its cause itself
}

// ---- Printing

bool CPrmNewEditView::OnPreparePrinting(fw::CPrintInfo* info) { return DoPreparePrinting(info); }

// Prepares what all pages share: the font, the line block and the page count. The block and the
// font must live until OnEndPrinting, because the print info and the block hold plain pointers to
// them.
void CPrmNewEditView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
  print_block_ = std::make_unique<SPrdNewParaPrint_Data>();
  print_font_ = std::make_unique<fw::CFont>();
  const int lang = CICMCountry().GetLangID();
  const bool large = lang == 1041 || lang == 1042 || lang == 2052;
  print_font_->CreatePointFont(large ? 1800 : 1600, fw::LoadString(mqd9::IDS_PLD_PRINT_FONT).c_str());
  print_block_->Font = print_font_.get();
  PrdPrintDevice device;
  device.pageHeight = static_cast<int>(dc->GetDeviceCaps(fw::VERTSIZE) / 25.4 * 1440);
  device.lineHeight = kLinePitch;
  {
    // The lines stay between the rules: the range texts wrap at their right end.
    const int saved = dc->SaveDC();
    // Line width is measured with the mapping mode and font used for printing, otherwise the count
    // of cells would not fit the page. RestoreDC then undoes both settings.
    dc->SetMapMode(fw::MM_TWIPS);
    dc->SelectObject(print_font_.get());
    const int width = static_cast<int>(dc->GetDeviceCaps(fw::HORZSIZE) / 25.4 * 1440);
    device.lineChars = PrintLineCells(dc, kTextLeft, width - kRuleLeft);
    dc->RestoreDC(saved);
  }
  CUieParamTree* tree = GetTree();
  const int status = srvPrd_NewParaPrint_Mak(GetDocument()->GetDataSet(0), print_block_.get(), PrmIsSupportScp() ? 1 : 0,
                                             tree && tree->IsFilterMode() ? 1 : 0, tree ? tree->m_nMask : 0, &device);
  if (status != 0) {
    // Nothing to print: the block goes and no page is taken from it.
    srvUieErrorBox(status);
    print_block_.reset();
    info->m_lpUserData = nullptr;
    info->SetMaxPage(0);
    info->m_bContinuePrinting = false;
    return;
  }
  info->m_lpUserData = print_block_.get();
  // Comes last because the page count depends on the number of lines just built.
  SetPrintPages(dc, info, print_block_->LineCount);
}

void CPrmNewEditView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
  const auto* block = static_cast<const SPrdNewParaPrint_Data*>(info->m_lpUserData);
  // Without a block there is nothing to draw; OnBeginPrinting leaves the pointer null when
  // building fails.
  if (!block) return;
  const int page = static_cast<int>(info->m_nCurPage);
  const PrmPrintPage p = PrmPrintPageLayout(page, block->LineCount, dc->GetDeviceCaps(fw::HORZSIZE),
                                            dc->GetDeviceCaps(fw::VERTSIZE), GetHeaderLines());
  dc->SetMapMode(fw::MM_TWIPS);
  dc->SetBkMode(fw::TRANSPARENT);
  fw::CFont* old_font = dc->SelectObject(print_font_.get());
  dc->SetTextAlign(fw::TA_LEFT | fw::TA_TOP);
  if (page == 1) {
    // A long file name is cut at the rules' end, as every text stays between them.
    const int cells = PrintLineCells(dc, kTextLeft, p.width - kRuleLeft);
    Rule(dc, p.width, -724, -692);
    char text[512];
    // The title: the file's name, or the fixed text of a set not kept in one.
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_PLD_PRINT_FILE_NAME).c_str(), block->Title.c_str());
    dc->TextOut(kTextLeft, -800, PrintFitCells(text, cells));
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_PLD_PRINT_FILE_KIND).c_str(), block->KindText.c_str());
    dc->TextOut(kTextLeft, -1040, PrintFitCells(text, cells));
    dc->TextOut(kTextLeft, -1280, PrintFitCells(block->IdentText, cells));
    Rule(dc, p.width, -1564, -1532);
  }
  const int y0 = p.first_y;
  Rule(dc, p.width, y0 - 44, y0 - 12);
  dc->TextOut(kTextLeft, y0 - 120, block->Caption);
  Rule(dc, p.width, y0 - 412, y0 - 396);
  // On a further page the list top is -680, so the caption stands at -800 and the first lines at
  // -1160 and -1400.
  int y = y0 - 480;
  for (int line = p.first_line; line <= p.last_line; ++line) {
    if (line >= 1 && line <= static_cast<int>(block->Lines.size()))
      dc->TextOut(kTextLeft, y, block->Lines[static_cast<std::size_t>(line - 1)]);
    y -= kLinePitch;
    // GroupEnd holds line numbers counted from 1 over the whole list, not per page. If the line at
    // -1160 ends a group, y is -1400, the rule fills -1430 to -1414 and the next line moves down
    // to -1460.
    if (std::find(std::begin(block->GroupEnd), std::end(block->GroupEnd), line) != std::end(block->GroupEnd)) {
      Rule(dc, p.width, y - 30, y - 14);
      y -= 60;
    }
  }
  Rule(dc, p.width, y - 44, y - 12);

  dc->SetTextAlign(fw::TA_RIGHT | fw::TA_TOP);
  dc->TextOut(p.width - 100, -100, LocalStamp());
  char footer[64];
  std::snprintf(footer, sizeof footer, "%d / %d", page, static_cast<int>(info->GetMaxPage()));
  dc->SetTextAlign(fw::TA_CENTER | fw::TA_TOP);
  // The page height is negative, so adding 340 places the footer above the bottom edge.
  dc->TextOut(p.width / 2, p.height + 340, footer);
  // Takes the print font out of the device context before OnEndPrinting deletes it.
  dc->SelectObject(old_font);
}

void CPrmNewEditView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
  print_font_.reset();
  print_block_.reset();
  // The block is gone by now, so the pointer is cleared before the base class gets the print info.
  info->m_lpUserData = nullptr;
  CUieNewSheetView::OnEndPrinting(dc, info);
}
