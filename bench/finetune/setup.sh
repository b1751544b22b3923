#!/usr/bin/env bash
# The fine-tuning spectra benchmark's set-up: FFTW for the reference (GPL:
# the benchmark only), the benchmarks' build folder of their own with the
# comparison on, which builds this benchmark alone, then one run.
# Usage: bench/finetune/setup.sh [seconds per case]
exec bash "$(dirname "$0")/../fftw_setup.sh" V9_FINETUNE_BENCH_REFERENCE finetune_spectra_bench "$@"
