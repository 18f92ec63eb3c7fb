#!/usr/bin/env bash
# Drumlet2's detector view in a real X11 window under Xvfb: a track of eight bursts 0.3 s apart plays
# through the plug-in in real time, on an audio thread of plughost's own, while the editor idles in
# its window with "check filter" on. Once the track has played, the window's picture must show the
# eight hits, 24 columns of 12.5 ms apart, along the bottom row of the waveform view.
# usage: trigger-detector-window.sh PLUGHOST DRUMLET2.so X_CLOSE_WINDOW
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

title="plughost: Drumlet2"

# The columns (0 to 234) of the waveform view's bottom row (x 180 to 414, y 159) where a hit is
# marked in the highlight colour, one per line.
bottom_marks() {
  convert "$1" -crop 235x1+180+159 +repage -depth 8 txt:- |
    sed -nE 's/^([0-9]+),0:.*#0099CC.*/\1/Ip'
}

if [ "${1:-}" = "--drive" ]; then
  shift
  plughost=$1 plugin=$2 close=$3 work=$4
  : >"$work/calls.txt"
  # The time limit only bounds a host that is not closed; the test closes the window when done.
  "$plughost" editor "$plugin" --window --seconds 60 --calls --in "$work/track.wav" --set "Filter Listen=1" \
    >"$work/calls.txt" 2>"$work/errors.txt" &
  host=$!
  played=""
  for _ in $(seq 1200); do
    grep -q '^played$' "$work/calls.txt" && { played=yes; break; }
    kill -0 "$host" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$played" ] || { echo "the track did not play"; kill "$host" 2>/dev/null; exit 1; }
  window=$(xdotool search --name "$title" 2>/dev/null | head -n 1)
  [ -n "$window" ] || { echo "no window named $title"; kill "$host" 2>/dev/null; exit 1; }
  # The editor draws what it read at its next idles; on a loaded machine they may come late, so the
  # picture is taken again until it holds all eight marks.
  for _ in $(seq 20); do
    sleep 0.25
    import -window "$window" "$work/after.png"
    [ "$(bottom_marks "$work/after.png" | wc -l)" -lt 8 ] || break
  done
  "$close" "$window" || true
  wait "$host"
  exit
fi

plughost=$1 plugin=$2 close=$3
for tool in xdotool import convert sox; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 50 ms burst and 0.25 s of silence, eight times over.
sox -R -n -r 44100 -b 16 -c 1 "$work/hit.wav" synth 0.05 sine 350 fade t 0 0.05 0.045 vol 0.9 pad 0 0.25
sox -R "$work/hit.wav" "$work/track.wav" repeat 7

ran=0
"$here/x-display.sh" "$0" --drive "$plughost" "$plugin" "$close" "$work" || ran=$?
cat "$work/calls.txt" "$work/errors.txt" 2>/dev/null || true

fail=0
[ "$ran" -eq 0 ] || { echo "FAIL: the window run ended with status $ran"; fail=1; }
marks=$(bottom_marks "$work/after.png" 2>/dev/null | tr '\n' ' ')
echo "marks at columns: $marks"
read -r -a at <<<"$marks"
if [ "${#at[@]}" -eq 8 ]; then
  echo "ok: eight hits on the picture"
  for k in 1 2 3 4 5 6 7; do
    gap=$((at[k] - at[k - 1]))
    if [ "$gap" -lt 23 ] || [ "$gap" -gt 25 ]; then echo "FAIL: hits $k and $((k + 1)) are $gap columns apart"; fail=1; fi
  done
else
  echo "FAIL: ${#at[@]} hits on the picture, expected 8"
  fail=1
fi
exit $fail
