#!/usr/bin/env bash
# Sets up a fresh machine, builds and runs every test; prints the CTest summary.
# Usage: test.sh [--build-only]   (--build-only: the set-up and the build alone)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# poppler-utils: the print tests read the text boxes of the PDFs they write.
# openbox: the message boxes are looked at under a window manager, and with
# xdotool and libx11-dev the running-program tests (tests/running) put motiq
# under it on an X server of their own and type and click through the X test
# extension.
bash "$here/scripts/deps.sh" xvfb xauth poppler-utils openbox xdotool libx11-dev
bash "$here/scripts/build.sh"
if [ "${1:-}" = --build-only ]; then exit 0; fi
build=${BUILD_DIR:-$here/build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# A sanitizer build (CMAKE_ARGS=-DV9_SANITIZE=ON) halts on its first report,
# with leaks on; scripts/lsan.supp says which leaks are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}
cd "$build"
# Long tests first, so that the last minutes are not one long test alone.
costs=Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  { grep -v '^#' "$here/tests/test_costs.txt"; echo '---'; } >"$costs"
fi
# Twice as many tests as cores: many of them spend their time waiting for the
# link's answers and timeouts or for a second process.
ctest --output-on-failure -j "$(( 2 * ${JOBS:-$(nproc)} ))" --timeout 600
