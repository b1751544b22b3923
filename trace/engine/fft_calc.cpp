#include "trace/engine/fft_calc.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "trace/engine/fft_transform.h"

namespace {

// One size's work arrays: the spectrum X(0..N/2) and the window. A size's
// runs take turns.
struct FftPlan {
  std::vector<double> re, im, window;
  std::mutex use;
};

// The kept work arrays by size; null when the size's memory could not be had.
FftPlan* PlanFor(int N) {
  static std::mutex mu;
  static std::map<int, std::unique_ptr<FftPlan>> plans;
  std::lock_guard lock(mu);
  auto& slot = plans[N];
  if (slot) return slot.get();
  // The transform's tables first, so that a run cannot fail half-way.
  if (N >= 4 && !FftTransformPrepare(N / 2)) return nullptr;
  try {
    auto plan = std::make_unique<FftPlan>();
    plan->re.resize(static_cast<std::size_t>(N) / 2 + 1);
    plan->im.resize(static_cast<std::size_t>(N) / 2 + 1);
    plan->window.resize(static_cast<std::size_t>(N));
    slot = std::move(plan);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return slot.get();
}

// The sizes of the calculation: the real transform takes N of at least 4, and
// N = 2 is done here.
bool IsTransformSize(int N) { return N >= 2 && N <= kFftTransformMaxSize && (N & (N - 1)) == 0; }

// The transform step with the plan held (the transform's tables are there).
bool Magnitudes(FftPlan& plan, double* buffer, int N) {
  if (N == 2) {
    const double a = buffer[0], b = buffer[1];
    buffer[0] = std::fabs(a + b);
    buffer[1] = std::fabs(a - b);
    return true;
  }
  if (!FftRealTransform(buffer, plan.re.data(), plan.im.data(), N)) return false;
  const int half = N / 2;
  for (int k = 0; k <= half; ++k) {
    const double re = plan.re[static_cast<std::size_t>(k)], im = plan.im[static_cast<std::size_t>(k)];
    buffer[k] = std::sqrt(re * re + im * im);
  }
  // A real input's spectrum is symmetric: |X(N - k)| = |X(k)|.
  for (int k = 1; k < half; ++k) buffer[N - k] = buffer[k];
  return true;
}

}  // namespace

double FftWindowValue(int kind, int n, int i) {
  if (kind < kFftWindowHalfSine || kind > kFftWindowRectangular) return 0.0;
  // The denominator n - 1 is zero for a single sample, which is taken whole.
  if (n <= 1 || kind == kFftWindowRectangular) return 1.0;
  if (kind == kFftWindowHalfSine) return std::sin(3.14159265 / (n - 1) * i);
  return 0.54 - 0.46 * std::cos(6.2831853 / (n - 1) * i);
}

bool FftMagnitudes(double* buffer, int N) {
  if (!buffer || !IsTransformSize(N)) return false;
  FftPlan* plan = PlanFor(N);
  if (!plan) return false;
  std::lock_guard lock(plan->use);
  return Magnitudes(*plan, buffer, N);
}

bool FftCalculate(tagFFTCALC& calc, int window_kind) {
  if (window_kind < kFftWindowHalfSine || window_kind > kFftWindowRectangular) return false;
  const int N = calc.N, n = calc.n;
  if (!IsTransformSize(N) || n > N) return false;
  FftPlan* plan = PlanFor(N);
  if (!plan) return false;
  std::lock_guard lock(plan->use);
  for (int i = 0; i < n; ++i) plan->window[static_cast<std::size_t>(i)] = FftWindowValue(window_kind, n, i);
  const double offset = 10.0 * std::log10(calc.sampling_time / N);
  for (double* buffer : {calc.buffer1, calc.buffer2}) {
    if (!buffer) continue;
    for (int i = 0; i < n; ++i) buffer[i] *= plan->window[static_cast<std::size_t>(i)];
    for (int i = n; i < N; ++i) buffer[i] = 0.0;
    Magnitudes(*plan, buffer, N);
    for (int i = 0; i < N; ++i) {
      if (buffer[i] != 0.0) buffer[i] = 20.0 * std::log10(buffer[i]);
      buffer[i] += offset;
    }
  }
  return true;
}
