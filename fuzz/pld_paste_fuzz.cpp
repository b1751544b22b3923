// Clipboard paste into the positioning page, both layouts: the clipboard's
// text (the copy's "MotiqPLD"/"MotiqPVD" header line and TAB-separated rows,
// or rows alone) pasted over a selection of the grid. A paste that is refused
// shows a box and changes nothing; one that is taken shows none, leaves the
// points above the selection as they were, and pasting it again over the same
// selection changes nothing more.
#include <cstring>
#include <memory>

#include "editors/pld_edit_doc.h"
#include "editors/pld_edit_page.h"
#include "editors/pld_edit_view.h"
#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/resources.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/grid_ids.h"
#include "platform/win/module.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"
#include "uikit/uie_settings.h"

namespace {

// Kept to the end of the process: torn down at exit, the windows would go
// after the framework's thread state.
fw::TestSession* g_session = nullptr;
fw::CWinApp* g_app = nullptr;
struct Window {
  CPldEditDocBase* doc = nullptr;
  CPldChartEditPageBase* page = nullptr;
  std::string initial;  // the record as the new window holds it
};
Window g_windows[2];

fw::HeadlessBackend& Backend() { return g_session->backend(); }

std::string Record(CPldDataSetBase* set) {
  if (auto* s = dynamic_cast<CPldDataSet*>(set)) return fuzz::RecordBytes(s->GetRecord());
  if (auto* s = dynamic_cast<CPldTqDataSet*>(set)) return fuzz::RecordBytes(s->GetRecord());
  return {};
}
void Restore(CPldDataSetBase* set, const std::string& bytes) {
  // The progress cells are left out of the snapshot; they stay 0 outside an operation.
  if (auto* s = dynamic_cast<CPldDataSet*>(set)) std::memcpy(static_cast<void*>(&s->GetRecord()), bytes.data(), bytes.size());
  if (auto* s = dynamic_cast<CPldTqDataSet*>(set)) std::memcpy(static_cast<void*>(&s->GetRecord()), bytes.data(), bytes.size());
}

// A new window of the layout (1 the first, 2 the second), as the model of the setup file chooses it.
Window Open(fw::CMultiDocTemplate* tmpl, int layout) {
  fuzz::WriteFile(fuzz::ProgramPath("V9_SERVO.SET"), std::string("SERVO\ncaption\n") + (layout == 1 ? "LIN" : "VEL") +
                                                          ",COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
  Window w;
  w.doc = static_cast<CPldEditDocBase*>(tmpl->OpenDocumentFile(nullptr));
  g_session->Pump();
  if (!w.doc) fuzz::Fail(__FILE__, __LINE__, "no positioning window");
  for (fw::CView* v : w.doc->GetViews())
    if (auto* view = dynamic_cast<CPldEditViewBase*>(v)) w.page = view->GetPage();
  if (!w.page || !w.doc->GetDataSetBase()) fuzz::Fail(__FILE__, __LINE__, "no positioning page");
  w.initial = Record(w.doc->GetDataSetBase());
  return w;
}

void Init() {
  fuzz::InstallProgramFolder();
  fuzz::WriteFile(fuzz::ProgramPath("Motiq.INI"), "[Motiq]\nNewFileNeedSave=0\n");
  g_session = new fw::TestSession;
  g_app = new fw::CWinApp("fuzz");
  fw::AfxSetApp(g_app);
  fw::AfxSetResourceHandle(win::LoadModule(fuzz::ProgramPath("RSC/mqd90411.DLL")));
  ocx::RegisterGridControl();
  auto* main = new fw::CMDIFrameWnd;
  if (!main->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW | fw::WS_VISIBLE, fw::CRect(0, 0, 1280, 960), nullptr, 0))
    fuzz::Fail(__FILE__, __LINE__, "no main window");
  g_app->m_pMainWnd = main;
  auto* pld = new fw::CMultiDocTemplate(mqd9::IDR_PLD_DOC, FW_RUNTIME_CLASS(CPldEditDoc), FW_RUNTIME_CLASS(CChildFrame),
                                        FW_RUNTIME_CLASS(CPldEditView));
  auto* tq = new fw::CMultiDocTemplate(mqd9::IDR_PLDTQ_DOC, FW_RUNTIME_CLASS(CPldTqEditDoc),
                                       FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CPldTqEditView));
  g_app->AddDocTemplate(pld);
  g_app->AddDocTemplate(tq);
  srvUieSetAppServices({[pld, tq](const char* ext) -> fw::CDocTemplate* {
                          const std::string e = ext ? ext : "";
                          return e == ".V9V" ? tq : e == ".V9L" ? pld : nullptr;
                        },
                        [](fw::CDocument*) { return std::string(); }, {}, {}, {}, [] { return false; }});
  g_windows[0] = Open(pld, 1);
  g_windows[1] = Open(tq, 2);
}

// Selects points first..last, columns c1..c2, as the user's drag does.
void Select(CPldChartEditPageBase& page, int first, int last, int c1, int c2) {
  COcxGrid& grid = page.Grid();
  fw::DispArgs none;
  grid.SetRow(first);
  page.DispatchEvent(mqd9::IDC_PLD_GRID, ocx::grid::kRowColChangeEvent, none);
  grid.SetCol(c1);
  grid.SetRowSel(last);
  grid.SetColSel(c2);
  page.DispatchEvent(mqd9::IDC_PLD_GRID, ocx::grid::kSelChangeEvent, none);
}

std::uint64_t Hash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

int Run(std::string_view input) {
  const std::uint64_t h = Hash(input);
  Window& w = g_windows[h % 2];
  CPldChartEditPageBase& page = *w.page;
  CPldDataSetBase* set = w.doc->GetDataSetBase();
  Restore(set, w.initial);
  Backend().ClearBoxes();
  // A selection from the input: one point or several, one column or several.
  const int points = page.Points(), columns = page.Columns() - 1;
  const int first = 1 + static_cast<int>((h >> 4) % static_cast<std::uint64_t>(points));
  const int last = std::min(points, first + ((h >> 16) % 3 == 0 ? static_cast<int>((h >> 20) % 6) : 0));
  int c1 = 1 + static_cast<int>((h >> 28) % static_cast<std::uint64_t>(columns));
  int c2 = std::min(columns, c1 + ((h >> 36) % 2 == 0 ? static_cast<int>((h >> 40) % 4) : 0));
  // Mostly where the copy's header says it came from, as a user pastes a copy back.
  const std::string tag = std::string(page.Layout().clip_tag) + "\t";
  if (input.substr(0, tag.size()) == tag && (h >> 44) % 4 != 0) {
    const int from = std::atoi(std::string(input.substr(tag.size(), 4)).c_str());
    if (from >= 1 && from <= columns) c1 = c2 = from;
  }
  Select(page, first, last, c1, c2);
  V9_FUZZ_CHECK(srvUieClipboardSet(std::string(input.substr(0, input.find('\0'))).c_str()), "no clipboard");

  const std::string before = Record(set);
  const bool taken = page.PasteRows(false);
  g_session->Pump();
  const std::string after = Record(set);
  if (!taken) {
    V9_FUZZ_CHECK(!Backend().Boxes().empty(), "a refused paste did not say why");
    V9_FUZZ_CHECK(after == before, "a refused paste changed the record (" + fuzz::FirstDifference(after, before) + ")");
    return 1;
  }
  V9_FUZZ_CHECK(Backend().Boxes().empty(), "a paste that was taken showed a box");
  Restore(set, before);
  std::vector<PldPointValues> above;
  for (int n = 1; n < first; ++n) above.push_back(set->GetValues(n));
  Restore(set, after);
  for (int n = 1; n < first; ++n) {
    const PldPointValues v = set->GetValues(n), &was = above[static_cast<std::size_t>(n - 1)];
    V9_FUZZ_CHECK(v.StopPos == was.StopPos && v.Speed == was.Speed && v.MCode == was.MCode &&
                      v.CmdMethod == was.CmdMethod && v.StepMode == was.StepMode && v.Edit == was.Edit,
                  "a paste changed point " + std::to_string(n) + " above its selection");
  }
  // Again over the same selection: nothing more changes.
  Select(page, first, last, c1, c2);
  V9_FUZZ_CHECK(page.PasteRows(false), "the same paste is refused the second time");
  g_session->Pump();
  V9_FUZZ_CHECK(Record(set) == after, "pasting the same text again changed the record (" +
                                          fuzz::FirstDifference(Record(set), after) + ")");
  return 0;
}

// Texts the page's copy makes: whole rows, a column range, one cell, of both layouts.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (Window& w : g_windows) {
    const int columns = w.page->Columns() - 1;
    const int blocks[][4] = {{1, 3, 1, columns}, {5, 5, 2, 4}, {7, 7, 1, 1}};
    for (const auto& b : blocks) {
      Select(*w.page, b[0], b[1], b[2], std::min(b[3], columns));
      seeds.push_back(w.page->BuildCopyText());
    }
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "pld_paste", .run = Run, .seeds = Seeds, .init = Init, .separators = "\t",
               .refused_note = "a box, and the record unchanged");
