// The fine-tuning design (notch depths, ordering, testtest.csv) and the
// calculations of the gain adjustment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/fine_calc.h"
#include "platform/win/paths.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFdPi2 = 2 * std::numbers::pi;

double Db(double linear) { return 20 * std::log10(linear); }

// A peak at `hz` whose model gain at its resonance is `gain`: at wm the
// model is |1 - 4 + j 4 zetaz| / (2 zetap).
FtPeak PeakOfGain(double hz, double gain) {
  FtPeak p;
  p.wm = kFdPi2 * hz;
  p.wa = p.wm / 2;
  p.zetaz = 0.1;
  p.zetap = std::sqrt(9 + 16 * p.zetaz * p.zetaz) / (2 * gain);
  return p;
}

TEST(FineCalcNotch, DepthLimitsByFrequency) {
  const double deep = 1e6;  // asks for far more than any limit allows
  struct {
    double hz, gain, db;
  } cases[] = {
      {80, deep, -7.0},                                            // at 100 Hz and below: -notchlevel
      {100, deep, -7.0},
      {1000, deep, -7.0 - std::pow(0.99, 2.2) * 18},               // about -24.6 dB
      {3000, deep, Db(0.032)},                                     // never deeper than 0.032
      {80, 1.6, Db(1 / 1.6)},                                      // a shallow notch keeps its own depth
  };
  for (auto c : cases) {
    const FtPeak p = PeakOfGain(c.hz, c.gain);
    const FtNotches r = ftCalc_NotchSelect(p.wm, &p, 1, 7);
    EXPECT_NEAR(r.wnot, p.wm, 1e-9) << c.hz;
    EXPECT_NEAR(Db(r.gnot1), c.db, 0.01) << c.hz;
    EXPECT_DOUBLE_EQ(r.gnot2, 1.0);
    EXPECT_NEAR(r.wnot2, 25132.74122871832, 1e-6);
  }
  EXPECT_NEAR(-7.0 - std::pow(0.99, 2.2) * 18, -24.6, 0.05);
}

TEST(FineCalcNotch, TwoPeaksAreOrderedAndTheSecondIsTheStrongest) {
  const FtPeak peaks[3] = {PeakOfGain(800, 8), PeakOfGain(300, 2), PeakOfGain(500, 4)};
  // The crossover is nearest the 800 Hz peak: that one is the main notch,
  // the strongest of the others (500 Hz) the second, and the lower goes first
  // with its own depth.
  const FtNotches r = ftCalc_NotchSelect(kFdPi2 * 790, peaks, 3, 7);
  EXPECT_NEAR(r.wnot, peaks[2].wm, 1e-9);
  EXPECT_NEAR(r.wnot2, peaks[0].wm, 1e-9);
  EXPECT_NEAR(r.gnot1, 1.0 / 4, 1e-9);
  EXPECT_NEAR(r.gnot2, 1.0 / 8, 1e-9);
}

// The fault: with both peaks above 4 kHz (30000 rad/s and 6.4 kHz) notch 2
// alone was capped, so notch 1 stayed at 30000 rad/s, above the cap and
// above notch 2. A peak above 4 kHz is no notch (4 kHz, depth 1), whichever
// of the two it is, and the lower notch still goes first.
TEST(FineCalcNotch, APeakAbove4kHzIsNoNotchAndTheNotchesStayOrdered) {
  constexpr double kCap = 25132.74122871832;
  const FtPeak p4775 = PeakOfGain(30000 / kFdPi2, 4), p6400 = PeakOfGain(6400, 4), p6000 = PeakOfGain(6000, 4),
               p2000 = PeakOfGain(2000, 2);
  struct {
    const char* what;
    std::vector<FtPeak> peaks;
    double crossover_hz, wnot, gnot1, wnot2, gnot2;
  } cases[] = {
      {"both above, the lower the main", {p4775, p6400}, 500, kCap, 1, kCap, 1},
      {"both above, the higher the main", {p4775, p6400}, 6400, kCap, 1, kCap, 1},
      {"the main above, the other below", {p6000, p2000}, 6000, p2000.wm, 0.5, kCap, 1},
      {"the main below, the other above", {p2000, p6000}, 2000, p2000.wm, 0.5, kCap, 1},
      {"one peak above", {p6000}, 6000, kCap, 1, kCap, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FtNotches r =
        ftCalc_NotchSelect(kFdPi2 * c.crossover_hz, c.peaks.data(), static_cast<int>(c.peaks.size()), 7);
    EXPECT_NEAR(r.wnot, c.wnot, 1e-6);
    EXPECT_NEAR(r.gnot1, c.gnot1, 1e-9);
    EXPECT_NEAR(r.wnot2, c.wnot2, 1e-6);
    EXPECT_NEAR(r.gnot2, c.gnot2, 1e-9);
    EXPECT_LE(r.wnot, r.wnot2);
  }
}

class FineDesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "v9ftdesign-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    parent_ = t;
    ftCalc_WorkDir_Set(parent_.c_str());
  }
  void TearDown() override {
    ftCalc_WorkDir_Delete();
    std::error_code ec;
    fs::remove_all(parent_, ec);
  }
  void Write(const char* name, const std::string& text) {
    std::ofstream(ftCalc_WorkDir_Get() + "/" + name) << text;
  }
  std::vector<std::string> Lines(const char* name) {
    std::ifstream in(ftCalc_WorkDir_Get() + "/" + name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string parent_;
};

TEST_F(FineDesignTest, WithoutPeaksTheDefaultsAreWritten) {
  ASSERT_EQ(ftCalc_FParam_Wt(0.0005, 0.25, 0.5, 7), 1);
  Write("ftest3.txt", "Jrest = 4.000000 , Dest = 0.010000 , peaknum = 0\n");
  ASSERT_EQ(ftCalc_Design_Run(), 1);
  std::string bytes;
  ASSERT_TRUE(win::ReadFile(ftCalc_WorkDir_Get() + "/testtest.csv", bytes));
  EXPECT_EQ(bytes,
            "kv1 = 1570.796327\n"
            "wnot = 25132.741229 , wnot2 = 25132.741229 , gnot2 = 0.000000 , gnot1 = 0.000000\n"
            "kv2 = 2513.274123\n");
  // A large inertia ratio brings the ceiling below the default gain.
  Write("ftest3.txt", "Jrest = 16.000000 , Dest = 0.010000 , peaknum = 0\n");
  ASSERT_EQ(ftCalc_Design_Run(), 1);
  EXPECT_EQ(Lines("testtest.csv").front(), "kv1 = 1256.637061");
}

TEST_F(FineDesignTest, WithPeaksTheGainStaysBelowTheCeilingAndTheNotchesAreOrdered) {
  ASSERT_EQ(ftCalc_FParam_Wt(0.0002, 0.25, 0.5, 7), 1);
  Write("ftest3.txt",
        "Jrest = 3.000000 , Dest = 0.010000 , peaknum = 2\n"
        "wa = 3500.000000 , wm = 5600.000000 , zetaz = 0.050000 , zetap = 0.030000\n"
        "wa = 1100.000000 , wm = 1900.000000 , zetaz = 0.050000 , zetap = 0.030000\n");
  ASSERT_EQ(ftCalc_Design_Run(), 1);
  double kv1 = 0, wnot = 0, wnot2 = 0, g2 = 0, g1 = 0, kv2 = 0;
  const std::vector<std::string> l = Lines("testtest.csv");
  ASSERT_EQ(l.size(), 3u);
  ASSERT_EQ(std::sscanf(l[0].c_str(), "kv1 = %lf", &kv1), 1);
  ASSERT_EQ(std::sscanf(l[1].c_str(), "wnot = %lf , wnot2 = %lf , gnot2 = %lf , gnot1 = %lf", &wnot, &wnot2, &g2, &g1), 4);
  ASSERT_EQ(std::sscanf(l[2].c_str(), "kv2 = %lf", &kv2), 1);
  EXPECT_NEAR(kv2, 5026.548245743664 / std::sqrt(3.0), 1e-5);
  EXPECT_GT(kv1, 0);
  EXPECT_LE(kv1, kv2);
  EXPECT_NEAR(wnot, 1900, 1e-6);
  EXPECT_NEAR(wnot2, 5600, 1e-6);
  EXPECT_LT(g1, 0);
  EXPECT_GE(g1, Db(0.032));
  EXPECT_GE(g2, Db(0.032));
}

// Without ftest3.txt there is no inertia ratio: nothing is written, no
// infinite gain ceiling.
TEST_F(FineDesignTest, MissingInertiaWritesNothing) {
  ASSERT_EQ(ftCalc_FParam_Wt(0.0005, 0.25, 0.5, 7), 1);
  EXPECT_EQ(ftCalc_Design_Run(), 0);
  EXPECT_FALSE(win::FileExists(ftCalc_WorkDir_Get() + "/testtest.csv"));
  Write("ftest3.txt", "Jrest = 0.000000 , Dest = 0.000000 , peaknum = 1\n");
  EXPECT_EQ(ftCalc_Design_Run(), 0);
  EXPECT_FALSE(win::FileExists(ftCalc_WorkDir_Get() + "/testtest.csv"));
}

TEST(FineCalcAdjust, KvStepByCodeAndStage) {
  struct {
    int stage;
    double kv, kvlimit;
    int code;
    int result, stage_after;
    double kv_after, kvlimit_after;
  } cases[] = {
      {0, 100, 0, 0, 1, 0, 200, 0},      // climbing by kvmax x step
      {0, 950, 0, 0, 1, 0, 1000, 0},     // up to kvmax
      {0, 990, 0, 0, 0, 0, 990, 0},      // 0.99 kvmax reached
      {0, 800, 0, 2, 1, 1, 400, 720},    // strong vibration: half, limit 0.9 kv
      {0, 800, 0, 1, 1, 1, 600, 760},    // vibration: at most 80 % and kv - 2 kvmax step
      {1, 500, 760, 0, 1, 1, 600, 760},  // below 0.9 limit: the first step
      {1, 600, 760, 0, 1, 1, 650, 760},  // near the limit: the second step
      {1, 720, 760, 0, 0, 1, 720, 760},  // the second step would reach the limit
      {2, 300, 760, 1, 1, 3, 100, 285},
  };
  for (auto c : cases) {
    int stage = c.stage;
    double kv = c.kv, kvlimit = c.kvlimit;
    EXPECT_EQ(ftCalc_KvStep_Next(&stage, &kv, c.code, 1000, 0.1, 0.05, &kvlimit), c.result) << c.kv;
    EXPECT_EQ(stage, c.stage_after) << c.kv;
    EXPECT_NEAR(kv, c.kv_after, 1e-9) << c.kv;
    EXPECT_NEAR(kvlimit, c.kvlimit_after, 1e-9) << c.kv;
  }
}

std::vector<int> Alternating(int amplitude) {
  std::vector<int> x(500, 0);
  for (int i = 200; i < 500; ++i) x[i] = (i % 2 == 0 ? 1 : -1) * amplitude;
  return x;
}

// T of an alternating signal is about 178 times its amplitude; level 10 gives
// b = 2000. With level 0 every deviation exceeds 5 b = 0 and counts as strong.
TEST(FineCalcAdjust, VibrationLevels) {
  struct {
    int amplitude, level, code;
  } cases[] = {{5, 10, 0}, {20, 10, 1}, {100, 10, 2}, {0, 0, 0}, {1, 0, 2}};
  for (auto c : cases) EXPECT_EQ(ftCalc_Vibration_Chk(Alternating(c.amplitude).data(), c.level), c.code) << c.amplitude;
  // The filter's settling on a constant signal stays far below a level of 1.
  std::vector<int> constant(500, 4000);
  EXPECT_EQ(ftCalc_Vibration_Chk(constant.data(), 1), 0);
}

TEST(FineCalcAdjust, StepResponseOscillation) {
  std::vector<int> x(500, 1000);
  for (int i = 250; i < 500; ++i) x[i] = 1000 + static_cast<int>(std::lround(500 * std::cos(kFdPi2 * 100 * (i - 250) * 0.0005)));
  double amp = 0, freq = 0;
  EXPECT_EQ(ftCalc_StepResp_Chk(0, x.data(), 30, &amp, &freq), 0);
  EXPECT_NEAR(freq, 100, 2);
  EXPECT_NEAR(amp, 1000 * 0.5 * 300 / 8192, 0.5);
  EXPECT_EQ(ftCalc_StepResp_Chk(0, x.data(), 10, &amp, &freq), 1);
  EXPECT_EQ(ftCalc_StepResp_Chk(2, x.data(), 30, &amp, &freq), 2);
  const std::vector<int> flat(500, 7);
  EXPECT_EQ(ftCalc_StepResp_Chk(0, flat.data(), 0, &amp, &freq), 0);
  EXPECT_EQ(amp, 0);
  EXPECT_EQ(freq, 0);
}

TEST(FineCalcAdjust, ProgressNeverAbove100) {
  struct {
    int stage;
    double kvlimit, kvmax, kv, kvinit;
    int percent;
  } cases[] = {{0, 0, 1000, 750, 0.5, 25}, {0, 0, 1000, 2000, 0.5, 100}, {1, 800, 1000, 800, 0.5, 75},
               {1, 800, 1000, 1600, 0.5, 100}, {3, 800, 1000, 400, 0.5, 87}, {0, 0, 0, 500, 0.5, 0},
               {2, 0, 1000, 500, 0.5, 0}};
  for (auto c : cases)
    EXPECT_EQ(ftCalc_Progress_Get(c.stage, c.kvlimit, c.kvmax, c.kv, c.kvinit), c.percent) << c.stage << " " << c.kv;
}

TEST(FineCalcAdjust, GainsAndTimeConstants) {
  struct {
    double kv;
    double kp, ti, tf;
  } cases[] = {{1000, 250, 4, 1000.0 / 12000 - 0.01}, {1e6, 250000, 0.004, 0.02}, {1, 0.25, 4000, 20}};
  for (auto c : cases) {
    double kp = 0, ti = 0, tf = 0;
    ASSERT_EQ(ftCalc_Gains_Calc(12, 0.25, c.kv, &kp, &ti, &tf), 1);
    EXPECT_NEAR(kp, c.kp, 1e-9 * c.kp);
    EXPECT_NEAR(ti, c.ti, 1e-9 * c.ti);
    EXPECT_NEAR(tf, c.tf, 1e-12);
  }
  double tc = 0;
  EXPECT_EQ(ftCalc_TimeConst_Calc(250, 2, &tc), 1);
  EXPECT_DOUBLE_EQ(tc, 8);
  // No infinite gain or time constant from a zero.
  double kp = 1, ti = 1, tf = 1;
  EXPECT_EQ(ftCalc_Gains_Calc(12, 0.25, 0, &kp, &ti, &tf), 0);
  EXPECT_EQ(kp + ti + tf, 0);
  EXPECT_EQ(ftCalc_TimeConst_Calc(0, 2, &tc), 0);
  EXPECT_EQ(tc, 0);
}

}  // namespace
