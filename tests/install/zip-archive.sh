#!/usr/bin/env bash
# The Windows archive CPack makes from a MinGW build: its name, exactly the DLLs, the CLAP files, the
# VST 3 bundles, plughost.exe and the text beside them, all of the archive's bitness.
# usage: zip-archive.sh WINDOWS_BUILD WORK VERSION 32|64 PLUGIN,PLUGIN... [VST3_BUNDLE,...]
set -euo pipefail
build=$1 work=$2 version=$3 bits=$4
IFS=, read -r -a plugins <<<"$5"
IFS=, read -r -a vst3_bundles <<<"${6:-}"
arch=x86-win
[ "$bits" = 64 ] && arch=x86_64-win

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
top=Drumlet2-$version-win$bits
zip=$work/out/$top.zip
[ -f "$zip" ] || { echo "no $zip"; ls "$work/out"; exit 1; }

fail=0
{
  printf '%s\n' "$top/plughost.exe" "$top/README.txt"
  for plugin in "${plugins[@]}"; do echo "$top/$plugin.dll"; echo "$top/$plugin.clap"; done
  for bundle in "${vst3_bundles[@]}"; do echo "$top/$bundle/Contents/$arch/$bundle"; done
} | sort >"$work/expected"
unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/files"
if diff "$work/expected" "$work/files"; then echo "ok: the files"; else echo "FAIL: the files differ"; fail=1; fi

unzip -q "$zip" -d "$work/unpacked"
format=pei-i386
[ "$bits" = 64 ] && format=pei-x86-64
for f in "$work/unpacked/$top"/*.{exe,dll,clap} "$work/unpacked/$top"/*.vst3/Contents/*/*.vst3; do
  [ -e "$f" ] || continue
  if objdump -f "$f" | grep -q "file format $format\$"; then echo "ok: $(basename "$f") is $format"
  else echo "FAIL: $(basename "$f") is not $format"; fail=1; fi
done
grep -q "for $bits-bit Windows hosts" "$work/unpacked/$top/README.txt" \
  || { echo "FAIL: README.txt does not say it is for $bits-bit hosts"; fail=1; }
exit $fail
