#!/usr/bin/env bash
# Loads each installed plug-in with the installed plughost: what a host sees, and a short render.
# PLUGIN: a VST 2.x library's name (NAME.so in the folder), or a VST 3 bundle's (NAME.vst3).
# usage: load-plugins.sh PLUGHOST VST_FOLDER WORK PLUGIN,PLUGIN...
set -euo pipefail
plughost=$1 vst=$2 work=$3
IFS=, read -r -a plugins <<<"$4"

sox -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 0.25 sine 60 fade q 0 0.25 0.2
for plugin in "${plugins[@]}"; do
  file=$vst/$plugin.so
  [[ $plugin == *.vst3 ]] && file=$vst/$plugin
  info=$("$plughost" info "$file")
  grep -qx "name: ${plugin%.vst3}" <<<"$info" || { echo "$file: plughost sees no ${plugin%.vst3}"; echo "$info"; exit 1; }
  "$plughost" render "$file" --in "$work/in.wav" --out "$work/$plugin.wav" --tempo 120 >/dev/null
  frames=$(soxi -s "$work/$plugin.wav" 2>/dev/null)
  [ "$frames" -eq 11025 ] || { echo "$file rendered $frames frames, not 11025"; exit 1; }
  echo "ok: $file loads and renders"
done
