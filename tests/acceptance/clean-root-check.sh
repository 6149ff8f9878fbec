#!/usr/bin/env bash
# By hand, not in CI (it needs root and the Debian archive): installs the Debian package built
# from a tree into a clean Debian 12 root made by debootstrap (minbase, nothing of this machine's
# packages), with apt-get pulling in only what the package declares, then starts the installed
# /usr/bin/tarnwick there: its command line, and the program itself on this machine's Xvfb (with
# openbox, trayer and a session bus), where it must show its main window and its tray icon.
# Usage: clean-root-check.sh BUILD_DIR ROOT_DIR
#   ROOT_DIR is made with `debootstrap --variant=minbase bookworm` when it does not exist yet
#   (about 3 minutes); an existing one is reused as it is.
set -u
build=$(cd "$1" && pwd); root=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "clean-root-check: needs root (chroot, mount)"; exit 2; }
out=$(mktemp -d)
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$out"
}
trap cleanup EXIT
fail=0
step() { echo "== $*"; }

. "$src/tests/acceptance/debian-root.sh"
make_debian_root "$root" "$out/debootstrap.log" || exit 1
root=$(cd "$root" && pwd)

step "package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$out"/tarnwick_*.deb | head -n1)
dpkg-deb -f "$deb" Package Version Depends Recommends
cp "$deb" "$root/tmp/"

mount -t proc proc "$root/proc" && mounted+=("$root/proc")
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

step "install with apt-get (the declared dependencies only, no recommends)"
if ! in_root dpkg-query -W tarnwick >/dev/null 2>&1; then
  in_root apt-get update -qq || fail=1
fi
start=$(date +%s)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" >"$out/apt.log" 2>&1 || { tail -30 "$out/apt.log"; echo "FAIL: apt-get install"; exit 1; }
echo "apt-get install took $(( $(date +%s) - start )) s; $(in_root dpkg-query -W | wc -l) packages in the root"
in_root dpkg -s tarnwick | grep -E '^(Status|Version):'
# The installed binary's hardening, by this machine's hardening-check (devscripts); control-flow
# integrity cannot be had on Debian 12 (see package-check.sh).
if command -v hardening-check >/dev/null; then
  hardening-check --nocfprotection "$root/usr/bin/tarnwick" || { echo "FAIL: hardening-check"; fail=1; }
fi

step "the command line in the root"
rm -rf "$root/tmp/home"
in_root tarnwick --help >"$out/help.txt" 2>&1 || { cat "$out/help.txt"; echo "FAIL: tarnwick --help"; fail=1; }
head -3 "$out/help.txt"
# No display and no session bus there: `list` reads the library file itself; an empty one lists nothing.
in_root sh -c 'mkdir -p /tmp/home && HOME=/tmp/home tarnwick list; echo "exit status $?"' \
  || { echo "FAIL: tarnwick list"; fail=1; }

step "the program in the root, on this machine's X display"
# Xvfb and the session bus listen on abstract sockets, which a chroot shares.
cat >"$out/start.sh" <<EOF
#!/bin/sh
set -u
# The windows inside trayer: the icons it holds.
tray_icons() {
  n=0
  for w in \$(xdotool search --class trayer 2>/dev/null); do
    n=\$(( n + \$(xwininfo -tree -id "\$w" | grep -c '^ *0x') ))
  done
  echo \$n
}
# The private session bus is a socket file; the root sees it at the same path.
bus=""
case "\${DBUS_SESSION_BUS_ADDRESS:-}" in
  unix:path=*) bus=\${DBUS_SESSION_BUS_ADDRESS#unix:path=}; bus=\${bus%%,*}
    touch "$root\$bus" && mount --bind "\$bus" "$root\$bus" ;;
esac
icons_before=\$(tray_icons)
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp/home LANG=C.UTF-8 \
  XDG_RUNTIME_DIR=/tmp/home/runtime DISPLAY="\$DISPLAY" \
  DBUS_SESSION_BUS_ADDRESS="\${DBUS_SESSION_BUS_ADDRESS:-}" \
  sh -c 'mkdir -p -m 700 /tmp/home/runtime; exec tarnwick' >"$out/program.log" 2>&1 &
pid=\$!
found=""
for _ in \$(seq 1 100); do
  found=\$(xdotool search --onlyvisible --name '^Tarnwick\$' 2>/dev/null | head -n1)
  [ -n "\$found" ] && break
  sleep 0.1
done
icons=0
for _ in \$(seq 1 50); do
  icons=\$(( \$(tray_icons) - icons_before ))
  [ "\$icons" -gt 0 ] && break
  sleep 0.1
done
sleep 0.5
import -window root "$out/screen.png"
kill -TERM \$pid; wait \$pid; rc=\$?
[ -n "\$bus" ] && umount "$root\$bus"
echo "main window: \${found:-none}; new icons in the tray: \$icons; exit status after SIGTERM: \$rc"
[ -n "\$found" ] && [ "\$icons" -gt 0 ] && [ "\$rc" -eq 0 ]
EOF
chmod +x "$out/start.sh"
"$src/tests/support/with-xvfb.sh" --wm --tray --dbus -- "$out/start.sh" || { echo "FAIL: the program in the root"; fail=1; }
echo "-- program output:"; cat "$out/program.log"
if [ -n "${TARNWICK_CLEAN_ROOT_SCREENSHOT:-}" ]; then cp "$out/screen.png" "$TARNWICK_CLEAN_ROOT_SCREENSHOT"; fi

[ $fail = 0 ] && echo "clean root check passed: $(basename "$deb") on Debian $(cat "$root/etc/debian_version")"
exit $fail
