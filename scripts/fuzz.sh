#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, in parallel; fails on any finding.
# usage: fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2  # absolute: each target runs from inside the build folder
root=$(cd "$(dirname "$0")/.." && pwd)
targets=$(find "$build/fuzz" -maxdepth 2 -type f -executable -name 'fuzz_*' | sort)
[ -n "$targets" ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }

pids=()
for target in $targets; do
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # Each target may come with a seed script beside its source: fuzz/<folder>/seed.sh OUT_DIR.
  seed=$(dirname "$(find "$root/fuzz" -name "$name.cpp" | head -n 1)")/seed.sh
  [ -f "$seed" ] && bash "$seed" "$corpus"
  (
    cd "$build"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" >"$build/$name.log" 2>&1 && echo "fuzz $name: no finding" || { echo "fuzz $name: FAILED"; tail -n 40 "$build/$name.log"; exit 1; }
  ) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
