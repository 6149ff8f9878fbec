# Sourced by the acceptance scripts that need a clean Debian 12 root (bash, as root).
# make_debian_root ROOT LOG: a minimal root made by debootstrap (minbase, nothing of this
# machine's packages) from the archive that this machine's apt already uses, so that no host is
# written down here; an existing root is left as it is.

# The first archive URI of the main Debian suite in /etc/apt (deb822 or one-line sources).
apt_mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
      /^URIs:/ { u = $2 } /^Suites:/ { if ($0 ~ /bookworm( |$)/ && u !~ /security/) { print u; exit } }')
  [ -n "$uri" ] || uri=$(grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
      | grep -v security | awk '{ print $2; exit }')
  [ -n "$uri" ] && echo "$uri"
}

make_debian_root() { # ROOT LOG
  local root=$1 log=$2 mirror start
  [ -x "$root/bin/sh" ] && return 0
  echo "== debootstrap into $root"
  start=$(date +%s)
  mirror=$(apt_mirror) || { echo "FAIL: no Debian archive in this machine's apt sources"; return 1; }
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 \
    || { tail -20 "$log"; echo "FAIL: debootstrap"; return 1; }
  echo "debootstrap took $(( $(date +%s) - start )) s"
}
