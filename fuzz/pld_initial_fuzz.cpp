// The installed initial-data tables of the positioning data ("PLD_TMP.TBL" for
// the first layout, "PVD_TMP.TBL" for the second, as the default setup chooses
// them): each input is installed as either and read as the initial data
// (fuzz/pld_check.h says what is checked).
#include "fuzz/pld_check.h"

namespace {

fuzz_pld::BothLayouts g_layouts{fuzz_pld::Layout<SPrdPld_Data>(".V9L", "PLD_TMP.TBL"),
                                fuzz_pld::Layout<SPrdPldTq_Data>(".V9V", "PVD_TMP.TBL")};

void Init() { g_layouts.Init(); }
int Run(std::string_view input) { return g_layouts.Run(input); }
std::vector<std::string> Seeds() { return g_layouts.Seeds(); }

}  // namespace

V9_FUZZ_TARGET(.name = "pld_initial", .run = Run, .seeds = Seeds, .init = Init, .separators = ",");
