#!/usr/bin/env bash
# Ardour's VST 3 scanner must list the bundle as a DAW will show it: the class, its vendor, category
# and version, the buses, and MIDI in and out.
# usage: ardour-scan.sh BUNDLE.vst3 NAME VENDOR CATEGORY INPUTS OUTPUTS AUX_INPUTS MIDI_INPUTS MIDI_OUTPUTS
set -euo pipefail
bundle=$1 name=$2 vendor=$3 category=$4 inputs=$5 outputs=$6 aux=$7 midiIn=$8 midiOut=$9
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "Ardour's VST 3 scanner is not installed ($scanner)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$bundle" "$work/"
report=$(HOME="$work/home" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$work/$(basename "$bundle")" 2>&1)
echo "$report"
info=$(grep -o '<VST3Info [^>]*>' <<<"$report") || { echo "no plug-in found in the report"; exit 1; }

fail=0
expect() {
  if grep -q " $1=\"$2\"" <<<"$info"; then echo "ok: $1=$2"; else echo "FAIL: expected $1=\"$2\""; fail=1; fi
}
expect name "$name"
expect vendor "$vendor"
expect category "$category"
expect n_inputs "$inputs"
expect n_outputs "$outputs"
expect n_aux_inputs "$aux"
expect n_midi_inputs "$midiIn"
expect n_midi_outputs "$midiOut"
# The class ID Ardour stores in sessions: 32 hexadecimal digits.
grep -Eq ' uid="[0-9A-F]{32}"' <<<"$info" && echo "ok: uid" || { echo "FAIL: no class ID"; fail=1; }
exit $fail
