#!/usr/bin/env bash
# Runs a command in a headless Wayland session: sway (headless back-end, software rendering,
# swaybar as the tray host) on a private session bus that activates nothing, as an unprivileged
# user with its own HOME and XDG_RUNTIME_DIR (sway refuses to run as root: started as root, the
# script runs itself as nobody, 65534, who must be able to read the build tree).
#
# With --portal the desktop's real shortcut stack runs too: xdg-desktop-portal choosing its KDE
# back-end (XDG_CURRENT_DESKTOP=KDE), xdg-desktop-portal-kde, and kglobalaccel5, which grabs
# keys on a private Xvfb display named in TARNWICK_SHORTCUT_DISPLAY, so that `xdotool key`
# there is a real key press for the portal. Without it no portal answers on the bus.
#
# Keys go to the focused window with `wtype` (focus it with swaymsg first).
# The command gets WAYLAND_DISPLAY, SWAYSOCK, XDG_SESSION_TYPE=wayland, QT_QPA_PLATFORM=wayland
# and no DISPLAY. Everything started here is stopped when the command ends (the command first).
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

# 1. Root: a private home and runtime folder for nobody, and the rest of the script as nobody.
if [ "$(id -u)" = 0 ]; then
  if [ $# -gt 0 ] && ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$1"; then
    echo "with-sway: $1 cannot be run by nobody (65534): the tree must be readable to it" >&2
    exit 1
  fi
  top=$(mktemp -d /tmp/tarnwick-sway.XXXXXX)
  chmod 755 "$top"
  mkdir -p "$top/home" "$top/run"
  chown 65534:65534 "$top/home" "$top/run"
  chmod 700 "$top/run"
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
    -u DBUS_SESSION_BUS_ADDRESS -u XAUTHORITY \
    HOME="$top/home" XDG_RUNTIME_DIR="$top/run" TMPDIR="$top/home" USER=nobody LOGNAME=nobody \
    "$self" "${flags[@]}" -- "$@"
  rc=$?
  rm -rf "$top"
  exit $rc
fi

# 2. A private session bus that activates nothing.
if [ -z "${TARNWICK_SWAY_BUS:-}" ]; then
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
    echo "with-sway: XDG_RUNTIME_DIR must be a private, writable folder" >&2; exit 1
  fi
  conf="$XDG_RUNTIME_DIR/session-bus.conf"
  cat >"$conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  TARNWICK_SWAY_BUS=1 exec dbus-run-session --config-file="$conf" -- "$self" "${flags[@]}" -- "$@"
fi

tmp=$(mktemp -d "$XDG_RUNTIME_DIR/session.XXXXXX")
pids=()
# TARNWICK_SWAY_LOGS names a folder that receives the daemons' logs at the end.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "${TARNWICK_SWAY_LOGS:-}" ]; then
    mkdir -p "$TARNWICK_SWAY_LOGS" && cp "$tmp"/*.log "$TARNWICK_SWAY_LOGS"/ 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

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

# 3. The portal stack, when asked for: kglobalaccel on its own X display.
if [ "$portal" = 1 ]; then
  exec 5>"$tmp/display"
  Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  if [ ! -s "$tmp/display" ]; then
    echo "with-sway: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1
  fi
  export TARNWICK_SHORTCUT_DISPLAY=":$(head -n1 "$tmp/display")"
  DISPLAY="$TARNWICK_SHORTCUT_DISPLAY" QT_QPA_PLATFORM=xcb kglobalaccel5 >"$tmp/kglobalaccel.log" 2>&1 &
  pids+=($!)
  wait_for_name org.kde.kglobalaccel $! "$tmp/kglobalaccel.log"
  kde=$(ls /usr/lib/*/libexec/xdg-desktop-portal-kde 2>/dev/null | head -n1)
  QT_QPA_PLATFORM=offscreen XDG_CURRENT_DESKTOP=KDE "$kde" >"$tmp/portal-kde.log" 2>&1 &
  pids+=($!)
  wait_for_name org.freedesktop.impl.portal.desktop.kde $! "$tmp/portal-kde.log"
  XDG_CURRENT_DESKTOP=KDE /usr/libexec/xdg-desktop-portal >"$tmp/portal.log" 2>&1 &
  pids+=($!)
  wait_for_name org.freedesktop.portal.Desktop $! "$tmp/portal.log"
fi

# 4. sway, headless.
cat >"$tmp/sway.conf" <<'EOF'
output HEADLESS-1 resolution 1280x800
xwayland disable
bar {
  tray_output *
}
EOF
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$tmp/sway.conf" >"$tmp/sway.log" 2>&1 &
sway_pid=$!
pids+=($sway_pid)
for _ in $(seq 1 200); do
  socket=$(ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -E '^wayland-[0-9]+$' | head -n1)
  ipc=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n1)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.025
done
if [ -z "${socket:-}" ] || [ -z "${ipc:-}" ]; then
  echo "with-sway: sway did not start" >&2; cat "$tmp/sway.log" >&2; exit 1
fi
export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc" XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
# A virtual keyboard for the whole session: with no input device the seat has no keyboard, and a
# client binds one only after the seat announces it, so keys that a short-lived `wtype` sends
# with its own new keyboard arrive before the window can take them. With this one in place
# `wtype` reaches the focused window at once.
wtype -s 86400000 >"$tmp/keyboard.log" 2>&1 &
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
