// The electronic gear's nearest-fraction search, which runs on the
// user-interface thread when the calculator's OK is pressed: every one of the
// 4,194,304 denominators with its few trial numerators, for the worked
// examples (a ball screw and a rotary table), against a bare loop that
// evaluates one candidate per denominator.
//
// Goals: at most 0.1 s a search, and within 3 times the bare loop.
// Each figure is the median of several runs. Run: build/bench/gear_fraction_bench [--runs=N]
// The exit status is 1 when a goal is missed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editors/calculator_math.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One candidate per denominator: the truncated numerator alone.
__attribute__((noinline)) std::int32_t BareLoop(double x) {
  std::int32_t best_d = 1;
  double best = 9.9e89;
  for (std::int32_t d = 1; d <= kUieAbMaxDenominator; ++d) {
    const double dd = d;
    const auto m = static_cast<std::int32_t>(std::trunc(dd * x));
    const double err = std::fabs(x - m / dd);
    if (err < best) {
      best = err;
      best_d = d;
    }
  }
  return best_d;
}

template <class F>
double TimeMs(int runs, F f) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto a = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  return Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));

  SUieAbMachine_Data screw;
  screw.value = 10;
  struct Example {
    const char* name;
    double e;
  } examples[] = {
      {"ball screw, lead 10, 0.001 mm", UieAbPulsesPerUnit(kUieAbBallScrew, screw, kUieAbEnc24, 0, kUieAbUnitMm, 3)},
      {"rotary table, 0.01 deg", UieAbPulsesPerUnit(kUieAbTable, screw, kUieAbEnc24, 0, kUieAbUnitDeg, 2)},
  };
  bool ok = true;
  volatile std::int32_t sink = 0;
  for (const auto& ex : examples) {
    std::int32_t n = 0, d = 0;
    const double search = TimeMs(runs, [&] { UieAbGearFraction(ex.e, &n, &d); });
    const double bare = TimeMs(runs, [&] { sink = BareLoop(1.0 / ex.e); });
    const double ratio = search / bare;
    std::printf("%-32s %d/%d  search %7.2f ms  bare loop %7.2f ms  ratio %.2f\n", ex.name, n, d, search, bare, ratio);
    ok = ok && search <= 100.0 && ratio <= 3.0;
  }
  std::printf("goals (<= 100 ms, <= 3 x the bare loop): %s\n", ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
