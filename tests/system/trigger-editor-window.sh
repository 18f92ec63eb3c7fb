#!/usr/bin/env bash
# Drumlet2's editor in a real X11 window under Xvfb. A stereo file dropped onto the waveform view
# by an XDND drag source loads and its overview appears; then xdotool drags the "Trigger Level"
# fader, and the host must see the edit bracket, the automation and the new value.
# usage: trigger-editor-window.sh PLUGHOST DRUMLET2.so XDND_DROP X_CLOSE_WINDOW
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

title="plughost: Drumlet2"
# The fader spans rows 33 to 162 of the window; its value is 1 - (y - 35) / 123.
faderX=142 pressY=97 dragY=66

# The colours of the waveform view's part of a picture, one "count colour" per line.
wave_colours() {
  convert "$1" -crop 235x130+180+30 +repage -depth 8 -format %c histogram:info:- |
    sed -nE 's/^ *([0-9]+):.*#([0-9A-Fa-f]{6}).*/\1 \2/p'
}

# The pixels of the overview's outer (153) and inner (102) bands among those colours.
band_pixels() { awk 'toupper($2) == "999999" || toupper($2) == "666666" { n += $1 } END { print n + 0 }'; }

if [ "${1:-}" = "--drive" ]; then
  shift
  plughost=$1 plugin=$2 drop=$3 close=$4 work=$5
  # The time limit only bounds a host that is not closed; the test closes the window when done.
  "$plughost" editor "$plugin" --window --seconds 60 --calls >"$work/calls.txt" 2>"$work/errors.txt" &
  host=$!
  window=""
  for _ in $(seq 1200); do
    window=$(xdotool search --name "$title" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    kill -0 "$host" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "no window named $title"; kill "$host" 2>/dev/null; exit 1; }
  sleep 0.5
  import -window "$window" "$work/before.png"
  "$drop" "$window" 300 95 "file://$work/drop%20me.wav" >"$work/drop.txt" 2>&1 && echo accepted >>"$work/drop.txt" || true
  # The overview appears with one of the next idles; a loaded machine may run them late.
  for _ in $(seq 40); do
    sleep 0.25
    import -window "$window" "$work/after.png"
    [ "$(wave_colours "$work/after.png" | band_pixels)" -le 2000 ] || break
  done
  # Pauses longer than the host's 33 ms idle, so each step is seen by the fader's mouse loop.
  xdotool mousemove --window "$window" "$faderX" "$pressY" sleep 0.3 mousedown 1 sleep 0.4 \
    mousemove --window "$window" "$faderX" $((pressY - 15)) sleep 0.3 \
    mousemove --window "$window" "$faderX" "$dragY" sleep 0.4 mouseup 1
  # The editor reads the mouse in its own idles: close the window once the host saw the edit end.
  for _ in $(seq 400); do
    grep -q '^end edit 9$' "$work/calls.txt" && break
    sleep 0.05
  done
  "$close" "$window" || true
  wait "$host"
  exit
fi

plughost=$1 plugin=$2 drop=$3 close=$4
for tool in xdotool import convert sox; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -b 16 -c 2 "$work/drop me.wav" synth 0.5 sine 110 sine 220 fade 0 0.5 0.45

ran=0
"$here/x-display.sh" "$0" --drive "$plughost" "$plugin" "$drop" "$close" "$work" || ran=$?

cat "$work/drop.txt" "$work/calls.txt" "$work/errors.txt" 2>/dev/null || true
fail=0
[ "$ran" -eq 0 ] || { echo "FAIL: the window run ended with status $ran"; fail=1; }
check() {
  if grep -Eq "$1" "$2"; then echo "ok: $3"; else echo "FAIL: $3"; fail=1; fi
}
check "^accepted\$" "$work/drop.txt" "the drop was accepted"
# Before: only grey and the hint. After: the overview's outer (153) and inner (102) bands.
before=$(wave_colours "$work/before.png")
after=$(wave_colours "$work/after.png")
[ "$(echo "$before" | band_pixels)" -lt 300 ] && echo "ok: no overview before the drop (hint text only)" || { echo "FAIL: bands before the drop"; echo "$before"; fail=1; }
[ "$(echo "$after" | band_pixels)" -gt 2000 ] && echo "ok: the overview appears" || { echo "FAIL: no overview after the drop"; echo "$after"; fail=1; }

check "^begin edit 9\$" "$work/calls.txt" "begin edit of Trigger Level"
check "^automate 9 " "$work/calls.txt" "automation of Trigger Level"
check "^end edit 9\$" "$work/calls.txt" "end edit of Trigger Level"
order=$(grep -E "^(begin edit|automate|end edit) 9( |\$)" "$work/calls.txt" | sed -E 's/^(begin edit|automate|end edit).*/\1/' | uniq | tr '\n' ',')
[ "$order" = "begin edit,automate,end edit," ] && echo "ok: bracket order" || { echo "FAIL: order $order"; fail=1; }
expected=$(awk -v y="$dragY" 'BEGIN { printf "%.4f", 1 - (y - 35) / 123 }')
value=$(awk '$1 == "value" && $2 == 9 { printf "%.4f", $3 }' "$work/calls.txt")
[ "$value" = "$expected" ] && echo "ok: Trigger Level $value" || { echo "FAIL: Trigger Level '$value', expected $expected"; fail=1; }
exit $fail
