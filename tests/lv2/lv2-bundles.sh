#!/usr/bin/env bash
# The LV2 bundles as Debian's LV2 tools see them: lv2ls finds both plug-ins, lv2info lists every port
# (one per parameter with the parameter's name, the audio pins, latency and the event ports) without
# a complaint, and lv2apply renders through each bundle exactly what plughost renders through the
# VST build with the same settings.
# usage: lv2-bundles.sh BUNDLES_DIR PLUGHOST DRUMLET2_VST PRICKEL_VST WORK_DIR
set -euo pipefail
bundles=$(realpath "$1") plughost=$(realpath "$2") drumlet=$(realpath "$3") prickel=$(realpath "$4") work=$5
export LV2_PATH=$bundles LC_ALL=C
mkdir -p "$work" && cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

listed=$(lv2ls 2>lv2ls.err)
expected=$'urn:morvane:lv2:Drumlet2\nurn:morvane:lv2:Prickel'
[ "$listed" = "$expected" ] || fail "lv2ls lists: $listed"
[ ! -s lv2ls.err ] || fail "lv2ls complains: $(cat lv2ls.err)"

for pair in "Drumlet2:$drumlet" "Prickel:$prickel"; do
  name=${pair%%:*} vst=${pair#*:}
  "$plughost" info "$vst" >"$name.vst-info"
  lv2info "urn:morvane:lv2:$name" >"$name.lv2-info" 2>"$name.lv2-err" || fail "lv2info $name failed"
  [ ! -s "$name.lv2-err" ] || fail "lv2info $name complains: $(head -3 "$name.lv2-err")"
  ins=$(sed -n 's/^inputs: //p' "$name.vst-info")
  outs=$(sed -n 's/^outputs: //p' "$name.vst-info")
  params=$(sed -n 's/^parameters: //p' "$name.vst-info")
  ports=$(grep -c '^	Port [0-9]*:$' "$name.lv2-info")
  midi=0
  if grep -q '^midi input: yes' "$name.vst-info"; then midi=1; fi
  # A plug-in that sends MIDI (Drumlet2's "Hit Note") has a MIDI output after it.
  midiOut=0
  if grep -q 'Symbol:      midi_out' "$name.lv2-info"; then midiOut=1; fi
  # Drumlet2's key input (the other microphones) is a side-chain pair after them.
  keys=0
  if grep -q 'Symbol:      key_l' "$name.lv2-info"; then keys=2; fi
  [ "$ports" -eq $((ins + outs + params + 3 + midi + midiOut + keys)) ] || fail "$name: $ports ports for $ins in, $outs out, $params parameters"
  # Every parameter by its name, as a control input port in the parameter's place.
  while IFS='|' read -r index pname _; do
    index=${index// /} pname=${pname# } pname=${pname% }
    port=$((ins + outs + index))
    block=$(awk -v p="	Port $port:" '$0 == p {on = 1; next} /^	Port [0-9]+:$/ {on = 0} on' "$name.lv2-info")
    grep -qx "		Name:        $pname" <<<"$block" || fail "$name: port $port is not \"$pname\""
    grep -q 'ControlPort' <<<"$block" || fail "$name: port $port is no control port"
  done < <(grep -E '^ +[0-9]+ \|' "$name.vst-info")
  grep -q 'Has latency:       yes' "$name.lv2-info" || fail "$name reports no latency port"
  grep -q 'Symbol:      events_in' "$name.lv2-info" || fail "$name has no event input"
  grep -q 'Symbol:      events_out' "$name.lv2-info" || fail "$name has no event output"
  [ "$midi" -eq 0 ] || grep -q 'Symbol:      midi_in' "$name.lv2-info" || fail "$name has no MIDI input"
done
# lv2info leaves out what an event port takes: the description says it.
grep -B2 -A4 'atom:supports midi:MidiEvent' "$bundles/Drumlet2.lv2/Drumlet2.ttl" | grep -q '"midi_in"' || fail "Drumlet2's MIDI input takes no MIDI"
grep -q 'Symbol:      midi_out' Drumlet2.lv2-info || fail "Drumlet2 has no MIDI output"
grep -B2 -A4 'atom:supports midi:MidiEvent' "$bundles/Drumlet2.lv2/Drumlet2.ttl" | grep -q '"midi_out"' || fail "Drumlet2's MIDI output sends no MIDI"
! grep -q 'Symbol:      midi_out' Prickel.lv2-info || fail "Prickel has a MIDI output"
grep -q 'atom:supports time:Position' "$bundles/Prickel.lv2/Prickel.ttl" || fail "Prickel's control input takes no transport"
grep -q 'lv2core#enumeration' Drumlet2.lv2-info || fail "Drumlet2 shows no enumeration"

# A drum-like stereo track: a low thump and a pulsing noise, the same on every run.
sox -R -n -r 44100 -c 2 -b 32 -e floating-point track.wav synth 1.5 sine 60 : synth 1.5 pinknoise vol 0.5 tremolo 4 90
# lv2apply maps a file's channels onto every audio input: Drumlet2's two key inputs take silence.
sox -R -M track.wav "|sox -R -n -r 44100 -c 2 -b 32 -e floating-point -p trim 0 1.5" -c 4 track-with-key.wav

# name | plug-in | lv2apply controls | plughost settings (plug-in values 0 to 1)
renders=(
  "defaults|Drumlet2||"
  "listen-ends|Drumlet2|filter_listen 1 pretrigger_gain 24 peak_gain -24 lowcut_freq 12000 dry_level 200 play_mode 2|Filter Listen=1;PreTrigger Gain=1;Peak Gain=0;LowCut Freq=1;Dry Level=1;Play Mode=1"
  "dry-off|Drumlet2|dry_level 0 multi_mode 5|Dry Level=0;Multi Mode=1"
  "prickel-defaults|Prickel||"
)
for entry in "${renders[@]}"; do
  IFS='|' read -r rname plugin controls sets <<<"$entry"
  vst=$drumlet
  [ "$plugin" = Prickel ] && vst=$prickel
  lv2args=()
  read -r -a words <<<"$controls"
  for ((i = 0; i < ${#words[@]}; i += 2)); do lv2args+=(-c "${words[i]}" "${words[i + 1]}"); done
  hostargs=()
  IFS=';' read -r -a assignments <<<"$sets"
  for a in "${assignments[@]}"; do [ -n "$a" ] && hostargs+=(--set "$a"); done
  lv2in=track.wav
  [ "$plugin" = Drumlet2 ] && lv2in=track-with-key.wav
  lv2apply -i "$lv2in" -o "$rname.lv2.wav" "${lv2args[@]}" "urn:morvane:lv2:$plugin" || fail "lv2apply $rname failed"
  "$plughost" render "$vst" --in track.wav --out "$rname.vst.wav" "${hostargs[@]}" >/dev/null || fail "render $rname failed"
  sox -V1 "$rname.lv2.wav" -t f32 "$rname.lv2.raw" && sox -V1 "$rname.vst.wav" -t f32 "$rname.vst.raw"
  cmp -s "$rname.lv2.raw" "$rname.vst.raw" || fail "lv2apply and plughost differ in $rname"
done
cmp -s defaults.lv2.raw listen-ends.lv2.raw && fail "the controls changed nothing"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "LV2 bundles: lv2ls, lv2info and ${#renders[@]} lv2apply renders as expected"
