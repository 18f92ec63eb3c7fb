#!/usr/bin/env bash
# "next" steps through one folder in the same order in the Linux build and in the Windows build
# under Wine, whose file systems list it in another order: files made in neither sorted order.
# usage: wine-browse-order.sh LINUX_BROWSE_ORDER WINDOWS_BROWSE_ORDER.exe PREFIX_DIR
set -euo pipefail
linux=$1 windows=$(realpath "$2") prefix=$3
command -v wine >/dev/null || { echo "wine is not installed"; exit 1; }

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in "Kick 3.wav" "kick 10.wav" "a01.wav" "K1.wav" "kick 2.wav" "a1.wav" "k10.wav" "k2.wav" "B 2.txt" "b10"; do
  : >"$work/$name"
done
mkdir "$work/a sub" "$work/k5"
expected='a01.wav
a1.wav
B 2.txt
b10
K1.wav
k2.wav
k10.wav
kick 2.wav
Kick 3.wav
kick 10.wav'

status=0
linux_order=$("$linux" "$work/a01.wav")
# Wine shows the Linux root as drive Z:.
windows_order=$(wine "$windows" "Z:${work//\//\\}\\a01.wav" | tr -d '\r')
for side in linux windows; do
  order_var=${side}_order
  if [ "${!order_var}" != "$expected" ]; then
    echo "the $side build steps in another order:"
    diff <(echo "$expected") <(echo "${!order_var}") || true
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "both builds: $(wc -l <<<"$expected") files in the same order"
exit "$status"
