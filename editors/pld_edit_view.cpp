/*
 * Runs the positioning data editor's view: it turns menu commands into amplifier transfers,
 * dialogs or page commands, and prints the point list. The constructor maps the commands;
 * transfers, initialising and comparing run through Busy, which marks the document's layout as
 * active in the shared gwCommActivity word. Transfers work on the document's data set and then
 * have the page window, if there is one, refresh itself. Printing has three stages:
 * OnBeginPrinting builds a PrintBlock and counts the pages, OnPrint draws one page from that
 * block, and OnEndPrinting frees it.
 */
#include "editors/pld_edit_view.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "editors/pld_compare.h"
#include "editors/pld_dialogs.h"
#include "editors/pld_edit_doc.h"
#include "editors/pld_edit_page.h"
#include "editors/print_cells.h"
#include "link/core/status.h"
#include "link/positioning/positioning_print.h"
#include "link/texts/languages.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/fw.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(CPldEditViewBase, CUieNewSheetView)
FW_IMPLEMENT_DYNCREATE(CPldEditView, CPldEditViewBase)
FW_IMPLEMENT_DYNCREATE(CPldTqEditView, CPldEditViewBase)

namespace {

// Twips of the printout.
constexpr int kRuleLeft = 453, kRuleRight = 253;
constexpr int kTextLeft = 553;
constexpr int kLinePitch = 240;
constexpr int kAreaTop = -1100;      // later pages
constexpr int kFirstAreaTop = -1600;  // page 1, below its file block
constexpr int kCaptionLines = 3;     // two caption lines and a rule

int PageHeight(int vert_mm) { return static_cast<int>(vert_mm / 25.4 * 1440); }
// Point lines a page holds below its captions.
int PointLines(int area_top, int vert_mm) {
  // area_top is negative, so adding it takes the head of the page off the height, and 1040 twips
  // stay free below. On 297 mm (16837 twips) page 1 gives (-1600 + 16837 - 1040) / 240 - 1 = 58,
  // less 3 caption lines = 55 points; later pages hold 57.
  const int lines = (area_top + PageHeight(vert_mm) - 1040) / kLinePitch - 1;
  // At least one line per page, even on very short paper: PldPrintPageCount would otherwise never
  // reach the last line.
  return std::max(lines - kCaptionLines, 1);
}

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32] = {}, time[32] = {};
  std::strftime(date, sizeof date, "%Y/%m/%d", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  return std::string(date) + " - " + time;
}

}  // namespace

PldPrintPage PldPrintPageLayout(int page, int line_count, int vert_mm) {
  PldPrintPage p;
  const int first = PointLines(kFirstAreaTop, vert_mm), later = PointLines(kAreaTop, vert_mm);
  p.first_y = page <= 1 ? kFirstAreaTop : kAreaTop;
  p.lines = page <= 1 ? first : later;
  p.first_line = page <= 1 ? 1 : 1 + first + (page - 2) * later;
  p.last_line = std::min(p.first_line + p.lines - 1, line_count);
  return p;
}

int PldPrintPageCount(int line_count, int vert_mm) {
  // Starts at 1, so an empty list still prints one page with its captions: last_line is then 0,
  // which is not below line_count.
  int pages = 1;
  while (PldPrintPageLayout(pages, line_count, vert_mm).last_line < line_count) ++pages;
  return pages;
}

// What the printout shows, made when the job begins.
struct CPldEditViewBase::PrintBlock {
  std::string title, caption, sub_caption, model_line;
  std::vector<std::string> lines;
  fw::CFont font;
};

namespace {
// Lets one routine serve both record layouts: `make` fills a block of the layout's own type and
// the texts are copied out of it. On a nonzero status it returns before touching the outputs.
template <class Block, class Rec>
int MakeBlock(const Rec& rec, int (*make)(const Rec&, Block&), std::string& title, std::string& caption,
              std::string& sub, std::string& model, std::vector<std::string>& lines) {
  auto block = std::make_unique<Block>();
  const int status = make(rec, *block);
  if (status != 0) return status;
  title = PrdGetText(block->Title);
  caption = PrdGetText(block->Caption);
  sub = PrdGetText(block->SubCaption);
  model = PrdGetText(block->ModelLine);
  // LineCount is held to the size of the Lines array, so a count out of range cannot make the loop
  // read past it.
  const int count = std::clamp<int>(block->LineCount, 0, static_cast<int>(std::size(block->Lines)));
  for (int i = 0; i < count; ++i) lines.push_back(PrdGetText(block->Lines[i]));
  return 0;
}
int Make1(const SPrdPld_Data& r, SPrdPldPrint_Data& b) { return srvPrd_ItiDatPrint_mak(r, b); }
int Make2(const SPrdPldTq_Data& r, SPrdPldTqPrint_Data& b) { return srvPrd_ItiTqDatPrint_mak(r, b); }
}  // namespace

CPldEditViewBase::CPldEditViewBase() {
  MapCommand(mqd9::ID_PRM_VIEW_SEND_CHANGED, [this] { Busy([this] { WriteToAmp(false); }); });
  MapCommand(mqd9::ID_PRM_VIEW_SEND_ALL, [this] { Busy([this] { WriteToAmp(true); }); });
  MapCommand(mqd9::ID_PRM_VIEW_READ_ALL, [this] { Busy([this] { ReadFromAmp(); }); });
  MapCommand(mqd9::ID_PRM_VIEW_INITIALISE, [this] { Busy([this] { Initialise(); }); });
  MapCommand(mqd9::ID_PRM_VIEW_FILE_INFO, [this] { ShowFileInfo(); });
  MapCommand(mqd9::ID_PRM_VIEW_COMPARE, [this] { Busy([this] { Compare(); }); });
  struct Edit {
    fw::UINT command, page_command;
    bool post;
  };
  // Each row pairs a menu command with the page's own command. Only delete is posted, so the page
  // handles it after this command's handler has returned; the others are sent and finish first.
  static constexpr Edit kEdits[] = {{fw::ID_EDIT_COPY, mqd9::IDC_PLD_COPY, false},
                                    {fw::ID_EDIT_CUT, mqd9::IDC_PLD_CUT, false},
                                    {fw::ID_EDIT_PASTE, mqd9::IDC_PLD_PASTE, false},
                                    {mqd9::ID_PLD_VIEW_INSERT, mqd9::IDC_PLD_INSERT, false},
                                    {mqd9::ID_PLD_VIEW_DELETE, mqd9::IDC_PLD_DELETE, true},
                                    {mqd9::ID_PRM_VIEW_INITIAL_VALUE, mqd9::IDC_PLD_INITIAL, false}};
  for (const Edit& e : kEdits) {
    MapCommand(e.command, [this, e] { ForwardEdit(e.page_command, e.post); });
    MapUpdate(e.command, [this](fw::CCmdUI* ui) { ui->Enable(PageActive()); });
  }
}

// Defined here because PrintBlock is incomplete in the header and unique_ptr needs the full type
// to delete it.
CPldEditViewBase::~CPldEditViewBase() = default;

CPldEditDocBase* CPldEditViewBase::GetPldDocument() const { return dynamic_cast<CPldEditDocBase*>(m_pDocument); }

CPldChartEditPageBase* CPldEditViewBase::GetPage() const { return dynamic_cast<CPldChartEditPageBase*>(m_pPages[0]); }

CPldChartEditPageBase* CPldEditView::MakePage() { return new CPldChartEditPage; }
CPldChartEditPageBase* CPldTqEditView::MakePage() { return new CPldTqChartEditPage; }

bool CPldEditViewBase::Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
                              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context) {
  // MakePage is pure virtual in this class, so the constructor cannot call it; the page is made
  // here, before the base class creates the window.
  m_pPages[0] = MakePage();
  return CUieNewSheetView::Create(class_name, window_name, style, rect, parent, id, context);
}

void CPldEditViewBase::Compare() {
  CPldEditDocBase* doc = GetPldDocument();
  if (!doc) return;
  CPldDataSetBase* set = doc->GetDataSetBase();
  std::unique_ptr<CUieCmpLRTDlg> dlg;
  // Layouts are told apart by address: kPldLayout2 takes the Tq dialogs, any other layout the
  // plain ones. Initialise and ShowFileInfo choose the same way.
  if (&doc->Layout() == &kPldLayout2) dlg = std::make_unique<CUieCmpLRTTqDlg>(this, doc, set);
  else dlg = std::make_unique<CUieCmpLRTDlg>(this, doc, set);
  dlg->DoModal();
}

void CPldEditViewBase::Initialise() {
  CPldEditDocBase* doc = GetPldDocument();
  if (!doc) return;
  CPldDataSetBase* set = doc->GetDataSetBase();
  std::unique_ptr<CUieLRTInitDlg> dlg;
  if (&doc->Layout() == &kPldLayout2) dlg = std::make_unique<CUieLRTTqInitDlg>(this, set);
  else dlg = std::make_unique<CUieLRTInitDlg>(this, set);
  if (dlg->DoModal() == fw::IDOK)
    if (CPldChartEditPageBase* page = GetPage(); page && page->m_hWnd)
      page->SendMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
}

void CPldEditViewBase::ShowFileInfo() {
  CPldEditDocBase* doc = GetPldDocument();
  if (!doc) return;
  CPldDataSetBase* set = doc->GetDataSetBase();
  std::unique_ptr<CUieLRTPropertyDlg> dlg;
  if (&doc->Layout() == &kPldLayout2) dlg = std::make_unique<CUieLRTTqPropertyDlg>(this, set);
  else dlg = std::make_unique<CUieLRTPropertyDlg>(this, set);
  dlg->DoModal();
}

template <class Fn>
void CPldEditViewBase::Busy(Fn fn) {
  CPldEditDocBase* doc = GetPldDocument();
  // Without a document the bit is 0 and the word stays as it was. The bit is cleared afterwards,
  // not restored, so Busy calls for one layout must not be nested.
  const std::uint16_t bit = doc ? static_cast<std::uint16_t>(doc->Layout().busy_bit) : 0;
  gwCommActivity |= bit;
  fn();
  gwCommActivity &= static_cast<std::uint16_t>(~bit);
}

bool CPldEditViewBase::PageActive() const {
  CUieSheet* sheet = GetSheet();
  // Index 0 is the edit page's place in the sheet. The checks run left to right, so nothing is
  // used before it is known to exist.
  return sheet && sheet->m_hWnd && sheet->GetActiveIndex() == 0 && GetPage() && GetPage()->m_hWnd;
}

void CPldEditViewBase::ForwardEdit(fw::UINT page_command, bool post) {
  if (!PageActive()) return;
  if (post) GetPage()->PostMessage(fw::WM_COMMAND, page_command);
  else GetPage()->SendMessage(fw::WM_COMMAND, page_command);
}

// ---- Amplifier commands

int CPldEditViewBase::WriteToAmp(bool send_all) {
  CPldEditDocBase* doc = GetPldDocument();
  if (!doc) return 0;
  const fw::UINT prompt = send_all ? mqd9::IDS_PLD_SEND_ALL : mqd9::IDS_PLD_SEND_CHANGED;
  if (srvUieMsgBoxId(prompt, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) != fw::IDOK) return OncSigned(kOncCancelled);
  CPldDataSetBase& set = *doc->GetDataSetBase();
  // A station of 0 or below is never sent to: the status becomes kOncRowUnused and goes to the
  // error box like a failed transfer.
  const int station = doc->SendStation();
  const int status = station > 0 ? set.WriteToAmp(station, send_all) : OncSigned(kOncRowUnused);
  if (status == 0)
    if (CPldChartEditPageBase* page = GetPage(); page && page->m_hWnd) page->UpdateCellColors();
  srvUieErrorBox(status);
  if (CPldChartEditPageBase* page = GetPage(); page && page->m_hWnd) page->PostMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  return status;
}

int CPldEditViewBase::ReadFromAmp() {
  CPldEditDocBase* doc = GetPldDocument();
  if (!doc) return 0;
  if (srvUieMsgBoxId(mqd9::IDS_PLD_READ_FROM_AMP_ASK, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) != fw::IDOK)
    return -1;
  CPldDataSetBase& set = *doc->GetDataSetBase();
  // Reads into a separate empty set, so that a failed or partial read leaves the document's record
  // untouched.
  std::unique_ptr<CPldDataSetBase> read = set.MakeEmpty();
  const int station = doc->SendStation();
  const int status = station > 0 ? read->ReadFromAmp(station) : OncSigned(kOncRowUnused);
  if (status != 0) {
    srvUieErrorBox(status);
    return status;
  }
  read->SetFilePath(set.FilePath());
  set.CopyRecordFrom(*read);
  if (CPldChartEditPageBase* page = GetPage(); page && page->m_hWnd) {
    page->UpdateCellColors();
    page->PostMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  }
  return 0;
}

// ---- Printing

bool CPldEditViewBase::OnPreparePrinting(fw::CPrintInfo* info) { return DoPreparePrinting(info); }

void CPldEditViewBase::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
  // Clears the last job's block and pointer first: after the early return below OnPrint finds null
  // and draws nothing.
  print_.reset();
  info->m_lpUserData = nullptr;
  CPldEditDocBase* doc = GetPldDocument();
  auto block = std::make_unique<PrintBlock>();
  // Stays -1 when there is no document or its set is of neither known type, which ends the job
  // below.
  int status = -1;
  if (doc) {
    CPldDataSetBase* set = doc->GetDataSetBase();
    if (auto* s1 = dynamic_cast<CPldDataSet*>(set))
      status = MakeBlock<SPrdPldPrint_Data>(s1->GetRecord(), &Make1, block->title, block->caption, block->sub_caption,
                                            block->model_line, block->lines);
    else if (auto* s2 = dynamic_cast<CPldTqDataSet*>(set))
      status = MakeBlock<SPrdPldTqPrint_Data>(s2->GetRecord(), &Make2, block->title, block->caption,
                                              block->sub_caption, block->model_line, block->lines);
    const int most = doc->Layout().points;
    if (static_cast<int>(block->lines.size()) > most) block->lines.resize(static_cast<std::size_t>(most));
  }
  if (status != 0) {
    // Nothing to print: the status says why.
    srvUieErrorBox(status);
    info->SetMaxPage(0);
    info->m_bContinuePrinting = false;
    return;
  }
  const int lang = CICMCountry().GetLangID();
  block->font.CreatePointFont(lang == 1041 || lang == 2052 ? 1800 : 1600,
                              fw::LoadString(mqd9::IDS_PLD_PRINT_FONT).c_str());
  // print_ owns the block until OnEndPrinting; m_lpUserData only borrows it. `block` is empty
  // after the move, so all further use goes through print_.
  print_ = std::move(block);
  info->m_lpUserData = print_.get();
  info->SetMaxPage(static_cast<fw::UINT>(
      PldPrintPageCount(static_cast<int>(print_->lines.size()), dc->GetDeviceCaps(fw::VERTSIZE))));
  fw::CScrollView::OnBeginPrinting(dc, info);
}

void CPldEditViewBase::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
  const auto* block = static_cast<const PrintBlock*>(info->m_lpUserData);
  if (!block) return;
  const int page = static_cast<int>(info->m_nCurPage);
  const int width = static_cast<int>(dc->GetDeviceCaps(fw::HORZSIZE) / 25.4 * 1440);
  const int height = PageHeight(dc->GetDeviceCaps(fw::VERTSIZE));
  const PldPrintPage p = PldPrintPageLayout(page, static_cast<int>(block->lines.size()), dc->GetDeviceCaps(fw::VERTSIZE));
  // In MM_TWIPS y grows upwards, so the larger y is the top edge. rule(-724, -692) fills a bar 32
  // twips high from -692 down to -724.
  auto rule = [&](int y1, int y2) {
    const fw::CRect r(kRuleLeft, std::max(y1, y2), width - kRuleRight, std::min(y1, y2));
    dc->FillSolidRect(&r, fw::RGB(0, 0, 0));
  };
  dc->SetMapMode(fw::MM_TWIPS);
  dc->SetBkMode(fw::TRANSPARENT);
  // Selected before any measuring, as PrintLineCells reads the metrics of the current font. The
  // old font goes back at the end, so the DC does not hold the block's font once that is freed.
  fw::CFont* old_font = dc->SelectObject(const_cast<fw::CFont*>(&block->font));
  dc->SetTextAlign(fw::TA_LEFT | fw::TA_TOP);
  if (page == 1) {
    // A long file name is cut at the rules' end, as every text stays between them.
    const int cells = PrintLineCells(dc, kTextLeft, width - kRuleRight);
    rule(-724, -692);
    char text[512];
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_PLD_PRINT_FILE_NAME).c_str(), block->title.c_str());
    dc->TextOut(kTextLeft, -800, PrintFitCells(text, cells));
    std::string kind;
    if (CPldEditDocBase* doc = GetPldDocument(); doc && doc->GetDocTemplate())
      kind = doc->GetDocTemplate()->GetDocString(fw::CDocTemplate::regFileTypeName);
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_PLD_PRINT_FILE_KIND).c_str(),
                  (kind + "  " + block->title).c_str());
    dc->TextOut(kTextLeft, -1040, PrintFitCells(text, cells));
    dc->TextOut(kTextLeft, -1280, PrintFitCells(block->model_line, cells));
    rule(-1564, -1532);
  }
  // On page 1 the caption is at -1600, the subcaption at -1840, the rule from -2094 to -2110 and
  // the first point at -2320: three pitches, which is what kCaptionLines sets aside.
  int y = p.first_y;
  dc->TextOut(kTextLeft, y, block->caption);
  y -= kLinePitch;
  dc->TextOut(kTextLeft, y, block->sub_caption);
  y -= kLinePitch;
  rule(y - 30, y - 14);
  y -= kLinePitch;
  // Point lines count from 1, the vector from 0. An empty list has last_line 0, so the loop does
  // not run.
  for (int line = p.first_line; line <= p.last_line; ++line) {
    dc->TextOut(kTextLeft, y, block->lines[static_cast<std::size_t>(line - 1)]);
    y -= kLinePitch;
  }
  rule(y - 30, y - 14);
  dc->SetTextAlign(fw::TA_RIGHT | fw::TA_TOP);
  dc->TextOut(width - 100, -100, LocalStamp());
  char footer[64];
  std::snprintf(footer, sizeof footer, "%d / %d", page, static_cast<int>(info->GetMaxPage()));
  dc->SetTextAlign(fw::TA_CENTER | fw::TA_TOP);
  dc->TextOut(width / 2, -height + 340, footer);
  dc->SelectObject(old_font);
}

void CPldEditViewBase::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
  print_.reset();
  info->m_lpUserData = nullptr;
  CUieNewSheetView::OnEndPrinting(dc, info);
}
