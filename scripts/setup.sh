#!/usr/bin/env bash
# Installs everything the build, the demo and the tests use, from Debian's packages.
# Safe to run twice; run as root or through sudo.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine wine64 wine32:i386   # wine64: the 64-bit loader the x86_64 build runs under
  libstb-dev fonts-liberation2 libx11-dev
  sox libsndfile1-dev
  xvfb xdotool imagemagick x11-utils
  clang libclang-rt-14-dev
  ardour lsp-plugins-vst hydrogen-drumkits
  lintian unzip
  lv2-dev lilv-utils liblilv-dev
  qtractor   # its plug-in scanner reads CLAP files
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
