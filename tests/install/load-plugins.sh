#!/usr/bin/env bash
# Loads each installed plug-in with the installed plughost: what a host sees, and a short render.
# usage: load-plugins.sh PLUGHOST FOLDER WORK PLUGIN,PLUGIN... [SUFFIX]
# PLUGIN: a plug-in's name, whose file is NAME+SUFFIX in the folder; SUFFIX is the files' ending, .so
# (VST 2.x, unless given) or .clap. A VST 3 bundle is named whole (NAME.vst3).
set -euo pipefail
plughost=$1 vst=$2 work=$3 suffix=${5:-.so}
IFS=, read -r -a plugins <<<"$4"

sox -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 0.25 sine 60 fade q 0 0.25 0.2
for plugin in "${plugins[@]}"; do
  file=$vst/$plugin$suffix
  [[ $plugin == *.vst3 ]] && file=$vst/$plugin
  info=$("$plughost" info "$file")
  grep -qx "name: ${plugin%.vst3}" <<<"$info" || { echo "$file: plughost sees no ${plugin%.vst3}"; echo "$info"; exit 1; }
  "$plughost" render "$file" --in "$work/in.wav" --out "$work/$plugin.wav" --tempo 120 >/dev/null
  frames=$(soxi -s "$work/$plugin.wav" 2>/dev/null)
  [ "$frames" -eq 11025 ] || { echo "$file rendered $frames frames, not 11025"; exit 1; }
  echo "ok: $file loads and renders"
done
