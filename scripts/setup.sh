#!/usr/bin/env bash
# Installs from Debian's packages what the build and the demo use; with --tests, also what the tests
# add (the Windows cross compilers and Wine with its 32-bit architecture, clang for the fuzz targets,
# Ardour and the other hosts, lintian, the recorded drum kits, ...). With --list, prints the packages
# it would look for and installs nothing. Safe to run twice; run as root or through sudo.
# usage: setup.sh [--tests] [--list]
set -euo pipefail

tests=0 list=0
for arg in "$@"; do
  case $arg in
    --tests) tests=1 ;;
    --list) list=1 ;;
    *) echo "usage: setup.sh [--tests] [--list]" >&2; exit 2 ;;
  esac
done

# A compiler and cmake, the libraries and headers the plug-ins and plughost build with (Xlib, the
# LV2 headers, stb for text and PNG), the fonts compiled into the editors, and sox for the demo's
# audio.
demo=(
  build-essential cmake
  libx11-dev libstb-dev fonts-liberation2 lv2-dev
  sox
)

tested=(
  pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine wine64 wine32:i386   # wine64: the 64-bit loader the x86_64 build runs under
  libsndfile1-dev
  xvfb xdotool imagemagick x11-utils
  clang libclang-rt-14-dev
  ardour lsp-plugins-vst hydrogen-drumkits
  lintian unzip
  lilv-utils liblilv-dev
  qtractor   # its plug-in scanner reads CLAP files
)

packages=("${demo[@]}")
if [ $tests -eq 1 ]; then packages+=("${tested[@]}"); fi
if [ $list -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  # Only Wine's 32-bit half needs the i386 architecture.
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
