#!/usr/bin/env bash
# The servo analysis benchmark's set-up: FFTW for the reference (GPL: the
# benchmark only), the benchmarks' build folder of their own with the
# comparison on, which builds this benchmark alone, then one run.
# Usage: bench/sana/setup.sh [seconds per case]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bash "$here/scripts/deps.sh" libfftw3-dev
build=${BENCH_BUILD_DIR:-$here/build-bench}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
cmake -S "$here" -B "$build" -G Ninja -DV9_SANA_BENCH_REFERENCE=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target sana_bench
"$build/bench/sana_bench" "$@"
