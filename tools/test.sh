#!/usr/bin/env bash
# Sets up the machine, builds Tarnwick twice (a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite against both.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

# Line tables only (-g1): enough for backtraces and sanitizer reports, and a faster build.
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
# The formatting and clang-tidy checks, on the tree just built.
./tools/check-code.sh build/release
# Short smoke runs of the fuzzers (clang, libFuzzer); fuzz/run.sh runs them longer.
if [ "${TARNWICK_SKIP_FUZZ:-0}" != 1 ]; then
  BUILD_DIR=build/fuzz ./fuzz/run.sh 10
fi
if [ "${TARNWICK_SKIP_SANITIZERS:-0}" != 1 ]; then
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1" -DTARNWICK_SANITIZE=ON -DTARNWICK_BUILD_BENCHMARKS=OFF
fi
