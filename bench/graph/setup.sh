#!/usr/bin/env bash
# The graph benchmarks' set-up: the plotting widget the full replot is set
# beside (GPL: the benchmark only), a build folder of its own that builds the
# two benchmarks alone, then one run of each.
# Usage: bench/graph/setup.sh [runs of the replot] [seconds of each live run]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bash "$here/scripts/deps.sh" libqcustomplot-dev libqcustomplot2.1-qt6
build=${BENCH_BUILD_DIR:-$here/build-bench}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
cmake -S "$here" -B "$build" -G Ninja -DV9_GRAPH_BENCH_REFERENCE=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target graph_bench graph_live_bench
cd "$build/bench"
status=0
QT_QPA_PLATFORM=offscreen ./graph_bench --runs="${1:-41}" || status=1
QT_QPA_PLATFORM=offscreen ./graph_live_bench --seconds="${2:-20}" || status=1
exit $status
