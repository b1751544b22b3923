/*
 * Turns the sampled torque command and response of three runs into one gain and phase curve.
 * SanaAnalyzeResponse drives the work: each signal is scaled, detrended and transformed, the two
 * spectra are divided bin by bin, neighbouring runs are faded into each other, and the joined
 * table is smoothed and converted to dB. The working tables are local to the call, and the
 * caller's result is written only after the transforms of all three runs have succeeded.
 */
#include "analysis/sana_calc.h"

#include <algorithm>
#include <cmath>

#include "trace/engine/fft_transform.h"

namespace {

constexpr double kSanaScaleB = 8191.0;
constexpr double kSanaScaleA = 12288.0;
constexpr double kSanaDegreesPerTurn = 360.0 / 6.2831853;
constexpr double kSanaBinFactor = 0.0009765625;  // 1 / 1024
// The seam: fine bins 70..129 fade into the coarse run's bins 7..13.
constexpr int kSanaSeamFirst = 70, kSanaSeamLength = 60;

// A run's bins as frequency, magnitude and phase.
using SanaRunTable = std::array<SanaBin, kSanaBins>;

// x[i] - (i b + a): the signal less its least-squares straight line.
void SanaDetrend(double* x, int n) {
  double u1 = 0, u2 = 0, ux = 0, uxi = 0;
  for (int i = 0; i < n; ++i) {
    const double di = i;
    u1 += di;
    u2 += di * di;
    ux += x[i];
    uxi += x[i] * di;
  }
  const double dn = n;
  // The determinant of the normal equations. It is 0 for fewer than two samples, so n must be at
  // least 2 or the line's slope and offset are not numbers.
  const double D = dn * u2 - u1 * u1;
  const double b = (dn * uxi - ux * u1) / D;
  const double a = (ux * u2 - uxi * u1) / D;
  for (int i = 0; i < n; ++i) x[i] = x[i] - i * b - a;
}

// The transform of one signal of a run, scaled and detrended.
bool SanaTransform(const double* samples, double scale, double* re, double* im) {
  for (int i = 0; i < kSanaSamples; ++i) {
    re[i] = samples[i] / scale;
    im[i] = 0.0;
  }
  SanaDetrend(re, kSanaSamples);
  return SanaFft(re, im, kSanaSamples, 1);
}

// Fine bins 70..129 blended toward the coarse bins 7..13, interpolated at the
// ten times finer spacing, with a weight rising from 1/60 to 60/60.
void SanaCrossFade(const SanaRunTable& coarse, SanaRunTable& fine) {
  for (int t = 0; t < kSanaSeamLength; ++t) {
    // t = 0 blends fine bin 70 with 1/60 of coarse bin 7; t = 59 gives m = 5, j = 9, so fine bin
    // 129 becomes the coarse value at 12.9 with none of its own left.
    const int m = t / 10, j = t % 10;
    SanaBin& f = fine[static_cast<std::size_t>(kSanaSeamFirst + t)];
    const SanaBin& c0 = coarse[static_cast<std::size_t>(7 + m)];
    const SanaBin& c1 = coarse[static_cast<std::size_t>(8 + m)];
    f.M = ((c0.M + (c1.M - c0.M) / 10 * j) * (t + 1) + f.M * (59 - t)) / 60;
    f.P = ((c0.P + (c1.P - c0.P) / 10 * j) * (t + 1) + f.P * (59 - t)) / 60;
  }
}

}  // namespace

bool SanaFft(double* re, double* im, int N, int d) {
  if (!(d == 1 ? FftTransform(re, im, N) : FftInverseTransform(re, im, N))) return false;
  if (d != 1)
    for (int i = 0; i < N; ++i) {
      re[i] /= N;
      im[i] /= N;
    }
  return true;
}

double SanaMagnitude(double re, double im) {
  const double x = std::fabs(re), y = std::fabs(im);
  if (x == 0) return y;
  if (y == 0) return x;
  const double hi = std::max(x, y), lo = std::min(x, y);
  // The zero cases have returned, so hi is not 0; a ratio of at most 1 can be squared without
  // overflow.
  const double r = lo / hi;
  return hi * std::sqrt(1 + r * r);
}

SanaBin SanaBinResponse(std::complex<double> xa, std::complex<double> xb, int run, int k) {
  SanaBin out;
  const double mb = SanaMagnitude(xb.real(), xb.imag());
  const double q = mb * mb;
  std::complex<double> h(0.0, 0.0);
  // A bin in which the command has no content keeps H = 0, hence magnitude 0 and phase 0, instead
  // of a division by zero.
  if (q != 0) {
    const std::complex<double> num = xa * std::conj(xb);
    h = std::complex<double>(num.real() / q, num.imag() / q);
  }
  out.f = (1 / kSanaSamplingPeriod[run]) * kSanaBinFactor * k;
  out.M = SanaMagnitude(h.real(), h.imag());
  if (h.imag() == 0) {
    out.P = 0;
  } else if (run == 0) {
    out.P = std::atan2(h.imag(), h.real()) * kSanaDegreesPerTurn;
  } else {
    const double dk = k;
    // The constants are 1/256 and 1/512², the parts of the squared term written out. At k = 128 it
    // is atan2(0.5, 0.9375), so about 28.1 degrees are taken off.
    out.P = (std::atan2(h.imag(), h.real()) - std::atan2(dk * 0.00390625, 1 - dk * dk * 3.814697265625e-06)) *
            kSanaDegreesPerTurn;
  }
  return out;
}

bool SanaAnalyzeResponse(const SSanaSamples& samples, SanaResponse& out) {
  std::array<SanaRunTable, kSanaRuns> runs;
  // These arrays take 32 KB of stack and the run tables another 36 KB, which the calling thread
  // must have room for.
  double are[kSanaSamples], aim[kSanaSamples], bre[kSanaSamples], bim[kSanaSamples];
  for (int r = 0; r < kSanaRuns; ++r) {
    if (!SanaTransform(samples.b[r], kSanaScaleB, bre, bim) || !SanaTransform(samples.a[r], kSanaScaleA, are, aim)) return false;
    for (int k = 0; k < kSanaBins; ++k)
      runs[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
          SanaBinResponse({are[k], aim[k]}, {bre[k], bim[k]}, r, k);
  }
  SanaCrossFade(runs[0], runs[1]);
  // Reads only bins 7 to 13 of run 1, which the fade before it leaves alone, so neither fade feeds
  // the other.
  SanaCrossFade(runs[1], runs[2]);

  // Table A: the three runs' bands side by side.
  constexpr int kTableA = 482;
  std::array<SanaBin, kTableA> A;
  int n = 0;
  auto band = [&](int run, int from, int to) {
    for (int k = from; k <= to; ++k) A[static_cast<std::size_t>(n++)] = runs[static_cast<std::size_t>(run)][static_cast<std::size_t>(k)];
  };
  // The bands hold 122 + 116 + 244 = 482 bins, exactly kTableA; a changed limit needs a changed
  // size, or the writes run past the table. Frequencies keep rising across the joins: 25.0 Hz to
  // 25.4 Hz, then 250 Hz to 253.9 Hz.
  band(2, 7, 128);
  band(1, 13, 128);
  band(0, 13, 256);
  // Table B: the three-point average (the first point as it is, the last of A over two).
  std::array<SanaBin, kTableA> B;
  B[0] = A[0];
  for (int i = 1; i <= 480; ++i) {
    const auto u = static_cast<std::size_t>(i);
    B[u].f = A[u].f;
    B[u].M = (A[u].M + A[u - 1].M + A[u + 1].M) / 3.0;
    B[u].P = (A[u].P + A[u - 1].P + A[u + 1].P) / 3.0;
  }
  B[481].f = A[481].f;
  B[481].M = (A[480].M + A[481].M) * 0.5;
  B[481].P = (A[480].P + A[481].P) * 0.5;

  // Takes the first 479 entries of B; the last one, index 478, is run 0's bin 253.
  for (int i = 0; i < kSanaPoints; ++i) {
    const auto u = static_cast<std::size_t>(i);
    out.freq[u] = B[u].f;
    out.gain[u] = B[u].M == 0 ? 0.0 : 20 * std::log10(B[u].M);
    out.phase[u] = B[u].P;
  }
  return true;
}
