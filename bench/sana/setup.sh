#!/usr/bin/env bash
# The servo analysis benchmark's set-up: FFTW for the reference (GPL: the
# benchmark only), the benchmarks' build folder of their own with the
# comparison on, which builds this benchmark alone, then one run.
# Usage: bench/sana/setup.sh [seconds per case]
exec bash "$(dirname "$0")/../fftw_setup.sh" V9_SANA_BENCH_REFERENCE sana_bench "$@"
