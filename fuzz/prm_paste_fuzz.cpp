// Clipboard paste into the parameter pages: the clipboard's text (TAB between
// cells, CR LF after rows) pasted at a cell of a group page of a window with
// two sets. A paste that a box refuses changes nothing (no value, no hint, the
// document not modified); one without a box changes only values of the block
// right of and below the cell, each within its parameter's range (that of
// its absolute value for a "ZZ" parameter).
#include <cmath>
#include <cstring>
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/texts/text_helpers.h"
#include "platform/fw/headless.h"
#include "platform/ocx/grid.h"
#include "platform/win/module.h"
#include "tests/editors/prm_pages_host.h"
#include "uikit/uie_settings.h"

namespace {

constexpr int kSets = 2;
// Kept to the end of the process: torn down at exit, the windows would go
// after the framework's thread state.
fw::TestSession* g_session = nullptr;
fw::CWinApp* g_app = nullptr;
prm_pages_test::PagesWindow g_window;
std::unique_ptr<SPrdNewPara_Data> g_initial[kSets];

fw::HeadlessBackend& Backend() { return g_session->backend(); }

void Init() {
  fuzz::InstallProgramFolder();
  g_session = new fw::TestSession;
  g_app = new fw::CWinApp("fuzz");
  fw::AfxSetApp(g_app);
  fw::AfxSetResourceHandle(win::LoadModule(fuzz::ProgramPath("RSC/mqd90411.DLL")));
  ocx::RegisterGridControl();
  if (!g_window.Open(*g_app, kSets)) fuzz::Fail(__FILE__, __LINE__, "no parameter window");
  g_session->Pump();
  for (int k = 0; k < kSets; ++k)
    g_initial[k] = std::make_unique<SPrdNewPara_Data>(*g_window.doc->GetDataSet(k));
}

std::string Values() {
  std::string bytes;
  for (int k = 0; k < kSets; ++k)
    for (int n = 1; n <= kPrdParaCount; ++n) {
      const double v = g_window.doc->GetDataSet(k)->GetParam(n).Value;
      bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
  return bytes;
}

std::uint64_t Hash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

int Run(std::string_view input) {
  prm_pages_test::PagesDoc& doc = *g_window.doc;
  for (int k = 0; k < kSets; ++k) static_cast<SPrdNewPara_Data&>(*doc.GetDataSet(k)) = *g_initial[k];
  doc.hints.clear();
  doc.SetModifiedFlag(false);
  Backend().ClearBoxes();

  // The page and the cell, from the input: every value cell, and some beside them.
  const std::uint64_t h = Hash(input);
  CPrmChartEditPageBase& page = g_window.view->Page(static_cast<int>(h % 4));
  COcxGrid& grid = page.m_grid;
  const int row = static_cast<int>((h >> 8) % static_cast<std::uint64_t>(grid.GetRows()));
  const int col = kPrmFirstValueCol - 1 + static_cast<int>((h >> 24) % (kSets + 2));
  grid.SetRow(row);
  grid.SetCol(std::min(col, grid.GetCols() - 1));
  V9_FUZZ_CHECK(srvUieClipboardSet(std::string(input.substr(0, input.find('\0'))).c_str()), "no clipboard");
  const std::string text = srvUieClipboardGet();
  const std::string before = Values();
  page.Paste();
  g_session->Pump();
  const std::string after = Values();

  if (!Backend().Boxes().empty()) {
    V9_FUZZ_CHECK(after == before, "a refused paste changed values (" + fuzz::FirstDifference(after, before) + ")");
    V9_FUZZ_CHECK(doc.hints.empty() && !doc.IsModified(), "a refused paste changed the document");
    return 1;
  }
  // The block: the lines of the text from the cell's row down, the cells of
  // the widest line from the cell's set on.
  std::vector<std::string> lines, cells;
  srvPrd_Str_Split(lines, text, "\r\n");
  std::size_t width = 0;
  for (const std::string& line : lines) {
    srvPrd_Str_Split(cells, line, "\t");
    width = std::max(width, cells.size());
  }
  const int first_set = grid.GetCol() - kPrmFirstValueCol;
  for (int k = 0; k < kSets; ++k)
    for (int n = 1; n <= kPrdParaCount; ++n) {
      const SPrdParaItem_Data& r = doc.GetDataSet(k)->GetParam(n);
      const std::size_t at = (static_cast<std::size_t>(k) * kPrdParaCount + n - 1) * sizeof(double);
      if (after.compare(at, sizeof(double), before, at, sizeof(double)) == 0) continue;
      bool in_block = k >= first_set && k < first_set + static_cast<int>(width);
      bool in_rows = false;
      for (int i = 0; i < static_cast<int>(lines.size()) && !in_rows; ++i) in_rows = page.GetRowParam(row + i) == n;
      V9_FUZZ_CHECK(in_block && in_rows, "a paste changed parameter " + std::to_string(n) + " of set " +
                                             std::to_string(k) + " outside its block");
      // The limits of a "ZZ" parameter bound its absolute value.
      int group = kPrdClassNone;
      srvPrd_NewPara_No_Skubun_Rd(doc.GetDataSet(k), n, &group);
      const double v = group == kPrdClassZZ ? std::fabs(r.Value) : r.Value;
      V9_FUZZ_CHECK(v >= r.Min && v <= r.Max, "a pasted value outside its range");
    }
  return 0;
}

// Texts the pages' copy makes: blocks of one and of both sets on the first
// two pages, a single cell.
std::vector<std::string> Seeds() {
  struct Block {
    int page, first_row, last_row, first_set, last_set;
  } blocks[] = {{0, kPrmFixedRows, kPrmFixedRows + 7, 0, 1}, {1, kPrmFixedRows, kPrmFixedRows + 9, 0, 0},
                {0, kPrmFixedRows + 14, kPrmFixedRows + 14, 1, 1}};
  std::vector<std::string> seeds;
  for (const Block& b : blocks) {
    CPrmChartEditPageBase& page = g_window.view->Page(b.page);
    g_window.view->sheet.SetActivePage(b.page);
    g_session->Pump();
    page.selFirstRow = b.first_row;
    page.selLastRow = b.last_row;
    page.selFirstSet = b.first_set;
    page.selLastSet = b.last_set;
    page.Copy();
    seeds.push_back(srvUieClipboardGet());
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "prm_paste", .run = Run, .seeds = Seeds, .init = Init, .separators = "\t",
               .refused_note = "a box, and nothing changed");
