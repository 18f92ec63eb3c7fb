#!/usr/bin/env bash
# Seeds for the chunk fuzz target: a program record of its own, the older record, and the record
# with sample parts naming files this script writes beside the corpus, some followed by the part of
# the parameters after the record's.
# usage: seed.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
samples=$(cd "$out/.." && pwd)/fuzz_set_chunk-samples
mkdir -p "$samples"
sox -D -n -r 44100 -c 1 -b 16 "$samples/a.wav" synth 0.01 sine 200
sox -D -n -r 22050 -c 2 -t aiff -b 24 "$samples/b.aif" synth 0.01 sine 300

u32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
half() { for _ in $(seq "$1"); do printf '\x00\x00\x00\x3f'; done; }  # float 0.5
record() {
  half 22      # values
  half 27      # sample settings
  half 8       # velocity splits
  printf 'Init'; head -c 20 /dev/zero
  printf 'DRLT210\x00'
}
part() {
  printf 'DRSP'; u32 1; u32 $#
  for path in "$@"; do u32 "${#path}"; printf %s "$path"; done
}
params() {  # the parameter part with N values of 0.5
  printf 'DRPX'; u32 1; u32 "$1"; half "$1"
}
record >"$out/record"
head -c 252 "$out/record" >"$out/older-record"
{ record; part; } >"$out/no-samples"
{ record; part "$samples/a.wav"; } >"$out/one-sample"
{ record; part "$samples/a.wav" "$samples/missing.wav" "$samples/b.aif"; } >"$out/three-samples"
{ record; part; params 2; } >"$out/parameters"
{ record; part "$samples/a.wav"; params 2; } >"$out/one-sample-parameters"
{ record; part; params 3; } >"$out/later-parameters"
