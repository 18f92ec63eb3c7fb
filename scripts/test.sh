#!/usr/bin/env bash
# Every test: the Linux suite (with the Wine and Ardour checks), the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threading stress under ThreadSanitizer,
# and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

bash scripts/setup.sh

step() { printf '\n==== %s\n' "$*"; }

step "Windows builds (i686 and x86_64)"
for arch in i686 x86_64; do
  dir=build/win-$arch
  cmake -S . -B $dir -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$arch.cmake -DCMAKE_BUILD_TYPE=Release -DDRUMLET_TESTS=OFF >/dev/null
  cmake --build $dir -j"$jobs"
done

step "Linux build and tests"
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUMLET_WIN32_BUILD="$root/build/win-i686" \
  -DDRUMLET_BENCH=ON >/dev/null
cmake --build build/linux -j"$jobs"
(cd build/linux && ctest --output-on-failure -j"$jobs")

step "AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DDRUMLET_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -E '^system\.')

step "ThreadSanitizer: the threading stress tests"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUMLET_SANITIZE=thread >/dev/null
cmake --build build/tsan -j"$jobs"
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j"$jobs" -R 'Stress|Concurren|Thread')

if [ -d fuzz ] && ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
  step "Fuzz targets, $fuzz_seconds s each"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUMLET_TESTS=OFF \
    -DDRUMLET_FUZZ=ON -DDRUMLET_SANITIZE=address,undefined >/dev/null
  cmake --build build/fuzz -j"$jobs"
  bash scripts/fuzz.sh build/fuzz "$fuzz_seconds"
fi

step "All tests passed"
