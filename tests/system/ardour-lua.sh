#!/usr/bin/env bash
# Runs a script in Ardour's headless Lua session (ardour7-lua). Ardour 7.3 corrupts its own heap at
# the end of headless exports and when it closes a session, with or without any plug-in, and the
# process then dies by a signal (glibc's abort, 134, or SIGSEGV, 139). A run that died by a signal, or
# hung, is run again, at most 10 times in all (ARDOUR_LUA_ATTEMPTS; on a loaded machine about one export
# process in four dies), and every retry is printed with the status and the last lines the run printed.
# Any other status is the script's own answer and ends the run: a wrong export stays a failure.
# usage: ardour-lua.sh [--fresh DIR | --from SOURCE DIR] SCRIPT.lua ARGS...
#   --fresh: DIR is removed before each attempt; --from: DIR is a new copy of SOURCE in each attempt.
set -uo pipefail
fresh="" source=""
if [ "${1:-}" = "--fresh" ]; then
  fresh=$2
  shift 2
elif [ "${1:-}" = "--from" ]; then
  source=$2 fresh=$3
  shift 3
fi
attempts=${ARDOUR_LUA_ATTEMPTS:-10}
seconds=${ARDOUR_LUA_SECONDS:-120}
command -v ardour7-lua >/dev/null || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((attempt = 1; ; attempt++)); do
  [ -z "$fresh" ] || rm -rf "$fresh"
  [ -z "$source" ] || cp -a "$source" "$fresh" || exit 1
  # The filter drops two kinds of noise Ardour prints on every run.
  timeout -k 10 "$seconds" ardour7-lua "$@" 2>&1 |
    grep --line-buffered -v -e '^\[ERROR\]: Ignored format' -e 'call-slot' | tee "$log"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 124 ]; then
    why="hung (no end after $seconds s)"
  elif [ "$status" -gt 128 ]; then
    why="died by signal $((status - 128)) (exit $status)"
  else
    exit "$status"
  fi
  if [ "$attempt" -ge "$attempts" ]; then
    echo "ardour7-lua $(basename "$1") ${*:2}: $why on attempt $attempt of $attempts; giving up"
    exit 1
  fi
  echo "RETRY: ardour7-lua $(basename "$1") ${*:2} $why on attempt $attempt of $attempts; its last lines:"
  tail -n 3 "$log" | sed 's/^/    /'
done
