#pragma once
// The frequency-response computation of the servo analysis: three excitation
// runs of 1024 samples each (signal A the response, signal B the torque
// command) become the 479 points of a result. No window, no framework.
//
// Per run r (sampling period 50 us, 0.5 ms, 5 ms): signal B / 8191 and signal
// A / 12288, each less its least-squares line, are transformed; for bins
// k = 0..511 the quotient H = XA conj(XB) / |XB|^2 gives the frequency
// k / (1024 T), the magnitude |H| and the phase, which runs 1 and 2 take less
// the phase of (1 + i k / 512)^2 (their torque command is smoothed before it
// is sampled). Fine bins 70..129 of runs 1 and 2 fade into the interpolated
// coarse bins 7..13 of runs 0 and 1; run 2's bins 7..128, run 1's 13..128 and
// run 0's 13..256 make the 479 points (1.37 Hz to 4941 Hz), averaged over
// three points (the last over two, the first not), the gain in dB.
//
// Kept as they have always been computed: a quotient with an imaginary part of
// exactly 0 (a negative real one too) has phase 0; phases are not wrapped; a
// magnitude of exactly 0 gives the gain 0 dB.
//
// Threads: any, several at once; the transform's tables and work arrays are
// the only thing shared (trace/engine/fft_transform.h), and a run allocates
// nothing.
#include <array>
#include <complex>
#include <cstdint>

#include "analysis/sana_result.h"

constexpr int kSanaSamples = 1024;  // per signal and run
constexpr int kSanaRuns = 3;
constexpr int kSanaBins = 512;
// Sampling periods of the three runs [s].
constexpr double kSanaSamplingPeriod[kSanaRuns] = {5e-05, 0.0005, 0.005};

// The sample table of one measurement: per run and sample index k, the index
// itself and the samples of signals A and B.
struct SSanaSamples {
  double index[kSanaRuns][kSanaSamples] = {};
  double a[kSanaRuns][kSanaSamples] = {};
  double b[kSanaRuns][kSanaSamples] = {};
};

// The 479 points of a result (entries 7 to 485 of the store's arrays).
struct SanaResponse {
  std::array<double, kSanaPoints> freq{}, gain{}, phase{};
};

// The transform: `re` and `im` (N values each, N a power of two) in place;
// direction d = 1 forward (kernel e^(-i 2 pi k n / N), not scaled), any other
// value inverse, divided by N. False, the arrays untouched, for another N or
// when the transform cannot be had.
bool SanaFft(double* re, double* im, int N, int d);

// |z|: max(|re|, |im|) x sqrt(1 + (min / max)^2), or the other component when
// one of them is 0.
double SanaMagnitude(double re, double im);

// One bin of run `run` (0..2) from the transforms of A and B: frequency [Hz],
// magnitude (linear) and phase [deg].
struct SanaBin {
  double f = 0, M = 0, P = 0;
};
SanaBin SanaBinResponse(std::complex<double> xa, std::complex<double> xb, int run, int k);

// The whole computation. False when the transform cannot be had (`out` is
// then left as it was).
bool SanaAnalyzeResponse(const SSanaSamples& samples, SanaResponse& out);
