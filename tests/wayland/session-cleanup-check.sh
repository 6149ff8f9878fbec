#!/usr/bin/env bash
# The headless Wayland session leaves nothing behind: once the command has ended, no process of
# the session is left (sway, swaybar, the portals, kglobalaccel, Xvfb, the bus), whoever runs it.
# A process belongs to the session when its command line or its environment names the session's
# private folder (its home, runtime folder or sway's configuration).
# Usage: session-cleanup-check.sh WITH_SWAY
set -u
with_sway=$1
top=$("$with_sway" --portal -- sh -c 'dirname "$XDG_RUNTIME_DIR"') || { echo "FAIL: the session did not run"; exit 1; }
case "$top" in /tmp/tarnwick-sway.*) ;; *) echo "FAIL: unexpected session folder '$top'"; exit 1 ;; esac
# The session's processes: the caller's, and nobody's (sway under root); zombies are gone already.
session_processes() {
  local pid
  for pid in $(ps -o pid= -o stat= -u "$(id -u),65534" | awk '$2 !~ /^Z/ { print $1 }'); do
    { grep -qaF "$top" "/proc/$pid/cmdline" || grep -qaF "$top" "/proc/$pid/environ"; } 2>/dev/null \
      && echo "$pid:$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60)"
  done
}
left=""
for _ in $(seq 1 10); do
  left=$(session_processes)
  [ -z "$left" ] && break
  sleep 0.2
done
if [ -n "$left" ]; then echo "FAIL: left running:"; echo "$left"; exit 1; fi
[ ! -e "$top" ] || { echo "FAIL: $top was not removed"; exit 1; }
echo "session cleanup check passed: nothing of $top left"
