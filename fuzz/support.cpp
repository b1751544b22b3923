/*
 * Gives targets a private program folder and comparisons for their round-trip checks.
 * InstallProgramFolder must run before a target uses files named by ProgramPath, which only joins
 * a name under the same folder. The comparisons share no state with it.
 */
#include "fuzz/support.h"
#include "tests/support/test_paths.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "fuzz/fuzz.h"
#include "link/texts/languages.h"
#include "platform/win/paths.h"

namespace fuzz {

void InstallProgramFolder() {
  namespace fs = std::filesystem;
  const fs::path bin(v9test::BinDir()), root(WorkPath("bin"));
  fs::create_directories(root);
  // Neither copy overwrites: a file already there throws, so the work folder must be fresh.
  for (const auto& e : fs::directory_iterator(bin))
    if (e.is_regular_file() && e.path().extension() == ".TBL") fs::copy_file(e.path(), root / e.path().filename());
  fs::copy(bin / "RSC", root / "RSC", fs::copy_options::recursive);
  fs::create_directories(WorkPath("runtime"));
  // Only a folder of the user's alone is taken for the named objects.
  fs::permissions(WorkPath("runtime"), fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("V9_RUNTIME_DIR", WorkPath("runtime").c_str(), 1);
  win::SetProgramFolder(root.string());
  // The hooks answer without a user, and the empty exit_process keeps the run alive.
  CountryHooks hooks;
  hooks.ask_yes_no = [](const std::string&) { return true; };
  hooks.show_error = [](const std::string&) {};
  hooks.exit_process = [](int) {};
  hooks.system_language = [] { return 0x0411; };
  SetCountryHooks(hooks);
}

std::string ProgramPath(const std::string& name) { return WorkPath("bin/" + name); }

bool SameRounded(double read, double back, int decimals) {
  if (read == back || (std::isnan(read) && std::isnan(back))) return true;
  // With 2 decimals the unit is 0.01: 1.239 read back as 1.23 passes, as 1.22 fails. The small
  // extra terms absorb floating-point error.
  const double unit = std::pow(10.0, -decimals);
  return std::fabs(read - back) <= unit * (1 + 1e-9) + std::fabs(read) * 1e-12;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // When one string is a prefix of the other, i is the shorter length: "abc" against "ab" reports
  // byte 2 of 3.
  if (i == a.size() && i == b.size()) return "no difference";
  return "first difference at byte " + std::to_string(i) + " of " + std::to_string(a.size());
}

}  // namespace fuzz
