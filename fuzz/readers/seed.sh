#!/usr/bin/env bash
# Seeds for the reader fuzz targets: small files in every format sox writes that the readers accept,
# and a few layouts written byte by byte.
# usage: seed.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
synth=(synth 0.004 sine 440)
i=0
for opts in "-b 8 -e unsigned-integer" "-b 16 -e signed-integer" "-b 24 -e signed-integer" \
            "-b 32 -e signed-integer" "-b 32 -e floating-point" "-b 64 -e floating-point"; do
  for c in 1 2; do
    sox -D -n -r 8000 -c $c $opts "$out/seed-$i.wav" "${synth[@]}"; i=$((i + 1))
  done
done
for opts in "-t aiff -b 8" "-t aiff -b 16" "-t aiff -b 24" "-t aiff -b 32" \
            "-t aifc -b 32 -e floating-point" "-t aifc -b 64 -e floating-point"; do
  for c in 1 2; do
    sox -D -n -r 8000 -c $c $opts "$out/seed-$i.aif" "${synth[@]}"; i=$((i + 1))
  done
done
# An odd chunk with its pad byte before the data, and data before fmt.
printf 'RIFF\x32\x00\x00\x00WAVEjunk\x03\x00\x00\x00abc\x00fmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00data\x03\x00\x00\x00\x80\xc0\x40\x00' >"$out/odd.wav"
printf 'RIFF\x28\x00\x00\x00WAVEdata\x02\x00\x00\x00\x00\x80fmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00' >"$out/data-first.wav"
# AIFF-C with an empty compression name, sound before COMM, and an SSND offset.
printf 'FORM\x00\x00\x00\x3cAIFCSSND\x00\x00\x00\x0c\x00\x00\x00\x04\x00\x00\x00\x00\x3e\x80\x00\x00COMM\x00\x00\x00\x18\x00\x01\x00\x00\x00\x01\x00\x20\x40\x0e\xac\x44\x00\x00\x00\x00\x00\x00fl32\x00\x00' >"$out/aifc-fl32.aif"
