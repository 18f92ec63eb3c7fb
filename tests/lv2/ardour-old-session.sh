#!/usr/bin/env bash
# Ardour 7 headless loads the session of old-session/, which an earlier build of the LV2 bundles saved
# (ports in that build's units: the frequencies as fractions of the rate, Hit Note as the plain 0..1
# value, Retrigger off at 24.1 dB), with the bundles of this build. Holds Prickel's export to the
# hash of the export made when the session was saved; Drumlet2's export, and its export after the
# session was saved by this build and loaded again, to plughost's render of the chunk the session
# holds with the VST 2.x build (the session's look-ahead plays as this build's engine plays it: a
# stroke that rises on past the window is followed, which the build that saved it did not do); and
# the hit notes a MIDI track records to those plughost writes for the same chunk, each of them the
# note the session set (38).
# usage: ardour-old-session.sh PLUGHOST DRUMLET2.so BUNDLES_DIR WORK
set -euo pipefail
plughost=$1 drumlet=$2 bundles=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
system=$root/tests/system
old=$here/old-session
command -v ardour7-lua >/dev/null || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"/{home,loaded}
work=$(cd "$work" && pwd)
export HOME=$work/home LV2_PATH=$(cd "$bundles" && pwd)
mkdir -p "$HOME/.config/ardour7/export"
cp "$system/ardour-float-export.preset" "$HOME/.config/ardour7/export/float.preset"

# The session as it was saved, with the audio it refers to made again where it was: the region's
# files in the session, the sample beside it (the links in externals/ point there).
loaded=$work/loaded
cp -a "$old/session" "$loaded/session"
mkdir -p "$loaded"/session/{interchange/session/audiofiles,interchange/session/midifiles,peaks,dead,export,analysis}
bash "$root/scripts/make-drum-loop.sh" "$loaded/material"
loop=$loaded/material/drumloop.wav
frames=$(soxi -s "$loop")
audiofiles=$loaded/session/interchange/session/audiofiles
sox "$loop" -e floating-point -b 32 "$audiofiles/drums%L.wav" remix 1
sox "$loop" -e floating-point -b 32 "$audiofiles/drums%R.wav" remix 2

# Each Ardour run on a copy of the loaded session of its own. The drums' run saves the session, and
# the copy it saved is loaded once more: Ardour then puts back the same earlier port values.
lua=$here/ardour-old-session.lua
"$system/ardour-lua.sh" --from "$loaded" "$work/drums" "$lua" export "$work/drums" "$frames" drums 1
"$system/ardour-lua.sh" --from "$loaded" "$work/spikes" "$lua" export "$work/spikes" "$frames" spikes 0
"$system/ardour-lua.sh" --from "$work/drums" "$work/resaved" "$lua" export "$work/resaved" "$frames" drums 0

state=$(grep -l 'urn:morvane:lv2:Drumlet2#chunk' "$loaded"/session/plugins/*/state*/state.ttl)
awk '/Drumlet2#chunk> """/ { on = 1; sub(/.*Drumlet2#chunk> """/, "") }
  on { line = $0; if (sub(/""".*/, "", line)) { printf "%s", line; exit } printf "%s", line }' "$state" |
  base64 -d >"$work/saved.chunk"
# The chunk names the sample where it was when the session was saved; --sample names it here.
"$plughost" render "$drumlet" --in "$loop" --chunk "$work/saved.chunk" --sample "$loaded/material/kick-sample.wav" \
  --block 1024 --out "$work/plughost-drums.wav" --hits-out "$work/plughost-hits.mid" >/dev/null

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
"$system/ardour-lua.sh" --from "$loaded" "$work/recorded" "$system/ardour-midi.lua" record "$work/recorded" "$frames" \
  "$work/plughost-hits.mid" 38 || fail "the hit notes Ardour recorded are not plughost's, each 38"
raw() { sox -V1 "$1" -t f32 -; }
want=$(awk '$2 == "spikes" { print $1 }' "$old/exports.sha256")
got=$(raw "$work/spikes/export/spikes.wav" | sha256sum | cut -d' ' -f1)
[ "$got" = "$want" ] || fail "spikes: the export differs from the one made when the session was saved ($got, not $want)"
for run in drums resaved; do
  cmp -s <(raw "$work/$run/export/drums.wav") <(raw "$work/plughost-drums.wav") ||
    fail "$run: Drumlet2's export differs from plughost's render of the session's chunk"
done
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "Ardour loaded the earlier session: Prickel's export as when it was saved, Drumlet2's as plughost renders its chunk, hit notes 38"
