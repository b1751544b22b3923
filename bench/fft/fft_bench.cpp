// The FFT at N = 64, 1,024 and 16,384 with both channels: the transform step
// (the buffer's N values to their magnitudes, the upper half mirrored)
// through the real transform that the FFT and the analyses share
// (trace/engine/fft_transform.h), and the whole calculation with window and
// decibels. The bar: no planning or allocation in a run once a size has run.
// Built by the benchmark's set-up (setup.sh), the same run sets both beside a
// prepared double-precision FFTW_ESTIMATE plan: the transform within 2.5x of
// FFTW at every size and the same spectra. FFTW is GPL: no other build links
// it, and there the FFT's own figures are reported alone.
//
// Usage: fft_bench [seconds per case, default 0.3]. Exit status 1 when the
// bar is missed.
#ifdef V9_BENCH_FFTW
#include <fftw3.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/time_per_call.h"
#include "trace/engine/fft_calc.h"

namespace {

// Two channels of 16-bit samples as the job converts them.
std::vector<double> Channel(int N, double tone) {
  std::vector<double> x(N);
  unsigned seed = 12345u + static_cast<unsigned>(N);
  for (int i = 0; i < N; ++i) {
    seed = seed * 1103515245u + 12345u;
    x[i] = std::round(20000 * std::sin(tone * i)) + static_cast<int>((seed >> 16) & 0x0FFF) - 2048;
  }
  return x;
}

#ifdef V9_BENCH_FFTW
// The same transform step through FFTW.
struct FftwStep {
  int N;
  double* in;
  fftw_complex* out;
  fftw_plan plan;
  explicit FftwStep(int n) : N(n) {
    in = fftw_alloc_real(static_cast<std::size_t>(N));
    out = fftw_alloc_complex(static_cast<std::size_t>(N) / 2 + 1);
    plan = fftw_plan_dft_r2c_1d(N, in, out, FFTW_ESTIMATE);
  }
  ~FftwStep() {
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
  }
  void Magnitudes(double* buffer) {
    std::memcpy(in, buffer, sizeof(double) * N);
    fftw_execute(plan);
    const int half = N / 2;
    for (int k = 0; k <= half; ++k) buffer[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
    for (int k = 1; k < half; ++k) buffer[N - k] = buffer[k];
  }
  // The whole calculation as FftCalculate does it, on FFTW's transform.
  void Calculate(double* buffer, const std::vector<double>& window, double ts) {
    const int n = static_cast<int>(window.size());
    for (int i = 0; i < n; ++i) buffer[i] *= window[i];
    for (int i = n; i < N; ++i) buffer[i] = 0;
    Magnitudes(buffer);
    const double offset = 10.0 * std::log10(ts / N);
    for (int i = 0; i < N; ++i) {
      if (buffer[i] != 0.0) buffer[i] = 20.0 * std::log10(buffer[i]);
      buffer[i] += offset;
    }
  }
};
#endif

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
  bool ok = true;
#ifdef V9_BENCH_FFTW
  std::printf("%6s  %12s %12s %7s   %14s %14s %7s   %s\n", "N", "ours [us]", "fftw [us]", "ratio", "calc ours [us]",
              "calc fftw [us]", "ratio", "allocations in 200 runs");
#else
  std::printf("%6s  %12s   %14s   %s\n", "N", "ours [us]", "calc ours [us]", "allocations in 200 runs");
#endif
  for (const int N : {64, 1024, 16384}) {
    const std::vector<double> ch1 = Channel(N, 0.031), ch2 = Channel(N, 0.17);
    std::vector<double> b1(N), b2(N);

    // The transform step of both channels.
    auto ours_step = [&] {
      std::memcpy(b1.data(), ch1.data(), sizeof(double) * N);
      std::memcpy(b2.data(), ch2.data(), sizeof(double) * N);
      FftMagnitudes(b1.data(), N);
      FftMagnitudes(b2.data(), N);
    };
    // The whole calculation (Hamming window over the whole range, decibels).
    tagFFTCALC calc;
    calc.N = static_cast<std::uint16_t>(N);
    calc.n = static_cast<std::uint16_t>(N);
    calc.buffer1 = b1.data();
    calc.buffer2 = b2.data();
    calc.sampling_time = 0.000125;
    auto ours_calc = [&] {
      std::memcpy(b1.data(), ch1.data(), sizeof(double) * N);
      std::memcpy(b2.data(), ch2.data(), sizeof(double) * N);
      FftCalculate(calc, kFftWindowHamming);
    };

    // The first run of a size prepares its configuration; the timed ones may not allocate.
    ours_calc();
#ifdef V9_BENCH_FFTW
    FftwStep fftw(N);
    auto fftw_step = [&] {
      std::memcpy(b1.data(), ch1.data(), sizeof(double) * N);
      std::memcpy(b2.data(), ch2.data(), sizeof(double) * N);
      fftw.Magnitudes(b1.data());
      fftw.Magnitudes(b2.data());
    };
    std::vector<double> window(N);
    for (int i = 0; i < N; ++i) window[i] = FftWindowValue(kFftWindowHamming, N, i);
    auto fftw_calc = [&] {
      std::memcpy(b1.data(), ch1.data(), sizeof(double) * N);
      std::memcpy(b2.data(), ch2.data(), sizeof(double) * N);
      fftw.Calculate(b1.data(), window, 0.000125);
      fftw.Calculate(b2.data(), window, 0.000125);
    };
    std::vector<double> check(b1);
    fftw_calc();
    double worst = 0, top = 0;
    for (int i = 0; i < N; ++i) {
      worst = std::max(worst, std::abs(std::pow(10, check[i] / 20) - std::pow(10, b1[i] / 20)));
      top = std::max(top, std::pow(10, b1[i] / 20));
    }
#endif
    const long before = v9bench::g_allocations.load();
    for (int i = 0; i < 100; ++i) {
      ours_step();
      ours_calc();
    }
    const long allocations = v9bench::g_allocations.load() - before;
    if (allocations != 0) ok = false;
#ifdef V9_BENCH_FFTW
    const auto [t_ours, t_fftw] = v9bench::TimePerCallEach(seconds, ours_step, fftw_step);
    const auto [t_calc, t_fftw_calc] = v9bench::TimePerCallEach(seconds, ours_calc, fftw_calc);
    const double ratio = t_ours / t_fftw;
    std::printf("%6d  %12.2f %12.2f %6.2fx   %14.2f %14.2f %6.2fx   %ld (spectra agree within %.1e of the peak)\n", N,
                t_ours / 1000, t_fftw / 1000, ratio, t_calc / 1000, t_fftw_calc / 1000, t_calc / t_fftw_calc,
                allocations, worst / top);
    if (ratio > 2.5) ok = false;
    if (worst > 1e-12 * top) ok = false;
#else
    const double t_ours = v9bench::TimePerCall(seconds, ours_step);
    const double t_calc = v9bench::TimePerCall(seconds, ours_calc);
    std::printf("%6d  %12.2f   %14.2f   %ld\n", N, t_ours / 1000, t_calc / 1000, allocations);
#endif
  }
#ifdef V9_BENCH_FFTW
  std::printf("%s: the transform within 2.5x of FFTW at every size, no allocation in a run, the same spectra\n",
              ok ? "PASS" : "FAIL");
#else
  std::printf("%s: no allocation in a run (FFTW not built in: bash bench/fft/setup.sh sets it beside)\n",
              ok ? "PASS" : "FAIL");
#endif
  return ok ? 0 : 1;
}
