#!/usr/bin/env bash
# Seeds for Prickel's chunk fuzz target: the chunk of a new instance, one with every value at 1, and
# one byte short.
# usage: seed.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
values=$((71 + 2 * 32 * 16))
floats() { for _ in $(seq "$values"); do printf "$1"; done; }
floats '\x00\x00\x00\x3f' >"$out/all-half"
floats '\x00\x00\x80\x3f' >"$out/all-one"
head -c $((4 * values - 1)) "$out/all-half" >"$out/one-short"
