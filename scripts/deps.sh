#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Usage: deps.sh [extra packages...]
set -euo pipefail
packages=(cmake ninja-build g++ lld pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev libkissfft-dev libpng-dev
          qt6-base-dev libxcb1-dev qt6-translations-l10n fonts-ipafont-gothic fonts-ipafont-mincho "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
