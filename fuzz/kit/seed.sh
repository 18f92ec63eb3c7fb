#!/usr/bin/env bash
# Seeds for the uri-list fuzz target: lists as file managers send them.
# usage: seed.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
printf '\x40file:///home/user/kick%%20one.wav\r\nfile:///home/user/snare.aif\r\n' >"$out/two-files"
printf '\x10# comment\r\nfile://localhost/tmp/a.wav\r\nhttp://example.com/b.wav\r\nfile:/c.wav' >"$out/mixed"
printf '\x02file:///caf%%C3%%A9.wav\n' >"$out/escaped"
