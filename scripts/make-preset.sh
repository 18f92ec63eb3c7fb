#!/usr/bin/env bash
# Writes a Drumlet2 preset chunk that holds samples: the program record that plughost saves (with any
# --set applied), followed by the sample part ("DRSP", version 1, the count, then each path's length
# and bytes; integers little-endian). Load it with `plughost render --chunk` or in a DAW's preset slot.
# usage: make-preset.sh PLUGHOST DRUMLET2 OUT.chunk [--set NAME_OR_INDEX=VALUE]... -- SAMPLE...
set -euo pipefail
host=$1 plugin=$2 out=$3
shift 3
sets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sets+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ $# -le 9 ] || { echo "make-preset.sh: at most nine samples" >&2; exit 2; }

u32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
"$host" chunk "$plugin" --program --save "$tmp" "${sets[@]}" >/dev/null
{
  head -c 260 "$tmp"
  printf 'DRSP'
  u32 1
  u32 $#
  for path in "$@"; do
    path=$(realpath "$path")
    len=$(printf %s "$path" | wc -c)
    [ "$len" -ge 1 ] && [ "$len" -le 255 ] || { echo "make-preset.sh: $path is longer than 255 bytes" >&2; exit 2; }
    u32 "$len"
    printf %s "$path"
  done
} >"$out"
