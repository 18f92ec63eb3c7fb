#!/usr/bin/env bash
# The editors draw every pixel themselves: the Windows build under Wine must paint exactly the
# picture the Linux build paints.
# usage: wine-editor.sh WINDOWS_PLUGHOST.exe WINDOWS_PLUGIN.dll LINUX_PLUGHOST LINUX_PLUGIN.so PREFIX_DIR
set -euo pipefail
winhost=$(realpath "$1") windll=$(realpath "$2") linuxhost=$3 linuxso=$4 prefix=$5
command -v compare >/dev/null || { echo "ImageMagick's compare is not installed"; exit 1; }

# shellcheck source=wine-env.sh
source "$(dirname "$0")/wine-env.sh"
wine_setup "$winhost" "$prefix"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Knobs away from their defaults, so that pointers and value texts are compared too.
sets=(--set 2=0.8 --set 3=0.1 --idle 3)
"$linuxhost" editor "$linuxso" --png "$work/linux.png" "${sets[@]}"
(cd "$work" && "${winerun[@]}" "$winhost" editor "$windll" --png windows.png "${sets[@]}" 2>/dev/null)
differing=$(compare -metric AE "$work/linux.png" "$work/windows.png" null: 2>&1) || true
if [ "$differing" = "0" ]; then
  echo "identical pictures: $(identify -format '%w x %h' "$work/linux.png")"
  exit 0
fi
echo "the pictures differ in $differing pixels"
exit 1
