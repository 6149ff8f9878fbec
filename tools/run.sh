#!/usr/bin/env bash
# Sets up the machine, builds Tarnwick and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh --build-only
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target tarnwick
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
Tarnwick is built (build/release/app/tarnwick) but cannot start: no graphical session was found
(neither DISPLAY nor WAYLAND_DISPLAY is set). Start it from a desktop session, or give it a
virtual display, for example:  xvfb-run -a build/release/app/tarnwick
MSG
  exit 1
fi
exec build/release/app/tarnwick "$@"
