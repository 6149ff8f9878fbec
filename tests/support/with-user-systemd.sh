#!/usr/bin/env bash
# Runs a command beside a real systemd user manager (systemd --user) started for it, as an
# unprivileged user (nobody, 65534, allowed to read any folder so that a tree in a 0700 home
# works) with its own HOME, XDG folders and XDG_RUNTIME_DIR. The
# manager's D-Bus socket ($XDG_RUNTIME_DIR/bus) is the command's session bus, so timers,
# services, `systemctl --user` and the journal are the real ones.
#
# systemd --user wants /run/systemd/system and a control group it may write: started as root,
# the script holds a private mount namespace with a tmpfs on /run/systemd (the host's /run is not
# touched), makes a control group for the test in each mounted hierarchy, gives it to nobody and
# starts the manager in it. Where that cannot be done (not root, no cgroup hierarchy, unshare
# refused) the command is not run and the script exits 77, which the tests take as "skipped".
#
# The command gets TARNWICK_USER_SYSTEMD=1 and SYSTEMD_LOG_FILE naming the manager's log.
# Everything started here is stopped and the control groups removed when the command ends.
set -u
skip() {
  echo "with-user-systemd: cannot run a user systemd here: $*" >&2
  exit 77
}

self=$(readlink -f "$0")
# nobody, with the one privilege of reading and searching any folder: the tree (this script, the
# test, the program it starts) may be a clone in root's 0700 home.
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups
  --inh-caps=+dac_read_search --ambient-caps=+dac_read_search)

if [ "${TARNWICK_USER_SYSTEMD_STAGE:-}" = inner ]; then
  # 3. As nobody, in the namespace and the control group: the manager, then the command.
  log="$XDG_RUNTIME_DIR/../log/systemd.log"
  /lib/systemd/systemd --user --log-target=console --log-level=info >"$log" 2>&1 &
  manager=$!
  for _ in $(seq 1 200); do
    [ -S "$XDG_RUNTIME_DIR/bus" ] && [ -S "$XDG_RUNTIME_DIR/systemd/private" ] && break
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.05
  done
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  state=
  for _ in $(seq 1 200); do
    state=$(systemctl --user is-system-running 2>/dev/null)
    case "$state" in running | degraded) break ;; esac
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.05
  done
  case "$state" in
    running | degraded) ;;
    *)
      echo "with-user-systemd: the manager did not start ($state):" >&2
      tail -20 "$log" >&2
      kill "$manager" 2>/dev/null
      wait "$manager" 2>/dev/null
      exit 77
      ;;
  esac
  TARNWICK_USER_SYSTEMD=1 SYSTEMD_LOG_FILE="$log" "$@"
  rc=$?
  systemctl --user exit 2>/dev/null || kill "$manager" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$manager" 2>/dev/null
  wait "$manager" 2>/dev/null
  exit $rc
fi

if [ "${TARNWICK_USER_SYSTEMD_STAGE:-}" = cgroup ]; then
  # 2. Root, in the namespace: into the test's control groups, then the rest as nobody.
  for group in $TARNWICK_USER_SYSTEMD_GROUPS; do
    echo $$ >"$group/cgroup.procs" || exit 77
  done
  exec "${as_nobody[@]}" \
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
    -u DBUS_SESSION_BUS_ADDRESS -u XAUTHORITY -u TARNWICK_USER_SYSTEMD_GROUPS \
    TARNWICK_USER_SYSTEMD_STAGE=inner HOME="$TARNWICK_USER_SYSTEMD_TOP/home" \
    XDG_RUNTIME_DIR="$TARNWICK_USER_SYSTEMD_TOP/run" TMPDIR="$TARNWICK_USER_SYSTEMD_TOP/home" \
    USER=nobody LOGNAME=nobody "$self" "$@"
fi

# 1. Root: the folders, the namespace, the control groups.
[ "$(id -u)" = 0 ] || skip "it needs root to make a mount namespace and control groups"
[ -x /lib/systemd/systemd ] || skip "/lib/systemd/systemd is not installed"
command -v unshare >/dev/null && command -v nsenter >/dev/null || skip "no unshare or nsenter"
if [ $# -gt 0 ] && ! "${as_nobody[@]}" test -x "$1"; then
  echo "with-user-systemd: $1 cannot be run by nobody (65534)" >&2
  exit 1
fi

top=$(mktemp -d /tmp/tarnwick-systemd.XXXXXX)
chmod 755 "$top"
mkdir -p "$top/home" "$top/run" "$top/log"
chown 65534:65534 "$top/home" "$top/run" "$top/log"
chmod 700 "$top/run"
holder=
groups=
cleanup() {
  local group pid
  if [ -n "$holder" ]; then
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
  fi
  for group in $groups; do
    # Whatever the manager left (a unit's processes) goes with the group, deepest first.
    for pid in $(cat $(find "$group" -name cgroup.procs) 2>/dev/null); do
      kill -9 "$pid" 2>/dev/null
    done
  done
  sleep 0.1
  for group in $groups; do
    find "$group" -depth -type d -exec rmdir {} \; 2>/dev/null
  done
  [ -n "${TARNWICK_SYSTEMD_LOGS:-}" ] && cp "$top/log/systemd.log" "$TARNWICK_SYSTEMD_LOGS/" 2>/dev/null
  rm -rf "$top"
}
trap cleanup EXIT

name="tarnwick-test-$$"
for hierarchy in /sys/fs/cgroup/unified /sys/fs/cgroup/systemd; do
  [ -d "$hierarchy" ] || continue
  mkdir "$hierarchy/$name" || skip "cannot make a control group in $hierarchy"
  groups="$groups $hierarchy/$name"
  chown -R 65534:65534 "$hierarchy/$name"
done
if [ -z "$groups" ]; then
  # A machine with only the unified hierarchy mounted at /sys/fs/cgroup.
  if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    mkdir "/sys/fs/cgroup/$name" || skip "cannot make a control group"
    groups="/sys/fs/cgroup/$name"
    chown -R 65534:65534 "/sys/fs/cgroup/$name"
  else
    skip "no control group hierarchy is mounted"
  fi
fi

ready="$top/ready"
unshare -m --propagation private sh -c \
  'mount -t tmpfs -o mode=755 tmpfs /run/systemd && mkdir /run/systemd/system && touch "$1" &&
   exec sleep infinity' holder "$ready" </dev/null >/dev/null 2>&1 &
holder=$!
for _ in $(seq 1 100); do
  [ -e "$ready" ] && break
  kill -0 "$holder" 2>/dev/null || break
  sleep 0.02
done
[ -e "$ready" ] || skip "unshare or the tmpfs on /run/systemd was refused"

TARNWICK_USER_SYSTEMD_STAGE=cgroup TARNWICK_USER_SYSTEMD_GROUPS="$groups" \
  TARNWICK_USER_SYSTEMD_TOP="$top" nsenter -t "$holder" -m --wd="$PWD" "$self" "$@"
rc=$?
exit $rc
