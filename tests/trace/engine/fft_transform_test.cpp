// The transform the FFT and the analyses share, against the direct sums in
// long double: every size from 2 to 1024 both ways and as a real transform,
// the larger sizes on a sample of bins, several threads at once, and the
// sizes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "trace/engine/fft_transform.h"

namespace {

using Exact = std::complex<long double>;

// The N roots e^(-i 2 pi j / N), in long double.
std::vector<Exact> Roots(int N) {
  std::vector<Exact> w(N);
  for (int j = 0; j < N; ++j) {
    const long double a = -2 * std::numbers::pi_v<long double> * j / N;
    w[j] = Exact(std::cos(a), std::sin(a));
  }
  return w;
}

// X(k) = sum of x(n) e^(-+ i 2 pi k n / N) (sign -1 or +1), the root taken by k n mod N.
Exact DirectBin(const std::vector<double>& re, const std::vector<double>& im, const std::vector<Exact>& roots, int k,
                int sign) {
  const int N = static_cast<int>(re.size());
  Exact sum = 0;
  for (int n = 0; n < N; ++n) {
    const Exact w = roots[static_cast<std::size_t>((static_cast<long long>(k) * n) % N)];
    sum += Exact(re[n], im[n]) * (sign < 0 ? w : std::conj(w));
  }
  return sum;
}

struct Record {
  std::vector<double> re, im;
  double size = 0;  // sum of |x(n)|: what a bin can be at most
};
Record Random(int N, std::mt19937& rng, bool real) {
  std::uniform_real_distribution<double> u(-1000, 1000);
  Record r{std::vector<double>(N), std::vector<double>(N, 0.0)};
  for (int n = 0; n < N; ++n) {
    r.re[n] = u(rng);
    if (!real) r.im[n] = u(rng);
    r.size += std::hypot(r.re[n], r.im[n]);
  }
  return r;
}

// Double precision with log2 N passes: a few units of 1e-16 of the record per pass.
double Tolerance(const Record& r) { return 1e-15 * r.size; }

TEST(FftTransform, EverySizeAgreesWithTheDirectSumsBothWays) {
  std::mt19937 rng(68);
  for (int N = 2; N <= 1024; N *= 2) {
    SCOPED_TRACE(N);
    const Record x = Random(N, rng, false);
    const std::vector<Exact> roots = Roots(N);
    for (const int sign : {-1, 1}) {
      std::vector<double> re = x.re, im = x.im;
      ASSERT_TRUE(sign < 0 ? FftTransform(re.data(), im.data(), N) : FftInverseTransform(re.data(), im.data(), N));
      double worst = 0;
      for (int k = 0; k < N; ++k)
        worst = std::max(worst, static_cast<double>(std::abs(DirectBin(x.re, x.im, roots, k, sign) - Exact(re[k], im[k]))));
      EXPECT_LE(worst, Tolerance(x)) << (sign < 0 ? "forward" : "inverse");
    }
  }
}

TEST(FftTransform, TheRealTransformGivesTheLowerHalfOfTheSpectrum) {
  std::mt19937 rng(9);
  for (int N = 4; N <= 1024; N *= 2) {
    SCOPED_TRACE(N);
    const Record x = Random(N, rng, true);
    const std::vector<Exact> roots = Roots(N);
    std::vector<double> re(N / 2 + 1, 7.0), im(N / 2 + 1, 7.0);
    ASSERT_TRUE(FftRealTransform(x.re.data(), re.data(), im.data(), N));
    double worst = 0;
    for (int k = 0; k <= N / 2; ++k)
      worst = std::max(worst, static_cast<double>(std::abs(DirectBin(x.re, x.im, roots, k, -1) - Exact(re[k], im[k]))));
    EXPECT_LE(worst, Tolerance(x));
    // Bins 0 and N/2 of a real record are real.
    EXPECT_EQ(im[0], 0.0);
    EXPECT_EQ(im[N / 2], 0.0);
  }
}

TEST(FftTransform, TheLargerSizesAgreeOnASampleOfBins) {
  std::mt19937 rng(3);
  for (const int N : {2048, 4096, 16384, kFftTransformMaxSize}) {
    SCOPED_TRACE(N);
    const Record x = Random(N, rng, false);
    const std::vector<Exact> roots = Roots(N);
    std::vector<double> re = x.re, im = x.im;
    ASSERT_TRUE(FftTransform(re.data(), im.data(), N));
    for (const int k : {0, 1, 2, 3, 5, 1000, N / 4 - 1, N / 2, N / 2 + 1, N - 3, N - 1}) {
      const Exact want = DirectBin(x.re, x.im, roots, k, -1);
      EXPECT_LE(static_cast<double>(std::abs(want - Exact(re[k], im[k]))), Tolerance(x)) << "bin " << k;
    }
  }
}

// One size's work arrays are shared: runs on several threads at once still
// give each caller its own spectrum.
TEST(FftTransform, RunsOnSeveralThreadsAtOnceKeepTheirOwnResults) {
  std::mt19937 rng(11);
  const int N = 1024;
  const Record x = Random(N, rng, false);
  std::vector<double> want_re = x.re, want_im = x.im;
  ASSERT_TRUE(FftTransform(want_re.data(), want_im.data(), N));
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int run = 0; run < 200; ++run) {
        std::vector<double> re = x.re, im = x.im;
        if (!FftTransform(re.data(), im.data(), N) || re != want_re || im != want_im) ++mismatches[t];
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(FftTransform, RefusesOtherSizesAndLeavesTheArraysAlone) {
  std::vector<double> re(1 << 17, 1.0), im(1 << 17, 2.0), out(8, 3.0);
  for (const int N : {0, 1, 3, 6, 1000, -4, 2 * kFftTransformMaxSize}) {
    SCOPED_TRACE(N);
    EXPECT_FALSE(FftTransform(re.data(), im.data(), N));
    EXPECT_FALSE(FftInverseTransform(re.data(), im.data(), N));
    EXPECT_FALSE(FftRealTransform(re.data(), out.data(), out.data(), N));
  }
  EXPECT_FALSE(FftRealTransform(re.data(), out.data(), out.data(), 2));  // the real transform starts at 4
  EXPECT_FALSE(FftTransform(nullptr, im.data(), 8));
  EXPECT_EQ(re, std::vector<double>(1 << 17, 1.0));
  EXPECT_EQ(im, std::vector<double>(1 << 17, 2.0));
  EXPECT_EQ(out, std::vector<double>(8, 3.0));
}

}  // namespace
