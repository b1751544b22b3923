// Parameter set files (".V9P"): a refused file leaves the caller's set as it
// was; an accepted one, written and read back, reads as the same set, and its
// written form is stable.
#include <cmath>
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/amplifier/amplifier_names.h"
#include "link/parameters/parameter_file.h"
#include "link/parameters/parameter_transfer.h"

namespace {

std::unique_ptr<SPrdNewPara_Data> g_caller, g_first, g_second, g_third;
std::string g_caller_bytes;

void Init() {
  fuzz::InstallProgramFolder();
  g_caller = std::make_unique<SPrdNewPara_Data>();
  g_first = std::make_unique<SPrdNewPara_Data>();
  g_second = std::make_unique<SPrdNewPara_Data>();
  g_third = std::make_unique<SPrdNewPara_Data>();
  // The caller's set: the initial data, with texts of its own.
  if (srvPrd_NewPara_Rd(nullptr, kPrmKindSdp, g_caller.get()) != 0) fuzz::Fail(__FILE__, __LINE__, "no initial data");
  PrdSetText(g_caller->Station, "007");
  PrdSetText(g_caller->FilePath, "caller.V9P");
  PrdSetText(g_caller->Comment, "the caller's own set\r\n");
  g_caller_bytes = fuzz::RecordBytes(*g_caller);
}

// The set as the file carries it: without the path it was read from, no name
// without a station (the header line carries the name only after a station),
// the comment's lines without their CRs and, with `rounded`, without the values (a file may give more decimals than
// the writer keeps; Rounded compares those).
void Normalise(const SPrdNewPara_Data& set, bool rounded, SPrdNewPara_Data& copy) {
  copy = set;
  std::memset(copy.FilePath, 0, sizeof copy.FilePath);
  if (copy.Station[0] == 0) std::memset(copy.AmpName, 0, sizeof copy.AmpName);
  fuzz::DropCarriageReturns(copy.Comment);
  if (rounded)
    for (SPrdParaItem_Data& r : copy.Items) r.Value = r.Initial = r.Max = r.Min = 0;
}
std::string Contents(const SPrdNewPara_Data& set, bool rounded = false) {
  auto copy = std::make_unique<SPrdNewPara_Data>();
  Normalise(set, rounded, *copy);
  return fuzz::RecordBytes(*copy);
}
// Contents(a) == Contents(b), without making the texts of two 5 MB sets.
bool SameContents(const SPrdNewPara_Data& a, const SPrdNewPara_Data& b, bool rounded = false) {
  static const auto x = std::make_unique<SPrdNewPara_Data>(), y = std::make_unique<SPrdNewPara_Data>();
  Normalise(a, rounded, *x);
  Normalise(b, rounded, *y);
  return fuzz::SameRecord(*x, *y);
}

// Whether every value of `back` is that of `read` as the writer rounds it to
// the parameter's decimals.
bool Rounded(const SPrdNewPara_Data& read, const SPrdNewPara_Data& back, std::string& where) {
  for (int i = 0; i < read.Count(); ++i) {
    const SPrdParaItem_Data &a = read.Items[i], &b = back.Items[i];
    const double pairs[4][2] = {{a.Value, b.Value}, {a.Initial, b.Initial}, {a.Max, b.Max}, {a.Min, b.Min}};
    for (const auto& p : pairs) {
      if (fuzz::SameRounded(p[0], p[1], PrdParaAttrDecimals(a.Attr))) continue;
      where = "parameter " + std::to_string(i + 1) + ": " + std::to_string(p[0]) + " read, " +
              std::to_string(p[1]) + " back";
      return false;
    }
  }
  return true;
}

void CheckTexts(const SPrdNewPara_Data& s) {
  bool ok = fuzz::Terminated(s.Station) && fuzz::Terminated(s.AmpName) && fuzz::Terminated(s.FilePath) &&
            fuzz::Terminated(s.Comment);
  for (int i = 0; ok && i < s.Count(); ++i) ok = fuzz::Terminated(s.Items[i].Comment);
  V9_FUZZ_CHECK(ok, "a text field of the set lost its terminator");
}

// Writes the set as the window holding it would, with the name the file
// carried.
bool WriteAs(SPrdNewPara_Data& set, const char* name, std::string& written) {
  srvPrd_AmpName_Wt(srvPrd_FileAmpName_Rd());
  const std::string path = fuzz::WorkPath(name);
  const std::int16_t status = srvPrd_NewPara_Wt(path.c_str(), &set);
  V9_FUZZ_CHECK(status == 0, "an accepted set cannot be written: status " + std::to_string(status));
  written = fuzz::ReadFile(path);
  return true;
}

int Run(std::string_view input) {
  const std::string path = fuzz::WorkPath("input.V9P");
  fuzz::WriteFile(path, input);
  // The set is 5 MB: it is copied back only after a read that changed it.
  static bool holds_caller = false;
  if (!holds_caller) *g_first = *g_caller;
  holds_caller = false;
  const std::int16_t status = srvPrd_NewPara_Rd(path.c_str(), kPrmKindSdp, g_first.get());
  if (status != 0) {
    V9_FUZZ_CHECK(fuzz::SameRecord(*g_first, *g_caller),
                  "a refused file changed the caller's set (" +
                      fuzz::FirstDifference(fuzz::RecordBytes(*g_first), g_caller_bytes) + ")");
    holds_caller = true;
    return status;
  }
  CheckTexts(*g_first);
  const std::string first_name = srvPrd_FileAmpName_Rd();
  std::string written;
  WriteAs(*g_first, "first.V9P", written);

  *g_second = *g_caller;
  const std::string again = fuzz::WorkPath("first.V9P");
  const std::int16_t reread = srvPrd_NewPara_Rd(again.c_str(), kPrmKindSdp, g_second.get());
  V9_FUZZ_CHECK(reread == 0, "the written file of an accepted set is refused: status " + std::to_string(reread));
  V9_FUZZ_CHECK(SameContents(*g_second, *g_first, true),
                "the written set reads back otherwise (" +
                    fuzz::FirstDifference(Contents(*g_second, true), Contents(*g_first, true)) + ")");
  std::string where;
  V9_FUZZ_CHECK(Rounded(*g_first, *g_second, where), "a value reads back otherwise than rounded: " + where);
  V9_FUZZ_CHECK(srvPrd_FileAmpName_Rd() == first_name, "the amplifier name did not come back");
  // Once written and read, a set is what its file says: it reads back as
  // itself and writes the same file again.
  std::string rewritten, third_file;
  V9_FUZZ_CHECK(WriteAs(*g_second, "second.V9P", rewritten), "a set read back cannot be written");
  *g_third = *g_caller;
  const std::string second = fuzz::WorkPath("second.V9P");
  V9_FUZZ_CHECK(srvPrd_NewPara_Rd(second.c_str(), kPrmKindSdp, g_third.get()) == 0 &&
                    SameContents(*g_third, *g_second),
                "a set read back does not read back as itself");
  V9_FUZZ_CHECK(WriteAs(*g_third, "third.V9P", third_file) && third_file == rewritten,
                "writing a set read back gives another file");
  return 0;
}

// Files the writer makes: the initial data of each model kind, with a name
// that needs quoting, a station and a comment of several lines.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  auto set = std::make_unique<SPrdNewPara_Data>();
  for (int model : {0, 1, 2}) {
    if (srvPrd_NewPara_Create(model, kPrmKindSdp, set.get()) != 0) continue;
    PrdSetText(set->Station, model == 0 ? "" : "012");
    PrdSetText(set->AmpName, model == 2 ? "ｱﾝﾌﾟ \"1\", 上" : "AMP1");
    srvPrd_NewPara_FileCmt_Wt(set.get(), model == 1 ? "" : "一行目\r\nsecond, \"line\"\r\n");
    srvPrd_AmpName_Wt(model == 2 ? "表示" : "");
    const std::string path = fuzz::WorkPath("seed.V9P");
    if (srvPrd_NewPara_Wt(path.c_str(), set.get()) == 0) seeds.push_back(fuzz::ReadFile(path));
  }
  srvPrd_AmpName_Wt("");
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "para_file", .run = Run, .seeds = Seeds, .init = Init, .separators = ",");
