#!/usr/bin/env bash
# What scripts/setup.sh installs for the demo against what it adds for the tests: the demo's list
# brings every header, library and font this build found, and sox, and none of the tools only the
# tests use (the cross compilers, Wine and its 32-bit architecture, clang, Ardour, lintian).
# usage: setup-packages.sh SOURCE BUILD
set -euo pipefail
source=$1 build=$2

demo=$(bash "$source/scripts/setup.sh" --list)
all=$(bash "$source/scripts/setup.sh" --tests --list)
fail=0

for p in g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386 clang ardour lintian; do
  if grep -qxF "$p" <<<"$demo"; then echo "FAIL: the demo installs $p"; fail=1; fi
  grep -qxF "$p" <<<"$all" || { echo "FAIL: the test command does not install $p"; fail=1; }
done
missing=$(comm -23 <(sort <<<"$demo") <(sort <<<"$all"))
[ -z "$missing" ] || { echo "FAIL: the test command leaves out the demo's" $missing; fail=1; }

# The package that holds a file, by its own path or, behind a link, by the path it leads to.
owner() { dpkg -S "$1" 2>/dev/null | head -n 1 | cut -d: -f1 || true; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
found=(
  "$(cached STB_INCLUDE_DIR)/stb_truetype.h"
  "$(cached STB_INCLUDE_DIR)/stb_image_write.h"
  "$(cached X11_X11_INCLUDE_PATH)/X11/Xlib.h"
  "$(cached X11_X11_LIB)"
  "$(cached KIT_FONT_REGULAR)"
  "$(cached KIT_FONT_BOLD)"
  "$(command -v sox || echo sox)"
)
lv2=$(cached LV2_INCLUDE_DIR)
[ -z "$lv2" ] || [[ $lv2 == *NOTFOUND ]] || found+=("$lv2/lv2/core/lv2.h")
for file in "${found[@]}"; do
  # Fonts kept in the source tree come from no package.
  [[ $file == "$source"/* ]] && continue
  package=$(owner "$file")
  [ -n "$package" ] || package=$(owner "$(realpath -q "$file" || echo "$file")")
  if [ -n "$package" ] && grep -qxF "$package" <<<"$demo"; then echo "ok: $file comes with the demo's $package"
  else echo "FAIL: $file (package ${package:-none}) is not among the demo's packages"; fail=1; fi
done
exit $fail
