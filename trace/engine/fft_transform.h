#pragma once
// The discrete Fourier transform of the FFT view, the servo analysis and the
// fine tuning: one transform in double precision, on separate arrays of real
// and imaginary parts, for N a power of two from 2 to kFftTransformMaxSize.
//
// It is a self-sorting radix-4 transform (a last radix-2 pass where log2 N is
// odd) whose twiddle factors are made once per size, on the first use of the
// size, and kept for the process: a run plans and allocates nothing. Its
// passes work on two values at a time (two lanes of the processor's vector
// registers), with no fused multiply-add, so a result is the same on every
// machine.
//
// Threads: any, several at once. A size's work arrays are shared, so runs of
// one size take turns; runs of different sizes do not wait for each other.
constexpr int kFftTransformMaxSize = 1 << 16;

// Makes the tables of size N now (a run makes them on its first use); false
// for another N or when they cannot be had.
bool FftTransformPrepare(int N);

// X(k) = sum over n of x(n) e^(-i 2 pi k n / N), in place; not scaled. False,
// the arrays untouched, for another N or when the size's tables cannot be had.
bool FftTransform(double* re, double* im, int N);

// The same with e^(+i 2 pi k n / N), not scaled: divided by N it is the inverse.
bool FftInverseTransform(double* re, double* im, int N);

// The transform of N real values x (N at least 4): X(k) for k = 0..N/2 into
// re[k] and im[k] (N/2 + 1 values each; X(N - k) is the conjugate of X(k)).
// It costs a complex transform of N/2. False, the outputs untouched, as above.
bool FftRealTransform(const double* x, double* re, double* im, int N);
