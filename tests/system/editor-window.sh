#!/usr/bin/env bash
# An editor in a real X11 window: plughost shows it under Xvfb, xdotool drags a knob up by 19 pixels
# (a fifth of its 95-pixel range), and the host must see the edit bracket, the automation and the
# new value through getParameter.
# usage: editor-window.sh PLUGHOST PLUGIN.so WINDOW_TITLE KNOB_X KNOB_Y PARAMETER START_VALUE
set -euo pipefail

# Inside the X server: the script runs itself with --drive.
if [ "${1:-}" = "--drive" ]; then
  shift
  plughost=$1 plugin=$2 title=$3 x=$4 y=$5 work=$6
  "$plughost" editor "$plugin" --window --seconds 6 --calls >"$work/calls.txt" 2>"$work/errors.txt" &
  host=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "$title" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "no window named $title"; kill "$host"; exit 1; }
  # Pauses longer than the host's 33 ms idle, so each step is seen by the editor's mouse loop.
  xdotool mousemove --window "$window" "$x" "$y" sleep 0.3 mousedown 1 sleep 0.4 \
    mousemove --window "$window" "$x" $((y - 10)) sleep 0.3 \
    mousemove --window "$window" "$x" $((y - 19)) sleep 0.4 mouseup 1 sleep 0.3
  wait "$host"
  exit
fi

plughost=$1 plugin=$2 title=$3 knobX=$4 knobY=$5 param=$6 start=$7
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

xvfb-run -a -s "-screen 0 800x600x24" "$0" --drive "$plughost" "$plugin" "$title" "$knobX" "$knobY" "$work"

cat "$work/calls.txt" "$work/errors.txt"
expected=$(awk -v s="$start" 'BEGIN { printf "%.4f", s + 0.2 }')
fail=0
check() {
  if grep -Eq "$1" "$work/calls.txt"; then echo "ok: $2"; else echo "FAIL: $2"; fail=1; fi
}
check "^begin edit $param\$" "begin edit $param"
check "^automate $param " "automation of $param"
check "^end edit $param\$" "end edit $param"
# The edit bracket encloses the automation.
order=$(grep -E "^(begin edit|automate|end edit) $param( |\$)" "$work/calls.txt" | sed -E 's/^(begin edit|automate|end edit).*/\1/' | uniq | tr '\n' ',')
[ "$order" = "begin edit,automate,end edit," ] && echo "ok: bracket order" || { echo "FAIL: order $order"; fail=1; }
value=$(awk -v p="$param" '$1 == "value" && $2 == p { printf "%.4f", $3 }' "$work/calls.txt")
[ "$value" = "$expected" ] && echo "ok: value $value" || { echo "FAIL: value '$value', expected $expected"; fail=1; }
exit $fail
