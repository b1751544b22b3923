// The spectra of the fine-tuning response analysis: torque and acceleration
// of 6144 samples on the 2560-point grid (bins 0..2047 of the first 4096
// samples, bins 512..1023 of the last 2048), as ftCalc_Spectra computes
// them, and once the direct sums it replaces. Built by the benchmark's set-up
// (setup.sh), the same run sets it beside prepared double-precision
// FFTW_ESTIMATE plans computing the same bins: within 2.5x of FFTW and the
// same magnitudes to 1e-9 (relative). FFTW is GPL: no other build links it,
// and there our own figures are reported alone.
//
// Usage: finetune_spectra_bench [seconds per case, default 0.5]. Exit status
// 1 when the bar is missed.
#ifdef V9_BENCH_FFTW
#include <fftw3.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/fine_calc.h"
#include "bench/time_per_call.h"

namespace {

using Clock = std::chrono::steady_clock;

using v9bench::TimePerCall;

std::vector<double> Samples(unsigned seed, double scale) {
  std::vector<double> x(kFtSampleCount);
  for (int i = 0; i < kFtSampleCount; ++i) {
    seed = seed * 1103515245u + 12345u;
    x[i] = scale * ((static_cast<int>((seed >> 8) & 0xFFFF) - 32768) / 32768.0 + 0.3 * std::sin(0.05 * i));
  }
  return x;
}

#ifdef V9_BENCH_FFTW
// One record of n samples through a prepared real-input plan: magnitudes / n
// of `bins` bins from `first`.
struct FftwRecord {
  int n;
  double* in;
  fftw_complex* out;
  fftw_plan plan;
  explicit FftwRecord(int size) : n(size) {
    in = fftw_alloc_real(static_cast<std::size_t>(n));
    out = fftw_alloc_complex(static_cast<std::size_t>(n) / 2 + 1);
    plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  }
  ~FftwRecord() {
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
  }
  void Run(const double* x, int first, int bins, double* mag) {
    std::copy(x, x + n, in);
    fftw_execute(plan);
    for (int b = 0; b < bins; ++b) {
      const int k = first + b;
      mag[b] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) / n;
    }
  }
};
#endif

double WorstRelative(const std::vector<double>& a, const std::vector<double>& b) {
  double worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (b[i] != 0) worst = std::max(worst, std::fabs(a[i] - b[i]) / std::fabs(b[i]));
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
  bool ok = true;
  const std::vector<double> trq = Samples(1, 0.8), acc = Samples(2, 0.02);
  std::vector<double> ftrq(kFtGridPoints), facc(kFtGridPoints);
  auto ours = [&] { ftCalc_Spectra(trq.data(), acc.data(), ftrq.data(), facc.data()); };
  ours();
  const double t_ours = TimePerCall(seconds, ours);

  // The direct sums, once, on a sample of the bins (the whole of them takes
  // about 2560 times one bin).
  std::vector<double> direct(kFtGridPoints), sampled(kFtGridPoints);
  const auto t0 = Clock::now();
  int counted = 0;
  for (int k = 0; k < kFtGridPoints; k += 16, ++counted) {
    direct[k] = k < 2048 ? ftCalc_DftMagnitude(trq.data(), 4096, k)
                         : ftCalc_DftMagnitude(trq.data() + 4096, 2048, k - 2048 + 512);
    sampled[k] = ftrq[k];
  }
  const double t_direct =
      std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / counted * kFtGridPoints * 2;
  const double direct_error = WorstRelative(sampled, direct);
  if (direct_error > 1e-9) ok = false;
  std::printf("spectra of 2 x 6144 samples: %.1f us (direct sums about %.0f ms), worst relative difference to the "
              "direct sums %.1e\n",
              t_ours / 1000, t_direct / 1e6, direct_error);

#ifdef V9_BENCH_FFTW
  FftwRecord r4096(4096), r2048(2048);
  std::vector<double> gt(kFtGridPoints), ga(kFtGridPoints);
  auto fftw = [&] {
    r4096.Run(trq.data(), 0, 2048, gt.data());
    r4096.Run(acc.data(), 0, 2048, ga.data());
    r2048.Run(trq.data() + 4096, 512, 512, gt.data() + 2048);
    r2048.Run(acc.data() + 4096, 512, 512, ga.data() + 2048);
  };
  fftw();
  // Both again, taking turns, for the ratio.
  const auto [t_turns, t_fftw] = v9bench::TimePerCallEach(seconds, ours, fftw);
  const double worst = std::max(WorstRelative(ftrq, gt), WorstRelative(facc, ga));
  const double ratio = t_turns / t_fftw;
  if (ratio > 2.5 || worst > 1e-9) ok = false;
  std::printf("taking turns: ours %.1f us, FFTW_ESTIMATE on the same bins %.1f us; ratio %.2fx (bar 2.5x); worst "
              "relative difference %.1e\n",
              t_turns / 1000, t_fftw / 1000, ratio, worst);
#endif
  std::printf("%s\n", ok ? "ok" : "BAR MISSED");
  return ok ? 0 : 1;
}
