#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the system's main job.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh" xvfb xauth
bash "$here/scripts/build.sh"
bin=${BUILD_DIR:-$here/build}/bin
if [ ! -x "$bin/motiq" ]; then
  echo "The loader shell (motiq) and the plug-in are not built yet; nothing to run."
  if [ -x "$bin/v9amp" ]; then
    echo "Starting the amplifier emulator alone (Ctrl+C ends it):"
    exec "$bin/v9amp" "$@"
  fi
  exit 1
fi
exec "$bin/motiq" "$@"
