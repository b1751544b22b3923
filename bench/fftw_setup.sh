#!/usr/bin/env bash
# The set-up of a benchmark compared with FFTW: FFTW for the reference (GPL:
# the benchmark only), the benchmarks' build folder of their own with the
# comparison's option on, which builds this benchmark alone, then one run.
# Usage: bench/fftw_setup.sh OPTION TARGET [the benchmark's arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
option=$1
target=$2
shift 2
bash "$here/scripts/deps.sh" libfftw3-dev
build=${BENCH_BUILD_DIR:-$here/build-bench}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
cmake -S "$here" -B "$build" -G Ninja "-D$option=ON" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "$target"
"$build/bench/$target" "$@"
