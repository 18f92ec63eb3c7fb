#!/usr/bin/env bash
# Ardour 7 headless records the hit notes Drumlet2 sends: a track of four square-wave hits of known times
# and levels plays into Drumlet2 ("Hit Note" 38) on an audio track, a MIDI track records the audio
# track's MIDI output while the transport rolls over the track, and the notes of the take (number,
# channel, velocity, note-on and note-off times) must be the ones `plughost render --hits-out` writes
# for the same track (ardour-midi.lua says how close). With LV2_BUNDLES, the LV2 build of Drumlet2 from
# that folder plays in Ardour, otherwise the VST one.
# Every step runs in an ardour7-lua process of its own, through ardour-lua.sh, which runs again a process
# that Ardour killed or that hung; a recording is tried again on a new copy of the session as created.
# usage: ardour-midi.sh PLUGHOST DRUMLET2.so WORK [LV2_BUNDLES]
set -euo pipefail
plughost=$1 drumlet=$2 work=$3 bundles=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"/{vst,home,material}
work=$(cd "$work" && pwd)
export HOME=$work/home LXVST_PATH=$work/vst

if [ -n "$bundles" ]; then
  kind=lv2
  export LV2_PATH=$(cd "$bundles" && pwd)
else
  # Ardour 7 loads VST plug-ins only from its scan cache, and takes an entry only when it is newer than
  # the plug-in file: the copy is dated back.
  kind=lxvst
  cp "$drumlet" "$work/vst/Drumlet2.so"
  touch -d '-1 minute' "$work/vst/Drumlet2.so"
  LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q -f "$work/vst/Drumlet2.so"
fi

# The track: 120 ms square-wave bursts, each at full level from its first sample so that its velocity
# is plain, at 0.25, 0.8, 1.4 and 2.05 s, 1, 4, 8 and 2 dB down; half a second of silence at the end.
material=$work/material
sox -n -r 44100 -b 16 -c 2 "$material/burst.wav" synth 0.12 square 90 fade q 0 0.12 0.1
parts=()
for hit in 0.25:-1 0.8:-4 1.4:-8 2.05:-2; do
  sox "$material/burst.wav" "$material/hit-${hit%:*}.wav" gain "${hit#*:}" pad "${hit%:*}"
  parts+=(-v 1 "$material/hit-${hit%:*}.wav")
done
sox -m "${parts[@]}" -e floating-point -b 32 "$material/hits.wav" pad 0 0.5
frames=$(soxi -s "$material/hits.wav")

note=38
"$plughost" render "$drumlet" --in "$material/hits.wav" --out "$work/plughost.wav" --block 1024 \
  --set "Hit Note=$(awk -v n=$note 'BEGIN { print (n + 1) / 128 }')" --hits-out "$work/plughost-hits.mid" >/dev/null

"$here/ardour-lua.sh" --fresh "$work/created" "$here/ardour-midi.lua" create "$work/created" "$frames" "$note" "$kind"

# Ardour has no headless import: the placeholder region that "create" bounced gets the track's two
# channels as its files (same length, so the region is unchanged).
audiofiles=$work/created/session/interchange/session/audiofiles
sox "$material/hits.wav" -e floating-point -b 32 "$audiofiles/drums%L.wav" remix 1
sox "$material/hits.wav" -e floating-point -b 32 "$audiofiles/drums%R.wav" remix 2
rm -rf "$work/created/session/peaks"/*

"$here/ardour-lua.sh" --from "$work/created" "$work/recorded" "$here/ardour-midi.lua" record "$work/recorded" "$frames" \
  "$work/plughost-hits.mid"
echo "Ardour recorded the hit notes of Drumlet2 ($kind) as plughost wrote them"
