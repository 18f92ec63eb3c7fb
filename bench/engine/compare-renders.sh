#!/usr/bin/env bash
# Renders one set of settings through two builds of Drumlet2 and compares the WAVs byte for byte: a
# change made for speed must not move a single bit. Covers every multi mode and play mode, the
# detector filters one by one and together, the tone filter, pitch, one to nine samples (mono, stereo,
# another sample rate), notes, bends and controllers from a MIDI file, blocks of 64 to 4096 frames,
# and mono and stereo input. A host ending in .exe runs under Wine.
# usage: compare-renders.sh REF_PLUGHOST REF_PLUGIN NEW_PLUGHOST NEW_PLUGIN
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 REF_PLUGHOST REF_PLUGIN NEW_PLUGHOST NEW_PLUGIN"; exit 2; }
refhost=$(realpath "$1") refplugin=$(realpath "$2") newhost=$(realpath "$3") newplugin=$(realpath "$4")
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 1; }

run() {
  local host=$1
  shift
  if [[ $host == *.exe ]]; then WINEDEBUG=-all wine "$host" "$@" 2>/dev/null; else "$host" "$@"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A drum track: hits of two strengths with silence between, a flam and a long ring, in stereo and mono.
sox -n -r 44100 -c 1 -b 16 hit.wav synth 0.08 sine 70 fade 0 0.08 0.06
sox -n -r 44100 -c 1 -b 16 soft.wav synth 0.05 sine 180 vol 0.3 fade 0 0.05 0.04
sox -n -r 44100 -c 1 -b 16 ring.wav synth 0.6 sine 90 fade 0 0.6 0.5
sox -n -r 44100 -c 1 -b 16 rest.wav trim 0 0.17
sox -n -r 44100 -c 1 -b 16 gap.wav trim 0 0.01
sox hit.wav rest.wav soft.wav rest.wav hit.wav gap.wav soft.wav rest.wav ring.wav rest.wav hit.wav rest.wav mono.wav
sox -n -r 44100 -c 1 -b 16 noise.wav synth 2.04 pinknoise vol 0.05
sox -M mono.wav noise.wav -c 2 drums.wav remix 1 1v0.7,2
# Samples: a stereo kick at 48 kHz, and nine layers alternating mono and stereo.
sox -n -r 48000 -c 2 -b 24 kick.wav synth 0.3 sine 50-40 fade 0 0.3 0.25
layers=()
for k in 1 2 3 4 5 6 7 8 9; do
  sox -n -r 44100 -c $((k % 2 + 1)) -b 16 "layer$k.wav" synth 0.4 square $((40 * k)) fade 0 0.4 0.3
  layers+=(--sample "layer$k.wav")
done
nine="${layers[*]}"
# Notes, bends across the dead zone, and controllers 70 (sample select) and 73 (dry and wet).
python3 - <<'EOF'
import struct
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)
events = []  # (tick, bytes); 480 ticks a quarter at 120 bpm: 960 ticks a second
def at(seconds, *data):
    events.append((int(seconds * 960), bytes(data)))
at(0.10, 0x90, 36, 100); at(0.15, 0x80, 36, 0)
at(0.30, 0xE0, 0x00, 0x50); at(0.35, 0xE0, 0x00, 0x70); at(0.40, 0xE0, 0x00, 0x40)
at(0.45, 0x90, 38, 127); at(0.47, 0x90, 40, 60); at(0.52, 0x80, 38, 0); at(0.60, 0x90, 40, 0)
at(0.70, 0xB0, 70, 64); at(0.75, 0x90, 36, 90); at(0.80, 0xE0, 0x7F, 0x7F); at(0.90, 0x80, 36, 0)
at(1.00, 0xE0, 0x00, 0x00); at(1.10, 0xE0, 0x00, 0x40); at(1.20, 0xB0, 73, 100)
at(1.30, 0x90, 42, 1); at(1.31, 0x90, 43, 0); at(1.32, 0x80, 42, 0); at(1.50, 0xB0, 70, 127)
at(1.55, 0x90, 36, 127); at(1.60, 0xE0, 0x00, 0x20); at(1.70, 0x80, 36, 0); at(1.80, 0xB0, 70, 0)
track = b""
last = 0
for tick, data in sorted(events, key=lambda e: e[0]):
    track += vlq(tick - last) + data
    last = tick
track += b"\x00\xff\x2f\x00"
with open("moves.mid", "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
EOF

filters="--set 0=0.2 --set 1=0.6 --set 3=0.7"
renders=(
  "--sample kick.wav"
  "--sample kick.wav --set 20=0 --note 0.3:36:100 --note 0.6:40:20:0.05"
  "--sample kick.wav --block 64"
  "--sample kick.wav --block 4096"
  "--sample kick.wav --set 12=0.7 --set 16=0.4 --block 333"
  "--sample layer2.wav --set 8=0.9 --set 10=0.5 --block 128"
  "--sample kick.wav --set 10=1 --set 7=0.3 --block 1024"
  "--sample kick.wav --set 7=0 --set 10=0 --block 256"
  "--sample kick.wav --set 7=0.5 --set 10=0 --note 0.3:36:100:0.01 --note 0.32:38:90:0.01 --note 1.21:36:127:0.3"
  "--sample kick.wav --set 7=1 --set 9=0.05 --set 6=0.8 --set 10=0 --block 2000"
  "--sample kick.wav --set 0=0.2"
  "--sample kick.wav --set 1=0.6"
  "--sample kick.wav --set 3=0.7 --set 2=0.3 --set 4=0.8"
  "--sample kick.wav $filters --set 5=1"
  "--sample kick.wav $filters --set 5=1 --set 16=0.5 --note 0.9:36:80"
  "$nine $filters --set 8=1 --set 16=0.5 --set 18=0.8 --set 19=0.5"
  "$nine $filters --set 8=1 --set 16=0.5 --set 18=0.8 --set 19=0.5 --set 10=0 --block 4096"
  "$nine --set 18=0 --set 19=0.5 --set 15=0.6 --set 17=0.7"
  "$nine --set 18=0 --set 19=1 --set 16=1 --block 700"
  "$nine --set 18=0 --set 19=0 --set 8=0.3 --block 64"
  "$nine --set 18=0.2 --set 8=0.5 --block 256"
  "$nine --set 18=0.4 --set 10=1 --block 1000"
  "$nine --set 18=0.6 --set 16=0.7 --set 17=0.8 --block 2048"
  "$nine --set 18=0.8 --set 19=0 --set 15=1 --block 96"
  "$nine --set 18=0.8 --set 19=1 --set 17=0.6 --set 12=0.3 --block 512"
  "$nine --set 18=1 --set 11=0.5 --set 16=0.3"
  "$nine --set 18=1 --set 11=1 --block 64"
  "$nine --set 0=0.2 --set 1=0.6 --set 3=0.7 --set 6=0.6 --set 8=0.4 --set 12=0.3 --set 16=0.6
   --set 17=0.8 --set 18=0.8 --set 19=0.5 --set 10=1 --block 700 --note 0.5:38:127:0.2"
  "$nine --midi moves.mid --set 16=0.6 --set 17=0.7 --set 18=0.8 --set 19=0.5"
  "$nine --midi moves.mid --set 18=1 --set 15=0.5 --set 16=0.5 --block 4096"
  "$nine --midi moves.mid --set 18=0 --set 10=0 --set 17=1 --block 64"
  "--sample kick.wav --midi moves.mid --set 16=0.8 --set 17=0.5 --set 10=0.5 --block 200"
)

failed=0
count=0
for input in drums.wav mono.wav; do
  for k in "${!renders[@]}"; do
    # shellcheck disable=SC2086
    run "$refhost" render "$refplugin" --in "$input" --out ref.wav ${renders[$k]} >/dev/null
    # shellcheck disable=SC2086
    run "$newhost" render "$newplugin" --in "$input" --out new.wav ${renders[$k]} >/dev/null
    count=$((count + 1))
    if ! cmp -s ref.wav new.wav; then
      echo "differs: $input render $k: ${renders[$k]//$nine/NINE}"
      cmp ref.wav new.wav | head -1 || true
      failed=1
    fi
  done
done
[ $failed -eq 0 ] && echo "all $count renders identical"
exit $failed
