// The fine-tuning calculation module: the grid, the spectra against the
// direct sums, the peak search on shaped responses, the whole analysis on the
// samples of known plants, and the work folder's safety.
#include <gtest/gtest.h>
#include <kissfft/kissfft.hh>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/fine_calc.h"
#include "platform/win/paths.h"
#include "tests/analysis/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using FtResponse = std::function<std::complex<double>(double hz)>;
constexpr double kFcPi2 = 2 * std::numbers::pi;
constexpr double kFcJm = 1.35e-5, kFcTmax = 1.911;

// A private parent folder for the module's work folder.
class FineCalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "v9ftcalc-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    parent_ = t;
    ftCalc_WorkDir_Set(parent_.c_str());
    ASSERT_FALSE(ftCalc_WorkDir_Get().empty());
  }
  void TearDown() override {
    ftCalc_WorkDir_Delete();
    std::error_code ec;
    fs::remove_all(parent_, ec);
  }
  std::string Work(const char* name) const { return ftCalc_WorkDir_Get() + "/" + name; }
  std::vector<std::string> Lines(const char* name) const {
    std::ifstream in(Work(name));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The file's bytes; "" when it is missing.
  std::string Bytes(const char* name) const {
    std::string bytes;
    win::ReadFile(Work(name), bytes);
    return bytes;
  }

  // ftestalt.csv and aparam.txt of an excitation of a plant whose scaled
  // response (acceleration times Jm over torque) is `g`: every bin of both
  // records (and the offset) excited with a random phase, both channels scaled together so
  // that the raw acceleration peaks at 20000.
  void WritePlant(const FtResponse& g, int acc_mode = 0) {
    std::vector<double> trq(kFtSampleCount), acc(kFtSampleCount);
    Record(g, 4096, 0.0005, 0, trq, acc);
    Record(g, 2048, 0.00025, 4096, trq, acc);
    std::FILE* f = std::fopen(Work("ftestalt.csv").c_str(), "w");
    for (int i = 0; i < kFtSampleCount; ++i) std::fprintf(f, "%.9f , %.9f\n", trq[i], acc[i]);
    std::fclose(f);
    ASSERT_EQ(ftCalc_AParam_Wt(kFcTmax, kFcJm, acc_mode), 1);
  }

  static void Record(const FtResponse& g, int n, double dt, int at, std::vector<double>& trq,
                     std::vector<double>& acc) {
    std::mt19937 rng(12345 + n);
    std::uniform_real_distribution<double> phase(0, kFcPi2);
    std::vector<std::complex<double>> t(n), a(n), tt(n), aa(n);
    t[0] = 1;  // an offset too, so that no bin is left without torque
    a[0] = g(0).real();
    for (int k = 1; k < n / 2; ++k) {
      const std::complex<double> x = std::polar(1.0, phase(rng));
      t[k] = x;
      a[k] = x * g(k / (n * dt));
    }
    kissfft<double> inverse(n, true);
    inverse.transform(t.data(), tt.data());
    inverse.transform(a.data(), aa.data());
    // Raw torque r gives Tmax r / 8192 N m; raw acceleration q of sample i
    // gives q c 149.8 Jm, c by the sample's third of the samples.
    double peak = 0;
    std::vector<double> q(n);
    for (int l = 0; l < n; ++l) {
      const int i = at + l;
      const double c = i < 2048 ? 1.0 / 25.0 : (i < 4096 ? 0.0625 : 0.25);
      q[l] = aa[l].real() * kFcTmax / 8192.0 / (c * 149.802811316957 * kFcJm);
      peak = std::max(peak, std::fabs(q[l]));
    }
    const double scale = 20000.0 / peak;
    for (int l = 0; l < n; ++l) {
      trq[at + l] = tt[l].real() * scale;
      acc[at + l] = q[l] * scale;
    }
  }

  std::string parent_;
};

// The scaled response of a two-inertia plant: 1/R at low frequencies, the
// antiresonance at fm / sqrt(R), the resonance at fm.
std::complex<double> TwoInertia(double hz, double r, double fm, double zeta_a) {
  const double wm = kFcPi2 * fm, wa = wm / std::sqrt(r), zeta_m = zeta_a * std::sqrt(r);
  const std::complex<double> s(0, kFcPi2 * hz);
  return (s * s + 2 * zeta_a * wa * s + wa * wa) / (s * s + 2 * zeta_m * wm * s + wm * wm);
}

struct Ftest3 {
  double jrest = 0, dest = 0;
  int n = 0;
  double wa[4], wm[4], zz[4], zp[4];
  int ok = 0;
};
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  char buffer[512];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) text.assign(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
  return text;
}

Ftest3 ReadFtest3() {
  Ftest3 r;
  r.ok = ftCalc_Resonance_Rd(&r.jrest, &r.dest, &r.n, r.wa, r.wm, r.zz, r.zp);
  return r;
}

TEST(FineCalcGrid, FrequenciesAndIndices) {
  EXPECT_DOUBLE_EQ(ftCalc_FreqOfIndex(0), 0.0);
  EXPECT_NEAR(ftCalc_FreqOfIndex(2047), 999.51, 0.005);
  EXPECT_DOUBLE_EQ(ftCalc_FreqOfIndex(2048), 1000.0);
  EXPECT_NEAR(ftCalc_FreqOfIndex(2559), 1998.05, 0.005);
  struct {
    double hz;
    int index;
  } cases[] = {{1000, 2048}, {999.9, 2047}, {0.48828125, 1}, {0.4, 0}, {1001.9, 2048}, {1002, 2049}, {3000, 3072}};
  for (auto c : cases) EXPECT_EQ(ftCalc_IndexOfFreq(c.hz), c.index) << c.hz;
  EXPECT_GT(ftCalc_IndexOfFreq(1e300), 2559);
}

// The transform may replace the direct sums only where it gives their magnitudes.
TEST(FineCalcSpectra, MatchDirectSums) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> t(kFtSampleCount), a(kFtSampleCount), ft(kFtGridPoints), fa(kFtGridPoints);
  for (int i = 0; i < kFtSampleCount; ++i) {
    t[i] = noise(rng);
    a[i] = 3 * noise(rng) + 0.5;
  }
  ftCalc_Spectra(t.data(), a.data(), ft.data(), fa.data());
  for (int k = 0; k < kFtGridPoints; k += 17) {
    const bool first = k < 2048;
    const double* tr = first ? t.data() : t.data() + 4096;
    const double* ar = first ? a.data() : a.data() + 4096;
    const int n = first ? 4096 : 2048, bin = first ? k : k - 2048 + 512;
    const double dt = ftCalc_DftMagnitude(tr, n, bin), da = ftCalc_DftMagnitude(ar, n, bin);
    EXPECT_NEAR(ft[k], dt, 1e-9 * dt) << k;
    EXPECT_NEAR(fa[k], da, 1e-9 * da) << k;
  }
}

// y = 1 with narrow bumps of height 10 at the given frequencies.
std::vector<double> Bumps(std::initializer_list<double> centres) {
  std::vector<double> y(kFtGridPoints, 1.0);
  for (int k = 1; k < kFtGridPoints; ++k)
    for (double c : centres) y[k] += 10 * std::exp(-std::pow(std::log(ftCalc_FreqOfIndex(k) / c) / 0.03, 2));
  return y;
}

TEST(FineCalcPeakSearch, StartsMergesAndStopsAtTheFourth) {
  struct {
    std::vector<double> y;
    int n;
    double last_start_hz;  // of the last peak left
  } cases[] = {
      {std::vector<double>(kFtGridPoints, 1.0), 0, 0},
      {Bumps({200}), 1, 200},
      {Bumps({200, 300}), 1, 200},  // within a factor 2: one peak
      {Bumps({200, 500}), 2, 500},
      {Bumps({60, 130, 280, 600, 1300}), 4, 600},  // the scan ends at the fourth start
  };
  for (auto& c : cases) {
    const FtPeakSearch r = ftCalc_PeakSearch(c.y.data());
    ASSERT_EQ(r.n, c.n) << c.last_start_hz;
    EXPECT_EQ(r.p[0], 1);
    EXPECT_EQ(r.v[r.n + 1], 2559);
    if (c.n == 0) continue;
    const double start = ftCalc_FreqOfIndex(r.s[r.n]);
    EXPECT_GT(start, c.last_start_hz * 0.85);
    EXPECT_LT(start, c.last_start_hz);
    // Each maximum lies on its bump, each valley below its start.
    // (The fourth start ends the scan before its falling side is looked for:
    // its maximum is the grid's end.)
    for (int m = 1; m <= r.n; ++m) {
      EXPECT_LT(r.v[m], r.s[m]);
      if (m == r.n && r.falling == 0) {
        EXPECT_EQ(r.p[m], 2559);
        continue;
      }
      EXPECT_GT(r.p[m], r.s[m]);
      EXPECT_GT(c.y[r.p[m]], 9.0);
    }
    EXPECT_EQ(r.falling, c.n == 4 ? 0 : 1);
  }
}

TEST_F(FineCalcTest, TwoInertiaPlantGivesItsInertiaAndResonance) {
  struct {
    double r, fm;
  } plants[] = {{3.0, 300.0}, {6.0, 450.0}};
  for (auto p : plants) {
    WritePlant([&](double hz) { return TwoInertia(hz, p.r, p.fm, 0.04); });
    EXPECT_EQ(ftCalc_Resp_Analyze(), 0) << p.r;
    const Ftest3 f = ReadFtest3();
    ASSERT_EQ(f.ok, 1);
    EXPECT_NEAR(f.jrest, p.r, 0.05 * p.r);
    ASSERT_GE(f.n, 1);
    EXPECT_NEAR(f.wm[0] / kFcPi2, p.fm, 0.03 * p.fm);
    EXPECT_LT(f.wa[0], f.wm[0]);
    EXPECT_EQ(Lines("ftestf.csv").size(), 2561u);
  }
}

// Flat up to 440 Hz, then falling: no peak, and a fit over indices up to 853
// (416.5 Hz) sees only the flat part. J from 0.5 to 1 is written as 1; the
// limits write nothing.
TEST_F(FineCalcTest, RigidBodyWithoutPeaks) {
  struct {
    double j;
    int result;
    double jrest;
  } cases[] = {{2.0, 0, 2.0}, {0.7, 0, 1.0}, {0.4, 4, 0}, {150, 3, 0}};
  for (auto c : cases) {
    ftCalc_WorkFiles_Delete("*.*");
    WritePlant([&](double hz) { return std::complex<double>(hz < 440 ? 1 / c.j : 1 / c.j * std::pow(440 / hz, 2)); });
    EXPECT_EQ(ftCalc_Resp_Analyze(), c.result) << c.j;
    if (c.result != 0) {
      EXPECT_FALSE(win::FileExists(Work("ftest3.txt")));
      EXPECT_FALSE(win::FileExists(Work("ftestf.csv")));
      continue;
    }
    const std::vector<std::string> lines = Lines("ftest3.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("peaknum = 0"), std::string::npos);
    const Ftest3 f = ReadFtest3();
    EXPECT_NEAR(f.jrest, c.jrest, 0.01 * c.jrest);
    // The fit column is the rigid-body curve alone.
    const double d = f.dest / (kFcJm * 100);
    const std::vector<std::string> csv = Lines("ftestf.csv");
    ASSERT_EQ(csv.size(), 2561u);
    EXPECT_EQ(csv[0], "freq , ftrq , facc , a/t , avg(a/t) , fitdata");
    for (int k : {100, 853, 2000, 2559}) {  // (where J rules: Dest has only 6 decimals)
      double fq, a, b, at, avg, fit;
      ASSERT_EQ(std::sscanf(csv[k + 1].c_str(), "%lf , %lf , %lf , %lf, %lf, %lf", &fq, &a, &b, &at, &avg, &fit), 6);
      const double w = kFcPi2 * ftCalc_FreqOfIndex(k) / 100;
      EXPECT_NEAR(fit, 1 / std::sqrt(d * d / (w * w) + f.jrest * f.jrest), 2e-6) << k;
    }
  }
}

// Up-down excitation: the fits start at index 30 (14.6 Hz), so what lies
// below 13 Hz does not count; the normal mode's fits start at index 2.
TEST_F(FineCalcTest, UpDownFitsStartAtIndex30) {
  const FtResponse low_differs = [](double hz) { return std::complex<double>(hz < 13 ? 1.0 / 8 : 1.0 / 2); };
  struct {
    int mode;
    bool two;
  } cases[] = {{1, true}, {0, false}};
  for (auto c : cases) {
    ftCalc_WorkFiles_Delete("*.*");
    WritePlant(low_differs, c.mode);
    ASSERT_EQ(ftCalc_Resp_Analyze(), 0) << c.mode;
    const Ftest3 f = ReadFtest3();
    EXPECT_EQ(f.n, 0);
    if (c.two)
      EXPECT_NEAR(f.jrest, 2.0, 0.02);
    else
      EXPECT_GT(f.jrest, 2.2);
  }
}

// Results 1 and 2 write nothing; a missing or short sample file is result 2.
TEST_F(FineCalcTest, SaturatedOrSmallAccelerationIsRefused) {
  struct {
    double peak, low;
    int lines;
    int result;
  } cases[] = {{32767, -100, 6144, 1}, {100, -32767, 6144, 1}, {300, -250, 6144, 2}, {32766, -32766, 6144, 0},
               {5000, -5000, 100, 2}, {5000, -5000, 0, 2}};
  for (auto c : cases) {
    ftCalc_WorkFiles_Delete("*.*");
    ASSERT_EQ(ftCalc_AParam_Wt(kFcTmax, kFcJm, 0), 1);
    if (c.lines > 0) {
      std::FILE* f = std::fopen(Work("ftestalt.csv").c_str(), "w");
      for (int i = 0; i < c.lines; ++i) {
        const double acc = i == 3000 ? c.peak : (i == 5000 ? c.low : 20 * std::sin(i * 0.37));
        std::fprintf(f, "%lf , %lf\n", 1000 * std::sin(i * 0.37 + 0.2), acc);
      }
      std::fclose(f);
    }
    const int result = ftCalc_Resp_Analyze();
    if (c.result == 0) {
      EXPECT_NE(result, 1);
      EXPECT_NE(result, 2);
      continue;
    }
    EXPECT_EQ(result, c.result) << c.peak << " " << c.lines;
    EXPECT_FALSE(win::FileExists(Work("ftest3.txt")));
  }
}

TEST_F(FineCalcTest, WritersUseTheirFormats) {
  const std::int16_t t[2] = {-8192, 12}, a[2] = {32767, -5};
  ASSERT_EQ(ftCalc_Samples_Wt(t, a, 2), 1);
  EXPECT_EQ(Bytes("ftestalt.csv"), "-8192.000000 , 32767.000000\n12.000000 , -5.000000\n");
  ASSERT_EQ(ftCalc_AParam_Wt(1.911, 1.35e-5, 1), 1);
  EXPECT_EQ(Bytes("aparam.txt"), "Tmax = 1.911000 , Jm = 1.35e-05\nAccMode = 1\n");
  ASSERT_EQ(ftCalc_FParam_Wt(0.0005, 0.25, 0.5, 7), 1);
  EXPECT_EQ(Bytes("fparam.txt"), "Tvdet = 0.000500 , kpratio = 0.250000 , margin = 0.500000\nnotchlevel = 7\n");
  // The analysis's two files, whole: the heading, 2560 rows, each ended by LF alone.
  WritePlant([](double hz) { return TwoInertia(hz, 3.0, 300.0, 0.04); });
  ASSERT_EQ(ftCalc_Resp_Analyze(), 0);
  const Ftest3 f = ReadFtest3();
  std::string peaks = Printf("Jrest = %f , Dest = %f , peaknum = %d\n", f.jrest, f.dest, f.n);
  for (int j = 0; j < f.n; ++j)
    peaks += Printf("wa = %f , wm = %f , zetaz = %f , zetap = %f\n", f.wa[j], f.wm[j], f.zz[j], f.zp[j]);
  EXPECT_EQ(Bytes("ftest3.txt"), peaks);
  const std::string curves = Bytes("ftestf.csv");
  EXPECT_EQ(curves.rfind("freq , ftrq , facc , a/t , avg(a/t) , fitdata\n", 0), 0u);
  EXPECT_EQ(std::count(curves.begin(), curves.end(), '\n'), kFtGridPoints + 1);
  EXPECT_EQ(curves.find('\r'), std::string::npos);
  EXPECT_EQ(curves.back(), '\n');
  // No infinity reaches a work file.
  EXPECT_EQ(ftCalc_AParam_Wt(INFINITY, 1.35e-5, 0), 0);
  EXPECT_EQ(Lines("aparam.txt").size(), 2u);
}

// A work file whose write is cut short (no room past the file size limit, as
// on a full disk or in a program killed midway) is left as it was, whole, and
// a writer with a result reports the failure; the next write that gets
// through replaces it. Every writer of the module.
TEST_F(FineCalcTest, WorkFileCutShortLeavesTheOldFileWhole) {
  std::vector<std::int16_t> trq(kFtSampleCount), acc(kFtSampleCount);
  const auto samples = [&](int n) {
    for (int i = 0; i < kFtSampleCount; ++i) {
      trq[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * (n + 3)) % 2000 - 1000);
      acc[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * (n + 7)) % 3000 - 1500);
    }
    return ftCalc_Samples_Wt(trq.data(), acc.data(), kFtSampleCount);
  };
  const double ratio[2] = {3.0, 6.0};
  const auto plant = [&](int n) { WritePlant([&](double hz) { return TwoInertia(hz, ratio[n], 300.0, 0.04); }); };
  const auto analysis = [](int) { return ftCalc_Resp_Analyze() == 0 ? 1 : 0; };
  const struct Case {
    const char* file;
    std::function<void(int)> prepare;  // the inputs of write n, before the limit
    std::function<int(int)> write;     // write n (0 or 1): 1 written
    bool reports;                      // the writer's result says whether the file was written
  } cases[] = {
      {"ftestalt.csv", [](int) {}, samples, true},
      {"aparam.txt", [](int) {}, [](int n) { return ftCalc_AParam_Wt(1.911 + n, 1.35e-5, n); }, true},
      {"fparam.txt", [](int) {}, [](int n) { return ftCalc_FParam_Wt(0.0005 * (n + 1), 0.25, 0.5, 7 - n); }, true},
      {"ftest3.txt", plant, analysis, false},
      {"ftestf.csv", plant, analysis, false},
      {"testtest.csv",
       [&](int n) {
         if (n == 0) {
           plant(0);
           ASSERT_EQ(ftCalc_Resp_Analyze(), 0);
         }
         ASSERT_EQ(ftCalc_FParam_Wt(0.0005 * (n + 1), 0.25, 0.5, 7), 1);
       },
       [](int) { return ftCalc_Design_Run(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ftCalc_WorkFiles_Delete("*.*");
    c.prepare(0);
    ASSERT_EQ(c.write(0), 1);
    const std::string old = Bytes(c.file);
    ASSERT_GT(old.size(), 8u);
    c.prepare(1);
    {
      const FileSizeLimit limit(old.size() / 2);
      const int written = c.write(1);
      if (c.reports) {
        EXPECT_EQ(written, 0);
      }
    }
    const std::string left = Bytes(c.file);
    EXPECT_TRUE(left == old) << left.size() << " bytes left of " << old.size();
    ASSERT_EQ(c.write(1), 1);
    const std::string now = Bytes(c.file);
    EXPECT_NE(now, old);
    EXPECT_GT(now.size(), old.size() / 2);
    // Nothing of the cut write is left beside it.
    EXPECT_EQ(win::ListFolder(ftCalc_WorkDir_Get(), ".*").size(), 1u);  // the marker
  }
}

TEST_F(FineCalcTest, WorkFileNamesStandForTheFolder) {
  std::FILE* f = ftCalc_WorkFile_Open("d:\\fbdata3.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(win::FileExists(Work("fbdata3.txt")));
  // The folder is a marked subfolder of the configured one.
  EXPECT_EQ(fs::path(win::ToFsPath(ftCalc_WorkDir_Get())).parent_path(), fs::path(parent_));
  ftCalc_WorkDir_Delete();
  EXPECT_FALSE(fs::exists(fs::path(parent_) / "ftcalc"));
  EXPECT_TRUE(fs::exists(parent_));
}

// A WorkDir set to the home folder or to "/" deletes nothing of theirs; a
// folder of the module's name that the module did not make, or a link in its
// place, is never taken nor deleted.
TEST_F(FineCalcTest, WorkDirAtHomeOrRootDeletesNothingThere) {
  const char* old_home = std::getenv("HOME");
  const std::string kept_home = old_home != nullptr ? old_home : "";
  const fs::path home = fs::path(parent_) / "home";
  fs::create_directories(home / "docs");
  std::ofstream(home / "notes.txt") << "mine";
  std::ofstream(home / "docs" / "a.txt") << "mine";
  setenv("HOME", home.c_str(), 1);

  ftCalc_WorkDir_Set("%HOME%");
  const std::string work = ftCalc_WorkDir_Get();
  EXPECT_EQ(fs::path(win::ToFsPath(work)), home / "ftcalc");
  ASSERT_EQ(ftCalc_AParam_Wt(1, 1, 0), 1);
  ftCalc_WorkFiles_Delete("*.*");
  ftCalc_WorkDir_Delete();
  EXPECT_FALSE(fs::exists(home / "ftcalc"));
  EXPECT_TRUE(fs::exists(home / "notes.txt"));
  EXPECT_TRUE(fs::exists(home / "docs" / "a.txt"));

  // Someone else's "ftcalc", and a link named like the next candidate.
  fs::create_directories(home / "ftcalc");
  std::ofstream(home / "ftcalc" / "theirs.txt") << "x";
  fs::create_directory_symlink(home / "docs", home / "ftcalc-2");
  ftCalc_WorkDir_Set("%HOME%");
  EXPECT_EQ(fs::path(win::ToFsPath(ftCalc_WorkDir_Get())), home / "ftcalc-3");
  ftCalc_WorkDir_Delete();
  EXPECT_TRUE(fs::exists(home / "ftcalc" / "theirs.txt"));
  EXPECT_TRUE(fs::exists(home / "docs" / "a.txt"));
  EXPECT_FALSE(fs::exists(home / "ftcalc-3"));

  // A root is not taken: the temporary folder's FTWORK is.
  ftCalc_WorkDir_Set("/");
  const fs::path root_work = win::ToFsPath(ftCalc_WorkDir_Get());
  EXPECT_EQ(root_work.parent_path(), fs::path(win::ToFsPath(win::TempFolder())) / "FTWORK");
  ftCalc_WorkDir_Delete();
  EXPECT_FALSE(fs::exists(root_work));

  if (old_home != nullptr) setenv("HOME", kept_home.c_str(), 1);
  ftCalc_WorkDir_Set(parent_.c_str());
}

}  // namespace
