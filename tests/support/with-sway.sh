#!/usr/bin/env bash
# Runs a command in a headless Wayland session: sway (headless back-end, software rendering,
# swaybar as the tray host) on a private session bus that activates nothing.
#
# With --portal the desktop's real shortcut stack runs too: xdg-desktop-portal choosing its KDE
# back-end (XDG_CURRENT_DESKTOP=KDE), xdg-desktop-portal-kde, and kglobalaccel5, which grabs
# keys on a private Xvfb display named in TARNWICK_SHORTCUT_DISPLAY, so that `xdotool key`
# there is a real key press for the portal. Without it no portal answers on the bus.
#
# Everything runs as the caller, from wherever the caller's tree is (a clone in a 0700 home
# too), except sway under root: it refuses to run as root, so it alone runs as nobody (65534),
# with a home and runtime folder of its own, and root reaches its sockets. The daemons get a
# private home and runtime folder under /tmp (never the user's own settings), the command the
# same runtime folder, whether or not the caller has one.
#
# Keys go to the focused window with `wtype` (focus it with swaymsg first).
# The command gets WAYLAND_DISPLAY (the socket's full path), SWAYSOCK, XDG_RUNTIME_DIR,
# XDG_SESSION_TYPE=wayland, QT_QPA_PLATFORM=wayland and no DISPLAY. Everything started here is
# stopped when the command ends (the command first).
# TARNWICK_SWAY_LOGS names a folder that receives the daemons' logs at the end.
set -u
portal=0
while [ $# -gt 0 ]; do
  case "$1" in
    --portal) portal=1 ;;
    --) shift; break ;;
    *) break ;;
  esac
  shift
done
flags=()
[ "$portal" = 1 ] && flags+=(--portal)
self=$(readlink -f "$0")

# 1. The private folders, and a private session bus that activates nothing (nobody's sway may
#    connect to it when the caller is root: swaybar is the tray host).
if [ -z "${TARNWICK_SWAY_TOP:-}" ]; then
  top=$(mktemp -d /tmp/tarnwick-sway.XXXXXX) || exit 1
  mkdir -p "$top/home" "$top/run" "$top/logs"
  chmod 700 "$top/run"
  allow=""
  [ "$(id -u)" = 0 ] && allow='<allow user="nobody"/>'
  cat >"$top/session-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    $allow
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  TARNWICK_SWAY_TOP="$top" dbus-run-session --config-file="$top/session-bus.conf" -- \
    "$self" "${flags[@]}" -- "$@"
  rc=$?
  if [ -n "${TARNWICK_SWAY_LOGS:-}" ]; then
    mkdir -p "$TARNWICK_SWAY_LOGS" && cp "$top"/logs/*.log "$TARNWICK_SWAY_LOGS"/ 2>/dev/null
  fi
  rm -rf "$top"
  exit $rc
fi
top=$TARNWICK_SWAY_TOP
unset TARNWICK_SWAY_TOP
tmp="$top/logs"
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

# The daemons' own home and runtime folder. Started in the background, the function's subshell
# becomes the daemon (exec), so that the pid noted for it is the daemon's own.
daemon() {
  exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XAUTHORITY \
    HOME="$top/home" XDG_RUNTIME_DIR="$top/run" "$@"
}
has_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
wait_for_name() { # name pid log
  for _ in $(seq 1 200); do
    has_name "$1" && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.025
  done
  echo "with-sway: $1 did not appear on the bus" >&2; cat "$3" >&2; exit 1
}

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK

# 2. The portal stack, when asked for: kglobalaccel on its own X display.
if [ "$portal" = 1 ]; then
  exec 5>"$tmp/display"
  Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp -noreset </dev/null >"$tmp/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  if [ ! -s "$tmp/display" ]; then
    echo "with-sway: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1
  fi
  exec 5>&-
  export TARNWICK_SHORTCUT_DISPLAY=":$(head -n1 "$tmp/display")"
  DISPLAY="$TARNWICK_SHORTCUT_DISPLAY" QT_QPA_PLATFORM=xcb daemon kglobalaccel5 \
    </dev/null >"$tmp/kglobalaccel.log" 2>&1 &
  pids+=($!)
  wait_for_name org.kde.kglobalaccel $! "$tmp/kglobalaccel.log"
  kde=$(ls /usr/lib/*/libexec/xdg-desktop-portal-kde 2>/dev/null | head -n1)
  QT_QPA_PLATFORM=offscreen XDG_CURRENT_DESKTOP=KDE daemon "$kde" \
    </dev/null >"$tmp/portal-kde.log" 2>&1 &
  pids+=($!)
  wait_for_name org.freedesktop.impl.portal.desktop.kde $! "$tmp/portal-kde.log"
  XDG_CURRENT_DESKTOP=KDE daemon /usr/libexec/xdg-desktop-portal </dev/null >"$tmp/portal.log" 2>&1 &
  pids+=($!)
  wait_for_name org.freedesktop.portal.Desktop $! "$tmp/portal.log"
fi

# 3. sway, headless: as nobody under root, in a home and runtime folder of its own.
sway_run="$top/run"
as=(daemon)
if [ "$(id -u)" = 0 ]; then
  chmod 711 "$top"
  mkdir -p "$top/sway/home" "$top/sway/run"
  chmod 700 "$top/sway/run"
  chown -R 65534:65534 "$top/sway"
  sway_run="$top/sway/run"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XAUTHORITY
    HOME="$top/sway/home" XDG_RUNTIME_DIR="$sway_run" USER=nobody LOGNAME=nobody)
fi
cat >"$top/sway.conf" <<'EOF'
output HEADLESS-1 resolution 1280x800
xwayland disable
bar {
  tray_output *
}
EOF
chmod 644 "$top/sway.conf"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as[@]}" sway -c "$top/sway.conf" </dev/null >"$tmp/sway.log" 2>&1 &
sway_pid=$!
pids+=($sway_pid)
for _ in $(seq 1 200); do
  socket=$(ls "$sway_run" 2>/dev/null | grep -E '^wayland-[0-9]+$' | head -n1)
  ipc=$(ls "$sway_run"/sway-ipc.*.sock 2>/dev/null | head -n1)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.025
done
if [ -z "${socket:-}" ] || [ -z "${ipc:-}" ]; then
  echo "with-sway: sway did not start" >&2; cat "$tmp/sway.log" >&2; exit 1
fi
export WAYLAND_DISPLAY="$sway_run/$socket" SWAYSOCK="$ipc" XDG_RUNTIME_DIR="$top/run" \
  XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
# A virtual keyboard for the whole session: with no input device the seat has no keyboard, and a
# client binds one only after the seat announces it, so keys that a short-lived `wtype` sends
# with its own new keyboard arrive before the window can take them. With this one in place
# `wtype` reaches the focused window at once.
wtype -s 86400000 </dev/null >"$tmp/keyboard.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
  swaymsg -t get_seats 2>/dev/null | grep -q '"capabilities": [2367]' && break
  sleep 0.025
done
# swaybar registers the tray host once it runs.
for _ in $(seq 1 200); do
  has_name org.kde.StatusNotifierWatcher && break
  sleep 0.025
done

"$@"
