#!/usr/bin/env bash
# Qtractor's plug-in scanner (Debian's Qtractor reads CLAP) lists each CLAP file as expected: its
# name, audio ins and outs, MIDI ins and outs, and an editor.
#
# usage: qtractor-scan.sh FILE.clap "NAME|AUDIO_INS:OUTS|MIDI_INS:OUTS" [FILE.clap EXPECTED]...
set -euo pipefail
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "Qtractor's scanner is not installed (scripts/setup.sh installs qtractor)"; exit 1; }
[ $# -ge 2 ] && [ $(($# % 2)) -eq 0 ] || { sed -n 's/^# usage: //p' "$0"; exit 2; }
failed=0
while [ $# -gt 0 ]; do
  file=$(realpath "$1") expected=$2
  shift 2
  # The scanner reads "TYPE:PATH" lines and prints one line per plug-in: TYPE|name|audio|midi|
  # parameters|flags|path|index|id.
  listed=$(printf 'CLAP:%s\n' "$file" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null || true)
  echo "$listed"
  line=$(grep -F "CLAP|$expected|" <<<"$listed" || true)
  if [ -z "$line" ]; then
    echo "not listed as CLAP|$expected: $file"
    failed=1
  elif ! cut -d'|' -f6 <<<"$line" | grep -qw GUI; then
    echo "listed without its editor: $file"
    failed=1
  fi
done
exit $failed
