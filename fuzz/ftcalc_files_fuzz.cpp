// The fine-tuning calculation module's work files as its readers take them:
// the input is cut at 0x1E bytes into ftest3.txt, fparam.txt, testtest.csv,
// aparam.txt and ftestalt.csv (a part not given is a file not there). Whatever
// they hold: the resonance reader gives 0 to 4 finite peaks, the analysis a
// result 0 to 4 with ftest3.txt and ftestf.csv only for 0 and 4, the design 1
// with three lines of finite numbers or 0 with no testtest.csv, and no
// written work file carries a NaN or an infinity. Status 0 when the design ran.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/fine_calc.h"
#include "fuzz/fuzz.h"

namespace {

const char* const kInputs[] = {"ftest3.txt", "fparam.txt", "testtest.csv", "aparam.txt", "ftestalt.csv"};

std::string Work(const char* name) { return ftCalc_WorkDir_Get() + "/" + name; }

void Init() { ftCalc_WorkDir_Set(fuzz::WorkPath("ft").c_str()); }

// No "nan" or "inf" in a text the module wrote.
bool AllFinite(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("nan") == std::string::npos && lower.find("inf") == std::string::npos;
}

int Run(std::string_view input) {
  ftCalc_WorkDir_Delete();
  std::vector<std::string> parts(1);
  for (char c : input) {
    if (c == '\x1e') {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  ftCalc_WorkDir_Get();
  for (std::size_t i = 0; i < parts.size() && i < 5; ++i) fuzz::WriteFile(Work(kInputs[i]), parts[i]);

  double jrest = 0, dest = 0, wa[4], wm[4], zz[4], zp[4];
  int peaks = -1;
  ftCalc_Resonance_Rd(&jrest, &dest, &peaks, wa, wm, zz, zp);
  V9_FUZZ_CHECK(peaks >= 0 && peaks <= 4, "a peak count outside 0..4");
  V9_FUZZ_CHECK(std::isfinite(jrest) && std::isfinite(dest), "a value read that is not finite");
  for (int j = 0; j < 4; ++j)
    V9_FUZZ_CHECK(std::isfinite(wa[j] + wm[j] + zz[j] + zp[j]), "a peak read that is not finite");

  const int designed = ftCalc_Design_Run();
  V9_FUZZ_CHECK(designed == 0 || designed == 1, "a design result other than 0 or 1");
  const std::string design = fuzz::ReadFile(Work("testtest.csv"));
  if (designed == 1) {
    double kv1 = 0, w1 = 0, w2 = 0, g2 = 0, g1 = 0, kv2 = 0;
    V9_FUZZ_CHECK(std::sscanf(design.c_str(), "kv1 = %lf\nwnot = %lf , wnot2 = %lf , gnot2 = %lf , gnot1 = %lf\nkv2 = %lf",
                              &kv1, &w1, &w2, &g2, &g1, &kv2) == 6,
                  "testtest.csv without its three lines");
    V9_FUZZ_CHECK(AllFinite(design), "testtest.csv carries a value that is not finite");
    V9_FUZZ_CHECK(w1 <= w2, "the notches out of order");
  } else {
    V9_FUZZ_CHECK(parts.size() >= 3 ? design == parts[2] : design.empty(), "a design that failed wrote testtest.csv");
  }

  if (parts.size() >= 5) {
    std::remove(Work("ftest3.txt").c_str());
    const int result = ftCalc_Resp_Analyze();
    V9_FUZZ_CHECK(result >= 0 && result <= 4, "an analysis result outside 0..4");
    const std::string f3 = fuzz::ReadFile(Work("ftest3.txt"));
    if (result == 1 || result == 2 || result == 3) V9_FUZZ_CHECK(f3.empty(), "a refused analysis wrote ftest3.txt");
    V9_FUZZ_CHECK(AllFinite(f3) && AllFinite(fuzz::ReadFile(Work("ftestf.csv"))),
                  "an analysis file carries a value that is not finite");
  }
  return designed == 1 ? 0 : 1;
}

std::vector<std::string> Seeds() {
  const std::string rs = "\x1e";
  return {
      "Jrest = 3.000000 , Dest = 0.010000 , peaknum = 2\n"
      "wa = 3500.000000 , wm = 5600.000000 , zetaz = 0.050000 , zetap = 0.030000\n"
      "wa = 1100.000000 , wm = 1900.000000 , zetaz = 0.050000 , zetap = 0.030000\n" +
          rs + "Tvdet = 0.000500 , kpratio = 0.250000 , margin = 0.500000\nnotchlevel = 7\n",
      "Jrest = 4.000000 , Dest = 0.010000 , peaknum = 0\n" + rs + rs + rs + "Tmax = 1.911000 , Jm = 1.35e-05\nAccMode = 0\n" +
          rs + "1.0 , 2.0\n3.0 , 4.0\n",
  };
}

}  // namespace

V9_FUZZ_TARGET(.name = "ftcalc_files", .run = Run, .seeds = Seeds, .init = Init, .separators = ",=\n",
               .refused_note = "no design written, nothing not finite");
