#!/usr/bin/env bash
# Drives Ardour 7 headless through a whole session with both plug-ins, and leaves what it exported in
# WORK for ardour-check.lua:
#   1. a new 44.1 kHz session: a stereo track playing a drum loop into Drumlet2, which gets a preset
#      chunk with two samples; a second track with Prickel, whose pattern is set through the host;
#   2. the session loaded, each track exported on its own to a 32-bit float WAV, and saved;
#   3. the saved session loaded again and exported once more.
# Every step runs in an ardour7-lua process of its own, through ardour-lua.sh, which runs again a process
# that Ardour's own heap corruption killed.
# plughost renders the same loop with the same chunk, as the reference for the drum export.
# usage: ardour-session.sh PLUGHOST DRUMLET2.so PRICKEL.so WORK
set -euo pipefail
plughost=$1 drumlet=$2 prickel=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
scanner=/usr/lib/ardour7/ardour-vst-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"/{vst,home,material,export1,export2}
work=$(cd "$work" && pwd)
export HOME=$work/home LXVST_PATH=$work/vst

# Ardour 7 loads plug-ins only from its scan cache: scan our copies into the fresh home's cache. It
# takes a cache entry only when it is newer than the plug-in file, so the copies are dated back.
cp "$drumlet" "$work/vst/Drumlet2.so"
cp "$prickel" "$work/vst/Prickel.so"
touch -d '-1 minute' "$work"/vst/*.so
for plugin in "$work"/vst/*.so; do
  LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q -f "$plugin"
done

# Export through the stock "BWAV 32float Export" format: float samples, no dither, no normalizing.
mkdir -p "$HOME/.config/ardour7/export"
cp "$here/ardour-float-export.preset" "$HOME/.config/ardour7/export/float.preset"

# The material: the demo's drum loop and kick, and a short mono snap as the second sample.
material=$work/material
bash "$root/scripts/make-drum-loop.sh" "$material"
sox -n -r 44100 -b 16 -c 1 "$material/snap.wav" synth 0.3 noise bandpass 2500 800 fade q 0.001 0.3 0.25 gain -3
sox "$material/drumloop.wav" -e floating-point -b 32 "$material/drumloop-float.wav"
frames=$(soxi -s "$material/drumloop.wav")

# The preset: the plug-in's own record with "Multi Mode" at "sequence" and a quieter dry signal, so that
# both samples sound in turn over the loop, followed by a sample part naming the two files.
u32le() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) \
    $((($1 >> 24) & 255)))"
}
"$plughost" chunk "$drumlet" --save "$work/record.chunk" --program --set "Multi Mode=0.2" --set "Dry Level=0.3" \
  >/dev/null
{
  head -c 260 "$work/record.chunk"
  printf DRSP
  u32le 1
  u32le 2
  for sample in "$material/kick-sample.wav" "$material/snap.wav"; do
    [ ${#sample} -le 255 ] || { echo "the sample path $sample is longer than a chunk holds" >&2; exit 1; }
    u32le ${#sample}
    printf %s "$sample"
  done
} >"$work/preset.chunk"

"$plughost" render "$drumlet" --in "$material/drumloop.wav" --chunk "$work/preset.chunk" --block 1024 \
  --out "$work/plughost-drums.wav"

ardour_lua() { "$here/ardour-lua.sh" "$here/ardour-session.lua" "$@"; }

"$here/ardour-lua.sh" --fresh "$work/session" "$here/ardour-session.lua" create "$work" "$frames"

# Ardour has no headless import: the placeholder region that "create" bounced gets the loop's two
# channels as its files (same length, so the region is unchanged), and Drumlet2's saved chunk is
# replaced by the preset, as if a user had loaded it.
audiofiles=$work/session/interchange/session/audiofiles
sox "$material/drumloop.wav" -e floating-point -b 32 "$audiofiles/drums%L.wav" remix 1
sox "$material/drumloop.wav" -e floating-point -b 32 "$audiofiles/drums%R.wav" remix 2
rm -rf "$work/session/peaks"/*
preset=$(base64 -w0 "$work/preset.chunk")
awk -v chunk="$preset" '
  /<Processor .*name="Drumlet2"/ { inside = 1 }
  inside && /<chunk/ { if (sub(/>[^<]*<\/chunk>/, ">" chunk "</chunk>")) { inside = 0; done = 1 } }
  { print }
  END { if (!done) exit 1 }' "$work/session/session.ardour" >"$work/session.edited"
mv "$work/session.edited" "$work/session/session.ardour"

for pass in 1 2; do
  for track in drums spikes; do
    ardour_lua export "$work" "$frames" "$pass" "$track"
  done
done

# The chunk that Ardour stored on the last save, as the plug-in handed it out.
awk '/<Processor .*name="Drumlet2"/ { inside = 1 }
  inside && /<chunk/ { sub(/.*<chunk[^>]*>/, ""); sub(/<\/chunk>.*/, ""); print; exit }' \
  "$work/session/session.ardour" | base64 -d >"$work/saved-drumlet2.chunk"
echo "session done in $work"
