// The FFT calculation against the straightforward radix-2 transform the
// results have always come from (double precision, twiddle constant
// 6.2831853): the same spectra within 1e-5 of the largest magnitude for every
// size and window, so the decibels a user reads are the same; the windows'
// end values, zero padding, silence, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "trace/engine/fft_calc.h"

namespace {

// The reference: bit reversal, then stages of butterflies with the twiddles
// recomputed per stage, each stage into a second array copied back.
std::vector<double> ReferenceMagnitudes(const std::vector<double>& x) {
  const int N = static_cast<int>(x.size());
  int bits = 0;
  for (int m = N; m > 1; m /= 2) ++bits;
  std::vector<std::complex<double>> a(N), b(N);
  for (int j = 0; j < N; ++j) {
    int r = 0;
    for (int k = 0; k < bits; ++k) r |= ((j >> k) & 1) << (bits - 1 - k);
    a[j] = {x[r], 0.0};
  }
  for (int s = 1; s <= bits; ++s) {
    const int m = 1 << s, h = m / 2;
    std::vector<std::complex<double>> w(h);
    for (int k = 0; k < h; ++k) w[k] = {std::cos(6.2831853 * k / m), -std::sin(6.2831853 * k / m)};
    for (int base = 0; base < N; base += m)
      for (int k = 0; k < h; ++k) {
        const std::complex<double> t = w[k] * a[base + h + k];
        b[base + k] = a[base + k] + t;
        b[base + h + k] = a[base + k] - t;
      }
    a = b;
  }
  std::vector<double> mag(N);
  for (int i = 0; i < N; ++i) mag[i] = std::abs(a[i]);
  return mag;
}

// The whole reference calculation: window over n, zeros to N, transform, decibels.
std::vector<double> ReferenceDecibels(std::vector<double> x, int n, int kind, double ts) {
  const int N = static_cast<int>(x.size());
  for (int i = 0; i < n; ++i) {
    double w = 1.0;
    if (kind == 0) w = std::sin(3.14159265 / (n - 1) * i);
    if (kind == 1) w = 0.54 - 0.46 * std::cos(6.2831853 / (n - 1) * i);
    x[i] *= w;
  }
  for (int i = n; i < N; ++i) x[i] = 0;
  std::vector<double> db = ReferenceMagnitudes(x);
  for (double& v : db) v = (v != 0 ? 20 * std::log10(v) : 0) + 10 * std::log10(ts / N);
  return db;
}

// Raw 16-bit samples as the job hands them over: signed or unsigned words.
std::vector<double> Samples(int N, int n, bool is_signed, std::mt19937& rng) {
  std::uniform_int_distribution<int> word(0, 0xFFFF);
  std::vector<double> x(N, 0.0);
  const double tone = 0.05 + 0.3 * (rng() % 100) / 100.0;
  for (int i = 0; i < n; ++i) {
    // A tone on noise, like a trace with a resonance in it.
    const int raw = (static_cast<int>(20000 * std::sin(tone * i)) + word(rng) / 8) & 0xFFFF;
    x[i] = is_signed ? static_cast<std::int16_t>(raw) : static_cast<std::uint16_t>(raw);
  }
  return x;
}

double MaxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double e : v) m = std::max(m, std::abs(e));
  return m;
}

TEST(FftCalc, SpectraAgreeWithTheRadix2ReferenceAtEverySizeAndWindow) {
  std::mt19937 rng(36);
  for (int N = 64; N <= 16384; N *= 2) {
    for (int kind = 0; kind <= 2; ++kind) {
      SCOPED_TRACE("N " + std::to_string(N) + " window " + std::to_string(kind));
      // A range shorter than N (padded) for the first two windows, a full one for the last.
      const int n = kind == 2 ? N : N / 2 + 7;
      std::vector<double> ch1 = Samples(N, n, true, rng), ch2 = Samples(N, n, false, rng);
      const std::vector<double> want1 = ReferenceDecibels(ch1, n, kind, 0.000125);
      const std::vector<double> want2 = ReferenceDecibels(ch2, n, kind, 0.000125);
      tagFFTCALC c;
      c.N = static_cast<std::uint16_t>(N);
      c.n = static_cast<std::uint16_t>(n);
      c.buffer1 = ch1.data();
      c.buffer2 = ch2.data();
      c.sampling_time = 0.000125;
      ASSERT_TRUE(FftCalculate(c, kind));
      // Compared as magnitudes: the decibels differ only where the magnitude is tiny.
      for (auto [got, want] : {std::pair{&ch1, &want1}, std::pair{&ch2, &want2}}) {
        const double offset = 10 * std::log10(0.000125 / N);
        std::vector<double> g(N), w(N);
        for (int i = 0; i < N; ++i) {
          g[i] = std::pow(10.0, ((*got)[i] - offset) / 20);
          w[i] = std::pow(10.0, ((*want)[i] - offset) / 20);
        }
        const double tolerance = 1e-5 * MaxAbs(w);
        int worst = 0;
        for (int i = 0; i < N; ++i)
          if (std::abs(g[i] - w[i]) > std::abs(g[worst] - w[worst])) worst = i;
        EXPECT_LE(std::abs(g[worst] - w[worst]), tolerance) << "bin " << worst;
        // The upper half mirrors the lower one.
        for (int k = 1; k < N / 2; ++k) ASSERT_EQ((*got)[N - k], (*got)[k]) << k;
      }
    }
  }
}

TEST(FftCalc, WindowEndsAsTheConstantsGiveThem) {
  EXPECT_NEAR(FftWindowValue(kFftWindowHamming, 64, 0), 0.08, 1e-12);
  EXPECT_NEAR(FftWindowValue(kFftWindowHamming, 64, 63), 0.08, 1e-8);
  EXPECT_EQ(FftWindowValue(kFftWindowHalfSine, 64, 0), 0.0);
  // sin(3.14159265): just above zero, not zero.
  EXPECT_GT(FftWindowValue(kFftWindowHalfSine, 64, 63), 0.0);
  EXPECT_LT(FftWindowValue(kFftWindowHalfSine, 64, 63), 1e-8);
  EXPECT_EQ(FftWindowValue(kFftWindowRectangular, 64, 17), 1.0);
  // One sample: the window's denominator would be zero; the sample is taken whole.
  for (int kind = 0; kind <= 2; ++kind) EXPECT_EQ(FftWindowValue(kind, 1, 0), 1.0) << kind;
}

TEST(FftCalc, SilenceGivesTheOffsetInEveryBinAndShortRangesArePadded) {
  // Zero input at 1 ms and N = 64: 10 log10(0.001 / 64), about -48.06 dB.
  std::vector<double> zero(64, 0.0);
  tagFFTCALC c;
  c.N = 64;
  c.n = 40;
  c.buffer2 = zero.data();
  c.sampling_time = 0.001;
  ASSERT_TRUE(FftCalculate(c, kFftWindowHalfSine));
  for (double v : zero) EXPECT_NEAR(v, -48.0618, 1e-4);

  // 40 samples in N = 64: the tail is zero whatever the buffer held, and the
  // window spans the 40 samples only.
  std::mt19937 rng(7);
  std::vector<double> x = Samples(64, 40, false, rng);
  const std::vector<double> want = ReferenceDecibels(x, 40, kFftWindowHamming, 0.001);
  for (int i = 40; i < 64; ++i) x[i] = 12345;
  c.buffer2 = x.data();
  ASSERT_TRUE(FftCalculate(c, kFftWindowHamming));
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(x[i], want[i], 1e-3) << i;
}

TEST(FftCalc, RefusesWithoutTouchingTheBuffers) {
  std::vector<double> x(64, 3.0);
  tagFFTCALC c;
  c.N = 64;
  c.n = 64;
  c.buffer1 = x.data();
  c.sampling_time = 0.001;
  struct Case { int kind; std::uint16_t N, n; };
  for (const Case& k : {Case{3, 64, 64}, Case{-1, 64, 64}, Case{0, 48, 40}, Case{0, 0, 0}, Case{0, 64, 65}}) {
    c.N = k.N;
    c.n = k.n;
    EXPECT_FALSE(FftCalculate(c, k.kind)) << k.kind << " " << k.N << " " << k.n;
    EXPECT_EQ(x, std::vector<double>(64, 3.0));
  }
  EXPECT_FALSE(FftMagnitudes(x.data(), 96));
}

}  // namespace
