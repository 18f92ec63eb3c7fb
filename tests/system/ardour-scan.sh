#!/usr/bin/env bash
# Ardour's VST2 scanner must list the plug-in as a DAW will show it.
# usage: ardour-scan.sh PLUGIN.so NAME CREATOR INPUTS OUTPUTS IS_INSTRUMENT
set -euo pipefail
plugin=$1 name=$2 creator=$3 inputs=$4 outputs=$5 instrument=$6
scanner=/usr/lib/ardour7/ardour-vst-scanner
[ -x "$scanner" ] || { echo "Ardour's scanner is not installed ($scanner)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$plugin" "$work/"
report=$(HOME="$work/home" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$work/$(basename "$plugin")" 2>&1)
echo "$report"
info=$(grep -o '<VST2Info [^>]*>' <<<"$report") || { echo "no plug-in found in the report"; exit 1; }

fail=0
expect() {
  if grep -q " $1=\"$2\"" <<<"$info"; then echo "ok: $1=$2"; else echo "FAIL: expected $1=\"$2\""; fail=1; fi
}
expect name "$name"
expect creator "$creator"
expect n_inputs "$inputs"
expect n_outputs "$outputs"
expect n_midi_inputs 1
expect is_instrument "$instrument"
expect has_editor 1
expect can_process_replace 1
exit $fail
