#!/usr/bin/env bash
# An editor in a real window: plughost shows it under Xvfb, xdotool drags a knob up by 19 pixels
# (a fifth of its 95-pixel range), and the host must see the edit bracket, the automation and the
# new value through getParameter. A Windows plughost (.exe) runs under Wine, its window a Win32 one.
# usage: editor-window.sh X_CLOSE_WINDOW PLUGHOST PLUGIN KNOB_X KNOB_Y PARAMETER START_VALUE [WINEPREFIX]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Inside the X server: the script runs itself with --drive.
if [ "${1:-}" = "--drive" ]; then
  shift
  close=$1 work=$2 x=$3 y=$4 param=$5
  shift 5
  # The files exist before the host starts, so that reading them never races its start.
  : >"$work/calls.txt"
  : >"$work/errors.txt"
  # The time limit only bounds a host that is not closed; the test closes the window when done.
  "$@" --window --seconds 60 --calls >"$work/calls.txt" 2>"$work/errors.txt" &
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
  sleep 0.5  # the first idles draw the window
  x=$((ox + x)) y=$((oy + y))
  # Pauses longer than the host's 33 ms idle, so each step is seen by the editor's mouse loop.
  xdotool mousemove "$x" "$y" sleep 0.3 mousedown 1 sleep 0.4 mousemove "$x" $((y - 10)) sleep 0.3 \
    mousemove "$x" $((y - 19)) sleep 0.4 mouseup 1
  # The editor reads the mouse in its own idles: close the window once the host saw the edit end.
  for _ in $(seq 400); do
    tr -d '\r' <"$work/calls.txt" | grep -q "^end edit $param\$" && break
    sleep 0.05
  done
  for window in $(xdotool search --name '^plughost: ' 2>/dev/null || true); do
    "$close" "$window" || true
  done
  status=0
  wait "$host" || status=$?
  # Wine's own processes would outlive the X server and keep the prefix's desktop without it.
  [ -z "${WINEPREFIX:-}" ] || wineserver -k >/dev/null 2>&1 || true
  exit $status
fi

close=$1 plughost=$2 plugin=$3 knobX=$4 knobY=$5 param=$6 start=$7
command -v xdotool >/dev/null || { echo "xdotool is not installed"; exit 1; }
run=("$plughost")
if [[ "$plughost" == *.exe ]]; then
  # shellcheck source=wine-env.sh
  source "$here/wine-env.sh"
  wine_setup "$plughost" "${8:?a Wine prefix is needed for a Windows plughost}"
  run=("${winerun[@]}" "$plughost")
  # A wineserver left from a run without a display keeps its desktop without one, and windows of
  # later programs in the prefix would fail; this test holds the prefix alone, so end it.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ran=0
"$here/x-display.sh" "$0" --drive "$close" "$work" "$knobX" "$knobY" "$param" "${run[@]}" editor "$plugin" || ran=$?

tr -d '\r' <"$work/calls.txt" >"$work/calls"
cat "$work/calls" "$work/errors.txt"
expected=$(awk -v s="$start" 'BEGIN { printf "%.4f", s + 0.2 }')
fail=0
[ "$ran" -eq 0 ] || { echo "FAIL: the window run ended with status $ran"; fail=1; }
check() {
  if grep -Eq "$1" "$work/calls"; then echo "ok: $2"; else echo "FAIL: $2"; fail=1; fi
}
check "^begin edit $param\$" "begin edit $param"
check "^automate $param " "automation of $param"
check "^end edit $param\$" "end edit $param"
# The edit bracket encloses the automation.
order=$(grep -E "^(begin edit|automate|end edit) $param( |\$)" "$work/calls" | sed -E 's/^(begin edit|automate|end edit).*/\1/' | uniq | tr '\n' ',')
[ "$order" = "begin edit,automate,end edit," ] && echo "ok: bracket order" || { echo "FAIL: order $order"; fail=1; }
value=$(awk -v p="$param" '$1 == "value" && $2 == p { printf "%.4f", $3 }' "$work/calls")
[ "$value" = "$expected" ] && echo "ok: value $value" || { echo "FAIL: value '$value', expected $expected"; fail=1; }
exit $fail
