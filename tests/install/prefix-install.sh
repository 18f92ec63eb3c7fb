#!/usr/bin/env bash
# `cmake --install --prefix` lays the files out as hosts and users expect under any prefix.
# usage: prefix-install.sh BUILD WORK PLUGIN,PLUGIN... [LV2_BUNDLE,...] [VST3_BUNDLE,...]
set -euo pipefail
build=$1 work=$2 plugins=$3 bundles=${4:-} vst3=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(bin/plughost share/man/man1/plughost.1.gz share/doc/drumlet2/copyright share/doc/drumlet2/changelog.gz share/doc/drumlet2/README.md)
IFS=, read -r -a list <<<"$plugins"
for plugin in "${list[@]}"; do expected+=("lib/vst/$plugin.so" "lib/clap/$plugin.clap"); done
# Every file the README links to in docs/ (its pictures), where the installed README's links look.
while read -r link; do expected+=("share/doc/drumlet2/$link"); done < <(grep -o '](docs/[^)#]*' "$here/../../README.md" | cut -c3- | sort -u)
IFS=, read -r -a list <<<"$bundles"
for bundle in "${list[@]}"; do expected+=("lib/lv2/$bundle/manifest.ttl"); done
IFS=, read -r -a vst3_list <<<"$vst3"
for bundle in "${vst3_list[@]}"; do expected+=("lib/vst3/$bundle/Contents/x86_64-linux/${bundle%.vst3}.so"); done
fail=0
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || { echo "FAIL: $f is not installed"; fail=1; }
done
[ -x "$prefix/bin/plughost" ] || { echo "FAIL: bin/plughost is not executable"; fail=1; }
[ $fail -eq 0 ] || { (cd "$prefix" && find . -type f | sort); exit 1; }
echo "ok: the installed files are in place"

bash "$here/load-plugins.sh" "$prefix/bin/plughost" "$prefix/lib/vst" "$work" "$plugins"
[ -z "$vst3" ] || bash "$here/load-plugins.sh" "$prefix/bin/plughost" "$prefix/lib/vst3" "$work" "$vst3"
bash "$here/load-plugins.sh" "$prefix/bin/plughost" "$prefix/lib/clap" "$work" "$plugins" .clap
