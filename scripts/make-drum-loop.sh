#!/usr/bin/env bash
# Makes the demo's material with sox: a four-bar drum loop at 120 beats per minute (kick on 1 and 3,
# snare on 2 and 4) and a replacement kick sample, the same on every run (sox -R: its noise and
# dither are not seeded from the clock).
# usage: make-drum-loop.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sox -R -n -r 44100 -b 16 -c 2 "$tmp/kick.wav" synth 0.25 sine 160:45 fade q 0.002 0.25 0.22 gain -4
sox -R -n -r 44100 -b 16 -c 2 "$tmp/snare.wav" synth 0.2 noise lowpass 6000 fade q 0.001 0.2 0.18 gain -9
# Each beat lasts half a second.
sox -R "$tmp/kick.wav" "$tmp/beat-kick.wav" pad 0 0.25
sox -R "$tmp/snare.wav" "$tmp/beat-snare.wav" pad 0 0.3
beats=()
for _ in 1 2 3 4; do beats+=("$tmp/beat-kick.wav" "$tmp/beat-snare.wav" "$tmp/beat-kick.wav" "$tmp/beat-snare.wav"); done
sox -R "${beats[@]}" "$out/drumloop.wav"

# The sample that replaces the hits: a deeper, longer kick with a click on top.
sox -R -n -r 44100 -b 24 -c 2 "$tmp/body.wav" synth 0.45 sine 110:38 fade q 0.001 0.45 0.35
sox -R -n -r 44100 -b 24 -c 2 "$tmp/click.wav" synth 0.01 square 1800 fade q 0 0.01 0.008 gain -12
sox -R -m "$tmp/body.wav" "$tmp/click.wav" "$out/kick-sample.wav" gain -2
