// Positioning data files of both layouts (".V9L", ".V9V"): each input is read
// as either (fuzz/pld_check.h says what is checked).
#include "fuzz/pld_check.h"

namespace {

using fuzz_pld::Layout;

Layout<SPrdPld_Data> g_first_layout{".V9L"};
Layout<SPrdPldTq_Data> g_second_layout{".V9V"};

void Init() {
  fuzz::InstallProgramFolder();
  g_first_layout.Init();
  g_second_layout.Init();
}

// 0 when either layout accepts the input, else the first layout's status.
int Run(std::string_view input) {
  const int first = g_first_layout.Run(input);
  const int second = g_second_layout.Run(input);
  return first == 0 || second == 0 ? 0 : first;
}

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  g_first_layout.AddSeeds(seeds);
  g_second_layout.AddSeeds(seeds);
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "pld_file", .run = Run, .seeds = Seeds, .init = Init, .separators = ",");
