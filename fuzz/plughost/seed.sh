#!/usr/bin/env bash
# Seeds for the MIDI file fuzz target: files of both formats as sequencers write them, with tempo
# changes, running status, SMPTE time, a foreign chunk, and the cut and short files plughost warns of.
# usage: seed.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
byte() { printf "\\x$(printf %02x "$1")"; }
u16() { byte $(($1 >> 8)); byte $(($1 & 255)); }
header() { printf 'MThd\x00\x00\x00\x06'; u16 "$1"; u16 "$2"; u16 "$3"; }  # format, tracks, division
track() {  # the events, given as printf escapes
  local events
  events=$(mktemp)
  printf "$1" >"$events"
  printf 'MTrk\x00\x00'; u16 "$(wc -c <"$events")"; cat "$events"
  rm -f "$events"
}
notes='\x00\x90\x24\x64\x60\x80\x24\x00\x00\x99\x26\x5a\x30\x28\x40\x10\x26\x00\x00\xff\x2f\x00'
tempo='\x00\xff\x51\x03\x07\xa1\x20\x60\xff\x51\x03\x0f\x42\x40\x00\xff\x03\x02hi\x00\xff\x2f\x00'
other='\x00\xb0\x46\x40\x00\xe0\x00\x50\x00\xc0\x05\x00\xd0\x30\x00\xf0\x02\x7e\xf7\x00\xa0\x24\x10'
{ header 0 1 96; track "$notes"; } >"$out/format0"
{ header 1 2 480; track "$tempo"; track "$notes"; } >"$out/format1-tempo"
{ header 0 1 $((0xe728)); track "$other"; } >"$out/smpte-other-messages"
{ header 1 2 96; printf 'XTRA\x00\x00\x00\x02ab'; track "$notes"; track "$other"; } >"$out/foreign-chunk"
header 0 1 96 >"$out/header-only"
{ header 1 65535 96; track "$notes"; track "$tempo"; } >"$out/short-of-tracks"
