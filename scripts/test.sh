#!/usr/bin/env bash
# Sets up a fresh machine, builds and runs every test; prints the CTest summary.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh" xvfb xauth
bash "$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$build"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
