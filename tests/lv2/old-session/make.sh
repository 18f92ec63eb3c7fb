#!/usr/bin/env bash
# Makes the Ardour 7 session of this folder with a build of the LV2 bundles: Drumlet2 on a drum loop
# (one sample, set through its ports), Prickel playing a pattern, a MIDI track fed by Drumlet2's hit
# notes; saved by Ardour after an export, and exported. Writes the session's files that no tool can
# remake (the .ardour file, the plug-in states, the links to the sample) into session/, and the
# exports' float samples' hashes into exports.sha256. The audio it refers to is remade by
# ../ardour-old-session.sh at the same places: the region's files and material/kick-sample.wav
# beside the session folder.
# usage: make.sh BUNDLES_DIR WORK
set -euo pipefail
bundles=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
system=$root/tests/system
command -v ardour7-lua >/dev/null || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"/{home,material}
work=$(cd "$work" && pwd)
export HOME=$work/home LV2_PATH=$(cd "$bundles" && pwd)
mkdir -p "$HOME/.config/ardour7/export"
cp "$system/ardour-float-export.preset" "$HOME/.config/ardour7/export/float.preset"

bash "$root/scripts/make-drum-loop.sh" "$work/material"
frames=$(soxi -s "$work/material/drumloop.wav")
lua=$root/tests/lv2/ardour-old-session.lua

"$system/ardour-lua.sh" --fresh "$work/created" "$lua" create "$work/created" "$frames"
# Each export runs on a copy of the session as the step before left it, with the material beside it.
created=$work/created
cp -a "$work/material" "$created/material"
audiofiles=$created/session/interchange/session/audiofiles
sox "$created/material/drumloop.wav" -e floating-point -b 32 "$audiofiles/drums%L.wav" remix 1
sox "$created/material/drumloop.wav" -e floating-point -b 32 "$audiofiles/drums%R.wav" remix 2
rm -rf "$created/session/peaks"/*

# Drumlet2's state gets the sample after the record Ardour saved, as if a user had loaded it; the
# export that follows saves the session, so that the plug-in's own save writes the sample's path.
state=$(grep -l 'urn:morvane:lv2:Drumlet2#chunk' "$created"/session/plugins/*/state*/state.ttl | xargs ls -t | head -1)
chunk=$(awk '/Drumlet2#chunk> """/ { on = 1; sub(/.*Drumlet2#chunk> """/, "") }
  on { line = $0; if (sub(/""".*/, "", line)) { printf "%s", line; exit } printf "%s", line }' "$state")
# The path where the copy that saves the session will find it.
sample=$work/saved/material/kick-sample.wav
u32le() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) \
    $((($1 >> 24) & 255)))"
}
preset=$({ base64 -d <<<"$chunk" | head -c 260; printf DRSP; u32le 1; u32le 1; u32le ${#sample}; printf %s "$sample"; } | base64 -w0)
CHUNK=$preset perl -0pi -e 's/(<urn:morvane:lv2:Drumlet2#chunk> """)[^"]*(""")/$1$ENV{CHUNK}$2/s' "$state"

"$system/ardour-lua.sh" --from "$created" "$work/saved" "$lua" export "$work/saved" "$frames" drums 1
"$system/ardour-lua.sh" --from "$work/saved" "$work/spikes" "$lua" export "$work/spikes" "$frames" spikes 0

# What the saved session needs: the .ardour file, each plug-in's state folder that it names, and
# the links Ardour made to the sample.
saved=$work/saved/session
rm -rf "$here/session"
mkdir -p "$here/session/plugins"
cp "$saved/session.ardour" "$here/session/"
cp -a "$saved/externals" "$here/session/"
grep -o -e '<Processor id="[0-9]*"[^>]*type="lv2"' -e 'state-dir="state[0-9]*"' "$saved/session.ardour" |
  sed -e 's/.*Processor id="\([0-9]*\)".*/\1/' -e 's/state-dir="\(state[0-9]*\)"/\1/' | paste - - |
  while read -r id dir; do
    mkdir -p "$here/session/plugins/$id"
    cp -a "$saved/plugins/$id/$dir" "$here/session/plugins/$id/"
  done

raw() { sox -V1 "$1" -t f32 - | sha256sum | cut -d' ' -f1; }
{
  echo "$(raw "$work/saved/export/drums.wav")  drums"
  echo "$(raw "$work/spikes/export/spikes.wav")  spikes"
} >"$here/exports.sha256"
cat "$here/exports.sha256"
