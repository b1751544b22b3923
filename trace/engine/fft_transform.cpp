#include "trace/engine/fft_transform.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

// The names are the transform's own (dft::), as the engine's sources compile
// in batches.
namespace {
namespace dft {

constexpr double kTransformTwoPi = 2.0 * std::numbers::pi;
constexpr int kMaxLog2 = 16;
static_assert(kFftTransformMaxSize == 1 << kMaxLog2);

// Two values at a time: SSE2 on x86-64, NEON on arm64, plain code elsewhere.
using V2 = double __attribute__((vector_size(16)));
using V2Index = long long __attribute__((vector_size(16)));

V2 Load(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }
V2 Both(double x) { return V2{x, x}; }
// The first lanes of a and b, and their second lanes.
V2 Firsts(V2 a, V2 b) { return __builtin_shuffle(a, b, V2Index{0, 2}); }
V2 Seconds(V2 a, V2 b) { return __builtin_shuffle(a, b, V2Index{1, 3}); }

template <class T>
T Get(const double* p);
template <>
double Get<double>(const double* p) {
  return *p;
}
template <>
V2 Get<V2>(const double* p) {
  return Load(p);
}
void Put(double* p, double v) { *p = v; }
void Put(double* p, V2 v) { Store(p, v); }

// The four outputs of a radix-4 butterfly before their twiddle factors:
// a + b + c + d, (a - c) - j (b - d), (a + c) - (b + d), (a - c) + j (b - d).
template <class T>
struct Four {
  T r[4], i[4];
};
template <class T>
Four<T> Butterfly(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di) {
  const T apcr = ar + cr, apci = ai + ci, amcr = ar - cr, amci = ai - ci;
  const T bpdr = br + dr, bpdi = bi + di, bmdr = br - dr, bmdi = bi - di;
  Four<T> y;
  y.r[0] = apcr + bpdr;
  y.i[0] = apci + bpdi;
  y.r[1] = amcr + bmdi;
  y.i[1] = amci - bmdr;
  y.r[2] = apcr - bpdr;
  y.i[2] = apci - bpdi;
  y.r[3] = amcr - bmdi;
  y.i[3] = amci + bmdr;
  return y;
}
template <class T>
void Twiddle(T& r, T& i, T wr, T wi) {
  const T tr = r, ti = i;
  r = wr * tr - wi * ti;
  i = wr * ti + wi * tr;
}

// One size's twiddle factors and work arrays.
struct TransformPlan {
  int N = 0;
  // Per pass of n = N, N/4, .. down to 8 (m = n / 4): the six rows w1r,
  // w1i, w2r, w2i, w3r, w3i of m values, w_t(p) = e^(-i 2 pi t p / n).
  std::vector<double> twiddles;
  // e^(-i 2 pi k / (2N)) for k = 0..N/2: the real transform of 2N values.
  std::vector<double> real_r, real_i;
  std::vector<double> yr, yi;
  std::mutex use;

  explicit TransformPlan(int size) : N(size), yr(static_cast<std::size_t>(size)), yi(static_cast<std::size_t>(size)) {
    for (int n = N; n >= 8; n /= 4) {
      const int m = n / 4;
      const std::size_t at = twiddles.size();
      twiddles.resize(at + 6 * static_cast<std::size_t>(m));
      double* w = twiddles.data() + at;
      for (int p = 0; p < m; ++p)
        for (int t = 1; t <= 3; ++t) {
          const double a = -kTransformTwoPi * t * p / n;
          w[(2 * t - 2) * m + p] = std::cos(a);
          w[(2 * t - 1) * m + p] = std::sin(a);
        }
    }
    for (int k = 0; k <= N / 2; ++k) {
      const double a = -kTransformTwoPi * k / (2.0 * N);
      real_r.push_back(std::cos(a));
      real_i.push_back(std::sin(a));
    }
  }
};

// The kept plans by log2 N; null when a size's memory could not be had.
TransformPlan* PlanFor(int N) {
  if (N < 2 || N > kFftTransformMaxSize || (N & (N - 1)) != 0) return nullptr;
  int log2 = 0;
  while ((1 << log2) < N) ++log2;
  static std::mutex mu;
  static std::unique_ptr<TransformPlan> plans[kMaxLog2 + 1];
  std::lock_guard lock(mu);
  std::unique_ptr<TransformPlan>& slot = plans[log2];
  if (!slot) {
    try {
      slot = std::make_unique<TransformPlan>(N);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return slot.get();
}

// The first pass (n = N, s = 1, m = N / 4 even), two values of p at a time:
// its four outputs of p go to 4p .. 4p + 3, those of p + 1 to 4p + 4 .. 4p + 7.
void FirstPass(const double* xr, const double* xi, double* yr, double* yi, const double* w, int m) {
  for (int p = 0; p < m; p += 2) {
    Four<V2> y = Butterfly(Load(xr + p), Load(xi + p), Load(xr + p + m), Load(xi + p + m), Load(xr + p + 2 * m),
                           Load(xi + p + 2 * m), Load(xr + p + 3 * m), Load(xi + p + 3 * m));
    for (int t = 1; t <= 3; ++t) Twiddle(y.r[t], y.i[t], Load(w + (2 * t - 2) * m + p), Load(w + (2 * t - 1) * m + p));
    const int o = 4 * p;
    Store(yr + o, Firsts(y.r[0], y.r[1]));
    Store(yi + o, Firsts(y.i[0], y.i[1]));
    Store(yr + o + 2, Firsts(y.r[2], y.r[3]));
    Store(yi + o + 2, Firsts(y.i[2], y.i[3]));
    Store(yr + o + 4, Seconds(y.r[0], y.r[1]));
    Store(yi + o + 4, Seconds(y.i[0], y.i[1]));
    Store(yr + o + 6, Seconds(y.r[2], y.r[3]));
    Store(yi + o + 6, Seconds(y.i[2], y.i[3]));
  }
}

// A later pass (s >= 4, m >= 2): x[q + s (p + k m)] to y[q + s (4 p + k)].
void Pass(const double* xr, const double* xi, double* yr, double* yi, const double* w, int m, int s) {
  for (int p = 0; p < m; ++p) {
    const V2 w1r = Both(w[p]), w1i = Both(w[m + p]), w2r = Both(w[2 * m + p]), w2i = Both(w[3 * m + p]),
             w3r = Both(w[4 * m + p]), w3i = Both(w[5 * m + p]);
    const double *ar = xr + s * p, *ai = xi + s * p;
    const std::ptrdiff_t b = static_cast<std::ptrdiff_t>(s) * m;
    double *zr = yr + 4 * s * p, *zi = yi + 4 * s * p;
    for (int q = 0; q < s; q += 2) {
      Four<V2> y = Butterfly(Load(ar + q), Load(ai + q), Load(ar + q + b), Load(ai + q + b), Load(ar + q + 2 * b),
                             Load(ai + q + 2 * b), Load(ar + q + 3 * b), Load(ai + q + 3 * b));
      Twiddle(y.r[1], y.i[1], w1r, w1i);
      Twiddle(y.r[2], y.i[2], w2r, w2i);
      Twiddle(y.r[3], y.i[3], w3r, w3i);
      for (int k = 0; k < 4; ++k) {
        Store(zr + q + k * s, y.r[k]);
        Store(zi + q + k * s, y.i[k]);
      }
    }
  }
}

// The last radix-4 pass (n = 4, m = 1: no twiddle factors): each step reads
// and writes the same four places, so x may be y.
template <class T, int kStep>
void LastPass4(const double* xr, const double* xi, double* yr, double* yi, int s) {
  for (int q = 0; q < s; q += kStep) {
    const Four<T> y = Butterfly(Get<T>(xr + q), Get<T>(xi + q), Get<T>(xr + q + s), Get<T>(xi + q + s),
                                Get<T>(xr + q + 2 * s), Get<T>(xi + q + 2 * s), Get<T>(xr + q + 3 * s),
                                Get<T>(xi + q + 3 * s));
    for (int k = 0; k < 4; ++k) {
      Put(yr + q + k * s, y.r[k]);
      Put(yi + q + k * s, y.i[k]);
    }
  }
}

// The last pass where log2 N is odd (n = 2), in place as above.
template <class T, int kStep>
void LastPass2(const double* xr, const double* xi, double* yr, double* yi, int s) {
  for (int q = 0; q < s; q += kStep) {
    const T ar = Get<T>(xr + q), ai = Get<T>(xi + q), br = Get<T>(xr + q + s), bi = Get<T>(xi + q + s);
    Put(yr + q, ar + br);
    Put(yi + q, ai + bi);
    Put(yr + q + s, ar - br);
    Put(yi + q + s, ai - bi);
  }
}

// The passes above n = 4 go back and forth between the arrays and the work
// arrays; the last one, which may run in place, ends in the arrays.
void Run(TransformPlan& plan, double* re, double* im) {
  const int N = plan.N;
  const double* w = plan.twiddles.data();
  double *xr = re, *xi = im, *yr = plan.yr.data(), *yi = plan.yi.data();
  int n = N, s = 1;
  for (; n >= 8; n /= 4, s *= 4) {
    const int m = n / 4;
    if (s == 1) FirstPass(xr, xi, yr, yi, w, m);
    else Pass(xr, xi, yr, yi, w, m, s);
    w += 6 * static_cast<std::size_t>(m);
    std::swap(xr, yr);
    std::swap(xi, yi);
  }
  if (n == 4) {
    if (s == 1) LastPass4<double, 1>(xr, xi, re, im, s);
    else LastPass4<V2, 2>(xr, xi, re, im, s);
  } else {
    if (s == 1) LastPass2<double, 1>(xr, xi, re, im, s);
    else LastPass2<V2, 2>(xr, xi, re, im, s);
  }
}

}  // namespace dft
}  // namespace

bool FftTransformPrepare(int N) { return dft::PlanFor(N) != nullptr; }

bool FftTransform(double* re, double* im, int N) {
  if (!re || !im) return false;
  dft::TransformPlan* plan = dft::PlanFor(N);
  if (!plan) return false;
  std::lock_guard lock(plan->use);
  dft::Run(*plan, re, im);
  return true;
}

// With the parts exchanged, the forward transform is the inverse one:
// swap(DFT(swap(x))) sums with e^(+i ...).
bool FftInverseTransform(double* re, double* im, int N) { return FftTransform(im, re, N); }

// The N / 2 complex values z(n) = x(2n) + i x(2n+1) are transformed; with
// c = N/2 - k, X(k) = E + W^k O and X(c) = conj(E - W^k O), where
// E = (Z(k) + conj Z(c)) / 2, O = (Z(k) - conj Z(c)) / 2i, W = e^(-i 2 pi / N).
bool FftRealTransform(const double* x, double* re, double* im, int N) {
  if (!x || !re || !im || N < 4 || N > kFftTransformMaxSize) return false;
  const int H = N / 2;
  dft::TransformPlan* plan = dft::PlanFor(H);
  if (!plan) return false;
  for (int n = 0; n < H; ++n) {
    re[n] = x[2 * n];
    im[n] = x[2 * n + 1];
  }
  {
    std::lock_guard lock(plan->use);
    dft::Run(*plan, re, im);
  }
  const double z0r = re[0], z0i = im[0];
  re[0] = z0r + z0i;
  im[0] = 0;
  re[H] = z0r - z0i;
  im[H] = 0;
  for (int k = 1; k <= H / 2; ++k) {
    const int c = H - k;
    const double er = 0.5 * (re[k] + re[c]), ei = 0.5 * (im[k] - im[c]);
    const double orr = 0.5 * (im[k] + im[c]), oi = -0.5 * (re[k] - re[c]);
    const double wr = plan->real_r[static_cast<std::size_t>(k)], wi = plan->real_i[static_cast<std::size_t>(k)];
    const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    re[k] = er + tr;
    im[k] = ei + ti;
    if (c != k) {
      re[c] = er - tr;
      im[c] = -(ei - ti);
    }
  }
  return true;
}
