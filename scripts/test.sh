#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# a normal build, and AddressSanitizer + UndefinedBehaviorSanitizer. A short
# run of every fuzz target sits between the two.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# The tests are switched on explicitly: run.sh configures build/ with them off, and
# the cached option would otherwise leave this stage with nothing to run.
# A stage that finds no tests fails instead of passing empty.
echo "== build and test"
"$top/scripts/build.sh" "$top/build" -DVTL_TESTS=ON
ctest --test-dir "$top/build" --output-on-failure --no-tests=error -j"$jobs"

if [ -x "$top/fuzz/run_short.sh" ]; then
  echo "== fuzz targets, a short run each"
  CC=clang CXX=clang++ "$top/scripts/build.sh" "$top/build-fuzz" -DVTL_FUZZ=ON -DVTL_GUI=OFF -DVTL_TESTS=OFF
  "$top/fuzz/run_short.sh" "$top/build-fuzz" "${VTL_FUZZ_SECONDS:-10}" "$top/fuzz/corpus"
fi

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
"$top/scripts/build.sh" "$top/build-asan" -DVTL_TESTS=ON -DVTL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$top/build-asan" --output-on-failure --no-tests=error -j"$jobs"
