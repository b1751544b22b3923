#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the system's main job: the amplifier
# emulator on TCP loopback and the loader shell with the plug-in against it.
# Arguments go to motiq (for example --headless).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh" xvfb xauth
bash "$here/scripts/build.sh"
bin=${BUILD_DIR:-$here/build}/bin

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "No display is set, so there is no window to show."
  echo "Run it on a virtual display:  xvfb-run -a bash scripts/run.sh"
  echo "or without windows:           bash scripts/run.sh --headless   (Ctrl+C ends it)"
  exit 1
fi

# The emulator prints "tcp 127.0.0.1:PORT" when it listens, then a line of
# its state whenever that changes (emulator/README.md); the log stays after the
# run. Its motor stands until the user moves it (a jog, a pattern operation),
# so every test run can take it offline. V9AMP_OPTIONS gives the emulator more
# options (word-split), for example "--host-move" or "--alarm=21:30".
log_dir=${BUILD_DIR:-$here/build}/run
mkdir -p "$log_dir"
log=$log_dir/v9amp.log
# shellcheck disable=SC2086
"$bin/v9amp" --tcp --state=- ${V9AMP_OPTIONS:-} > "$log" 2>&1 &
amp=$!
trap 'kill $amp 2>/dev/null || true' EXIT
address=
for _ in $(seq 50); do
  address=$(sed -n 's/^tcp \([0-9.]*:[0-9]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$address" ] && break
  kill -0 $amp 2>/dev/null || break
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "The amplifier emulator did not start:" >&2
  cat "$log" >&2
  exit 1
fi
# The emulator's maintenance access code, which the safety loader's basic
# settings send before an initialisation: a setting of the installation, in a
# file of the program folder that only its owner may read.
key="$bin/WDLAccess.key"
if [ ! -e "$key" ]; then (umask 077 && printf '9999\n' > "$key"); fi
# Every link of motiq goes there, whatever the setup file names (the build
# lays down a setup and a connection file with station 1 when the program
# folder has none).
echo "Amplifier emulator on $address: every link goes there"
echo "Its state, line by line as it changes:  tail -f $log"
export V9_QLI_TARGET="tcp:$address"
"$bin/motiq" "$@"
