#!/usr/bin/env bash
# In a real X11 window (under Xvfb): a click on the level bar of step 3 changes that step's level as
# the host sees it. usage: window-click.sh PLUGHOST PRICKEL_PLUGIN
set -euo pipefail
plughost=$1 plugin=$2
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/setup.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Step 3's bar spans x 69..80 and y 13..80 of the editor: 16 pixels below its top gives 1 - 16/65.
cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
plughost=$1 plugin=$2 out=$3
"$plughost" editor "$plugin" --window --calls --seconds 6 >"$out" &
host=$!
window=$(timeout 10 xdotool search --sync --name '^plughost: Prickel$' | head -n 1)
sleep 0.5
xdotool mousemove --window "$window" 75 29 click 1
wait "$host"
SESSION
xvfb-run -a -s "-screen 0 800x600x24" bash "$work/session.sh" "$plughost" "$plugin" "$work/calls.txt"

cat "$work/calls.txt"
if grep -qx "value 3 0.753846 0" "$work/calls.txt"; then
  echo "ok: the host sees Level 3 at 0.753846"
  exit 0
fi
echo "the click did not reach Level 3 as expected"
exit 1
