#!/usr/bin/env bash
# Drumlet2's editor in a real Win32 window: the Windows plughost under Wine, on an X server of its own.
# What a user does there, each step told by the editor's picture of the loaded sample (its path, its
# overview and the slot selector), against pictures of each file loaded alone:
#   - a file dropped from the X11 side (an XDND drag source, which Wine turns into WM_DROPFILES) loads;
#     of three dropped files only the first loads, and into the one slot;
#   - "load smp" opens the Windows open-file dialog: cancelled, it loads nothing; given a file, that
#     file loads;
#   - "next" and "prev" step through the file's folder;
#   - a fader drag reaches the host with its edit bracket and its value.
# usage: trigger-wine-window.sh X_CLOSE_WINDOW XDND_DROP WINDOWS_PLUGHOST.exe DRUMLET2.dll WINEPREFIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The editor's part that shows the loaded sample: the path (205..450 x 9..20), the slot selector
# (160..175 x 35..171) and the overview (180..415 x 30..160).
state_area=(295 167 160 5)
# The fader spans rows 33 to 162 of the window; its value is 1 - (y - 35) / 123.
faderX=142 pressY=97 dragY=66
# Button centres.
load=(207 186) remove=(277 186) prev=(355 186) next=(390 186)

if [ "${1:-}" = "--drive" ]; then
  shift
  close=$1 drop=$2 work=$3
  shift 3
  : >"$work/calls.txt"
  : >"$work/errors.txt"
  : >"$work/results"
  # The time limit only bounds a host that is not closed; the test closes the window when done.
  "$@" --window --seconds 120 --calls >"$work/calls.txt" 2>"$work/errors.txt" &
  host=$!
  origin=""
  # Wine's first window in a new prefix can take a minute on a loaded machine.
  for _ in $(seq 1800); do
    origin=$(tr -d '\r' <"$work/calls.txt" | sed -nE 's/^editor open [0-9]+ x [0-9]+ at (-?[0-9]+) (-?[0-9]+)$/\1 \2/p')
    [ -n "$origin" ] && break
    kill -0 "$host" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$origin" ] || { echo "the editor did not open"; cat "$work/errors.txt"; kill "$host" 2>/dev/null; exit 1; }
  read -r ox oy <<<"$origin"
  window=$(xdotool search --name '^plughost: Drumlet2$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X and Y: the window's place on the screen

  result() { echo "$1" >>"$work/results"; }
  capture() {
    import -window root -crop "${state_area[0]}x${state_area[1]}+$((ox + state_area[2]))+$((oy + state_area[3]))" \
      +repage "$work/$1.png" 2>/dev/null
  }
  # Whether two pictures are the same; with "set", below the path only: removing a sample leaves its
  # path shown, the place that "next" and "prev" step from.
  same() {
    local area=()
    [ "${3:-}" = set ] && area=(-extract "${state_area[0]}x$((state_area[1] - 25))+0+25")
    [ "$(compare -metric AE "${area[@]}" "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = "0" ]
  }
  # Captures NAME until it is (or is not, with "!") the picture REF, for up to 20 s: the editor draws
  # what changed at its next idles, which a loaded machine may run late.
  wait_for() {
    local name=$1 want=$2 ref=$3 area=${4:-}
    for _ in $(seq 100); do
      capture "$name"
      if same "$name" "$ref" "$area"; then [ "$want" = "=" ] && return 0; else [ "$want" = "!" ] && return 0; fi
      sleep 0.2
    done
    return 1
  }
  # Once a picture has changed, the editor may still be drawing the rest of the change: NAME is
  # captured again until two captures in a row agree, for up to 20 s.
  settle() {
    local name=$1
    for _ in $(seq 100); do
      sleep 0.2
      capture "$name.next"
      if same "$name.next" "$name"; then return 0; fi
      mv "$work/$name.next.png" "$work/$name.png"
    done
    return 1
  }
  click() {
    xdotool mousemove $((ox + $1)) $((oy + $2)) sleep 0.3 mousedown 1 sleep 0.3 mouseup 1
  }
  dropFiles() {
    "$drop" "$window" $((ox + 300 - X)) $((oy + 95 - Y)) "$@" >>"$work/drop.txt" 2>&1
  }
  dialog() {
    local found=""
    for _ in $(seq 300); do
      found=$(xdotool search --name '^Load AIFF or WAV Sample$' 2>/dev/null | head -n 1) && [ -n "$found" ] && break
      sleep 0.1
    done
    echo "$found"
  }
  dialogGone() {
    for _ in $(seq 300); do
      xdotool search --name '^Load AIFF or WAV Sample$' >/dev/null 2>&1 || return 0
      sleep 0.1
    done
    return 1
  }
  uri() { echo "file://$work/folder/$1"; }
  winpath() { echo "Z:${work//\//\\}\\folder\\$1"; }

  sleep 0.5  # the first idles draw the window
  capture empty
  # Three files dropped at once, then each file alone for its picture.
  dropFiles "$(uri a1.wav)" "$(uri a2.wav)" "$(uri a3.wav)" || result "FAIL: the drop of three files was refused"
  wait_for three '!' empty && settle three || true
  dropFiles "$(uri a2.wav)" && wait_for a2 '!' three && settle a2 || true
  dropFiles "$(uri a3.wav)" && wait_for a3 '!' a2 && settle a3 || true
  dropFiles "$(uri a1.wav)" && wait_for a1 '!' a3 && settle a1 || true
  distinct=1
  for pair in "empty a1" "empty a2" "empty a3" "a1 a2" "a2 a3" "a1 a3"; do
    # shellcheck disable=SC2086
    ! same $pair || distinct=0
  done
  [ "$distinct" = 1 ] && result "ok: each dropped file loads and shows" ||
    result "FAIL: a dropped file did not load (the pictures of a1, a2, a3 and none are not all different)"
  same three a1 && result "ok: of three dropped files the first loads" ||
    result "FAIL: three dropped files did not load the first alone"
  # Removing the sample leaves the editor as it began: the drops filled one slot.
  click "${remove[@]}"
  wait_for removed '=' empty set && result "ok: the drops filled one slot, which remove empties" ||
    result "FAIL: after removing the selected sample the editor does not show an empty set"

  # The open-file dialog, cancelled: nothing loads.
  click "${load[@]}"
  shown=$(dialog)
  if [ -z "$shown" ]; then
    result "FAIL: load smp opened no dialog"
  else
    xdotool key --delay 50 Escape
    dialogGone || result "FAIL: the dialog did not close on Escape"
    sleep 0.5
    wait_for cancelled '=' empty set && result "ok: a cancelled dialog loads nothing" ||
      result "FAIL: the editor changed after a cancelled dialog"
  fi
  # The dialog given a file: that file loads.
  click "${load[@]}"
  shown=$(dialog)
  if [ -z "$shown" ]; then
    result "FAIL: load smp opened no dialog the second time"
  else
    sleep 0.3
    xdotool type --delay 30 "$(winpath a2.wav)"
    sleep 0.3
    xdotool key --delay 50 Return
    wait_for chosen '=' a2 && result "ok: the file chosen in the dialog loads" ||
      result "FAIL: the file chosen in the dialog did not load"
  fi
  # Through the folder: a2, next a3, prev a2, prev a1.
  for step in next:a3 prev:a2 prev:a1; do
    button=${step%%:*} file=${step#*:}
    if [ "$button" = next ]; then click "${next[@]}"; else click "${prev[@]}"; fi
    wait_for "step-$file" '=' "$file" && result "ok: $button loads $file" || result "FAIL: $button did not load $file"
  done

  # Pauses longer than the host's 33 ms idle, so each step is seen by the fader's mouse loop.
  x=$((ox + faderX))
  xdotool mousemove "$x" $((oy + pressY)) sleep 0.3 mousedown 1 sleep 0.4 mousemove "$x" $((oy + pressY - 15)) sleep 0.3 \
    mousemove "$x" $((oy + dragY)) sleep 0.4 mouseup 1
  for _ in $(seq 400); do
    tr -d '\r' <"$work/calls.txt" | grep -q '^end edit 9$' && break
    sleep 0.05
  done
  "$close" "$window" || true
  status=0
  wait "$host" || status=$?
  # Wine's own processes would outlive the X server and keep the prefix's desktop without it.
  wineserver -k >/dev/null 2>&1 || true
  exit $status
fi

close=$1 drop=$2 plughost=$3 plugin=$4 prefix=$5
for tool in xdotool import compare sox; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
wine_setup "$plughost" "$prefix"
# A wineserver left from a run without a display keeps its desktop without one, and windows of
# later programs in the prefix would fail; this test holds the prefix alone, so end it.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Three files whose overviews differ: steady, falling and rising. Their names sort the same by bytes
# and by number.
mkdir "$work/folder"
sox -n -r 44100 -b 16 -c 1 "$work/folder/a1.wav" synth 0.5 sine 110 gain -1
sox -n -r 44100 -b 16 -c 1 "$work/folder/a2.wav" synth 0.5 sine 110 fade 0 0.5 0.5 gain -1
sox -n -r 44100 -b 16 -c 1 "$work/folder/a3.wav" synth 0.5 sine 110 fade 0.5 0.5 0 gain -1

ran=0
"$here/x-display.sh" "$0" --drive "$close" "$drop" "$work" "${winerun[@]}" "$plughost" editor "$plugin" || ran=$?

tr -d '\r' <"$work/calls.txt" >"$work/calls"
cat "$work/calls" "$work/errors.txt" "$work/drop.txt" 2>/dev/null || true
cat "$work/results" 2>/dev/null || true
fail=0
[ "$ran" -eq 0 ] || { echo "FAIL: the window run ended with status $ran"; fail=1; }
grep -q '^FAIL' "$work/results" 2>/dev/null && fail=1
[ -s "$work/results" ] || { echo "FAIL: the window run checked nothing"; fail=1; }
check() {
  if grep -Eq "$1" "$work/calls"; then echo "ok: $2"; else echo "FAIL: $2"; fail=1; fi
}
check "^begin edit 9\$" "begin edit of Trigger Level"
check "^automate 9 " "automation of Trigger Level"
check "^end edit 9\$" "end edit of Trigger Level"
order=$(grep -E "^(begin edit|automate|end edit) 9( |\$)" "$work/calls" | sed -E 's/^(begin edit|automate|end edit).*/\1/' | uniq | tr '\n' ',')
[ "$order" = "begin edit,automate,end edit," ] && echo "ok: bracket order" || { echo "FAIL: order $order"; fail=1; }
expected=$(awk -v y="$dragY" 'BEGIN { printf "%.4f", 1 - (y - 35) / 123 }')
value=$(awk '$1 == "value" && $2 == 9 { printf "%.4f", $3 }' "$work/calls")
[ "$value" = "$expected" ] && echo "ok: Trigger Level $value" || { echo "FAIL: Trigger Level '$value', expected $expected"; fail=1; }
exit $fail
