#!/usr/bin/env bash
# The Debian package CPack makes from the Linux build: its name, version and computed dependencies,
# exactly the files it should hold, no lintian error, and plug-ins that load from a root it was
# unpacked into.
# usage: deb-package.sh BUILD WORK VERSION PLUGIN,PLUGIN... [LV2_BUNDLE,...] [VST3_BUNDLE,...]
set -euo pipefail
build=$1 work=$2 version=$3 plugins=$4 bundles=${5:-} vst3=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
command -v lintian >/dev/null || { echo "lintian is not installed (package lintian)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$work/out/drumlet2_${version}_amd64.deb
[ -f "$deb" ] || { echo "no $deb"; ls "$work/out"; exit 1; }

fail=0
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local value
  value=$(field "$1")
  if [[ $value == $2 ]]; then echo "ok: $1: $value"; else echo "FAIL: $1 is \"$value\", expected $2"; fail=1; fi
}
expect_field Package drumlet2
expect_field Version "$version"
expect_field Architecture amd64
expect_field Section sound
# Computed by dpkg-shlibdeps from what the binaries link.
expect_field Depends "*libc6 (>= *"
expect_field Depends "*libx11-6*"
expect_field Depends "*libstdc++6*"

# Every file, and nothing else (the bundles' contents are the LV2 build's to check).
IFS=, read -r -a plugin_list <<<"$plugins"
IFS=, read -r -a bundle_list <<<"$bundles"
IFS=, read -r -a vst3_list <<<"$vst3"
{
  printf '%s\n' usr/bin/plughost usr/share/man/man1/plughost.1.gz \
    usr/share/doc/drumlet2/{copyright,changelog.gz,README.md} \
    usr/share/doc/drumlet2/docs/{preset-chunk.md,drumlet2-editor.png,drumlet2-detector.png,prickel-editor.png}
  for plugin in "${plugin_list[@]}"; do echo "usr/lib/vst/$plugin.so"; done
  for bundle in "${vst3_list[@]}"; do echo "usr/lib/vst3/$bundle/Contents/x86_64-linux/${bundle%.vst3}.so"; done
} | sort >"$work/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '/$' | sort >"$work/files"
grep -v '^usr/lib/lv2/' "$work/files" >"$work/files-without-lv2" || true
if diff "$work/expected" "$work/files-without-lv2"; then echo "ok: the files"; else echo "FAIL: the files differ"; fail=1; fi
for bundle in "${bundle_list[@]}"; do
  grep -qx "usr/lib/lv2/$bundle/manifest.ttl" "$work/files" && grep -q "^usr/lib/lv2/$bundle/.*\.so$" "$work/files" \
    || { echo "FAIL: the bundle $bundle is missing or has no manifest.ttl and library"; fail=1; }
done
[ ${#bundle_list[@]} -gt 0 ] || ! grep -q '^usr/lib/lv2/' "$work/files" || { echo "FAIL: an LV2 file no bundle registered"; fail=1; }

dpkg-deb -x "$deb" "$work/root"
root=$work/root
zcat "$root/usr/share/doc/drumlet2/changelog.gz" | head -n 1 | grep -q "^drumlet2 ($version) " \
  || { echo "FAIL: the changelog's newest entry is not $version"; fail=1; }

# lintian says "running with root privileges is not recommended" as root; that is no finding.
status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
echo "lintian:"
grep -v 'running with root privileges' "$work/lintian.log" || true
[ $status -eq 0 ] || { echo "FAIL: lintian reports errors"; fail=1; }

bash "$here/load-plugins.sh" "$root/usr/bin/plughost" "$root/usr/lib/vst" "$work" "$plugins" || fail=1
[ -z "$vst3" ] || bash "$here/load-plugins.sh" "$root/usr/bin/plughost" "$root/usr/lib/vst3" "$work" "$vst3" || fail=1
# Ardour's own scanner takes the packaged (stripped) files as well.
scanner=/usr/lib/ardour7/ardour-vst-scanner
[ -x "$scanner" ] || { echo "Ardour's scanner is not installed ($scanner)"; exit 1; }
for plugin in "${plugin_list[@]}"; do
  if HOME="$work/home" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$root/usr/lib/vst/$plugin.so" 2>&1 \
    | grep -q "<VST2Info [^>]*name=\"$plugin\""; then echo "ok: Ardour's scanner lists $plugin"
  else echo "FAIL: Ardour's scanner does not list $plugin"; fail=1; fi
done
for bundle in "${vst3_list[@]}"; do
  if HOME="$work/home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$root/usr/lib/vst3/$bundle" 2>&1 \
    | grep -q "<VST3Info [^>]*name=\"${bundle%.vst3}\""; then echo "ok: Ardour's VST 3 scanner lists $bundle"
  else echo "FAIL: Ardour's VST 3 scanner does not list $bundle"; fail=1; fi
done
if [ ${#bundle_list[@]} -gt 0 ]; then
  command -v lv2ls >/dev/null || { echo "lv2ls is not installed (package lilv-utils)"; exit 1; }
  found=$(LV2_PATH=$root/usr/lib/lv2 lv2ls | wc -l)
  if [ "$found" -ge ${#bundle_list[@]} ]; then echo "ok: lv2ls lists $found plug-ins"
  else echo "FAIL: lv2ls lists $found plug-ins from ${#bundle_list[@]} bundles"; fail=1; fi
fi
exit $fail
