#!/usr/bin/env bash
# Ardour 7 headless with Drumlet2's key input on a side-chain: a session with a drum track (the drum's
# microphone of the scene bleed-scene-files writes, where the kick and the hi-hat bleed in louder than
# the drum's soft strokes) and a key track (the other microphones); Drumlet2 (LV2, and with a VST 3
# bundle given also VST 3, on a track of its own) on the drum track with a side-chain input fed from
# the key track by a send, its sample a click, "Dry Level" off, "Lookahead" 10 ms. Exported three ways
# for each build, each export held to plughost's render of the CLAP build with the same settings:
# - "aligned": "Key Margin" 6 dB, the key track's region 10 ms (the plug-in's latency) earlier: the same
#   as the render with the key, which plays the drum's strokes and none of the bleed;
# - "off": the margin off: the same as the render without a key, which plays the bleed too;
# - "routed": the margin at 6 dB, the key region where it was recorded: Ardour 7.3 makes up for the
#   plug-in's latency on the track's own input and not on the side-chain, so the key reaches the
#   plug-in that much late; the same as the render with the key delayed by the latency, in which the
#   bleed hits (what the README tells Ardour's users).
# usage: ardour-key.sh PLUGHOST DRUMLET2.so DRUMLET2.clap BLEED_SCENE_FILES BUNDLES_DIR WORK [DRUMLET2.vst3]
set -euo pipefail
plughost=$1 vst2=$2 clap=$3 scene=$4 bundles=$5 work=$6 vst3=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
system=$(cd "$here/../system" && pwd)
command -v ardour7-lua >/dev/null || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"/{home,material,exports}
work=$(cd "$work" && pwd)
export HOME=$work/home LV2_PATH=$(cd "$bundles" && pwd) LC_ALL=C
mkdir -p "$HOME/.config/ardour7/export"
cp "$system/ardour-float-export.preset" "$HOME/.config/ardour7/export/float.preset"
tracks=(drums)
if [ -n "$vst3" ]; then
  # Ardour 7 loads VST 3 plug-ins only from its scan cache, taking an entry only when it is newer than
  # the bundle: our copy, dated back, scanned into the fresh home's cache.
  mkdir -p "$work/vst3"
  cp -r "$vst3" "$work/vst3/"
  find "$work/vst3" -exec touch -h -d '-1 minute' {} +
  export VST3_PATH=$work/vst3
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$work/vst3/$(basename "$vst3")"
  tracks+=(drums3)
fi

material=$work/material
"$scene" "$material"
sox -n -r 44100 -c 1 -b 32 -e floating-point "$material/click.wav" synth 0.01 square 1000 vol 0.5
frames=$(soxi -s "$material/drum.wav")
settings=(--set "Lookahead=10 ms" --set "Trigger Level=-40 dB" --set "Dry Level=0")
"$plughost" chunk "$vst2" --save "$work/preset.chunk" --program --sample "$material/click.wav" "${settings[@]}" >/dev/null

# The references, through the CLAP build; the latency it reports is the one Ardour must see.
render() {
  local out=$1
  shift
  "$plughost" render "$clap" --in "$material/drum.wav" --sample "$material/click.wav" --block 1024 "${settings[@]}" \
    --out "$work/$out.wav" "$@"
}
latency=$(render keyed --key "$material/key.wav" --set "Key Margin=6 dB" | sed -n 's/^latency \([0-9]*\) frames, compensated$/\1/p')
[ -n "$latency" ] && [ "$latency" -gt 0 ] || { echo "FAIL: plughost reports no latency for a 10 ms look-ahead"; exit 1; }
sox "$material/key.wav" "$material/key-late.wav" pad "${latency}s" trim 0 "${frames}s"
sox "$material/key.wav" "$material/key-early.wav" trim "${latency}s" pad 0 "${latency}s"
render late --key "$material/key-late.wav" --set "Key Margin=6 dB" >/dev/null
render off --set "Key Margin=off" >/dev/null

ardour_lua() { "$system/ardour-lua.sh" "$@"; }
ardour_lua --fresh "$work/created" "$here/ardour-key.lua" create "$work/created" "$frames" ${vst3:+VST3}

# Ardour has no headless import: the placeholder regions that "create" bounced get the scene's files;
# each Drumlet2's saved state gets the preset, sample and settings, as if a user had loaded it.
put() {
  local file=$1 track=$2 session=$3
  sox "$file" -e floating-point -b 32 "$session/interchange/session/audiofiles/$track%L.wav" remix 1
  sox "$file" -e floating-point -b 32 "$session/interchange/session/audiofiles/$track%R.wav" remix 2
}
session=$work/created/session
for track in "${tracks[@]}"; do put "$material/drum.wav" "$track" "$session"; done
put "$material/key.wav" key "$session"
rm -rf "$session/peaks"/*
state=$(grep -l 'urn:morvane:lv2:Drumlet2#chunk' "$session"/plugins/*/state*/state.ttl | xargs ls -t | head -1)
CHUNK=$(base64 -w0 "$work/preset.chunk") perl -0pi -e 's/(<urn:morvane:lv2:Drumlet2#chunk> """)[^"]*(""")/$1$ENV{CHUNK}$2/s' "$state"
grep -q "$(base64 -w0 "$work/preset.chunk")" "$state" || { echo "FAIL: the LV2 state does not hold the preset"; exit 1; }
[ -z "$vst3" ] || python3 "$here/../vst3/ardour-chunk.py" put "$session/session.ardour" "$work/preset.chunk" vst3
# The same session with the key region's audio earlier by the latency, as a user would slide it.
cp -a "$work/created" "$work/created-early"
put "$material/key-early.wav" key "$work/created-early/session"
rm -rf "$work/created-early/session/peaks"/*

# name | session | "Key Margin" in dB | the reference | the probes that hit: the drum's own, or all
exports=("aligned|created-early|6|keyed|own" "off|created|0|off|all" "routed|created|6|late|all")
vst3Margin=$("$plughost" info "$vst3" --set "Key Margin=6 dB" 2>/dev/null | awk -F'|' '$2 ~ /Key Margin/ { gsub(/ /, "", $5); print $5 }' || true)
for track in "${tracks[@]}"; do
  for entry in "${exports[@]}"; do
    IFS='|' read -r name from margin _ <<<"$entry"
    value=$margin
    [ "$track" = drums ] || [ "$margin" = 0 ] || value=$vst3Margin
    ardour_lua --from "$work/$from" "$work/run" "$here/ardour-key.lua" export "$work/run" "$frames" "$track" "$name" "$value"
    mv "$work/run/$name.wav" "$work/exports/$track-$name.wav"
    mv "$work/run/$name.latency" "$work/exports/$track-$name.latency"
  done
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
samples() { sox -V1 "$1" -t f32 - | od -An -v -f -w4; }
# The largest difference between two files' samples; the files must have as many. Ardour runs the
# plug-in before the range it exports, and the first hit's voice can differ in the last bit of a few
# samples from plughost's, which starts at the range.
difference() {
  paste <(samples "$1") <(samples "$2") | awk 'NF != 2 { print "lengths differ"; exit } { d = $1 - $2; if (d < 0) d = -d; if (d > m) m = d } END { if (NF == 2) printf "%g\n", m }'
}
# Whether the click plays within 2 ms after a stroke's onset (Drumlet2 places a hit within a sample or
# two of it): the loudest sample of the first channel there, over 0.01.
plays() {
  samples "$1" | awk -v from="$2" -v to=$(($2 + 88)) 'NR % 2 == 1 { f = (NR - 1) / 2; if (f >= from && f <= to) { v = $1 < 0 ? -$1 : $1; if (v > m) m = v } } END { exit !(m > 0.01) }'
}
for track in "${tracks[@]}"; do
  for entry in "${exports[@]}"; do
    IFS='|' read -r name _ _ reference hits <<<"$entry"
    export=$work/exports/$track-$name.wav
    seen=$(cat "$work/exports/$track-$name.latency")
    [ "$seen" = "$latency" ] || fail "$track: Ardour sees a latency of $seen, plughost $latency"
    d=$(difference "$export" "$work/$reference.wav")
    awk -v d="$d" 'BEGIN { exit !(d + 0 == d && d <= 1e-6) }' && echo "ok: $track $name as plughost's $reference render (largest difference $d)" ||
      fail "$track $name: differs from plughost's $reference render by $d"
    while read -r onset own what; do
      expected=$own
      [ "$hits" = all ] && expected=1
      if plays "$export" "$onset"; then got=1; else got=0; fi
      [ "$got" = "$expected" ] || fail "$track $name: $what at $onset $([ "$got" = 1 ] && echo hits || echo "is no hit")"
    done <"$material/probes.txt"
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "Ardour side-chain: Drumlet2 (${tracks[*]}) keeps the drum's strokes and refuses the bleed the key shows"
