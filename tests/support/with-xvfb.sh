#!/usr/bin/env bash
# Runs a command on a private Xvfb display, optionally with openbox (--wm), trayer as the
# system tray (--tray) and a private session bus (--dbus). Everything started here is stopped
# when the command ends.
set -u
wm=0; tray=0; dbus=0
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1 ;; --tray) tray=1 ;; --dbus) dbus=1 ;;
    --) shift; break ;;
    *) break ;;
  esac
  shift
done

if [ "$dbus" = 1 ] && [ -z "${TARNWICK_IN_DBUS_SESSION:-}" ]; then
  TARNWICK_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" $([ $wm = 1 ] && echo --wm) $([ $tray = 1 ] && echo --tray) -- "$@"
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

exec 5>"$tmp/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
  echo "with-xvfb: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
unset WAYLAND_DISPLAY

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.3
fi
if [ "$tray" = 1 ]; then
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true --expand true >"$tmp/trayer.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 60); do
    xprop -root _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1 && \
      [ -n "$(xdotool search --class trayer 2>/dev/null)" ] && break
    sleep 0.05
  done
fi

"$@"
rc=$?
exit $rc
