#!/usr/bin/env bash
# Sets up the machine, builds Tarnwick twice (a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite against both, then the threaded tests
# with ThreadSanitizer.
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
# ThreadSanitizer over the tests of the threads of our own (the executor's output readers, the
# history's writer, the background file writer), built alone to stay short. Qt and JavaScriptCore
# are not instrumented: tests/support/tsan.supp names what of theirs it cannot follow.
if [ "${TARNWICK_SKIP_TSAN:-0}" != 1 ]; then
  tsan_tests=(tst_executor tst_runhistory tst_backgroundfilewriter)
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
    -DTARNWICK_TSAN=ON -DTARNWICK_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target "${tsan_tests[@]}"
  (cd build/tsan && TSAN_OPTIONS="suppressions=$PWD/../../tests/support/tsan.supp:halt_on_error=0" \
    ctest --output-on-failure -j "$jobs" --timeout 300 -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$")
fi
