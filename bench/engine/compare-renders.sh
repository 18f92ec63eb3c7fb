#!/usr/bin/env bash
# Renders Drumlet2 over many settings and holds each output WAV to a known one byte for byte: a change
# made for speed or shape must not move a single bit, and a change meant to alter the sound shows which
# settings it reaches. Covers every multi mode and play mode, the detector filters one by one and
# together, the tone filter, pitch, one to nine samples (mono, stereo, another sample rate), other host
# rates, notes, bends and controllers from a MIDI file, blocks of 64 to 4096 frames, and mono and
# stereo input.
#
# usage: compare-renders.sh check PLUGHOST PLUGIN [TABLE]
#          renders every setting and compares each file's SHA-256 with the table
#        compare-renders.sh update PLUGHOST PLUGIN [TABLE]
#          writes the table from this build's renders
#        compare-renders.sh compare REF_PLUGHOST REF_PLUGIN NEW_PLUGHOST NEW_PLUGIN
#          renders every setting through two builds and compares the files byte for byte
#        compare-renders.sh list
#          prints the name and the render arguments of every setting
# The table is tests/engine/renders/hashes.txt unless given. A host ending in .exe runs under Wine, in the
# WINEPREFIX of the environment. With --keep DIR (before the mode) the renders that differ are left in
# DIR. With --except NAME (before the mode, repeatable) "check" passes over the setting NAME, in every
# input, for a build that cannot render it the same (say why where it is called). Fixtures are made
# with sox in repeatable mode (-R), so they are the same on every run.
set -euo pipefail
export LC_ALL=C  # the fixtures listed in one order everywhere
here=$(cd "$(dirname "$0")" && pwd)
keep=""
declare -A excepted
while [ "${1:-}" = "--keep" ] || [ "${1:-}" = "--except" ]; do
  if [ "$1" = "--keep" ]; then
    keep=$(mkdir -p "$2" && cd "$2" && pwd)
  else
    excepted["$2"]=1
  fi
  shift 2
done
mode=${1:-}
usage() {
  sed -n '/^# usage/,/^[^#]/s/^# \{0,1\}//p' "$0"
  exit 2
}
table=$(realpath -m "$here/../../tests/engine/renders/hashes.txt")
case "$mode" in
  check | update)
    [ $# -eq 3 ] || [ $# -eq 4 ] || usage
    host=$(realpath "$2") plugin=$(realpath "$3")
    if [ $# -eq 4 ]; then table=$(realpath -m "$4"); fi
    ;;
  compare)
    [ $# -eq 5 ] || usage
    refhost=$(realpath "$2") refplugin=$(realpath "$3") host=$(realpath "$4") plugin=$(realpath "$5")
    ;;
  list) ;;
  *) usage ;;
esac

# Every setting: a name and the arguments of `plughost render` after the plug-in, without --in and
# --out. An argument with a space is written in double quotes, so that the line is both what the
# table shows and what the shell runs.
names=()
settings=()
r() {
  local name=$1 arg line=""
  shift
  for arg in "$@"; do
    if [[ $arg == *' '* ]]; then arg="\"$arg\""; fi
    line+="${line:+ }$arg"
  done
  names+=("$name")
  settings+=("$line")
}
nine=()
for k in 1 2 3 4 5 6 7 8 9; do nine+=(--sample "layer$k.wav"); done
# Neighbours both stereo and both mono, played at the rate they were recorded at.
pairs=(--sample layer1.wav --sample layer3.wav --sample layer5.wav --sample layer2.wav --sample layer4.wav)
# All three detector filters, set so that the hits still pass.
filters=(--set "LowCut Freq=0.05" --set "HighCut Freq=0.4" --set "Peak Gain=0.7")

r defaults                --sample kick.wav
r dry-off-notes           --sample kick.wav --set "Dry Level=0" --note 0.3:36:100 --note 0.6:40:20:0.05
r block-64                --sample kick.wav --block 64
r block-4096              --sample kick.wav --block 4096
r pitch-filter-mod        --sample kick.wav --set "Sample Pitch=0.7" --set "Filter Mod=0.4" --block 333
r level-pan-wet           --sample kick.wav --set "Sample Level=0.3" --set "Sample Panorama=0.2" \
  --set "Wet Level=0.8" --set "Dry Level=0.2"
r smooth-stereo-sample    --sample layer2.wav --set "Trigger Smooth=0.9" --set "Play Mode=0.5" --block 128
r loop-short-hold         --sample kick.wav --set "Play Mode=1" --set "Hold time=0.3" --block 1024
r oneshot-no-hold         --sample kick.wav --set "Hold time=0" --set "Play Mode=0" --block 256
r oneshot-half-hold-notes --sample kick.wav --set "Hold time=0.5" --set "Play Mode=0" \
  --note 0.3:36:100:0.01 --note 0.32:38:90:0.01 --note 1.21:36:127:0.3
r oneshot-long-hold       --sample kick.wav --set "Hold time=1" --set "Trigger Level=0.05" \
  --set "PreTrigger Gain=0.8" --set "Play Mode=0" --block 2000
r lowcut                  --sample kick.wav --set "LowCut Freq=0.1"
r highcut                 --sample kick.wav --set "HighCut Freq=0.6"
r peak                    --sample kick.wav --set "Peak Gain=0.7" --set "Peak Freq=0.3" --set "Peak Q=0.8"
r lowcut-highcut          --sample kick.wav --set "LowCut Freq=0.05" --set "HighCut Freq=0.2"
r lowcut-peak             --sample kick.wav --set "LowCut Freq=0.05" --set "Peak Gain=0.2" --set "Peak Freq=0.1"
r highcut-peak            --sample kick.wav --set "HighCut Freq=0.2" --set "Peak Gain=0.8" \
  --set "Peak Freq=0.05" --set "Peak Q=0"
r no-sample               --set "Filter Mod=0.5" --note 0.6:36:100
r manual-empty-slot       --sample kick.wav --set "Multi Mode=1" --set "Sample Select=0.5"
r filters-listen          --sample kick.wav "${filters[@]}" --set "Filter Listen=1"
r filters-tone            --sample kick.wav "${filters[@]}" --set "Filter Mod=0.5" --note 0.9:36:80
r nine-dynastack-filters  "${nine[@]}" "${filters[@]}" --set "Trigger Smooth=1" --set "Filter Mod=0.5" \
  --set "Multi Mode=0.8" --set "Crossfade=0.5"
r nine-dynastack-oneshot  "${nine[@]}" "${filters[@]}" --set "Trigger Smooth=1" --set "Filter Mod=0.5" \
  --set "Multi Mode=0.8" --set "Crossfade=0.5" --set "Play Mode=0" --block 4096
r nine-dynamic            "${nine[@]}" --set "Multi Mode=0" --set "Crossfade=0.5" --set "Level Mod=0.6" \
  --set "Pitch Mod=0.7"
r nine-dynamic-full-fade  "${nine[@]}" --set "Multi Mode=0" --set "Crossfade=1" --set "Filter Mod=1" --block 700
r nine-dynamic-no-fade    "${nine[@]}" --set "Multi Mode=0" --set "Crossfade=0" --set "Trigger Smooth=0.3" \
  --block 64
r nine-sequence           "${nine[@]}" --set "Multi Mode=0.2" --set "Trigger Smooth=0.5" --block 256
r nine-random-loop        "${nine[@]}" --set "Multi Mode=0.4" --set "Play Mode=1" --block 1000
r nine-stack              "${nine[@]}" --set "Multi Mode=0.6" --set "Filter Mod=0.7" --set "Pitch Mod=0.8" \
  --block 2048
r nine-dynastack-no-fade  "${nine[@]}" --set "Multi Mode=0.8" --set "Crossfade=0" --set "Level Mod=1" --block 96
r nine-dynastack-pitch    "${nine[@]}" --set "Multi Mode=0.8" --set "Crossfade=1" --set "Pitch Mod=0.6" \
  --set "Sample Pitch=0.3" --block 512
r nine-manual             "${nine[@]}" --set "Multi Mode=1" --set "Sample Select=0.5" --set "Filter Mod=0.3"
r nine-manual-last        "${nine[@]}" --set "Multi Mode=1" --set "Sample Select=1" --block 64
r nine-pan                "${nine[@]}" --set "Multi Mode=0.6" --set "Sample Panorama=0.9" --set "Sample Level=0.7"
r nine-everything         "${nine[@]}" "${filters[@]}" --set "PreTrigger Gain=0.6" --set "Trigger Smooth=0.4" \
  --set "Sample Pitch=0.3" --set "Filter Mod=0.6" --set "Pitch Mod=0.8" --set "Multi Mode=0.8" \
  --set "Crossfade=0.5" --set "Play Mode=1" --block 700 --note 0.5:38:127:0.2
# Notes of rising velocities, so that every zone and its neighbour sound.
sweep=()
for k in 0 1 2 3 4 5 6 7 8 9; do sweep+=(--note "0.${k}3:36:$((k * 13 + 10)):0.06"); done
r pairs-dynamic           "${pairs[@]}" "${sweep[@]}" --set "Multi Mode=0" --set "Crossfade=0.5" \
  --set "Level Mod=0.6"
r pairs-dynastack         "${pairs[@]}" "${sweep[@]}" --set "Multi Mode=0.8" --set "Crossfade=0.5" \
  --set "Filter Mod=0.3" --block 1024
r pairs-stack-loop-pan    "${pairs[@]}" --set "Multi Mode=0.6" --set "Play Mode=1" --set "Sample Panorama=0.7" \
  --block 128
r nine-midi-dynastack     "${nine[@]}" --midi moves.mid --set "Filter Mod=0.6" --set "Pitch Mod=0.7" \
  --set "Multi Mode=0.8" --set "Crossfade=0.5"
r nine-midi-manual        "${nine[@]}" --midi moves.mid --set "Multi Mode=1" --set "Level Mod=0.5" \
  --set "Filter Mod=0.5" --block 4096
r nine-midi-oneshot       "${nine[@]}" --midi moves.mid --set "Multi Mode=0" --set "Play Mode=0" \
  --set "Pitch Mod=1" --block 64
r midi-gate               --sample kick.wav --midi moves.mid --set "Filter Mod=0.8" --set "Pitch Mod=0.5" \
  --set "Play Mode=0.5" --block 200
r midi-burst              --sample kick.wav --midi burst.mid --set "Pitch Mod=0.7" --block 4096
# The host at other rates than the 44.1 kHz track's: the kick's own 48 kHz, where it plays frame for
# frame, and 96 kHz, where the nine 44.1 kHz layers, more than an octave off, are corrected by one.
# plughost renders an input at its own rate only, so these take the track converted to the host's
# rate (track_for).
r rate-48k                --sample kick.wav --rate 48000 --set "Filter Mod=0.5"
r rate-96k-nine           "${nine[@]}" "${filters[@]}" --rate 96000 --set "Multi Mode=0.8" --set "Crossfade=0.5" \
  --set "Filter Mod=0.5" --block 512

# The drum tracks to render each setting from; a setting's name in the table ends in the track's.
inputs=(stereo:drums.wav mono:mono.wav)
# The track a setting renders: the one given, or at a --rate of the setting that one converted to it.
track_for() {
  if [[ $2 =~ --rate\ ([0-9]+) ]]; then echo "${1%.wav}-${BASH_REMATCH[1]}.wav"; else echo "$1"; fi
}

if [ "$mode" = list ]; then
  for input in "${inputs[@]}"; do
    for k in "${!names[@]}"; do
      echo "${names[$k]}.${input%%:*} | --in $(track_for "${input#*:}" "${settings[$k]}") ${settings[$k]}"
    done
  done
  exit 0
fi

command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 1; }
if [[ $host == *.exe || ${refhost:-} == *.exe ]]; then
  command -v wine >/dev/null || { echo "wine is not installed"; exit 1; }
fi

# A Windows host runs under the Wine loader of its own architecture (a PE file's machine field:
# 8664 for x86-64), in the WINEPREFIX of the environment, made on first use.
wine_loader() {
  local offset
  offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  if [ "$(od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' ')" = 8664 ]; then
    echo /usr/lib/wine/wine64
  else
    echo wine
  fi
}
wine_run() {
  local loader=$1
  shift
  if [ "$loader" = wine ]; then
    WINEDEBUG=-all wine "$@"
  else
    WINEDEBUG=-all WINELOADER=$loader "$loader" "$@"
  fi
}
declare -A loaders
for exe in "$host" "${refhost:-}"; do
  [[ $exe == *.exe ]] || continue
  loaders["$exe"]=$(wine_loader "$exe")
  [ -x "${loaders["$exe"]}" ] || command -v "${loaders["$exe"]}" >/dev/null ||
    { echo "Wine's loader ${loaders["$exe"]} is not installed"; exit 1; }
  if [ -n "${WINEPREFIX:-}" ] && [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wine_run "${loaders["$exe"]}" wineboot -i >/dev/null 2>&1 || true
  fi
done
run() {
  local exe=$1
  shift
  if [[ $exe == *.exe ]]; then wine_run "${loaders["$exe"]}" "$exe" "$@"; else "$exe" "$@"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# sox dithers whenever it writes fewer bits than it computes, and draws that noise, like the noise
# generators, from a seed of the clock unless -R fixes it.
s() { sox -R "$@"; }
# A drum track: hits of two strengths with silence between, a flam and a long ring, in stereo and mono.
s -n -r 44100 -c 1 -b 16 hit.wav synth 0.08 sine 70 fade 0 0.08 0.06
s -n -r 44100 -c 1 -b 16 soft.wav synth 0.05 sine 180 vol 0.3 fade 0 0.05 0.04
s -n -r 44100 -c 1 -b 16 ring.wav synth 0.6 sine 90 fade 0 0.6 0.5
s -n -r 44100 -c 1 -b 16 rest.wav trim 0 0.17
s -n -r 44100 -c 1 -b 16 gap.wav trim 0 0.01
s hit.wav rest.wav soft.wav rest.wav hit.wav gap.wav soft.wav rest.wav ring.wav rest.wav hit.wav rest.wav mono.wav
s -n -r 44100 -c 1 -b 16 noise.wav synth 2.04 pinknoise vol 0.05
s -M mono.wav noise.wav -c 2 drums.wav remix 1 1v0.7,2
for rate in 48000 96000; do s mono.wav -r $rate mono-$rate.wav && s drums.wav -r $rate drums-$rate.wav; done
# Samples: a stereo kick at 48 kHz, and nine layers alternating mono and stereo.
s -n -r 48000 -c 2 -b 24 kick.wav synth 0.3 sine 50-40 fade 0 0.3 0.25
for k in 1 2 3 4 5 6 7 8 9; do
  s -n -r 44100 -c $((k % 2 + 1)) -b 16 "layer$k.wav" synth 0.4 square $((40 * k)) fade 0 0.4 0.3
done
# Notes, bends across the dead zone, and controllers 70 (sample select), 73 (dry and wet), 71 (dry)
# and 72 (wet); and a burst of notes and bends, more events than the plug-in keeps for one block.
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
at(1.85, 0xB0, 71, 30); at(1.90, 0x90, 36, 100); at(1.93, 0xB0, 72, 110); at(1.98, 0x80, 36, 0)
def write(name):
    track = b""
    last = 0
    for tick, data in sorted(events, key=lambda e: e[0]):
        track += vlq(tick - last) + data
        last = tick
    track += b"\x00\xff\x2f\x00"
    with open(name, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
write("moves.mid")
# 700 notes and 700 bends within 20 ms, each note held until the last: 2000 events in one block.
events = []
for k in range(700):
    at(0.50 + k * 0.00002, 0x90, 30 + k % 60, 1 + k % 127)
    at(0.50 + k * 0.00002, 0xE0, 0x00, (k * 3) % 128)
at(0.60, 0x80, 36, 0); at(0.80, 0x90, 36, 100); at(0.90, 0x80, 36, 0)
write("burst.mid")
EOF

# Renders one setting through one build into a file, and says so when it cannot. The arguments are
# ours, so eval only splits the quoted names.
render() {
  local exe=$1 dll=$2 name=$3 input=$4 setting=$5 out=$6
  local args=()
  eval "args=($setting)"
  local attempt status
  for attempt in 1 2 3 4 5; do
    rm -f "$out"
    status=0
    run "$exe" render "$dll" --in "$input" --out "$out" "${args[@]}" >/dev/null 2>errors.txt || status=$?
    [ "$status" -eq 0 ] && [ -s "$out" ] && return 0
    # plughost's own failures, which it always explains in a line that starts with "plughost:",
    # are final. Wine itself now and then fails to start a process on a loaded machine, with any
    # status (1 among them) and none of plughost's lines, which is no fault of the build: such a run
    # is tried again.
    [[ $exe == *.exe ]] && ! grep -q '^plughost: ' errors.txt && [ "$attempt" -lt 5 ] || break
    echo "retrying $name with $exe (attempt $attempt ended with status $status):"
    tail -n 5 errors.txt | sed 's/^/  /'
  done
  echo "could not render $name with $exe (status $status):"
  tail -n 5 errors.txt | sed 's/^/  /'
  return 1
}

failed=0
count=0
if [ "$mode" = compare ]; then
  for input in "${inputs[@]}"; do
    for k in "${!names[@]}"; do
      name="${names[$k]}.${input%%:*}"
      count=$((count + 1))
      track=$(track_for "${input#*:}" "${settings[$k]}")
      render "$refhost" "$refplugin" "$name" "$track" "${settings[$k]}" ref.wav || { failed=1; continue; }
      render "$host" "$plugin" "$name" "$track" "${settings[$k]}" new.wav || { failed=1; continue; }
      if ! cmp -s ref.wav new.wav; then
        echo "differs: $name | --in $track ${settings[$k]}"
        cmp ref.wav new.wav | head -1 || true
        if [ -n "$keep" ]; then cp ref.wav "$keep/$name.ref.wav" && cp new.wav "$keep/$name.new.wav"; fi
        failed=1
      fi
    done
  done
  if [ $failed -eq 0 ]; then echo "all $count renders identical"; fi
  exit $failed
fi

# The table: one line per render, its name, its arguments and the SHA-256 of the WAV it writes.
declare -A expected
if [ "$mode" = check ]; then
  [ -f "$table" ] || { echo "no table at $table"; exit 1; }
  while IFS= read -r line; do
    [[ -z $line || $line == '#'* ]] && continue
    expected["${line%% | *}"]=$line
  done <"$table"
fi
declare -A seen
lines=()
# The fixtures come first: if sox or Python made other files than the table's were made from, no
# render can match, and that is the thing to say.
fixtures_differ=0
for file in *.wav *.mid; do
  name="fixture.$file"
  seen["$name"]=1
  line="$name | made by sox -R and Python | $(sha256sum "$file" | cut -d' ' -f1)"
  lines+=("$line")
  if [ "$mode" = check ] && [ "$line" != "${expected["$name"]:-}" ]; then
    echo "fixture differs: $line"
    fixtures_differ=1
    failed=1
  fi
done
for input in "${inputs[@]}"; do
  for k in "${!names[@]}"; do
    name="${names[$k]}.${input%%:*}"
    seen["$name"]=1
    if [ "$mode" = check ] && [ -n "${excepted["${names[$k]}"]:-}" ]; then
      echo "passed over: $name"
      continue
    fi
    count=$((count + 1))
    track=$(track_for "${input#*:}" "${settings[$k]}")
    render "$host" "$plugin" "$name" "$track" "${settings[$k]}" out.wav || { failed=1; continue; }
    line="$name | --in $track ${settings[$k]} | $(sha256sum out.wav | cut -d' ' -f1)"
    lines+=("$line")
    if [ "$mode" = update ]; then
      if [ -n "$keep" ]; then cp out.wav "$keep/$name.wav"; fi
      continue
    fi
    want=${expected["$name"]:-}
    [ "$line" = "$want" ] && continue
    failed=1
    if [ -z "$want" ]; then
      echo "not in the table: $line"
    elif [ "${want% | *}" != "${line% | *}" ]; then
      echo "other settings than the table's: $name"
      echo "  table: ${want#* | }"
      echo "  now:   ${line#* | }"
    else
      echo "differs: $line"
      echo "  the table's hash: ${want##* | }"
    fi
    if [ -n "$keep" ]; then cp out.wav "$keep/$name.wav"; fi
  done
done

if [ "$mode" = update ]; then
  [ $failed -eq 0 ] || { echo "the table is left as it was"; exit 1; }
  {
    echo "# Drumlet2's comparison renders: name | plughost render arguments | SHA-256 of the output WAV;"
    echo "# the fixtures they are made from first."
    echo "# Written by bench/engine/compare-renders.sh update; a change meant to alter the sound"
    echo "# rewrites it in the same commit and says why."
    printf '%s\n' "${lines[@]}"
  } >"$table"
  echo "wrote $count renders to $table"
  exit 0
fi

for name in "${!expected[@]}"; do
  [ -n "${seen["$name"]:-}" ] || { echo "no longer rendered: ${expected["$name"]}"; failed=1; }
done
if [ $failed -eq 0 ]; then
  echo "all $count renders and the fixtures match $table"
  exit 0
fi
if [ -n "$keep" ]; then
  kept="The renders that differ are in $keep."
else
  kept="--keep DIR before \"check\" leaves the renders that differ in DIR."
fi
if [ $fixtures_differ -eq 1 ]; then
  echo
  echo "The fixtures differ from the table's, so no render can match: this machine's"
  echo "$(sox --version 2>&1 | sed 's/^ *sox: *//') or Python $(python3 -c 'import platform; print(platform.python_version())') makes other files than the table was written from."
fi
cat <<EOF

The renders above do not match the table. $kept
- A change not meant to change the sound has changed it: find the cause; the "compare" mode renders
  a known build and this one side by side and names the first byte that differs.
- A change meant to change the sound writes the table anew with the Linux build and commits it with
  the change, saying in the commit message why the sound changes:
    bash bench/engine/compare-renders.sh update build/linux/tools/plughost/plughost build/linux/trigger/Drumlet2.so
- The table holds the Linux build's hashes. A Windows build that differs while the Linux build
  matches renders other samples than Linux: a fault of its own, and no reason to update the table.
EOF
exit 1
