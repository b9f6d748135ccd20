#!/usr/bin/env bash
# Installs the Debian 12 packages Vellumark needs to build, run and test.
# Safe to run again: only packages that are missing are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-image-formats-plugins libqt6svg6 breeze-icon-theme qtkeychain-qt6-dev qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev libfontconfig-dev libfreetype-dev
  zlib1g-dev libxcb1-dev
  fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
  xauth dbus xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
