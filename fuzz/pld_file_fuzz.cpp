// Positioning data files of both layouts (".V9L", ".V9V"): each input is read
// as either (fuzz/pld_check.h says what is checked).
#include "fuzz/pld_check.h"

namespace {

fuzz_pld::BothLayouts g_layouts{fuzz_pld::Layout<SPrdPld_Data>(".V9L"), fuzz_pld::Layout<SPrdPldTq_Data>(".V9V")};

void Init() { g_layouts.Init(); }
int Run(std::string_view input) { return g_layouts.Run(input); }
std::vector<std::string> Seeds() { return g_layouts.Seeds(); }

}  // namespace

V9_FUZZ_TARGET(.name = "pld_file", .run = Run, .seeds = Seeds, .init = Init, .separators = ",");
