// The frequency-response computation: the transform against a direct DFT,
// synthetic runs of a known transfer, and the kept edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "analysis/sana_calc.h"

namespace {

using cd = std::complex<double>;
constexpr double kSanaTestPi = 3.14159265358979323846;

std::vector<cd> DirectDft(const std::vector<cd>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<cd> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    cd sum = 0;
    for (std::size_t j = 0; j < n; ++j)
      sum += x[j] * std::polar(1.0, sign * 2 * kSanaTestPi * static_cast<double>(k * j % n) / static_cast<double>(n));
    out[k] = sum;
  }
  return out;
}

// The transfer of the synthetic runs: 2 / (1 + j f / 300 Hz).
cd KnownTransfer(double f) { return 2.0 / cd(1.0, f / 300.0); }

}  // namespace

TEST(SanaFftTest, MatchesADirectDftBothWays) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const int n : {8, 1024}) {
    std::vector<cd> x(static_cast<std::size_t>(n));
    for (cd& v : x) v = {u(rng), u(rng)};
    for (const int d : {1, -1}) {
      std::vector<double> re(x.size()), im(x.size());
      for (std::size_t i = 0; i < x.size(); ++i) re[i] = x[i].real(), im[i] = x[i].imag();
      ASSERT_TRUE(SanaFft(re.data(), im.data(), n, d));
      const std::vector<cd> want = DirectDft(x, d == 1 ? -1 : 1);
      for (std::size_t k = 0; k < x.size(); ++k) {
        const cd w = d == 1 ? want[k] : want[k] / static_cast<double>(n);
        EXPECT_NEAR(re[k], w.real(), 1e-9) << n << " " << d << " " << k;
        EXPECT_NEAR(im[k], w.imag(), 1e-9) << n << " " << d << " " << k;
      }
    }
  }
  double re[6] = {}, im[6] = {};
  EXPECT_FALSE(SanaFft(re, im, 6, 1));  // not a power of two
}

TEST(SanaFftTest, MagnitudeRule) {
  struct Case {
    double re, im, want;
  } cases[] = {{3, 4, 5}, {-3, 0, 3}, {0, -2, 2}, {0, 0, 0}, {1e300, 1e300, 1e300 * std::sqrt(2.0)}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SanaMagnitude(c.re, c.im), c.want) << c.re << "," << c.im;
}

TEST(SanaCalcTest, KnownTransferComesBackAtThe479Frequencies) {
  auto samples = std::make_unique<SSanaSamples>();
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> phase(0, 2 * kSanaTestPi);
  for (int r = 0; r < kSanaRuns; ++r) {
    // A broadband excitation of period 1024, and the response of the transfer
    // as the amplifier samples it (runs 1 and 2 with the phase of their lags).
    std::vector<cd> B(kSanaSamples, 0.0);
    for (int k = 1; k < kSanaBins; ++k) {
      B[static_cast<std::size_t>(k)] = std::polar(40.0, phase(rng));
      B[static_cast<std::size_t>(kSanaSamples - k)] = std::conj(B[static_cast<std::size_t>(k)]);
    }
    std::vector<cd> A(kSanaSamples, 0.0);
    for (int k = 1; k < kSanaBins; ++k) {
      const double f = k / (kSanaSamples * kSanaSamplingPeriod[r]);
      cd h = KnownTransfer(f);
      if (r > 0) h *= std::polar(1.0, std::arg(cd(1.0, k / 512.0) * cd(1.0, k / 512.0)));
      A[static_cast<std::size_t>(k)] = h * B[static_cast<std::size_t>(k)];
      A[static_cast<std::size_t>(kSanaSamples - k)] = std::conj(A[static_cast<std::size_t>(k)]);
    }
    const std::vector<cd> b = DirectDft(B, 1), a = DirectDft(A, 1);
    for (int i = 0; i < kSanaSamples; ++i) {
      samples->b[r][i] = 8191.0 * b[static_cast<std::size_t>(i)].real() / kSanaSamples;
      samples->a[r][i] = 12288.0 * a[static_cast<std::size_t>(i)].real() / kSanaSamples;
    }
  }
  SanaResponse out;
  ASSERT_TRUE(SanaAnalyzeResponse(*samples, out));
  // The points' frequencies, and one beyond the last: each point is the mean
  // of its neighbours' magnitudes and phases (the first is not averaged).
  auto point_f = [](int i) {
    return i < 122 ? 1.3671875 + 0.1953125 * i : i < 238 ? 25.390625 + 1.953125 * (i - 122) : 253.90625 + 19.53125 * (i - 238);
  };
  for (int i = 0; i < kSanaPoints; ++i) {
    const auto u = static_cast<std::size_t>(i);
    EXPECT_DOUBLE_EQ(out.freq[u], point_f(i)) << i;
    double M = 0, P = 0;
    const int from = i == 0 ? 0 : i - 1, to = i == 0 ? 0 : i + 1;
    for (int j = from; j <= to; ++j) {
      M += std::abs(KnownTransfer(point_f(j)));
      P += std::arg(KnownTransfer(point_f(j))) * 360 / 6.2831853;
    }
    M /= to - from + 1;
    P /= to - from + 1;
    EXPECT_NEAR(out.gain[u], 20 * std::log10(M), 0.1) << i << " at " << point_f(i) << " Hz";
    EXPECT_NEAR(out.phase[u], P, 1.0) << i << " at " << point_f(i) << " Hz";
  }
  EXPECT_DOUBLE_EQ(out.freq[kSanaPoints - 1], 4941.40625);
}

TEST(SanaCalcTest, ZeroSpectrumGivesGainZeroAndPhaseZero) {
  auto samples = std::make_unique<SSanaSamples>();
  SanaResponse out;
  out.gain.fill(-1);
  ASSERT_TRUE(SanaAnalyzeResponse(*samples, out));
  for (int i = 0; i < kSanaPoints; ++i) {
    EXPECT_EQ(out.gain[static_cast<std::size_t>(i)], 0.0) << i;
    EXPECT_EQ(out.phase[static_cast<std::size_t>(i)], 0.0) << i;
  }
}

TEST(SanaCalcTest, BinCases) {
  const double kQuarter = std::atan2(1.0, 0.0) * 360 / 6.2831853;
  struct Case {
    cd xa, xb;
    int run, k;
    double f, M, P;
  } cases[] = {
      {{-2, 0}, {1, 0}, 0, 10, 195.3125, 2, 0},            // a negative real quotient: phase 0, not 180
      {{0, 0}, {0, 0}, 1, 10, 19.53125, 0, 0},              // no excitation: no response
      {{0, 1}, {1, 0}, 0, 3, 58.59375, 1, kQuarter},  // 90 degrees by the turn 6.2831853
      {{0, -1}, {1, 0}, 2, 0, 0, 1, -kQuarter},      // run 2, bin 0: nothing to correct
  };
  for (const Case& c : cases) {
    const SanaBin b = SanaBinResponse(c.xa, c.xb, c.run, c.k);
    EXPECT_DOUBLE_EQ(b.f, c.f) << c.run << "/" << c.k;
    EXPECT_DOUBLE_EQ(b.M, c.M) << c.run << "/" << c.k;
    EXPECT_NEAR(b.P, c.P, 1e-6) << c.run << "/" << c.k;
  }
  // Runs 1 and 2 take the phase of their two lags out; the phase is not wrapped.
  const SanaBin lagged = SanaBinResponse({-1, -1e-9}, {1, 0}, 1, 256);
  const double lag = std::atan2(1.0, 1 - 0.25) * 360 / 6.2831853;
  EXPECT_NEAR(lagged.P, -180.0 - lag, 1e-3);
  EXPECT_LT(lagged.P, -180.0);
}
