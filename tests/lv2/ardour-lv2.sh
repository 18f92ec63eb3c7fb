#!/usr/bin/env bash
# Ardour 7 headless with the LV2 bundles: a session with Drumlet2 (two samples, set through its state
# and its control ports) on a drum loop and Prickel (a pattern set through its ports), exported, saved,
# loaded again in a new process and exported once more. Holds Drumlet2's export to plughost's render
# of the chunk Ardour saved, both exports of each track to each other, and the controls set through
# Ardour to what they were set to after reloading.
# usage: ardour-lv2.sh PLUGHOST DRUMLET2.so BUNDLES_DIR WORK
set -euo pipefail
plughost=$1 drumlet=$2 bundles=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
command -v ardour7-lua >/dev/null || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }

rm -rf "$work"
mkdir -p "$work"/{home,material,export1,export2}
work=$(cd "$work" && pwd)
export HOME=$work/home LV2_PATH=$(cd "$bundles" && pwd)

# Export through the stock "BWAV 32float Export" format: float samples, no dither, no normalizing.
mkdir -p "$HOME/.config/ardour7/export"
cp "$root/tests/system/ardour-float-export.preset" "$HOME/.config/ardour7/export/float.preset"

material=$work/material
bash "$root/scripts/make-drum-loop.sh" "$material"
sox -n -r 44100 -b 16 -c 1 "$material/snap.wav" synth 0.3 noise bandpass 2500 800 fade q 0.001 0.3 0.25 gain -3
frames=$(soxi -s "$material/drumloop.wav")

# One phase per ardour7-lua process. Ardour can die of a signal on its way out or while it starts,
# or hang, through no fault of the plug-ins: such a run is retried up to ten times, each printed. A
# retry starts from the session as the phase found it, since a dying Ardour may leave its own
# half-written state behind.
seconds=${ARDOUR_LUA_SECONDS:-120}
ardour_lua() {
  local try status why
  rm -rf "$work/session.before"
  if [ -d "$work/session" ]; then cp -a "$work/session" "$work/session.before"; fi
  for try in 1 2 3 4 5 6 7 8 9 10; do
    status=0
    timeout -k 10 "$seconds" ardour7-lua "$here/ardour-lv2.lua" "$@" >"$work/ardour.log" 2>&1 || status=$?
    grep -e ' done$' -e '^FAIL' "$work/ardour.log" || true
    if [ "$status" -eq 0 ]; then return 0; fi
    why=""
    if ! grep -q '^FAIL' "$work/ardour.log"; then
      if [ "$status" -eq 124 ]; then why="hung (no end after $seconds s)"; fi
      if [ "$status" -gt 128 ]; then why="died of signal $((status - 128))"; fi
    fi
    if [ -z "$why" ]; then
      echo "ardour7-lua $1 failed ($status)"
      tail -20 "$work/ardour.log"
      return 1
    fi
    # The phase finished and saved what it had to before the death: nothing to do again.
    if grep -q "^$1 .*done$" "$work/ardour.log"; then
      echo "ardour7-lua $1 $why after finishing"
      return 0
    fi
    echo "ardour7-lua $1 $why (try $try of 10)"
    rm -rf "$work/session"
    if [ -d "$work/session.before" ]; then cp -a "$work/session.before" "$work/session"; fi
  done
  return 1
}

# The chunk in a state file that Ardour wrote for Drumlet2, and the state file itself.
drumlet_state() { grep -l 'urn:morvane:lv2:Drumlet2#chunk' "$work"/session/plugins/*/state*/state.ttl | xargs ls -t | head -1; }
state_chunk() { awk '/Drumlet2#chunk> """/ { on = 1; sub(/.*Drumlet2#chunk> """/, "") } on { line = $0; if (sub(/""".*/, "", line)) { printf "%s", line; exit } printf "%s", line }' "$1" | base64 -d; }

u32le() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) \
    $((($1 >> 24) & 255)))"
}

ardour_lua create "$work" "$frames"

# The loop as the placeholder region's files; Drumlet2's state gets the two samples after the record
# Ardour saved, as if a user had loaded them.
audiofiles=$work/session/interchange/session/audiofiles
sox "$material/drumloop.wav" -e floating-point -b 32 "$audiofiles/drums%L.wav" remix 1
sox "$material/drumloop.wav" -e floating-point -b 32 "$audiofiles/drums%R.wav" remix 2
rm -rf "$work/session/peaks"/*
state=$(drumlet_state)
state_chunk "$state" >"$work/created.chunk"
{
  head -c 260 "$work/created.chunk"
  printf DRSP
  u32le 1
  u32le 2
  for sample in "$material/kick-sample.wav" "$material/snap.wav"; do
    u32le ${#sample}
    printf %s "$sample"
  done
} >"$work/preset.chunk"
preset=$(base64 -w0 "$work/preset.chunk")
CHUNK=$preset perl -0pe 's/(<urn:morvane:lv2:Drumlet2#chunk> """)[^"]*(""")/$1$ENV{CHUNK}$2/s' "$state" >"$work/state.edited"
mv "$work/state.edited" "$state"
cmp -s <(state_chunk "$state") "$work/preset.chunk" || { echo "FAIL: the edited state does not hold the samples"; exit 1; }

for pass in 1 2; do
  ardour_lua export "$work" "$frames" $pass drums
  ardour_lua export "$work" "$frames" $pass spikes
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
raw() { sox -V1 "$1" -t f32 -; }
saved=$(drumlet_state)
state_chunk "$saved" >"$work/saved.chunk"
cmp -s <(tail -c +261 "$work/saved.chunk") <(tail -c +261 "$work/preset.chunk") || fail "the saved chunk lost the samples"
"$plughost" render "$drumlet" --in "$material/drumloop.wav" --chunk "$work/saved.chunk" --block 1024 \
  --out "$work/plughost-drums.wav" >/dev/null
cmp -s <(raw "$work/export1/drums.wav") <(raw "$work/plughost-drums.wav") || fail "Drumlet2's export differs from plughost's render"
for track in drums spikes; do
  cmp -s <(raw "$work/export1/$track.wav") <(raw "$work/export2/$track.wav") || fail "$track: the export after reloading differs"
done
# Prickel plays its pattern from the transport Ardour sends, and its controls hold what was set.
peak=$(sox -V1 "$work/export1/spikes.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
awk -v p="$peak" 'BEGIN { exit !(p > 0.2) }' || fail "Prickel's export is silent (peak $peak)"
for setting in "0 1" "3 0.5" "38 1" "64 11" "66 4" "68 50"; do
  grep -q "^Prickel $setting\$" "$work/export2/parameters.txt" || fail "Prickel's control ${setting% *} is not ${setting#* }"
done
cmp -s "$work/export1/parameters.txt" "$work/export2/parameters.txt" || fail "parameters differ after reloading"
grep -q '^Drumlet2 20 30$' "$work/export2/parameters.txt" || fail "Drumlet2's Dry Level is not the 30 % it was set to"
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "Ardour LV2 session: exports equal to plughost's render and to each other after reloading"
