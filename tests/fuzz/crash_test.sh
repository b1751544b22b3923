#!/usr/bin/env bash
# Runs the crashing target from a corpus holding its crash: the sanitizer's
# report names the bad access and the stack down to the target's Run, and the
# driver keeps the input.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/out"
printf 'crash' >"$work/corpus/seed"
ASAN_OPTIONS=detect_leaks=0 "$program" --fuzz --runs 1 --out "$work/out" "$work/corpus" >"$work/log" 2>&1
status=$?
cat "$work/log"
fail() { echo "crash_test: $1"; exit 1; }
[ "$status" -ne 0 ] || fail "the crash did not end the run"
grep -q "AddressSanitizer: SEGV" "$work/log" || fail "no sanitizer report of the bad access"
grep -Eq "#[0-9]+ .* in .*Run" "$work/log" || fail "the report has no stack down to the target"
grep -q "input kept as" "$work/log" || fail "the driver did not say where it kept the input"
ls "$work/out"/crash-driver_crash-* >/dev/null 2>&1 || fail "the input was not kept"
[ "$(cat "$work/out"/crash-driver_crash-*)" = crash ] || fail "the kept input is not the one that crashed"
echo "crash_test: the crash died with its stack and its input was kept"
