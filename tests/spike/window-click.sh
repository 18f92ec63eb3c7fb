#!/usr/bin/env bash
# In a real X11 window (under Xvfb): a click on the level bar of step 3 changes that step's level as
# the host sees it. usage: window-click.sh PLUGHOST PRICKEL_PLUGIN X_CLOSE_WINDOW
set -euo pipefail
plughost=$1 plugin=$2 close=$3
command -v xdotool >/dev/null || { echo "xdotool is not installed (bash scripts/setup.sh)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Step 3's bar spans x 69..80 and y 13..80 of the editor: 16 pixels below its top gives 1 - 16/65.
# The host's time limit only bounds a window that is not closed; the session closes it after the edit.
cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
plughost=$1 plugin=$2 close=$3 out=$4
"$plughost" editor "$plugin" --window --calls --seconds 60 >"$out" &
host=$!
window=$(timeout 60 xdotool search --sync --name '^plughost: Prickel$' | head -n 1)
sleep 0.5
xdotool mousemove --window "$window" 75 29 click 1
# The editor reads the mouse in its own idles: close the window once the host saw the edit.
for _ in $(seq 400); do
  grep -q '^automate 3 ' "$out" && break
  sleep 0.05
done
"$close" "$window" || true
wait "$host"
SESSION
"$(dirname "$0")/../system/x-display.sh" bash "$work/session.sh" "$plughost" "$plugin" "$close" "$work/calls.txt"

cat "$work/calls.txt"
if grep -qx "value 3 0.753846 0" "$work/calls.txt"; then
  echo "ok: the host sees Level 3 at 0.753846"
  exit 0
fi
echo "the click did not reach Level 3 as expected"
exit 1
