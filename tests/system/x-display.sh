#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb takes the first free display itself and names it
# through -displayfd once it accepts clients, so tests started at the same time never share one
# (xvfb-run -a picks a free number first and starts the server after, and two tests can pick the same).
# usage: x-display.sh COMMAND ARGS...
set -euo pipefail
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (package xvfb)"; exit 1; }

dir=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
display=""
# The number comes with a newline once the server is ready; a loaded machine may take seconds.
for _ in $(seq 1200); do
  if grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; then
    display=$(head -n 1 "$dir/display")
    break
  fi
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "Xvfb did not start:"
  cat "$dir/xvfb.log"
  exit 1
fi
status=0
DISPLAY=:$display "$@" || status=$?
exit $status
