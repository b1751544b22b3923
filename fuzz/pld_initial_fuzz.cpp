// The installed initial-data tables of the positioning data ("PLD_TMP.TBL" for
// the first layout, "PVD_TMP.TBL" for the second, as the default setup chooses
// them): each input is installed as either and read as the initial data
// (fuzz/pld_check.h says what is checked).
#include "fuzz/pld_check.h"

namespace {

using fuzz_pld::Layout;

Layout<SPrdPld_Data> g_first_layout{".V9L", "PLD_TMP.TBL"};
Layout<SPrdPldTq_Data> g_second_layout{".V9V", "PVD_TMP.TBL"};

void Init() {
  fuzz::InstallProgramFolder();
  g_first_layout.Init();
  g_second_layout.Init();
}

// 0 when either table reads, else the first one's status.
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

V9_FUZZ_TARGET(.name = "pld_initial", .run = Run, .seeds = Seeds, .init = Init, .separators = ",");
