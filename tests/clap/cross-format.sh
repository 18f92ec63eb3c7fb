#!/usr/bin/env bash
# The same plug-in through VST 2.x and through CLAP, held to the same bytes: Prickel's renders over
# tempos, song positions, block sizes and rates; program chunks moving between the formats (a chunk
# saved through one loads through the other to the same render, and both save the same bytes); and
# the editors' pictures, drawn headless.
#
# usage: cross-format.sh prickel PLUGHOST PRICKEL_VST PRICKEL_CLAP
#        cross-format.sh chunks PLUGHOST DRUMLET2_VST DRUMLET2_CLAP PRICKEL_VST PRICKEL_CLAP
#        cross-format.sh editors PLUGHOST DRUMLET2_VST DRUMLET2_CLAP PRICKEL_VST PRICKEL_CLAP
# A host ending in .exe runs under Wine's loader of its architecture, in the WINEPREFIX of the
# environment. Renders that differ are left in DIR with --keep DIR (before the mode).
set -euo pipefail
export LC_ALL=C
keep=""
if [ "${1:-}" = "--keep" ]; then
  keep=$(mkdir -p "$2" && cd "$2" && pwd)
  shift 2
fi
mode=${1:-}
usage() {
  sed -n '/^# usage/,/^# A host/s/^# \{0,1\}//p' "$0" | sed '$d'
  exit 2
}
case "$mode" in
  prickel) [ $# -eq 4 ] || usage ;;
  chunks | editors) [ $# -eq 6 ] || usage ;;
  *) usage ;;
esac
host=$(realpath "$2")
files=()
for f in "${@:3}"; do files+=("$(realpath "$f")"); done

loader=""
if [[ $host == *.exe ]]; then
  offset=$(od -An -t u4 -j 60 -N 4 "$host" | tr -d ' ')
  if [ "$(od -An -t x2 -j $((offset + 4)) -N 2 "$host" | tr -d ' ')" = 8664 ]; then loader=/usr/lib/wine/wine64; else loader=wine; fi
  if [ -n "${WINEPREFIX:-}" ] && [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDEBUG=-all WINELOADER=$loader $loader wineboot -i >/dev/null 2>&1 || true
  fi
fi
# plughost itself; under Wine a run that ends without a line of plughost's own is Wine failing to
# start the process, and is tried again.
plughost() {
  local attempt status
  for attempt in 1 2 3 4 5; do
    status=0
    if [ -n "$loader" ]; then
      WINEDEBUG=-all WINELOADER=$loader $loader "$host" "$@" >out.txt 2>errors.txt || status=$?
    else
      "$host" "$@" >out.txt 2>errors.txt || status=$?
    fi
    [ "$status" -eq 0 ] && return 0
    [ -n "$loader" ] && ! grep -q '^plughost: ' errors.txt && [ "$attempt" -lt 5 ] || break
  done
  echo "plughost $* ended with status $status:"
  tail -n 5 errors.txt | sed 's/^/  /'
  return 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
count=0
# Two files that must be the same bytes; the name says which check.
same() {
  count=$((count + 1))
  if ! cmp -s "$2" "$3"; then
    echo "differs: $1"
    cmp "$2" "$3" | head -1 || true
    if [ -n "$keep" ]; then cp "$2" "$keep/$1.a" && cp "$3" "$keep/$1.b"; fi
    failed=1
  fi
}

if [ "$mode" = prickel ]; then
  vst=${files[0]} clap=${files[1]}
  # A pattern with spikes and flams on several steps, and the settings that move them.
  pattern=(--set "Level 0=1" --set "Level 3=0.5" --set "Level 4=0.8" --set "Level 8=0.6" --set "Level 11=0.3"
    --set "Level 12=0.4" --set "Flam 4=1" --set "Flam 11=1")
  cases=(
    "defaults|--seconds 3"
    "pattern|--seconds 3"
    "tempo-60|--seconds 4 --tempo 60"
    "tempo-173.5|--seconds 3 --tempo 173.5 --block 333"
    "tempo-300|--seconds 2 --tempo 300 --block 64"
    "start-1.5|--seconds 3 --start 1.5"
    "start-before-0|--seconds 3 --start -0.25 --block 100"
    "start-far|--seconds 2 --start 1000.125 --tempo 137"
    "start-near-a-step|--seconds 2 --start 7.99999 --block 4096"
    "rate-48k|--seconds 2 --rate 48000"
    "rate-96k|--seconds 2 --rate 96000 --tempo 91"
    "swing-flam|--seconds 3 --set \"Swing Amount=0.6\" --set \"Flam Amount=0.9\""
    "humanize|--seconds 3 --set Humanize=0.4 --block 512"
    "unit-loop-offset|--seconds 3 --set Unit=0.25 --set \"Loop Len=0.2\" --set \"Step Offset=0.1\""
    "unit-fine|--seconds 2 --set Unit=1 --tempo 150 --block 256"
  )
  for entry in "${cases[@]}"; do
    name=${entry%%|*}
    eval "args=(${entry#*|})"
    [ "$name" = defaults ] || args+=("${pattern[@]}")
    plughost render "$vst" --out vst.wav "${args[@]}" || { failed=1; continue; }
    plughost render "$clap" --out clap.wav "${args[@]}" || { failed=1; continue; }
    same "prickel.$name" vst.wav clap.wav
  done
elif [ "$mode" = editors ]; then
  # Each editor after a few idles, with a knob of its own moved.
  for entry in "drumlet2|${files[0]}|${files[1]}|--set Hold time=0.7" "prickel|${files[2]}|${files[3]}|--set Level 3=0.7"; do
    IFS='|' read -r name vst clap set <<<"$entry"
    plughost editor "$vst" --png vst.png --idle 3 --set "${set#--set }" || { failed=1; continue; }
    plughost editor "$clap" --png clap.png --idle 3 --set "${set#--set }" || { failed=1; continue; }
    same "$name.editor" vst.png clap.png
  done
else
  drumletVst=${files[0]} drumletClap=${files[1]} prickelVst=${files[2]} prickelClap=${files[3]}
  sox -R -n -r 44100 -c 2 -b 16 kick.wav synth 0.25 sine 60-40 fade 0 0.25 0.2
  sox -R -n -r 44100 -c 1 -b 16 hit.wav synth 0.08 sine 70 fade 0 0.08 0.06
  sox -R -n -r 44100 -c 1 -b 16 rest.wav trim 0 0.3
  sox -R hit.wav rest.wav hit.wav rest.wav hit.wav rest.wav drums.wav
  drumlet=(--sample kick.wav --set "Multi Mode=0.8" --set "Trigger Level=0.1" --set "Lookahead=0.3"
    --set "Hit Note=0.2890625" --set "Peak Gain=0.7")
  prickel=(--set "Level 0=1" --set "Level 6=0.5" --set "Swing Amount=0.3" --set "Loop Len=0.5")
  # name | format that saves | the other format | what the chunk is saved with | what is rendered
  for pair in "drumlet2|$drumletVst|$drumletClap" "prickel|$prickelVst|$prickelClap"; do
    IFS='|' read -r name vst clap <<<"$pair"
    if [ "$name" = drumlet2 ]; then set=("${drumlet[@]}") input=(--in drums.wav); else set=("${prickel[@]}") input=(--seconds 2); fi
    plughost chunk "$vst" --save vst.chunk "${set[@]}" || { failed=1; continue; }
    plughost chunk "$clap" --save clap.chunk "${set[@]}" || { failed=1; continue; }
    same "$name.chunk-bytes" vst.chunk clap.chunk
    for saved in vst clap; do
      for format in vst clap; do
        file=${!format}
        plughost render "$file" --chunk "$saved.chunk" "${input[@]}" --out "$format.wav" \
          --hits-out "$format.mid" || { failed=1; continue 2; }
      done
      same "$name.$saved-chunk-render" vst.wav clap.wav
      same "$name.$saved-chunk-hits" vst.mid clap.mid
    done
  done
fi
if [ $failed -eq 0 ]; then echo "all $count cross-format checks identical"; fi
exit $failed
