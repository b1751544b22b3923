#!/usr/bin/env bash
# The FFT benchmark's set-up: FFTW for the reference (GPL: the benchmark
# only), the benchmarks' build folder of their own with the comparison on,
# which builds this benchmark alone, then one run.
# Usage: bench/fft/setup.sh [seconds per case]
exec bash "$(dirname "$0")/../fftw_setup.sh" V9_FFT_BENCH_REFERENCE fft_bench "$@"
