#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}
# Cache hits across checkouts of the same tree in other folders: paths under
# the tree are hashed relative to it, and the compile folder is left out of
# the hash (the debug information then names the folder of the first build).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# A miss costs the compile alone: the cache takes the headers from the
# compiler's dependency file instead of running the preprocessor first (a
# tenth of a compile on an empty cache).
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja ${CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$jobs"
