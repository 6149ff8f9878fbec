#!/bin/sh
# Fuzzes every parser of data from disk or the network with libFuzzer (clang): the highlighted-HTML
# parser, theme reading, the library file, "HotKeys.json", the bookmark blob, the update feed,
# version comparison and "IDs.plist".
#
#   fuzz/run.sh [SECONDS_PER_FUZZER]        (default 300)
#
# FUZZERS="fuzz_theme" runs only the named ones; FUZZ_JOBS=N runs N parallel jobs per fuzzer
# (their output then goes to fuzz-JOB.log in the current folder).
#
# Configures a clang build in $BUILD_DIR (default: build-fuzz beside the sources), builds the
# fuzzers, and runs each for the given time on its corpus (in the build tree, started from the
# committed seeds in fuzz/seeds/<name without "fuzz_">). Crashing inputs are written to
# $BUILD_DIR/fuzz/findings/. Exits non-zero when a fuzzer found a fault.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-300}
build=${BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
all="fuzz_htmlparser fuzz_theme fuzz_library fuzz_hotkeys fuzz_bookmark fuzz_appcast fuzz_version fuzz_idsplist"
fuzzers=${FUZZERS:-$all}
parallel=
if [ "$jobs" -gt 1 ]; then
    parallel="-jobs=$jobs -workers=$jobs"
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_BUILD_BENCHMARKS=OFF
fi
ninja -C "$build" $fuzzers

status=0
for fuzzer in $fuzzers; do
    seeds=${fuzzer#fuzz_}
    corpus="$build/fuzz/corpus-$fuzzer"
    findings="$build/fuzz/findings/$fuzzer"
    mkdir -p "$corpus" "$findings"
    echo "== $fuzzer for $seconds s"
    QT_QPA_PLATFORM=offscreen "$build/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 $parallel \
        -artifact_prefix="$findings/" "$corpus" "$here/seeds/$seeds" || status=1
done
exit $status
