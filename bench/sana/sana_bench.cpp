// The servo analysis's computation of one measurement: the six 1024-point
// transforms (two signals of three runs) through the transform that the FFT
// and the analyses share (trace/engine/fft_transform.h), and the whole
// computation with the merge of the three runs. The bar: no planning or
// allocation in a run once the size has run. Built by the benchmark's set-up
// (setup.sh), the same run sets the six transforms beside prepared
// double-precision FFTW_ESTIMATE plans: within 2.5x of FFTW and the same
// spectra. FFTW is GPL: no other build links it, and there our own figures
// are reported alone.
//
// Usage: sana_bench [seconds per case, default 0.3]. Exit status 1 when the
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
#include <memory>
#include <new>
#include <vector>

#include "analysis/sana_calc.h"
#include "bench/time_per_call.h"
#include "bench/alloc_count.h"

namespace {

using v9bench::TimePerCall;

// A measurement's samples: broadband torque and a resonant answer.
void Fill(SSanaSamples& s) {
  unsigned seed = 4711u;
  for (int r = 0; r < kSanaRuns; ++r)
    for (int i = 0; i < kSanaSamples; ++i) {
      seed = seed * 1103515245u + 12345u;
      s.index[r][i] = i;
      s.b[r][i] = static_cast<double>(static_cast<int>((seed >> 16) & 0x1FFF) - 4096);
      s.a[r][i] = 0.8 * s.b[r][i] + 2000 * std::sin(0.37 * i + r);
    }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
  auto samples = std::make_unique<SSanaSamples>();
  Fill(*samples);
  std::vector<double> re(kSanaSamples * 6), im(kSanaSamples * 6);
  auto load = [&] {
    for (int r = 0; r < kSanaRuns; ++r)
      for (int i = 0; i < kSanaSamples; ++i) {
        re[static_cast<std::size_t>((2 * r) * kSanaSamples + i)] = samples->a[r][i];
        re[static_cast<std::size_t>((2 * r + 1) * kSanaSamples + i)] = samples->b[r][i];
      }
    std::fill(im.begin(), im.end(), 0.0);
  };
  auto ours_six = [&] {
    load();
    for (int t = 0; t < 6; ++t) SanaFft(re.data() + t * kSanaSamples, im.data() + t * kSanaSamples, kSanaSamples, 1);
  };
  SanaResponse out;
  auto whole = [&] { SanaAnalyzeResponse(*samples, out); };
  whole();  // the first run prepares the configuration

  const long before = v9bench::g_allocations.load();
  for (int i = 0; i < 100; ++i) {
    ours_six();
    whole();
  }
  const long allocations = v9bench::g_allocations.load() - before;
  const double t_six = TimePerCall(seconds, ours_six);
  const double t_whole = TimePerCall(seconds, whole);
  std::printf("six 1024-point transforms: ours %.2f us\n", t_six / 1000);
  std::printf("whole computation (transforms, quotients, merge): %.2f us\n", t_whole / 1000);
  std::printf("allocations in 200 runs: %ld\n", allocations);
#ifdef V9_BENCH_FFTW
  fftw_complex* in = fftw_alloc_complex(kSanaSamples);
  fftw_complex* res = fftw_alloc_complex(kSanaSamples);
  fftw_plan plan = fftw_plan_dft_1d(kSanaSamples, in, res, FFTW_FORWARD, FFTW_ESTIMATE);
  std::vector<double> fre(re.size()), fim(im.size());
  auto fftw_six = [&] {
    load();
    for (int t = 0; t < 6; ++t) {
      for (int i = 0; i < kSanaSamples; ++i) {
        in[i][0] = re[static_cast<std::size_t>(t * kSanaSamples + i)];
        in[i][1] = im[static_cast<std::size_t>(t * kSanaSamples + i)];
      }
      fftw_execute(plan);
      for (int i = 0; i < kSanaSamples; ++i) {
        fre[static_cast<std::size_t>(t * kSanaSamples + i)] = res[i][0];
        fim[static_cast<std::size_t>(t * kSanaSamples + i)] = res[i][1];
      }
    }
  };
  fftw_six();
  ours_six();
  double worst = 0, top = 0;
  for (std::size_t i = 0; i < re.size(); ++i) {
    worst = std::max(worst, std::hypot(re[i] - fre[i], im[i] - fim[i]));
    top = std::max(top, std::hypot(fre[i], fim[i]));
  }
  const auto [t_ours, t_fftw] = v9bench::TimePerCallEach(seconds, ours_six, fftw_six);
  const double ratio = t_ours / t_fftw;
  std::printf("six 1024-point transforms, taking turns: ours %.2f us, fftw %.2f us, ours / fftw %.2fx (bar 2.5x; "
              "spectra agree within %.1e of the peak)\n",
              t_ours / 1000, t_fftw / 1000, ratio, worst / top);
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(res);
  if (ratio > 2.5 || worst > 1e-12 * top) {
    std::printf("FAILED: the transforms are not within 2.5x of FFTW or do not give its spectra\n");
    return 1;
  }
#endif
  if (allocations != 0) {
    std::printf("FAILED: a run allocated\n");
    return 1;
  }
  return 0;
}
