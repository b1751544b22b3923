#pragma once
// The benchmarks' clock of a call: batches long enough to measure, taken in
// turn for a while, and the fastest of each.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

namespace v9bench {

using Clock = std::chrono::steady_clock;

// Nanoseconds per call of each of `runs`: batches of them taken in turn for
// `seconds`, and the fastest batch of each, which a machine busy with other
// work disturbs least.
template <typename... Runs>
std::array<double, sizeof...(Runs)> TimePerCallEach(double seconds, Runs&... runs) {
  auto batch_size = [](auto& run) {
    int n = 1;
    for (;;) {
      const auto t0 = Clock::now();
      for (int i = 0; i < n; ++i) run();
      if (std::chrono::duration<double>(Clock::now() - t0).count() > 0.005) return n;
      n *= 2;
    }
  };
  const std::array<int, sizeof...(Runs)> sizes{batch_size(runs)...};
  std::array<double, sizeof...(Runs)> best;
  best.fill(1e300);
  auto batch = [](auto& run, int n, double& fastest) {
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) run();
    fastest = std::min(fastest, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n);
  };
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  for (int turns = 0; (Clock::now() < until || turns < 5) && turns < 100000; ++turns) {
    std::size_t k = 0;
    ((batch(runs, sizes[k], best[k]), ++k), ...);
  }
  return best;
}

// Nanoseconds per call of `run` alone.
template <typename Run>
double TimePerCall(double seconds, Run& run) {
  return TimePerCallEach(seconds, run)[0];
}

}  // namespace v9bench
