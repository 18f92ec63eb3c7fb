#!/usr/bin/env bash
# Every test: the Linux suite (with the Ardour checks, and the Wine checks of both Windows builds, each
# under Wine's loader of its own architecture), the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threading stress under ThreadSanitizer, and each fuzz target for a
# bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

bash scripts/setup.sh --tests

step() { printf '\n==== %s\n' "$*"; }

# Runs ctest in a build folder and adds its counts to the totals printed at the end.
passed=0
failed=0
run_ctest() {
  local dir=$1
  shift
  local log
  log=$(mktemp)
  local status=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") 2>&1 | tee "$log" || status=1
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -z "$line" ]; then
    echo "ctest in $dir ran no test"
    exit 1
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  if [ "$status" -ne 0 ] || [ "$bad" -ne 0 ]; then
    echo "$passed passed, $failed failed"
    exit 1
  fi
}

step "Windows builds (i686 and x86_64)"
for arch in i686 x86_64; do
  dir=build/win-$arch
  cmake -S . -B $dir -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$arch.cmake -DCMAKE_BUILD_TYPE=Release -DDRUMLET_TESTS=OFF >/dev/null
  cmake --build $dir -j"$jobs"
done

step "Linux build and tests"
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUMLET_WIN32_BUILD="$root/build/win-i686" \
  -DDRUMLET_WIN64_BUILD="$root/build/win-x86_64" -DDRUMLET_BENCH=ON >/dev/null
cmake --build build/linux -j"$jobs"
run_ctest build/linux

step "AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DDRUMLET_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/asan -E '^system\.'


step "ThreadSanitizer: the threading stress tests"
stress='Stress|Concurren|Thread'
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUMLET_SANITIZE=thread >/dev/null
cmake --build build/tsan -j"$jobs"
if (cd build/tsan && ctest -N -R "$stress" | grep -q 'Total Tests: [1-9]'); then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build/tsan -R "$stress"
else
  echo "no threading stress test yet"
fi

if [ -d fuzz ] && ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
  step "Fuzz targets, $fuzz_seconds s each"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUMLET_TESTS=OFF \
    -DDRUMLET_FUZZ=ON -DDRUMLET_SANITIZE=address,undefined >/dev/null
  cmake --build build/fuzz -j"$jobs"
  bash scripts/fuzz.sh build/fuzz "$fuzz_seconds"
fi

step "All tests passed"
echo "$passed passed, $failed failed"
