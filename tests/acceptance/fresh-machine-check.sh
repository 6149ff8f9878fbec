#!/usr/bin/env bash
# By hand, not in CI (it needs root and the Debian archive, and takes long): the README's test
# command, ./tools/test.sh, on a fresh Debian 12 as a new user meets it. A root made by
# debootstrap (minbase, with git and sudo only), and in it a clone of this repository's
# committed HEAD
#   - in /root (mode 0700), run by root;
#   - in the 0700 home of an ordinary user with password-less sudo, run by that user with no
#     XDG_RUNTIME_DIR (as over ssh without a login session).
# The first run installs the packages (tools/install-deps.sh, as the command does); both runs then
# build and test without the network, each in a network namespace of its own (only loopback),
# so that their X and bus sockets meet none of this machine's. Each run's wall time is printed.
# Usage: fresh-machine-check.sh ROOT_DIR [root|user|both]   (default both, the two at once)
#   ROOT_DIR is made when it does not exist yet; an existing one is reused as it is (its clones
#   are made anew). TARNWICK_FRESH_CPUS, a CPU list for taskset (0-5), keeps the runs to those
#   cores. Logs: ROOT_DIR/../fresh-machine-logs/.
set -u
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine-check: needs root (debootstrap, chroot, mount)"; exit 2; }
[ $# -ge 1 ] || { sed -n '2,16p' "$0"; exit 2; }
root=$1; which=${2:-both}
src=$(cd "$(dirname "$0")/../.." && pwd)
user=tester
mkdir -p "$root"
root=$(cd "$root" && pwd)
logs="$(dirname "$root")/fresh-machine-logs"
mkdir -p "$logs"
. "$src/tests/acceptance/debian-root.sh"

mounted=()
cleanup() {
  local p i
  # What the runs left in the root (a daemon of a test), then the mounts, innermost first.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  sleep 0.2
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R -l "${mounted[$i]}" 2>/dev/null; done
}
trap cleanup EXIT
mount_in_root() { # proc|rbind source target
  mkdir -p "$root/$3"
  if [ "$1" = rbind ]; then
    # The machine's own tree, whose later mounts and unmounts in the root stay there.
    mount --rbind "$2" "$root/$3" && mount --make-rslave "$root/$3"
  else
    mount -t "$1" "$2" "$root/$3"
  fi && mounted+=("$root/$3")
}
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# A command in the root without the network: a namespace with loopback alone.
cpus=()
[ -n "${TARNWICK_FRESH_CPUS:-}" ] && cpus=(taskset -c "$TARNWICK_FRESH_CPUS")
offline() { "${cpus[@]}" unshare --net -- sh -c 'ip link set lo up && exec "$@"' offline "$@"; }

make_debian_root "$root" "$logs/debootstrap.log" || exit 1
mount_in_root proc proc /proc || exit 1
mount_in_root rbind /sys /sys || exit 1
mount_in_root rbind /dev /dev || exit 1
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "== git and sudo, an ordinary user with password-less sudo"
if ! in_root sh -c 'command -v git && command -v sudo' >/dev/null 2>&1; then
  in_root apt-get update -qq && \
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      git sudo ca-certificates >"$logs/apt.log" 2>&1 || { tail -20 "$logs/apt.log"; echo "FAIL: apt-get"; exit 1; }
fi
in_root id "$user" >/dev/null 2>&1 || in_root useradd -m -s /bin/bash "$user" || exit 1
echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
chmod 440 "$root/etc/sudoers.d/$user"
chmod 700 "$root/root" "$root/home/$user"
uid=$(in_root id -u "$user")

echo "== clones of $(git -C "$src" rev-parse --short HEAD) in /root and /home/$user"
rm -rf "$root/root/tarnwick" "$root/home/$user/tarnwick"
git clone -q "$src" "$root/root/tarnwick" || exit 1
git clone -q "$src" "$root/home/$user/tarnwick" || exit 1
chown -R "$uid:$uid" "$root/home/$user/tarnwick"
ls -ld "$root/root" "$root/home/$user" | sed "s|$root||"

# The packages first, as the command installs them (needs the network), then the runs offline.
echo "== tools/install-deps.sh"
start=$(date +%s)
in_root sh -c 'cd /root/tarnwick && ./tools/install-deps.sh' >"$logs/install-deps.log" 2>&1 \
  || { tail -30 "$logs/install-deps.log"; echo "FAIL: install-deps.sh"; exit 1; }
echo "packages installed in $(( $(date +%s) - start )) s"

fail=0
run() { # name command...
  local name=$1 start rc; shift
  echo "== $name"
  start=$(date +%s)
  offline "$@" >"$logs/$name.log" 2>&1
  rc=$?
  local took=$(( $(date +%s) - start ))
  grep -E 'tests passed|tests failed out of|^\s+[0-9]+ - ' "$logs/$name.log"
  if [ $rc = 0 ]; then
    echo "PASS: $name, wall time $((took / 60)) min $((took % 60)) s"
  else
    tail -40 "$logs/$name.log"
    echo "FAIL: $name (exit status $rc), wall time $((took / 60)) min $((took % 60)) s; log: $logs/$name.log"
    fail=1
  fi
}
# Both at once with "both": each in its own network namespace, sharing the CPUs.
parallel=0
[ "$which" = both ] && parallel=1
if [ "$which" = root ] || [ "$which" = both ]; then
  run root-in-root-home chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 SHELL=/bin/bash \
    sh -c 'cd /root/tarnwick && ./tools/test.sh' >"$logs/root-summary.txt" &
  [ $parallel = 1 ] || wait $!
fi
if [ "$which" = user ] || [ "$which" = both ]; then
  run user-in-private-home chroot --userspec="$uid:$uid" "$root" /usr/bin/env -i \
    PATH=/usr/local/bin:/usr/bin:/bin HOME="/home/$user" USER="$user" LOGNAME="$user" \
    LANG=C.UTF-8 SHELL=/bin/bash sh -c 'cd ~/tarnwick && ./tools/test.sh' >"$logs/user-summary.txt" &
fi
wait
cat "$logs"/*-summary.txt 2>/dev/null
grep -q '^FAIL' "$logs"/*-summary.txt 2>/dev/null && fail=1
[ $fail = 0 ] && echo "fresh machine check passed ($which): Debian $(cat "$root/etc/debian_version")"
exit $fail
