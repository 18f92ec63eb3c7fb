#!/usr/bin/env bash
# Ardour 7 headless with both plug-ins as VST 3 beside their VST 2.x builds, in one session: Drumlet2
# (two samples and a look-ahead latency, as one preset chunk put into each format's saved state) on a
# drum loop, Prickel (a pattern set through the host) from the transport. Exported, saved, loaded in
# a new process and exported again. Holds each VST 3 export to the VST 2.x track's, sample for
# sample, and to itself after reloading; Drumlet2's to plughost's render of the chunk with its latency
# compensated as Ardour compensates it; and the chunk Ardour saved for the VST 3 build to the one it
# saved for the VST 2.x build, byte for byte.
# usage: ardour-vst3.sh PLUGHOST DRUMLET2.so PRICKEL.so DRUMLET2.vst3 PRICKEL.vst3 WORK
set -euo pipefail
plughost=$1 d2=$2 p2=$3 d3=$4 p3=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
system=$(cd "$here/../system" && pwd)
root=$(cd "$here/../.." && pwd)
for scanner in ardour-vst-scanner ardour-vst3-scanner; do
  [ -x "/usr/lib/ardour7/$scanner" ] || { echo "Ardour 7 is not installed (package ardour)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"/{vst,vst3,home,material,export1,export2}
work=$(cd "$work" && pwd)
export HOME=$work/home LXVST_PATH=$work/vst VST3_PATH=$work/vst3

# Ardour 7 loads plug-ins only from its scan cache, taking an entry only when it is newer than the
# plug-in: our copies, dated back, scanned into the fresh home's cache.
cp "$d2" "$work/vst/Drumlet2.so"
cp "$p2" "$work/vst/Prickel.so"
cp -r "$d3" "$p3" "$work/vst3/"
find "$work/vst" "$work/vst3" -exec touch -h -d '-1 minute' {} +
for plugin in "$work"/vst/*.so; do LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -q -f "$plugin"; done
for bundle in "$work"/vst3/*.vst3; do LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$bundle"; done
mkdir -p "$HOME/.config/ardour7/export"
cp "$system/ardour-float-export.preset" "$HOME/.config/ardour7/export/float.preset"

material=$work/material
bash "$root/scripts/make-drum-loop.sh" "$material"
sox -n -r 44100 -b 16 -c 1 "$material/snap.wav" synth 0.3 noise bandpass 2500 800 fade q 0.001 0.3 0.25 gain -3
frames=$(soxi -s "$material/drumloop.wav")

# The preset: the record with both samples in turn and a quieter dry sound, the sample part naming the
# two files, and the parameter part with "Lookahead", so that the track has a latency to compensate.
u32le() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) \
    $((($1 >> 24) & 255)))"
}
"$plughost" chunk "$d2" --save "$work/record.chunk" --program --set "Multi Mode=0.2" --set "Dry Level=0.3" \
  --set "Lookahead=0.6" >/dev/null
{
  head -c 260 "$work/record.chunk"
  printf DRSP
  u32le 1
  u32le 2
  for sample in "$material/kick-sample.wav" "$material/snap.wav"; do
    u32le ${#sample}
    printf %s "$sample"
  done
  tail -c +273 "$work/record.chunk"  # after the record and its empty sample part
} >"$work/preset.chunk"
"$plughost" render "$d2" --in "$material/drumloop.wav" --chunk "$work/preset.chunk" --block 1024 \
  --out "$work/plughost-drums.wav" | grep -q "compensated" || { echo "FAIL: the preset has no latency"; exit 1; }

ardour_lua() { "$system/ardour-lua.sh" "$here/ardour-vst3.lua" "$@"; }
"$system/ardour-lua.sh" --fresh "$work/session" "$here/ardour-vst3.lua" create "$work" "$frames"

# The loop as the placeholder regions' files; the preset as each Drumlet2's saved state.
audiofiles=$work/session/interchange/session/audiofiles
for file in "$audiofiles"/drums2*%L.wav "$audiofiles"/drums3*%L.wav; do
  sox "$material/drumloop.wav" -e floating-point -b 32 "$file" remix 1
  sox "$material/drumloop.wav" -e floating-point -b 32 "${file%\%L.wav}%R.wav" remix 2
done
rm -rf "$work/session/peaks"/*
python3 "$here/ardour-chunk.py" put "$work/session/session.ardour" "$work/preset.chunk"

for pass in 1 2; do
  for track in drums2 drums3 spikes2 spikes3; do ardour_lua export "$work" "$frames" "$pass" "$track"; done
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
raw() { sox -V1 "$1" -t f32 -; }
same() { cmp -s <(raw "$1") <(raw "$2"); }
for name in drums spikes; do
  same "$work/export1/${name}2.wav" "$work/export1/${name}3.wav" && echo "ok: $name through VST 3 as through VST 2.x" ||
    fail "$name: the VST 3 export differs from the VST 2.x one"
  same "$work/export1/${name}3.wav" "$work/export2/${name}3.wav" && echo "ok: $name through VST 3 the same after reloading" ||
    fail "$name: the VST 3 export after reloading differs"
done
same "$work/export1/drums3.wav" "$work/plughost-drums.wav" && echo "ok: Drumlet2's latency compensated as plughost does" ||
  fail "Drumlet2's VST 3 export differs from plughost's render"
for name in drums3 spikes3; do
  peak=$(sox -V1 "$work/export1/$name.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
  awk -v p="$peak" 'BEGIN { exit !(p > 0.2) }' || fail "the $name export is silent (peak $peak)"
done
latency2=$(awk '$1 == "drums2" && $2 == "latency" { print $3 }' "$work/export2/parameters.txt")
latency3=$(awk '$1 == "drums3" && $2 == "latency" { print $3 }' "$work/export2/parameters.txt")
[ -n "$latency3" ] && [ "$latency3" -gt 0 ] && [ "$latency3" = "$latency2" ] &&
  echo "ok: Ardour sees the latency of $latency3 samples through both" || fail "latencies: VST 2.x $latency2, VST 3 $latency3"
cmp -s "$work/export1/parameters.txt" "$work/export2/parameters.txt" && echo "ok: the parameters came back" ||
  fail "the parameters differ after reloading"
python3 "$here/ardour-chunk.py" get "$work/session/session.ardour" "$work/saved" || fail "cannot read the saved states"
cmp -s "$work/saved.vst2" "$work/saved.vst3" && echo "ok: Ardour saved the same chunk for both formats" ||
  fail "the chunks saved for VST 2.x and VST 3 differ"
cmp -s <(tail -c +261 "$work/saved.vst3") <(tail -c +261 "$work/preset.chunk") || fail "the saved chunk lost the samples"
[ "$failures" -eq 0 ] || exit 1
echo "Ardour VST 3 session: each export as the VST 2.x one and as after reloading"
