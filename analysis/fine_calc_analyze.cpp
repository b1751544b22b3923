// The response analysis of the calculation module (analysis/fine_calc.h):
// spectra, band average, peak search, rigid-body fit and one two-inertia
// resonance model per peak.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "analysis/detail/fine_calc_state.h"
#include "analysis/fine_calc.h"
#include "trace/engine/fft_transform.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kLast = kFtGridPoints - 1;  // 2559

double F(int k) { return ftCalc_FreqOfIndex(k); }
double W(int k) { return kTwoPi * F(k); }
int Idx(double hz) { return ftCalc_IndexOfFreq(hz); }
// The weight (f(i+1) - f(i)) / f(i) of the logarithmic sums.
double LogWeight(int i) { return (F(i + 1) - F(i)) / F(i); }

// Both channels of one record go through one complex transform (the one the
// FFT and the servo analysis use): torque as the real part, acceleration as
// the imaginary part; bin k of each follows from bins k and N - k. The module
// has one caller at a time, so the buffers are static. The transform fails
// only when its tables cannot be had: the analysis fails as out of memory.
template <int N>
void RecordSpectra(const double* trq, const double* acc, int first_bin, int bins, double* ftrq, double* facc) {
  static double re[N], im[N];
  std::copy(trq, trq + N, re);
  std::copy(acc, acc + N, im);
  if (!FftTransform(re, im, N)) throw std::bad_alloc();
  for (int b = 0; b < bins; ++b) {
    const int k = first_bin + b, c = (N - k) % N;
    // X = (Z[k] + conj Z[N-k]) / 2, Y = (Z[k] - conj Z[N-k]) / 2j
    const double tr = re[k] + re[c], ti = im[k] - im[c], ar = re[k] - re[c], ai = im[k] + im[c];
    ftrq[b] = std::sqrt(tr * tr + ti * ti) * (0.5 / N);
    facc[b] = std::sqrt(ar * ar + ai * ai) * (0.5 / N);
  }
}

bool Falling(const double* y, int i) {
  const int a = Idx(1.1 * F(i)), b = Idx(1.2 * F(i));
  if (a > kLast || b > kLast) return false;
  return y[i] > y[a] && y[a] > y[b];
}

bool Rising(const double* y, int i) {
  const int a = Idx(1.1 * F(i)), b = Idx(1.2 * F(i));
  if (a > kLast || b > kLast) return false;
  return y[i] < y[a] && y[a] < y[b];
}

// The log-average of y over f(d)/3 .. f(d); false when some value is not
// above 0 (no level to compare with).
bool Baseline(const double* y, int d, double* level) {
  double sum = 0;
  for (int i = Idx(F(d) / 3.0); i < d; ++i) {
    if (i <= 0) continue;
    if (!(y[i] > 0)) return false;
    sum += std::log(y[i]) * LogWeight(i);
  }
  *level = std::exp(sum / std::log(3.0));
  return true;
}

struct Model {
  double j = 0, d = 0;
};

double RigidModel(const Model& m, int i) {
  const double w = std::pow(W(i) / 100.0, 2);
  return 1.0 / std::sqrt(m.j * m.j + m.d * m.d / w);
}

double InertiaCost(const double* y, int i0, int upper, const Model& m) {
  double sum = 0;
  for (int i = i0; i < upper; ++i) {
    const double e = std::log(y[i]) - std::log(RigidModel(m, i));
    sum += e * e * LogWeight(i);
  }
  return sum;
}

// Up to five rounds on one of the two values: try value - step, then value +
// step (step a fraction of the value), the first that lowers the cost wins.
void RefineOne(const double* y, int i0, int upper, Model& m, double Model::*field, double fraction) {
  double best = InertiaCost(y, i0, upper, m);
  for (int round = 0; round < 5; ++round) {
    const double step = m.*field * fraction;
    bool moved = false;
    for (double sign : {-1.0, 1.0}) {
      Model c = m;
      c.*field += sign * step;
      const double cost = InertiaCost(y, i0, upper, c);
      if (cost < best) {
        best = cost;
        m = c;
        moved = true;
        break;
      }
    }
    if (!moved) break;
  }
}

struct Resonance {
  double wm = 0, wa = 0, zetaz = 0, zetap = 0;
};

// The cost of a resonance model against ln ratio over [lo, hi).
struct ResonanceFit {
  std::vector<double> w, lnratio, weight;

  double Cost(const Resonance& r) const {
    double sum = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const double e = lnratio[i] - std::log(ftCalc_ResonanceFactor(w[i], r.wa, r.wm, r.zetaz, r.zetap));
      sum += std::pow(std::fabs(e), 2.4) * weight[i];
    }
    return sum;
  }
  double LogNorm() const {
    double sum = 0;
    for (std::size_t i = 0; i < w.size(); ++i) sum += lnratio[i] * lnratio[i] * weight[i];
    return sum;
  }
};

constexpr double kWmFloor = 12566.4;  // 2 kHz in rad/s

void ApplyLimits(Resonance& r) {
  r.wm = std::max(r.wm, kWmFloor);
  if (r.wa > 0) r.zetap = std::min(r.zetap, std::sqrt(r.wm / r.wa) * r.zetaz);
}

// Pattern search over (wm, wa, zetaz, zetap); with `limited` 0 the peak is the
// last one without a falling side, whose resonance stays at 2 kHz or above.
Resonance ResonanceRefine(const ResonanceFit& fit, Resonance cur, int limited, double* cost_out) {
  double step_f = 20.0, step_z = 0.05;
  double best = fit.Cost(cur);
  int last[4] = {0, 0, 0, 0};
  for (int pass = 0; pass < 10; ++pass) {
    for (int move = 0; move < 25; ++move) {
      bool found = false;
      Resonance win_r;
      int win_dir[4] = {};
      for (int dm = -1; dm <= 1; ++dm)
        for (int da = -1; da <= 1; ++da)
          for (int dz = -1; dz <= 1; ++dz)
            for (int dp = -1; dp <= 1; ++dp) {
              if (dm == 0 && da == 0 && dz == 0 && dp == 0) break;
              const int dir[4] = {dm, da, dz, dp};
              if (move > 0) {
                int differ = 0;
                for (int q = 0; q < 4; ++q) differ += dir[q] != last[q] ? 1 : 0;
                if (differ >= 3) continue;
              }
              Resonance c{cur.wm + dm * step_f, cur.wa + da * step_f, cur.zetaz + dz * step_z,
                          cur.zetap + dp * step_z};
              if (limited == 0) ApplyLimits(c);
              if (c.wm < 1 || c.wa < 1 || c.zetaz < 0.001 || c.zetaz > 0.8 || c.zetap < 0.001 || c.zetap > 0.8) break;
              const double cost = fit.Cost(c);
              if (cost < best) {
                best = cost;
                win_r = c;
                std::copy(dir, dir + 4, win_dir);
                found = true;
              }
            }
      if (!found) break;
      cur = win_r;
      std::copy(win_dir, win_dir + 4, last);
    }
    step_f *= 0.8;
    step_z *= 0.8;
  }
  *cost_out = best;
  return cur;
}

bool FiniteAll(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

int Analyze() {
  FtCalcState& st = FtState();
  std::fill(std::begin(st.fit), std::end(st.fit), 0.0);
  std::fill(std::begin(st.at), std::end(st.at), 0.0);
  std::fill(std::begin(st.facc), std::end(st.facc), 0.0);
  std::fill(std::begin(st.ftrq), std::end(st.ftrq), 0.0);
  FtAParam_Rd();
  // Without a complete sample file there is nothing to measure: the same as a
  // range too small.
  if (!FtSamples_Rd()) return 2;
  if (st.raw_acc_max == 32767 || st.raw_acc_min == -32767) return 1;
  if (st.raw_acc_max - st.raw_acc_min < 600) return 2;

  ftCalc_Spectra(st.torque, st.accel, st.ftrq, st.facc);
  for (int k = 0; k < kFtGridPoints; ++k) st.at[k] = st.ftrq[k] != 0 ? st.facc[k] / st.ftrq[k] : 0.0;
  ftCalc_BandAverage(st.at, st.avg);
  const double* y = st.avg;
  const FtPeakSearch ps = ftCalc_PeakSearch(y);
  const int n = ps.n;

  // Rigid-body fit.
  const bool up_down = st.acc_mode != 0;
  const int i0 = up_down ? 30 : 2;
  int upper = 0;
  if (n == 0) {
    upper = ps.v[1] / 3;
  } else {
    const double fv = F(ps.v[1]);
    const double k = up_down ? 15.0 : 1.0;
    const int h = std::clamp(Idx(std::sqrt(fv * k)), up_down ? 50 : 5, 300);
    const int l = Idx(std::sqrt(fv * std::sqrt(fv * k)));
    upper = std::min(h, l);
  }
  upper = std::min(upper, kLast - 1);
  for (int i = i0; i <= upper; ++i)
    if (!(y[i] > 0)) return 4;  // no logarithm of 0
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0;
  for (int i = i0; i <= upper; ++i) {
    const double w = std::pow(W(i) / 100.0, 2);
    const double q = y[i] * y[i];
    s1 += q * q;
    s2 += q * q * w;
    s3 += q * q * w * w;
    s4 += q * w;
    s5 += q * w * w;
  }
  const double det = s1 * s3 - s2 * s2;
  if (!(det != 0) || !std::isfinite(det)) return 4;
  const double j2 = (s5 * s1 - s2 * s4) / det;
  const double c = (s3 * s4 - s2 * s5) / det;
  if (!std::isfinite(j2) || !std::isfinite(c)) return 4;
  Model m{j2 > 0 ? std::sqrt(j2) : 0.0, c > 0.04 ? std::sqrt(c) : 0.2};
  if (m.j > 100) return 3;
  if (m.j < 0.5) return 4;
  RefineOne(y, i0, upper, m, &Model::d, 0.5);
  RefineOne(y, i0, upper, m, &Model::j, 0.1);
  if (!FiniteAll({m.j, m.d})) return 4;
  if (m.j > 100) return 3;
  if (m.j < 0.5) return 4;
  if (m.j < 1) m.j = 1;
  for (int k = 1; k < kFtGridPoints; ++k)
    st.fit[k] = 1.0 / std::sqrt(m.d * m.d / std::pow(kTwoPi * F(k) / 100.0, 2) + m.j * m.j);

  // One resonance model per peak, each fitted to what the models before it leave.
  int result = 0;
  Resonance found[kFtMaxPeaks];
  int written = 0;
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k < kFtGridPoints; ++k) st.ratio[k] = st.at[k] / st.fit[k];
    const double* r = st.ratio;
    const int vj = ps.v[j], pj = ps.p[j];
    const double wa0 = W(vj), wp = W(pj), rp = r[pj], rv = r[vj];
    const int ei = std::min(Idx(std::sqrt(F(ps.v[j + 1]) * F(pj))), kLast);
    const int lo = std::max(Idx(std::sqrt(F(ps.p[j - 1]) * F(vj))), 1);
    const int hi = std::min(Idx(std::sqrt(F(pj) * F(ps.v[j + 1]))), kLast);
    ResonanceFit fit;
    bool usable = rp > 0 && rv > 0 && r[ei] > 0 && wa0 > 0;
    for (int i = lo; usable && i < hi; ++i) {
      if (!(r[i] > 0)) usable = false;
      fit.w.push_back(W(i));
      fit.lnratio.push_back(std::log(r[i]));
      fit.weight.push_back(LogWeight(i));
    }
    if (!usable) {  // a logarithm of 0: the peak gets no model
      result = 4;
      continue;
    }
    const double e = std::max(std::sqrt(r[ei]), std::max(kTwoPi / wa0 + 1.0, 1.005));
    Resonance start;
    int limited = 1;
    if (j < n) {
      start.wa = std::sqrt(wp * wa0 / e);
      start.wm = std::sqrt(wp * wa0 * e);
      start.zetaz = ftCalc_ZetaSearch(e * e, std::log(rp / rv));
    } else if (ps.falling != 0) {
      start.wa = std::sqrt(std::sqrt(wp * wa0 / e) * wa0);
      start.wm = std::sqrt(std::sqrt(wp * wa0 * e) * wp);
      start.zetaz = std::sqrt(ftCalc_ZetaSearch(e * e, std::log(rp / rv)) * rv);
    } else {
      start.wa = wa0;
      start.wm = std::max(wp, kWmFloor);
      start.zetaz = rv;
      limited = 0;
    }
    start.zetap = start.zetaz;
    double cost = 0;
    const Resonance res = ResonanceRefine(fit, start, limited, &cost);
    if (!FiniteAll({res.wa, res.wm, res.zetaz, res.zetap, cost})) {
      result = 4;
      continue;
    }
    found[written++] = res;
    if (cost > fit.LogNorm()) result = 4;
    for (int k = 1; k < kFtGridPoints; ++k)
      st.fit[k] *= ftCalc_ResonanceFactor(W(k), res.wa, res.wm, res.zetaz, res.zetap);
  }

  std::string peaks;
  ftCalc_Printf(peaks, "Jrest = %f , Dest = %f , peaknum = %d\n", m.j, st.jm * m.d * 100.0, written);
  for (int j = 0; j < written; ++j)
    ftCalc_Printf(peaks, "wa = %f , wm = %f , zetaz = %f , zetap = %f\n", found[j].wa, found[j].wm, found[j].zetaz,
                  found[j].zetap);
  ftCalc_WorkFile_Write("d:\\ftest3.txt", peaks);
  std::string curves = "freq , ftrq , facc , a/t , avg(a/t) , fitdata\n";
  curves.reserve(static_cast<std::size_t>(kFtGridPoints) * 64);
  for (int k = 0; k < kFtGridPoints; ++k)
    ftCalc_Printf(curves, "%f , %f , %f , %f, %f, %f\n", F(k), st.ftrq[k], st.facc[k], st.at[k], st.avg[k], st.fit[k]);
  ftCalc_WorkFile_Write("d:\\ftestf.csv", curves);
  return result;
}

}  // namespace

double ftCalc_FreqOfIndex(int k) {
  return k < 2048 ? k * 1000.0 / 2048.0 : 1000.0 + (k - 2048) * 2000.0 / 1024.0;
}

int ftCalc_IndexOfFreq(double hz) {
  constexpr double kCap = 1 << 30;  // far above the grid; keeps the conversion defined
  if (!(hz == hz)) return 0;
  const double x = hz < 1000 ? hz * 2048.0 / 1000.0 : 2048.0 + (hz - 1000.0) * 1024.0 / 2000.0;
  return static_cast<int>(std::clamp(x, -kCap, kCap));
}

double ftCalc_DftMagnitude(const double* x, int n, int bin) {
  double c = 0, s = 0;
  for (int l = 0; l < n; ++l) {
    const double a = kTwoPi * static_cast<double>((static_cast<long long>(bin) * l) % n) / n;
    c += x[l] * std::cos(a);
    s += x[l] * std::sin(a);
  }
  return std::sqrt(c * c + s * s) / n;
}

void ftCalc_Spectra(const double* torque, const double* accel, double* ftrq, double* facc) {
  RecordSpectra<4096>(torque, accel, 0, 2048, ftrq, facc);
  RecordSpectra<2048>(torque + 4096, accel + 4096, 512, 512, ftrq + 2048, facc + 2048);
}

void ftCalc_BandAverage(const double* at, double* avg) {
  for (int k = 0; k < kFtGridPoints; ++k) {
    const int lo = std::max(std::min(Idx(F(k) / 1.05), k - 2), 0);
    const int hi = std::min(std::max(Idx(F(k) * 1.05), k + 2), kLast);
    double sum = 0;
    for (int i = lo; i <= hi; ++i) sum += at[i];
    avg[k] = sum / (hi - lo + 1);
  }
}

FtPeakSearch ftCalc_PeakSearch(const double* y) {
  FtPeakSearch r;
  int& n = r.n;
  int* s = r.s;
  double e = 0;
  int d = 30;
  while (d < 2555) {
    if (n == 0) {
      double base = 0;
      if (!(d > 100 && Baseline(y, d, &base) && y[d] > 3.0 * base)) {
        ++d;
        continue;
      }
      n = 1;
      s[1] = d;
    } else {
      if (!(y[d] > 2.0 * e)) {
        ++d;
        continue;
      }
      r.falling = 0;
      s[++n] = d;
      if (n == kFtMaxPeaks) break;
    }
    // The peak's falling side, then the valley after it.
    int fall = -1;
    for (int i = d + 1; i <= 2557; ++i) {
      if (Idx(1.2 * F(i)) > 2558) break;
      if (Falling(y, i)) {
        fall = i;
        break;
      }
    }
    int valley = -1;
    if (fall >= 0) {
      r.falling = 1;
      for (int l = std::min(Idx(1.1 * F(fall)), 2557); l <= 2557; ++l) {
        if (Idx(1.2 * F(l)) > 2558) break;
        if (Rising(y, l)) {
          valley = l;
          break;
        }
      }
    }
    if (valley < 0) {
      e = y[2558];
      break;
    }
    e = y[valley];
    d = valley + 1;
  }

  // Starts closer than a factor 2 belong to the peak before them.
  for (int t = 1; t < n;) {
    if (F(s[t + 1]) < 2.0 * F(s[t])) {
      for (int q = t + 1; q < n; ++q) s[q] = s[q + 1];
      --n;
    } else {
      ++t;
    }
  }

  for (int m = 1; m <= n; ++m) {
    int p = 2558;
    for (int i = s[m] + 1; i <= 2557; ++i) {
      if (Idx(1.2 * F(i)) >= kFtGridPoints) break;
      if (Falling(y, i)) {
        p = i;
        for (int u = std::max(i - 50, 0); u <= i + 50 && u < 2557; ++u)
          if (y[u] > y[p]) p = u;
        break;
      }
    }
    r.p[m] = p;
    // A start without a falling edge below it takes the lowest index the scan reaches.
    int v = 5;
    for (int g = s[m] - 1; g >= 5; --g) {
      const int a = Idx(0.8 * F(g)), b = Idx(0.9 * F(g));
      if (a > 0 && y[a] > y[b] && y[b] > y[g]) {
        v = g;
        int from = g >= 2510 ? 2 * g - 2511 : g + 50;
        from = std::min(from, kLast);
        for (int u = from, count = 0; u > 5 && count < 101; --u, ++count)
          if (y[u] < y[v]) v = u;
        break;
      }
    }
    r.v[m] = v;
  }
  if (r.falling == 0 && n > 0) r.p[n] = 2559;
  r.p[0] = 1;
  r.v[n + 1] = 2559;
  return r;
}

double ftCalc_ZetaSearch(double a, double b) {
  double zeta = 0.005;
  for (; zeta < 0.4; zeta += 0.005) {
    const double c = 4 * zeta * zeta;
    const double s = a + 1 - 0.5 * c * (1 - a);
    const double e = std::sqrt(s * s - 4 * a * (1 - c));
    const double x1 = (s + e) / 2, x2 = (s - e) / 2;
    auto nn = [&](double x) { return (x - 1) * (x - 1) + c * x; };
    auto pp = [&](double x) { return (x / a - 1) * (x / a - 1) + c * x; };
    if (b > 0.5 * std::log((nn(x1) / pp(x1)) / (nn(x2) / pp(x2)))) return zeta;
  }
  return zeta;
}

double ftCalc_ResonanceFactor(double w, double wa, double wm, double zetaz, double zetap) {
  const double r = w * w;
  const double ra = r / (wa * wa), rm = r / (wm * wm);
  return std::sqrt(((1 - ra) * (1 - ra) + 4 * zetaz * zetaz * ra) / ((1 - rm) * (1 - rm) + 4 * zetap * zetap * rm));
}

int ftCalc_Resp_Analyze() {
  try {
    return Analyze();
  } catch (...) {
    return 4;
  }
}
