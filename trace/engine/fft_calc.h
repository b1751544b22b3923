#pragma once
// The FFT calculation: a stretch of n samples of one or two channels, already
// converted to doubles in buffers of N, becomes an amplitude spectrum in
// decibels in the same buffers. The window spans the n samples, the rest up to
// N is padded with zeros; the transform is the real transform that the
// analyses share (trace/engine/fft_transform.h: double precision, its tables
// kept per size); every bin i < N gets 20 log10 |X(i)| (a zero magnitude
// stays 0) plus 10 log10(Ts / N). Bins above N/2 mirror the lower ones.
//
// Threads: FftCalculate may run on any thread, also on several at once; it
// touches nothing but the block's buffers and its own work memory.
#include <cstdint>

// The calculation block, the worker thread's only argument. The results
// overwrite the buffers in place.
struct tagFFTCALC {
  std::uint16_t N = 0;             // FFT size, a power of two
  std::uint16_t n = 0;             // samples taken (n <= N)
  double* buffer1 = nullptr;       // N doubles of channel 1; null: absent
  double* buffer2 = nullptr;       // N doubles of channel 2; null: absent
  double sampling_time = 0;        // seconds
  std::int32_t result = 0;         // set by the worker: 1 done, 0 failed
};

// Window kinds (the setting FFT_Window of [Motiq]).
constexpr int kFftWindowHalfSine = 0;
constexpr int kFftWindowHamming = 1;
constexpr int kFftWindowRectangular = 2;

// The window's value at sample i of n, with the constants the results have
// always been computed with; a single sample (n = 1) is taken whole (1.0).
// Kinds other than 0 to 2 give 0.
double FftWindowValue(int kind, int n, int i);

// Runs the calculation on the block with the given window kind. False, and the
// buffers untouched, when the kind is not 0 to 2, N is not a power of two of at
// least 2, n exceeds N, or the work memory cannot be had.
bool FftCalculate(tagFFTCALC& calc, int window_kind);

// The transform step alone: the N values of the buffer (N a power of two of at
// least 2) become the magnitudes |X(i)| of their transform, i < N. The size's
// tables and work arrays are made on its first use and kept, so a run plans
// and allocates nothing. False, the buffer untouched, when they cannot be had.
bool FftMagnitudes(double* buffer, int N);
