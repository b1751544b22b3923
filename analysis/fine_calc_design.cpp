// The gain and notch design of the calculation module and the small
// calculations of the automatic gain adjustment (analysis/fine_calc.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "analysis/detail/fine_calc_state.h"
#include "analysis/fine_calc.h"

namespace {

constexpr double kDsgTwoPi = 2.0 * std::numbers::pi;
constexpr double kDsgPi = std::numbers::pi;
constexpr double kNoNotch = 25132.74122871832;  // 4 kHz in rad/s
// Used as kv1 when no peak was read; DesignRun still caps it by the inertia ceiling.
constexpr double kKvNoPeaks = 1570.796326794895;
// Divided by the square root of the inertia ratio: a ratio of 4 gives a ceiling of about 2513.
constexpr double kKvCeiling = 5026.548245743664;
constexpr double kDelay = 5e-5;
constexpr double kDeepest = 0.032;

// A peak whose frequencies cannot enter the model (not read, or 0).
bool Usable(const FtPeak& p) { return p.wm > 0.1 && p.wa > 0.1; }

// Multiplies into *gain and adds to *phase, so filters can be chained. At x = 1 the gain halves
// and the phase drops by pi/2; atan2 lets the lag run on towards pi above the corner, where a
// plain atan would jump.
void SecondOrderFilter(double x, double* gain, double* phase) {
  *gain *= 1.0 / std::sqrt((1 - x * x) * (1 - x * x) + (2 * x) * (2 * x));
  *phase += -std::atan2(2 * x, 1 - x * x);
}

// The depth kept between the limit of the notch's frequency and the deepest notch.
double LimitDepth(double w, double depth, double notchlevel) {
  double limit = -notchlevel;
  // The limit deepens with frequency: notchlevel 10 at 1 kHz gives -10 - 0.978 * 15, about -24.7
  // dB. The test on w also keeps the logarithm positive, since pow of a negative base with
  // exponent 2.2 is NaN.
  if (w > 628.318530717958) limit = -notchlevel - std::pow(0.99 * std::log10(w / kDsgTwoPi / 100.0), 2.2) * (25 - notchlevel);
  // An infinite depth would win both max calls below, so it is replaced first.
  if (!std::isfinite(depth)) depth = kDeepest;
  return std::max(std::pow(10.0, limit / 20.0), std::max(depth, kDeepest));
}

// A notch above 4 kHz is none: 4 kHz with depth 1.
void CapNotch(double& w, double& depth) {
  if (w <= kNoNotch) return;
  w = kNoNotch;
  depth = 1;
}

// Evaluates the peak at its own wm, where only the damping term is left in the denominator. With
// wa 800, wm 1000 and both dampings 0.02 the gain is about 14.1, which DepthOf turns into a depth
// of about 0.071.
double ModelGain(const FtPeak& p) {
  double gain = 1, phase = 0;
  ftCalc_SecondOrderRatio(p.wm, p.wa, p.wm, p.zetaz, p.zetap, &gain, &phase);
  return gain;
}

// 1 / gain, the depth that cancels a model gain; a gain that is not a positive
// number asks for no notch.
double DepthOf(double gain) { return gain > 0 ? 1.0 / gain : 1.0; }

int DesignRun() {
  FtCalcState& st = FtState();
  if (std::FILE* f = ftCalc_WorkFile_Open("d:\\fparam.txt", "r")) {
    double tvdet = 0, kpratio = 0, margin = 0, level = 0;
    // The three values are taken together or not at all; without the file the shared state keeps
    // what it holds.
    if (std::fscanf(f, "Tvdet = %lf , kpratio = %lf , margin = %lf\n", &tvdet, &kpratio, &margin) == 3 &&
        std::isfinite(tvdet) && std::isfinite(kpratio) && std::isfinite(margin)) {
      st.tvdet = tvdet;
      st.kpratio = kpratio;
      st.margin = margin;
    }
    if (std::fscanf(f, "notchlevel = %lf\n", &level) == 1 && std::isfinite(level)) st.notchlevel = level;
    std::fclose(f);
  }
  double jrest = 0, dest = 0;
  int n = 0;
  double wa[4], wm[4], zz[4], zp[4];
  // The result needs no check: the outputs are zeroed first, so a failed read shows as an inertia
  // ratio of 0.
  ftCalc_Resonance_Rd(&jrest, &dest, &n, wa, wm, zz, zp);
  // Without an inertia ratio there is no gain ceiling to design against.
  if (!(jrest > 0)) return 0;
  FtPeak peaks[kFtMaxPeaks];
  for (int j = 0; j < kFtMaxPeaks; ++j) {
    peaks[j] = {wa[j], wm[j], zz[j], zp[j]};
    // A positive margin lowers the pole damping, so the design assumes a sharper peak than was
    // fitted, more so at high wm. Margin 1 at wm 12566.4 gives d = 2 and halves zetap.
    const double d = 1 + st.margin * peaks[j].wm / 12566.4;
    if (d != 0) peaks[j].zetap /= d;
  }
  const double kvmax = kKvCeiling / std::sqrt(jrest);

  double kv1 = kKvNoPeaks;
  FtNotches notches{kNoNotch, 1, kNoNotch, 1};
  if (n > 0) {
    double wc = 0;
    // Must run before the notch choice, which needs the crossover wc it leaves behind.
    kv1 = ftCalc_KvLimit(st.kpratio, st.tvdet, peaks, n, &wc);
    notches = ftCalc_NotchSelect(wc, peaks, n, st.notchlevel);
  }
  kv1 = std::min(kv1, kvmax);

  std::string text;
  ftCalc_Printf(text, "kv1 = %f\n", kv1);
  // gnot2 is printed before gnot1. LimitDepth keeps both at 0.032 or more, so the logarithms are
  // finite.
  ftCalc_Printf(text, "wnot = %f , wnot2 = %f , gnot2 = %f , gnot1 = %f\n", notches.wnot, notches.wnot2,
                20 * std::log10(notches.gnot2), 20 * std::log10(notches.gnot1));
  ftCalc_Printf(text, "kv2 = %f\n", kvmax);
  return ftCalc_WorkFile_Write("d:\\testtest.csv", text);
}

}  // namespace

void ftCalc_SecondOrderRatio(double x, double a, double b, double y, double y2, double* gain, double* phase) {
  // Written as negated comparisons so that NaN is turned away too; such a peak counts as gain 1
  // without phase.
  if (!(b > 0.1) || !(a > 0.1)) {
    *gain = 1;
    *phase = 0;
    return;
  }
  const double nr = 1 - (x / a) * (x / a), ni = 2 * y * x / a;
  const double dr = 1 - (x / b) * (x / b), di = 2 * y2 * x / b;
  *gain = std::hypot(nr, ni) / std::hypot(dr, di);
  *phase = std::atan2(ni, nr) - std::atan2(di, dr);
}

// w must be above 0, as it divides throughout. The phase is a running sum that is not wrapped to
// one turn, so ftCalc_PhaseMargin can compare it with -pi directly.
void ftCalc_OpenLoop(const FtLoop& loop, double wf, double w, double* gain, double* phase) {
  // kp and ki share half of kv: kpratio 0.3 gives 0.3 kv and 0.2 kv.
  const double kv = loop.kv, kp = loop.kpratio * kv, ki = (0.5 - loop.kpratio) * kv;
  double g = (kv / w) * std::sqrt(1 + (kp / w) * (kp / w)) * std::sqrt(1 + (ki / w) * (ki / w));
  double ph = -kDsgPi / 2 - std::atan(kp / w) - std::atan(ki / w);
  SecondOrderFilter(w / wf, &g, &ph);
  SecondOrderFilter(w * loop.tvdet, &g, &ph);  // corner 1 / Tvdet
  for (int j = 0; j < loop.n; ++j) {
    const FtPeak& p = loop.peaks[j];
    if (!Usable(p)) continue;
    double pg = 1, pph = 0;
    ftCalc_SecondOrderRatio(w, p.wa, p.wm, p.zetaz, p.zetap, &pg, &pph);
    g *= pg;
    ph += pph;
  }
  ph += -3 * kDelay * w;
  g *= 1 / std::sqrt(1 + 1e-4 * w);
  ph += -std::atan(1e-4 * w);
  *gain = g;
  *phase = ph;
}

// Sweeps upwards and keeps the last point whose gain exceeds 1, so a resonance that lifts the gain
// above 1 again moves the crossover up to itself. If no point exceeds 1, the top of the sweep is
// used. Returns radians.
double ftCalc_PhaseMargin(const FtLoop& loop, double wf, double* wc) {
  double cross_w = 0, cross_phase = 0;
  bool crossed = false;
  double last_w = 0, last_phase = 0;
  for (int i = 0; i < 380; ++i) {
    // 100 points per decade, from 1 Hz to about 6.2 kHz.
    const double w = kDsgTwoPi * std::pow(10.0, i / 100.0);
    double g = 0, ph = 0;
    ftCalc_OpenLoop(loop, wf, w, &g, &ph);
    if (g > 1) {
      cross_w = w;
      cross_phase = ph;
      crossed = true;
    }
    last_w = w;
    last_phase = ph;
  }
  if (!crossed) {
    cross_w = last_w;
    cross_phase = last_phase;
  }
  *wc = cross_w;
  return cross_phase + kDsgPi;
}

// Raises kv by about 2.3 % a trial until the phase margin turns negative and returns that first
// failing kv. If none fails the result is the end of the range, about 3149. *wc holds the
// crossover of the last trial.
double ftCalc_KvLimit(double kpratio, double tvdet, const FtPeak* peaks, int n, double* wc) {
  int i = 0;
  for (; i < 270; ++i) {
    const double kv = kDsgTwoPi * std::pow(10.0, i / 100.0);
    // Filter time in milliseconds: kv 100 gives 0.823 ms, so wf is about 1215 rad/s. The lower
    // clamp takes over from kv 2777 on.
    const double tf = std::clamp(83.3 / kv - 0.01, 0.02, 20.0);
    const double wf = 1 / (tf * 0.001);
    FtLoop loop{kv, kpratio, tvdet, peaks, n};
    if (ftCalc_PhaseMargin(loop, wf, wc) < 0) break;
  }
  return kDsgTwoPi * std::pow(10.0, i / 100.0);
}

FtNotches ftCalc_NotchSelect(double wc, const FtPeak* peaks, int n, double notchlevel) {
  FtNotches r{kNoNotch, 1, kNoNotch, 1};
  if (n <= 0) return r;
  int main = 0;
  // Nearness is judged by ratio: with wc 1000, a peak at 1250 (0.2 off) beats one at 800 (0.25
  // off). A wm of 0 gives infinity and loses to a usable peak.
  for (int j = 1; j < n; ++j)
    if (std::fabs(wc / peaks[j].wm - 1) < std::fabs(wc / peaks[main].wm - 1)) main = j;
  r.wnot = peaks[main].wm;
  r.gnot1 = DepthOf(ModelGain(peaks[main]));
  if (n >= 2) {
    int second = -1;
    double best = 0;
    // The second notch goes to the strongest remaining peak, wherever it lies relative to wc.
    for (int j = 0; j < n; ++j) {
      if (j == main) continue;
      const double g = ModelGain(peaks[j]);
      if (second < 0 || g > best) {
        second = j;
        best = g;
      }
    }
    r.wnot2 = peaks[second].wm;
    r.gnot2 = DepthOf(best);
  }
  // Both capped before they are ordered: with both peaks above the cap,
  // notch 1 would otherwise stay above it, and above notch 2.
  CapNotch(r.wnot, r.gnot1);
  CapNotch(r.wnot2, r.gnot2);
  if (r.wnot > r.wnot2) {
    std::swap(r.wnot, r.wnot2);
    std::swap(r.gnot1, r.gnot2);
  }
  // The allowed depth depends on the frequency, so it is applied after capping and ordering.
  r.gnot1 = LimitDepth(r.wnot, r.gnot1, notchlevel);
  r.gnot2 = LimitDepth(r.wnot2, r.gnot2, notchlevel);
  return r;
}

int ftCalc_Design_Run() {
  try {
    return DesignRun();
  } catch (...) {
    return 0;
  }
}

// x must hold at least 500 samples. The running mean starts at 0 and gets 100 samples to settle
// before deviations are summed over the next 200. With level 3 a sum above 600 gives 1 and above
// 3000 gives 2.
int ftCalc_Vibration_Chk(const int* x, int level) {
  double m = 0, t = 0;
  for (int i = 200; i < 500; ++i) {
    m += 0.2 * (x[i] - m);
    if (i >= 300) t += std::fabs(x[i] - m);
  }
  const double b = static_cast<std::int16_t>(level) * 200.0;
  if (t > 5 * b) return 2;
  if (t > b) return 1;
  return 0;
}

// Measures the oscillation in samples 250 to 499 around their mean. Amplitude and frequency are
// stored even when a non-zero code is passed straight through as the result.
int ftCalc_StepResp_Chk(int code, const int* x, double limit, double* amplitude, double* frequency) {
  long long sum = 0;
  for (int i = 250; i < 500; ++i) sum += x[i];
  const long long c = sum / 250;
  const long long first = x[250] - c;
  // Starts at the first sample on the other side of the mean, so x[i - 1] exists below. If the
  // first sample equals the mean, none is found and both outputs stay 0.
  int i = 250;
  while (i < 500 && !((x[i] - c) * first < 0)) ++i;
  double amp = 0, freq = 0;
  if (i < 500) {
    const int side = x[i] > c ? 1 : -1;
    bool armed = false;
    int k = 0, last = i;
    long long range_sum = 0;
    int hi = x[i], lo = x[i];
    for (int j = i; j < 500; ++j) {
      const long long dev = (x[j] - c) * side;
      // A period ends when the signal returns to the starting side after having been on the
      // opposite one; samples equal to the mean change nothing.
      if (dev > 0 && armed) {
        ++k;
        range_sum += hi - lo;
        hi = lo = x[j];
        last = j;
        armed = false;
        continue;
      }
      if (dev < 0) armed = true;
      hi = std::max(hi, x[j]);
      lo = std::min(lo, x[j]);
    }
    constexpr double kPercent = 0.5 * 300.0 / 8192.0;
    if (k >= 1) {
      amp = (static_cast<double>(range_sum) / k) * kPercent;
      // Interpolates the crossing between two samples. At 0.5 ms a sample, 4 periods over 80
      // samples give 100 Hz.
      const double t0 = i - static_cast<double>(x[i] - c) / (x[i] - x[i - 1]);
      const double t1 = last - static_cast<double>(x[last] - c) / (x[last] - x[last - 1]);
      // The crossings straddle a change of side, so neither difference is 0; kept defined anyway.
      if (std::isfinite(t0) && std::isfinite(t1) && t1 != t0) freq = 1 / ((t1 - t0) * 0.0005 / k);
      if (!std::isfinite(freq)) freq = 0;
    } else {
      // Without one full period the swing up to the end still counts, with frequency 0.
      amp = (hi - lo) * kPercent;
    }
  }
  *amplitude = amp;
  *frequency = freq;
  if (code != 0) return code;
  return amp > limit ? 1 : 0;
}

// Returns 1 to try the new *kv and 0 when the search is over. With kvmax 2000, kvstep 0.1 and
// kv2ndstep 0.02, code 1 at kv 1000 sets the limit to 950 and kv to 600; clean trials then go 800,
// 840, 880, 920 and stop.
int ftCalc_KvStep_Next(int* stage, double* kv, int code, double kvmax, double kvstep, double kv2ndstep,
                       double* kvlimit) {
  double& v = *kv;
  if (code == 2 || code == 1) {
    ++*stage;
    *kvlimit = v * (code == 2 ? 0.9 : 0.95);
    v = std::min(v * (code == 2 ? 0.5 : 0.8), v - 2 * kvmax * kvstep);
    return 1;
  }
  if (*stage == 0) {
    if (v >= 0.99 * kvmax) return 0;
    v = std::min(v + kvmax * kvstep, kvmax);
    return 1;
  }
  if (v + kvmax * kv2ndstep >= *kvlimit) return 0;
  // Coarse steps are taken only while they land below 90 % of the limit, then fine ones.
  v = v + kvmax * kvstep < 0.9 * *kvlimit ? v + kvmax * kvstep : v + kvmax * kv2ndstep;
  return 1;
}

// Stage 0 fills the first half and later stages halve what remains: in stage 1, kv from half the
// limit up to the limit runs from 50 to 75.
int ftCalc_Progress_Get(int stage, double kvlimit, double kvmax, double kv, double kvinit) {
  double p = 0;
  if (stage == 0) {
    p = (kv / kvmax - kvinit) / (1 - kvinit) * 100 * 0.5;
  } else {
    double sum = 0;
    for (int i = 1; i <= stage && i < 64; ++i) sum += std::ldexp(1.0, -i);
    p = ((kv / kvlimit - 0.5) * 2 / std::ldexp(1.0, std::min(stage + 1, 1000)) + sum) * 100;
  }
  if (!std::isfinite(p)) return 0;  // a limit of 0: nothing to tell
  p = std::clamp(p, -100.0, 100.0);
  return static_cast<int>(p);
}

// Splits kv as ftCalc_OpenLoop does. With wtfcoeff 12, kpratio 0.3 and kv 500 the results are kp
// 150, ti 10 and tf about 0.157. A kpratio of 0.5 or a kv of 0 makes ti infinite, which zeroes all
// three and returns 0.
int ftCalc_Gains_Calc(double wtfcoeff, double kpratio, double kv, double* kp, double* ti, double* tf) {
  const double p = kpratio * kv;
  const double i = 1000 / ((0.5 - kpratio) * kv);
  const double t = std::clamp(1000 / (wtfcoeff * kv) - 0.01, 0.02, 20.0);
  if (!std::isfinite(p) || !std::isfinite(i) || !std::isfinite(t)) {
    *kp = *ti = *tf = 0;
    return 0;
  }
  *kp = p;
  *ti = i;
  *tf = t;
  return 1;
}

// Gain 200 with ratio 4 gives 20; a gain of 0 is not finite and yields 0 with result 0.
int ftCalc_TimeConst_Calc(double gain, double ratio, double* tc) {
  const double t = ratio * 1000 / gain;
  if (!std::isfinite(t)) {
    *tc = 0;
    return 0;
  }
  *tc = t;
  return 1;
}
