#!/usr/bin/env bash
# The code checks that CI holds: clang-format would change no file, and clang-tidy (.clang-tidy)
# finds nothing in the program's own sources. Needs a configured and built tree, for its
# compile_commands.json and generated headers.
# Usage: tools/check-code.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v -E '^highlighting/(hljs|themes)/')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-code: clang-format would change the files above (run clang-format -i on them)"
  exit 1
fi
echo "check-code: clang-format: ${#files[@]} files as formatted"

# run-clang-tidy takes patterns; our file names hold nothing a pattern would widen.
mapfile -t sources < <(git ls-files '*.cpp' |
  grep -E '^(commons|library|secrets|execution|triggers|hotkeys|highlighting|platform|ui|app)/' | sed "s|^|^$PWD/|")
if ! run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${sources[@]}" >"$build/clang-tidy.log" 2>&1; then
  grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u
  echo "check-code: clang-tidy found the problems above (full output: $build/clang-tidy.log)"
  exit 1
fi
echo "check-code: clang-tidy: ${#sources[@]} files without findings"
