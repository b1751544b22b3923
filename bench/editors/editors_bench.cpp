// The parameter pages over the grid model, on the headless backend, with the
// installed definition tables:
//
// 1. A group page's refill (command 1000: 99 rows, one value column).
// 2. The filtered page's fill of all 693 parameters with their six headers.
// 3. One committed value with its change hint (the document changes the
//    value and the view hands the hint to the page that shows it).
//    Goal: a commit costs under 1/20 of a refill.
//
// Each figure is the median of several runs. Run: build/bench/editors_bench [--runs=N]
// The exit status is 1 when the goal is missed.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/texts/languages.h"
#include "platform/fw/headless.h"
#include "platform/fw/input.h"
#include "platform/ocx/grid.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "tests/editors/prm_pages_host.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace prm_pages_test;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A program folder with the tables, the languages and all seven groups shown.
std::string MakeFolder() {
  const fs::path bin(v9test::BinDir());
  const fs::path folder = fs::temp_directory_path() / ("v9editors-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder / "RSC");
  for (const char* name : {"V9_SCP10.TBL", "V9_SCP20.TBL"}) fs::copy_file(bin / name, folder / name);
  for (const auto& entry : fs::directory_iterator(bin / "RSC")) {
    const std::string n = entry.path().filename().string();
    const std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
    if (ext == ".TBL" || ext == ".DLL" || n == "LangIdSheet.ini") fs::copy_file(entry.path(), folder / "RSC" / n);
  }
  std::ofstream(folder / "RSC" / "user.ini") << "[CurrentLangID]\nLangID=0x0411\n";
  std::ofstream(folder / "Motiq.INI") << "[Motiq]\nScp=1\n";
  return folder.string();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));

  const std::string folder = MakeFolder();
  win::SetProgramFolder(folder);
  int status = 1;
  {
    fw::TestSession session;
    fw::CWinApp app("Motiq");
    fw::AfxSetApp(&app);
    const win::ModuleHandle module = win::LoadModule(folder + "/RSC/mqd90411.DLL");
    fw::AfxSetResourceHandle(module);
    ocx::RegisterGridControl();
    PagesWindow window;
    if (module && window.Open(app)) {
      session.Pump();
      CPrmChartEditPageBase& page = window.view->Page(0);
      std::vector<double> refill, filter, commit;
      for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        page.RefreshGrid();
        refill.push_back(Ms(t0, Clock::now()));
      }
      // Commits on the group page: PA1_15 takes 1..40.
      page.ready = 0;
      page.m_grid.SetRow(kPrmFixedRows + 14);
      page.m_grid.SetCol(kPrmFirstValueCol);
      page.ready = 1;
      page.m_grid.SetRow(kPrmFixedRows + 15);
      page.m_grid.SetRow(kPrmFixedRows + 14);
      const std::size_t hints = window.doc->hints.size();
      for (int r = 0; r < runs; ++r) {
        fw::input::Type(&page.m_editValue, std::to_string(20 + r % 2));
        const auto t0 = Clock::now();
        const bool ok = page.CommitPendingEdit();
        commit.push_back(Ms(t0, Clock::now()));
        if (!ok) commit.back() = 1e9;
      }
      const bool committed = window.doc->hints.size() == hints + static_cast<std::size_t>(runs);
      for (int n = 1; n <= kPrdParaCount; ++n) window.doc->GetDataSet(0)->GetParam(n).GroupMask |= 16;
      for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        window.view->ShowFilter(16, "");
        filter.push_back(Ms(t0, Clock::now()));
      }
      CPrmChartEditPageFil& list = window.view->Filtered();
      const int rows = list.m_grid.GetRows();
      const double a = Median(refill), b = Median(filter), c = Median(commit);
      std::printf("group page refill (99 rows)          %8.3f ms\n", a);
      std::printf("filtered page fill (%d rows)        %8.3f ms\n", rows, b);
      std::printf("one commit with its hint             %8.3f ms (goal: under %.3f ms)\n", c, a / 20);
      if (!committed) std::printf("the commits did not reach the document\n");
      status = committed && rows == kPrmRowTableSize && c < a / 20 ? 0 : 1;
    } else {
      std::fprintf(stderr, "the parameter window could not be opened\n");
    }
    window.Close(app);
    fw::AfxSetResourceHandle(0);
    if (module) win::FreeModule(module);
    fw::AfxSetApp(nullptr);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}
