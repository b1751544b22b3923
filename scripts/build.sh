#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}
# Cache hits across work trees of the same repository.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja ${CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$jobs"
