#!/usr/bin/env bash
# The VST 3 builds against the VST 2.x builds of the same plug-ins, through the same plughost:
#   renders  Drumlet2's comparison renders through the VST 3 bundle hold to the table the VST 2.x
#            build wrote, bit for bit. One setting is passed over: "midi-burst" sends many bends at
#            one sample, and a VST 3 host hands a plug-in at most one value of a controller per sample
#            (the last), so that render cannot be the same; instead a burst of notes and bends through
#            VST 3 must equal, through VST 2.x, the same burst with each sample's bends cut to its last,
#            put before the sample's notes, as a VST 3 host delivers them. analyze prints the same.
#   prickel  Prickel over tempos, song positions and block sizes renders the same through both.
#   chunks   the same settings give the same chunk through both formats, and a chunk saved through
#            either renders the same through the other.
# A PLUGHOST ending in .exe runs under Wine in PREFIX.
# usage: cross-format.sh renders|prickel|chunks PLUGHOST DRUMLET2_VST2 DRUMLET2_VST3 PRICKEL_VST2 PRICKEL_VST3 [PREFIX]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
part=$1
host=$(realpath "$2") d2=$(realpath "$3") d3=$(realpath "$4") p2=$(realpath "$5") p3=$(realpath "$6") prefix=${7:-}
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

run=("$host")
if [[ $host == *.exe ]]; then
  # shellcheck source=../system/wine-env.sh
  source "$here/../system/wine-env.sh"
  wine_setup "$host" "${prefix:?a Wine prefix is needed for a Windows plughost}"
  run=("${winerun[@]}" "$host")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# Renders with the options given, through one plug-in file; Wine failing to start a process on a
# loaded machine (no line of plughost's own) is tried again.
render() {
  local plugin=$1 out=$2 attempt
  shift 2
  for attempt in 1 2 3 4 5; do
    rm -f "$out"
    if "${run[@]}" render "$plugin" --out "$out" "$@" >/dev/null 2>errors.txt && [ -s "$out" ]; then return 0; fi
    [[ $host == *.exe ]] && ! grep -q '^plughost: ' errors.txt || break
  done
  echo "could not render $out:"
  tail -n 5 errors.txt
  return 1
}

# The same render through both formats, compared byte for byte; name says which.
same() {
  local name=$1 vst2=$2 vst3=$3
  shift 3
  render "$vst2" "$name.vst2.wav" "$@" || { failed=1; return; }
  render "$vst3" "$name.vst3.wav" "$@" || { failed=1; return; }
  if cmp -s "$name.vst2.wav" "$name.vst3.wav"; then
    echo "ok: $name, $(stat -c %s "$name.vst2.wav") bytes alike"
  else
    fail "$name differs: $(cmp "$name.vst2.wav" "$name.vst3.wav" | head -1)"
  fi
}

# Not silence: a comparison of two silent files would show nothing.
heard() {
  local peak
  peak=$(sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "$1 is silent (peak $peak)"
}

sox -R -n -r 44100 -c 1 -b 16 hit.wav synth 0.08 sine 70 fade 0 0.08 0.06
sox -R -n -r 44100 -c 2 -b 16 rest.wav trim 0 0.17
sox -R hit.wav -c 2 hit2.wav
sox -R hit2.wav rest.wav hit2.wav rest.wav hit2.wav rest.wav hit2.wav rest.wav drums.wav
sox -R -n -r 48000 -c 2 -b 24 kick.wav synth 0.3 sine 50-40 fade 0 0.3 0.25

case "$part" in
  renders)
    bash "$here/../../bench/engine/compare-renders.sh" --except midi-burst check "$host" "$d3" || failed=1
    # A burst: at each of a few samples, 30 notes each followed by a bend.
    python3 - <<'EOF'
import struct
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)
def write(name, events):
    track, last = b"", 0
    for tick, data in events:
        track += vlq(tick - last) + data
        last = tick
    track += b"\x00\xff\x2f\x00"
    with open(name, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
burst, delivered = [], []
for tick in (300, 301, 302, 340):
    bends = []
    notes = []
    for k in range(30):
        note = bytes([0x90, 30 + (tick + k) % 60, 1 + (tick * 7 + k) % 127])
        bend = bytes([0xE0, k % 128, (tick + k * 5) % 128])
        burst += [(tick, note), (tick, bend)]
        notes.append((tick, note))
        bends.append((tick, bend))
    delivered += [bends[-1]] + notes
burst.append((400, bytes([0x80, 36, 0])))
delivered.append((400, bytes([0x80, 36, 0])))
write("burst.mid", burst)
write("delivered.mid", delivered)
EOF
    render "$d3" burst.vst3.wav --in drums.wav --sample kick.wav --midi burst.mid --set "Pitch Mod=0.7" --block 4096 || failed=1
    render "$d2" burst.vst2.wav --in drums.wav --sample kick.wav --midi delivered.mid --set "Pitch Mod=0.7" --block 4096 ||
      failed=1
    if cmp -s burst.vst2.wav burst.vst3.wav; then echo "ok: a burst through VST 3 as its host delivers it through VST 2.x"
    else fail "the burst through VST 3 differs from its delivered form through VST 2.x"; fi
    heard burst.vst3.wav
    # analyze reads the hits and the displays through either format alike: from a level that takes the
    # hits, it suggests a hold time, found by reading the parameter's display.
    "${run[@]}" analyze "$d2" --in drums.wav --set "Trigger Level=0.3" 2>&1 | tr -d '\r' >analyze.vst2
    "${run[@]}" analyze "$d3" --in drums.wav --set "Trigger Level=0.3" 2>&1 | tr -d '\r' >analyze.vst3
    grep -q '^--set .*"Hold time=' analyze.vst2 || fail "analyze suggested no hold time: $(tail -n 3 analyze.vst2)"
    cmp -s analyze.vst2 analyze.vst3 && echo "ok: analyze alike through both" || fail "analyze differs: $(diff analyze.vst2 analyze.vst3 | head -5)"
    ;;
  prickel)
    pattern=(--set "Level 0=1" --set "Level 2=0.5" --set "Level 5=0.8" --set "Level 9=0.3" --set "Flam 2=0.6"
      --set "Level 12=1" --set "Flam 12=0.9" --set "Level 15=0.7")
    same defaults "$p2" "$p3" --seconds 3 "${pattern[@]}"
    heard defaults.vst3.wav
    same tempo-90 "$p2" "$p3" --seconds 3 --tempo 90 "${pattern[@]}"
    same tempo-133.7-from-3.25 "$p2" "$p3" --seconds 3 --tempo 133.7 --start 3.25 "${pattern[@]}"
    same tempo-200-from-1234.75 "$p2" "$p3" --seconds 2 --tempo 200 --start 1234.75 "${pattern[@]}"
    same tempo-61-block-64 "$p2" "$p3" --seconds 3 --tempo 61 --block 64 "${pattern[@]}"
    same tempo-174-block-4096-from-0.5 "$p2" "$p3" --seconds 3 --tempo 174 --start 0.5 --block 4096 "${pattern[@]}"
    same block-333-from-7.125 "$p2" "$p3" --seconds 3 --tempo 97.5 --start 7.125 --block 333 "${pattern[@]}"
    same swing-flam-humanize "$p2" "$p3" --seconds 3 --tempo 128 "${pattern[@]}" --set "Swing Amount=0.6" \
      --set "Flam Amount=0.8" --set "Humanize=0.4" --set "Loop Len=0.3" --set "Step Offset=0.2" --set "Unit=0.7"
    same pattern-3-rate-48000 "$p2" "$p3" --seconds 3 --rate 48000 --tempo 140 --start 2 --set "Pattern=0.2" "${pattern[@]}"
    heard pattern-3-rate-48000.vst3.wav
    ;;
  chunks)
    settings=(--sample kick.wav --set "Trigger Level=0.3" --set "Sample Pitch=0.6" --set "Lookahead=0.5"
      --set "Retrigger=0.4" --set "Hit Note=0.3" --set "Dry Level=0.2")
    "${run[@]}" chunk "$d2" --save d2.chunk "${settings[@]}" >/dev/null
    "${run[@]}" chunk "$d3" --save d3.chunk "${settings[@]}" >/dev/null
    cmp -s d2.chunk d3.chunk && echo "ok: Drumlet2's chunk alike through both, $(stat -c %s d2.chunk) bytes" ||
      fail "Drumlet2's chunks differ"
    same drumlet2-vst2-chunk "$d2" "$d3" --in drums.wav --chunk d2.chunk
    same drumlet2-vst3-chunk "$d2" "$d3" --in drums.wav --chunk d3.chunk
    heard drumlet2-vst3-chunk.vst2.wav
    "${run[@]}" chunk "$d2" --load d3.chunk | tr -d '\r' >d2.loaded
    "${run[@]}" chunk "$d3" --load d2.chunk | tr -d '\r' >d3.loaded
    # The values loaded, by parameter (the formats show the texts their own way).
    diff <(awk -F'|' 'NR > 1 {print $1 $2 $5}' d2.loaded) <(awk -F'|' 'NR > 1 {print $1 $2 $5}' d3.loaded) >/dev/null &&
      echo "ok: each loads the other's chunk to the same values" || fail "the values loaded differ"

    pattern=(--set "Pattern=0.4" --set "Level 0=1" --set "Level 3=0.6" --set "Flam 3=0.5" --set "Swing Amount=0.3")
    "${run[@]}" chunk "$p2" --save p2.chunk "${pattern[@]}" >/dev/null
    "${run[@]}" chunk "$p3" --save p3.chunk "${pattern[@]}" >/dev/null
    cmp -s p2.chunk p3.chunk && echo "ok: Prickel's chunk alike through both, $(stat -c %s p2.chunk) bytes" ||
      fail "Prickel's chunks differ"
    same prickel-vst3-chunk "$p2" "$p3" --seconds 2 --chunk p3.chunk
    heard prickel-vst3-chunk.vst3.wav
    ;;
  *)
    sed -n '/^# usage/s/^# //p' "$0"
    exit 2
    ;;
esac
exit $failed
