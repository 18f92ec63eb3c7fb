#!/usr/bin/env bash
# The Debian package CPack makes from the Linux build: its name, version and dependencies (what the
# binaries load, nothing else), exactly the files it should hold (every file the README links to
# among them), hardened binaries, no lintian warning, and plug-ins that load from a root it was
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
# Nothing that apt installs along unasked: a recommendation of the file chooser pulled in a desktop.
for relation in Recommends Pre-Depends; do
  [ -z "$(field "$relation")" ] && echo "ok: no $relation" || { echo "FAIL: $relation: $(field "$relation")"; fail=1; }
done

# Every file, and nothing else (the bundles' contents are the LV2 build's to check).
IFS=, read -r -a plugin_list <<<"$plugins"
IFS=, read -r -a bundle_list <<<"$bundles"
IFS=, read -r -a vst3_list <<<"$vst3"
# The README's links into docs/ (its pictures, the chunk layout), read off the source's README: the
# packaged one must be the same, and each of them beside it.
readme_links=$(grep -o '](docs/[^)#]*' "$here/../../README.md" | sed 's|^](|usr/share/doc/drumlet2/|' | sort -u)
[ -n "$readme_links" ] || { echo "FAIL: no link into docs/ found in the README"; fail=1; }
{
  printf '%s\n' usr/bin/plughost usr/share/man/man1/plughost.1.gz \
    usr/share/doc/drumlet2/{copyright,changelog.gz,README.md}
  echo "$readme_links"
  for plugin in "${plugin_list[@]}"; do echo "usr/lib/vst/$plugin.so"; echo "usr/lib/clap/$plugin.clap"; done
  for bundle in "${vst3_list[@]}"; do echo "usr/lib/vst3/$bundle/Contents/x86_64-linux/${bundle%.vst3}.so"; done
} | sort -u >"$work/expected"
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
if cmp -s "$here/../../README.md" "$root/usr/share/doc/drumlet2/README.md"; then echo "ok: the README and its $(wc -l <<<"$readme_links") linked files"
else echo "FAIL: the packaged README is not the source's"; fail=1; fi

# Every library a packaged binary needs comes from a package named in Depends, and every package
# named there provides one of them.
mapfile -t binaries < <(cd "$root" && find . -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF"' _ {} \; -print)
[ ${#binaries[@]} -gt 0 ] || { echo "FAIL: no binary in the package"; fail=1; }
needed=$(for b in "${binaries[@]}"; do readelf -d "$root/$b" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)
# The native libraries, not the other architectures' copies of them.
providers=$(for lib in $needed; do dpkg -S "*/$lib" 2>/dev/null | grep -E ': /(usr/)?(lib/x86_64-linux-gnu|lib64)/' | cut -d: -f1; done | sort -u)
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//; s/:.*//' | sort -u)
if [ -n "$providers" ] && [ "$providers" = "$depends" ]; then echo "ok: Depends names the packages of the loaded libraries:" $depends
else echo "FAIL: Depends names" $depends "; the binaries load" $needed "from" $providers; fail=1; fi

# Hardened as Debian's own packages: every symbol bound at load time (readelf shows the flag) and
# checked string and memory calls (the *_chk functions of the C library).
soft=0
for b in "${binaries[@]}"; do
  grep -q 'BIND_NOW' <<<"$(readelf -d "$root/$b")" || { echo "FAIL: $b is not linked with -z now"; soft=1; }
  grep -q 'GNU_RELRO' <<<"$(readelf -l -W "$root/$b")" || { echo "FAIL: $b has no read-only relocations"; soft=1; }
  grep -q '__[a-z_]*_chk@' <<<"$(readelf --dyn-syms -W "$root/$b")" || { echo "FAIL: $b calls no checked function"; soft=1; }
done
if [ $soft -eq 0 ]; then echo "ok: ${#binaries[@]} binaries bound now, with read-only relocations and checked calls"; else fail=1; fi

# Installing it on a machine that has those libraries brings in and upgrades nothing else.
if install=$(apt-get install --simulate -o Debug::NoLocking=1 "$deb" 2>&1); then
  others=$(grep '^Inst ' <<<"$install" | grep -v '^Inst drumlet2 ' || true)
  if [ -z "$others" ]; then echo "ok: apt installs drumlet2 alone"
  else echo "FAIL: apt would install or upgrade more than drumlet2:"; echo "$others"; fail=1; fi
else
  echo "FAIL: apt-get --simulate refuses the package:"; echo "$install"; fail=1
fi

# No warning, and none of lintian's hardening findings (shown with its informational ones); lintian
# says "running with root privileges is not recommended" as root, which is no finding.
status=0
lintian --display-info --fail-on warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
echo "lintian:"
grep -v 'running with root privileges' "$work/lintian.log" || true
[ $status -eq 0 ] || { echo "FAIL: lintian reports warnings or errors"; fail=1; }
if grep -q 'hardening-' "$work/lintian.log"; then echo "FAIL: lintian finds binaries not hardened"; fail=1; fi

bash "$here/load-plugins.sh" "$root/usr/bin/plughost" "$root/usr/lib/vst" "$work" "$plugins" || fail=1
bash "$here/load-plugins.sh" "$root/usr/bin/plughost" "$root/usr/lib/clap" "$work" "$plugins" .clap || fail=1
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
