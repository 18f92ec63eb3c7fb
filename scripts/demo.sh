#!/usr/bin/env bash
# The demo: builds the plug-ins and plughost, makes a drum loop, replaces and reinforces its hits with
# Drumlet2, renders a Prickel pattern, and draws both editors. Everything lands in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
out=build/demo

bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDRUMLET_TESTS=OFF >/dev/null
cmake --build build/release -j"$jobs"
host=build/release/tools/plughost/plughost
drumlet=build/release/trigger/Drumlet2.so

mkdir -p "$out"
echo "== What a host sees of Drumlet2"
"$host" info "$drumlet" | tee "$out/drumlet2-info.txt"

echo "== A drum loop of our own, rendered through Drumlet2 at its defaults"
bash scripts/make-drum-loop.sh "$out"
"$host" render "$drumlet" --in "$out/drumloop.wav" --out "$out/drumloop-through-drumlet2.wav"

echo "== The kicks reinforced with a deeper sample: a preset with the sample, the dry sound kept"
bash scripts/make-preset.sh "$host" "$drumlet" "$out/kick-reinforce.chunk" \
  --set "LowCut Freq=0" --set "HighCut Freq=0.15" --set "Trigger Level=0.35" --set "Dry Level=0.5" -- \
  "$out/kick-sample.wav"
"$host" render "$drumlet" --in "$out/drumloop.wav" --chunk "$out/kick-reinforce.chunk" \
  --out "$out/drumloop-kick-reinforced.wav"

echo "== The kicks replaced: the same preset with the dry sound off"
"$host" render "$drumlet" --in "$out/drumloop.wav" --chunk "$out/kick-reinforce.chunk" --set "Dry Level=0" \
  --out "$out/drumloop-kick-replaced.wav"

echo "== Drumlet2's editor with that preset's kick sample (the README's picture)"
mkdir -p docs
"$host" editor "$drumlet" --png "$out/drumlet2-editor.png" --idle 2 --chunk "$out/kick-reinforce.chunk"
cp "$out/drumlet2-editor.png" docs/drumlet2-editor.png

echo "== Drumlet2's detector view after the drum loop played through the kick preset, with check filter on"
"$host" editor "$drumlet" --png "$out/drumlet2-detector.png" --chunk "$out/kick-reinforce.chunk" \
  --set "Filter Listen=1" --in "$out/drumloop.wav"
cp "$out/drumlet2-detector.png" docs/drumlet2-detector.png

echo "== plughost analyze on the drum loop: its hits at the defaults and settings that keep the kicks alone;"
echo "   then the loop analyzed with those settings, drawn (the README's picture)"
"$host" analyze "$drumlet" --in "$out/drumloop.wav" | tee "$out/drumloop-analyze.txt"
grep -m1 '^--set' "$out/drumloop-analyze.txt" | xargs "$host" analyze "$drumlet" --in "$out/drumloop.wav" \
  --png "$out/drumlet2-analyze.png" --from 0 --to 4 > "$out/drumloop-analyze-suggested.txt"
cp "$out/drumlet2-analyze.png" docs/drumlet2-analyze.png

echo "== Prickel: a two-bar pattern at 120 BPM, sixteenths with swing, flams on the offbeats, a little humanize"
prickel=build/release/spike/Prickel.so
# Loop Len 32 (1), Unit "16" (0.5), Swing 40%, Flam 30%, Humanize 10%; levels of a kick-and-hat figure.
pattern=(--set "Loop Len=1" --set "Unit=0.5" --set "Swing Amount=0.4" --set "Flam Amount=0.3" --set "Humanize=0.1")
for s in 0 8 16 24 27; do pattern+=(--set "Level $s=1"); done
for s in 4 12 20 28; do pattern+=(--set "Level $s=0.75" --set "Flam $s=1"); done
for s in 2 6 10 14 18 22 26 30; do pattern+=(--set "Level $s=0.375"); done
"$host" render "$prickel" --seconds 8 --tempo 120 "${pattern[@]}" --out "$out/prickel-pattern.wav"
"$host" chunk "$prickel" --save "$out/prickel-pattern.chunk" "${pattern[@]}" >/dev/null
echo "== Prickel's editor showing that pattern (the README's picture)"
mkdir -p docs
"$host" editor "$prickel" --png "$out/prickel-editor.png" --idle 2 "${pattern[@]}"
cp "$out/prickel-editor.png" docs/prickel-editor.png

echo
echo "Demo files in $out:"
ls -1 "$out"
