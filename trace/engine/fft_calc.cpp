#include "trace/engine/fft_calc.h"

#include <kissfft.hh>
#include <kiss_fftr.h>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// One size's prepared transform and work arrays. The configuration holds a
// scratch buffer of its own, so one size's runs take turns.
struct FftPlan {
  kiss_fftr_cfg cfg = nullptr;
  std::vector<float> input;
  std::vector<kiss_fft_cpx> output;
  std::vector<double> window;
  std::mutex use;
  ~FftPlan() { kiss_fftr_free(cfg); }
};

// The kept plans by size; null when the size's memory could not be had.
FftPlan* PlanFor(int N) {
  static std::mutex mu;
  static std::map<int, std::unique_ptr<FftPlan>> plans;
  std::lock_guard lock(mu);
  auto& slot = plans[N];
  if (slot) return slot.get();
  try {
    auto plan = std::make_unique<FftPlan>();
    plan->cfg = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    if (!plan->cfg) return nullptr;
    plan->input.resize(static_cast<std::size_t>(N));
    plan->output.resize(static_cast<std::size_t>(N) / 2 + 1);
    plan->window.resize(static_cast<std::size_t>(N));
    slot = std::move(plan);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return slot.get();
}

bool IsTransformSize(int N) { return N >= 2 && (N & (N - 1)) == 0; }

// One size and direction's prepared complex transform and its work arrays.
struct ComplexPlan {
  ComplexPlan(int N, bool inverse)
      : fft(static_cast<std::size_t>(N), inverse), input(static_cast<std::size_t>(N)), output(static_cast<std::size_t>(N)) {}
  kissfft<double> fft;
  std::vector<std::complex<double>> input, output;
  std::mutex use;
};

ComplexPlan* ComplexPlanFor(int N, bool inverse) {
  static std::mutex mu;
  static std::map<std::pair<int, bool>, std::unique_ptr<ComplexPlan>> plans;
  std::lock_guard lock(mu);
  auto& slot = plans[{N, inverse}];
  if (slot) return slot.get();
  try {
    slot = std::make_unique<ComplexPlan>(N, inverse);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return slot.get();
}

// The transform step with the plan held.
void Magnitudes(FftPlan& plan, double* buffer, int N) {
  for (int i = 0; i < N; ++i) plan.input[static_cast<std::size_t>(i)] = static_cast<float>(buffer[i]);
  kiss_fftr(plan.cfg, plan.input.data(), plan.output.data());
  const int half = N / 2;
  for (int k = 0; k <= half; ++k) {
    const double re = plan.output[static_cast<std::size_t>(k)].r, im = plan.output[static_cast<std::size_t>(k)].i;
    buffer[k] = std::sqrt(re * re + im * im);
  }
  // A real input's spectrum is symmetric: |X(N - k)| = |X(k)|.
  for (int k = 1; k < half; ++k) buffer[N - k] = buffer[k];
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
  Magnitudes(*plan, buffer, N);
  return true;
}

bool FftComplexTransform(double* re, double* im, int N, bool inverse) {
  if (!re || !im || !IsTransformSize(N)) return false;
  ComplexPlan* plan = ComplexPlanFor(N, inverse);
  if (!plan) return false;
  std::lock_guard lock(plan->use);
  for (int i = 0; i < N; ++i) plan->input[static_cast<std::size_t>(i)] = {re[i], im[i]};
  plan->fft.transform(plan->input.data(), plan->output.data());
  for (int i = 0; i < N; ++i) {
    re[i] = plan->output[static_cast<std::size_t>(i)].real();
    im[i] = plan->output[static_cast<std::size_t>(i)].imag();
  }
  return true;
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
