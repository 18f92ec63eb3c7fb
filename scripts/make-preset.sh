#!/usr/bin/env bash
# Writes a Drumlet2 preset chunk that holds samples: the program chunk that plughost saves after
# handing the plug-in the samples (with the velocity zones that loading them in the editor gives)
# and applying any --set; the samples' paths follow the program record (docs/preset-chunk.md). Load
# it with `plughost render --chunk` or in a DAW's preset slot. A sample the readers refuse (FLAC, MP3,
# more than two channels, ...) stops it with plughost's reason, and nothing is written.
# usage: make-preset.sh PLUGHOST DRUMLET2 OUT.chunk [--set NAME_OR_INDEX=VALUE]... -- SAMPLE...
set -euo pipefail
host=$1 plugin=$2 out=$3
shift 3
sets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sets+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ $# -le 9 ] || { echo "make-preset.sh: at most nine samples" >&2; exit 2; }

samples=()
for path in "$@"; do samples+=(--sample "$(realpath "$path")"); done
"$host" chunk "$plugin" --program --save "$out" "${sets[@]}" "${samples[@]}" >/dev/null
