#!/usr/bin/env bash
# The FFT benchmark's set-up: FFTW for the reference (the benchmark only),
# then the build, then one run. Usage: bench/fft/setup.sh [seconds per case]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bash "$here/scripts/deps.sh" libfftw3-dev
build=${BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
# A build folder configured before FFTW was there finds it now.
cmake "$build" >/dev/null
cmake --build "$build" --target fft_bench
"$build/bench/fft_bench" "$@"
