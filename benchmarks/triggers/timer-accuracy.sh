#!/usr/bin/env bash
# How close to their due times the runs of an "every N" trigger's systemd timer start, with
# Tarnwick closed. Run beside a real user systemd manager:
#   tests/support/with-user-systemd.sh benchmarks/triggers/timer-accuracy.sh \
#       build/release/app/tarnwick [RUNS=20] [INTERVAL_SECONDS=60]
# Tarnwick writes and starts the units, then quits; each run records when it began. Printed per
# run: the due time systemd announced for it (the previous run's start plus the interval), the
# due time counted from the first without drift, and how late the run began against each, with
# the load average. It exits 1 when a run began a second or more after either due time.
set -u
tarnwick=$(readlink -f "$1")
runs=${2:-20}
interval=${3:-60}
[ -n "${TARNWICK_USER_SYSTEMD:-}" ] || { echo "run it under with-user-systemd.sh" >&2; exit 2; }
work=$(mktemp -d)
data="$work/library/io.tarnwick.Tarnwick"
mkdir -p "$data"
id=B0000000-0000-4000-8000-000000000001
cat >"$data/Tarnwick.json" <<JSON
[{"id": "$id", "name": "Tick", "content": "#!/bin/sh\\ndate +%s.%N >> '$work/runs'\\n",
  "keepLog": false, "language": "bash", "bookmark": null, "category": ""}]
JSON
if [ $((interval % 60)) = 0 ]; then
  every="\"interval\": $((interval / 60)), \"unit\": \"minutes\""
else
  every="\"interval\": $interval, \"unit\": \"seconds\""
fi
cat >"$data/ScriptOptions.json" <<JSON
[{"id": "$id", "triggers": [{"kind": "every", $every, "alsoWhenNotRunning": true}]}]
JSON
QT_QPA_PLATFORM=offscreen "$tarnwick" -CUSTOM_APPLICATION_SUPPORT_DIRECTORY "$work/library" \
  >"$work/instance.log" 2>&1 &
instance=$!
timer="tarnwick-$id.timer"
for _ in $(seq 1 300); do
  systemctl --user is-active --quiet "$timer" && break
  sleep 0.1
done
systemctl --user is-active --quiet "$timer" || { echo "the timer did not start" >&2; exit 2; }
kill -TERM "$instance"
wait "$instance" 2>/dev/null

unit=$(busctl --user call org.freedesktop.systemd1 /org/freedesktop/systemd1 \
  org.freedesktop.systemd1.Manager GetUnit s "$timer" | cut -d'"' -f2)
calc() { awk "BEGIN { printf \"%.6f\", ($1) }"; }
next() { # the timer's next elapse on the wall clock: a calendar's own, or a monotonic one's
  local realtime monotonic
  realtime=$(busctl --user get-property org.freedesktop.systemd1 "$unit" \
    org.freedesktop.systemd1.Timer NextElapseUSecRealtime | cut -d' ' -f2)
  if [ "$realtime" != 0 ]; then
    calc "$realtime / 1000000"
    return
  fi
  monotonic=$(busctl --user get-property org.freedesktop.systemd1 "$unit" \
    org.freedesktop.systemd1.Timer NextElapseUSecMonotonic | cut -d' ' -f2)
  # /proc/uptime counts as the monotonic clock does on a machine that has not slept.
  calc "$(date +%s.%N) - $(cut -d' ' -f1 /proc/uptime) + $monotonic / 1000000"
}
first=$(next)
due=$first
worst_systemd=0
worst_grid=0
printf '%4s %18s %18s %18s %9s %9s  %s\n' run "systemd's due" "due without drift" started \
  "late" "vs grid" "load"
for k in $(seq 1 "$runs"); do
  grid=$(calc "$first + ($k - 1) * $interval")
  until [ -e "$work/runs" ] && [ "$(wc -l <"$work/runs")" -ge "$k" ]; do sleep 0.05; done
  started=$(sed -n "${k}p" "$work/runs")
  late=$(calc "$started - $due")
  drift=$(calc "$started - $grid")
  printf '%4d %18.3f %18.3f %18.3f %9.3f %9.3f  %s\n' "$k" "$due" "$grid" "$started" "$late" \
    "$drift" "$(cut -d' ' -f1-3 /proc/loadavg)"
  worst_systemd=$(calc "$late > $worst_systemd ? $late : $worst_systemd")
  worst_grid=$(calc "$drift > $worst_grid ? $drift : $worst_grid")
  # The next due time, once systemd has counted it from this run.
  candidate=$due
  for _ in $(seq 1 100); do
    candidate=$(next)
    [ "$(calc "$candidate > $due + 1")" = 1.000000 ] && break
    sleep 0.05
  done
  due=$candidate
done
printf 'latest against systemd'"'"'s due: %.3f s; against the due time without drift: %.3f s\n' \
  "$worst_systemd" "$worst_grid"
systemctl --user stop "$timer"
rm -rf "$work"
[ "$(calc "$worst_systemd < 1 && $worst_grid < 1")" = 1.000000 ]
