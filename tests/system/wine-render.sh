#!/usr/bin/env bash
# The Windows build under Wine must render exactly the samples the Linux build renders: a drum track
# made with sox, its hits replaced by a sample, with MIDI notes on top; once at the defaults and once
# with every filter, pitch and velocity modulation, nine samples stacked, and a block longer than
# announced.
# usage: wine-render.sh WINDOWS_PLUGHOST.exe WINDOWS_PLUGIN.dll LINUX_PLUGHOST LINUX_PLUGIN.so PREFIX_DIR
set -euo pipefail
winhost=$(realpath "$1") windll=$(realpath "$2") linuxhost=$3 linuxso=$4 prefix=$5
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

# shellcheck source=wine-env.sh
source "$(dirname "$0")/wine-env.sh"
wine_setup "$winhost" "$prefix"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
sox -n -r 44100 -c 1 -b 16 hit.wav synth 0.08 sine 70 fade 0 0.08 0.06
sox -n -r 44100 -c 2 -b 16 rest.wav trim 0 0.17
sox hit.wav -c 2 hit2.wav
sox hit2.wav rest.wav hit2.wav rest.wav hit2.wav rest.wav hit2.wav rest.wav drums.wav
sox -n -r 48000 -c 2 -b 24 kick.wav synth 0.3 sine 50-40 fade 0 0.3 0.25
layers=()
for k in 1 2 3 4 5 6 7 8 9; do
  sox -n -r 44100 -c $((k % 2 + 1)) -b 16 "layer$k.wav" synth 0.4 square $((40 * k)) fade 0 0.4 0.3
  layers+=(--sample "layer$k.wav")
done

renders=(
  "--sample kick.wav --set 20=0 --note 0.3:36:100 --note 0.6:40:20:0.05"
  "${layers[*]} --set 0=0.2 --set 1=0.6 --set 3=0.7 --set 6=0.6 --set 8=0.4 --set 12=0.3 --set 16=0.6
   --set 17=0.8 --set 18=0.8 --set 19=0.5 --set 10=1 --block 700 --note 0.5:38:127:0.2"
)
failed=0
for k in "${!renders[@]}"; do
  # shellcheck disable=SC2086
  "$linuxhost" render "$linuxso" --in drums.wav --out "linux$k.wav" ${renders[$k]}
  # shellcheck disable=SC2086
  "${winerun[@]}" "$winhost" render "$windll" --in drums.wav --out "windows$k.wav" ${renders[$k]} 2>/dev/null
  peak=$(sox "linux$k.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  if ! awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }'; then
    echo "render $k: no sample was heard (peak $peak)"
    failed=1
  elif cmp -s "linux$k.wav" "windows$k.wav"; then
    echo "render $k: identical, $(stat -c %s "linux$k.wav") bytes"
  else
    echo "render $k: the Windows build renders other samples"
    cmp "linux$k.wav" "windows$k.wav" | head -1 || true
    failed=1
  fi
done
exit $failed
