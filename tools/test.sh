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

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Short smoke runs of the fuzzers (clang, libFuzzer); fuzz/run.sh runs them longer.
if [ "${TARNWICK_SKIP_FUZZ:-0}" != 1 ]; then
  BUILD_DIR=build/fuzz ./fuzz/run.sh 10
fi
if [ "${TARNWICK_SKIP_SANITIZERS:-0}" != 1 ]; then
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON -DTARNWICK_BUILD_BENCHMARKS=OFF
fi
