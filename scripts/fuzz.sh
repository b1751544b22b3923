#!/usr/bin/env bash
# Runs each fuzz target of a build for a while from its corpus (fuzz/corpus/<target>/).
# Usage: fuzz.sh [SECONDS_EACH] [TARGET...]   (default 30 s, every target)
# FUZZ_JOBS: how many targets run at once (default 2).
# BUILD_DIR chooses the build (default: build-sanitize/, the sanitizer build);
# an input that fails is kept in $BUILD_DIR/fuzz-crashes/ and the run fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-sanitize}
seconds=${1:-30}
shift || true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for p in "$build"/fuzz/fuzz_*; do targets+=("${p##*/fuzz_}"); done
fi
crashes=$build/fuzz-crashes
logs=$build/fuzz-logs
mkdir -p "$crashes" "$logs"
# Two targets at a time (FUZZ_JOBS), each on a core of its own; each one's
# output is printed whole when it ends, and its status kept in a file, which
# alone decides the count.
jobs=${FUZZ_JOBS:-2}
rm -f "$logs"/*.status
run_one() {
  local t=$1 rc=0
  "$build/fuzz/fuzz_$t" --fuzz --seconds "$seconds" --out "$crashes" "$here/fuzz/corpus/$t" >"$logs/$t.log" 2>&1 || rc=$?
  cat "$logs/$t.log"
  echo "$rc" >"$logs/$t.status"
}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait
passed=0
failed=0
for t in "${targets[@]}"; do
  if [ "$(cat "$logs/$t.status" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz: $t failed"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
