#!/usr/bin/env bash
# By hand, not in CI (it changes the machine): builds the Debian package from a built tree,
# installs it with apt-get (which pulls the declared dependencies), starts the installed
# /usr/bin/tarnwick on a private Xvfb with a tray and checks that it lists its installed
# built-in scripts and runs the acceptance scenarios against it, then removes the package again
# unless --keep is given.
# Usage: tools/e2e/install-deb.sh BUILD_DIR [--keep]
set -eu
build=$(cd "$1" && pwd); keep=${2:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log"
deb=$(ls "$out"/tarnwick_*.deb | head -n1)
echo "== $(basename "$deb")"; dpkg-deb -I "$deb" control
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
echo "== installed files"; dpkg -L tarnwick
command -v tarnwick

names=$(grep '^	<key>' /usr/share/tarnwick/BuiltIn\ Scripts/IDs.plist | sed -e 's/^	<key>//' -e 's/<\/key>$//')
rc=0
TARNWICK_BINARY=/usr/bin/tarnwick TARNWICK_EXPECTED_BUILT_INS="$names" QT_QPA_PLATFORM=xcb \
  "$src/tests/support/with-xvfb.sh" --wm --tray --dbus -- "$build/tests/acceptance/tst_installed" || rc=$?
# The whole user path against the installed program as well.
TARNWICK_BINARY=/usr/bin/tarnwick TARNWICK_E2E_SCREENSHOTS="$out/screenshots" QT_QPA_PLATFORM=xcb \
  "$src/tests/support/with-xvfb.sh" --wm --tray --dbus -- "$build/tests/acceptance/tst_e2e" || rc=$?

if [ "$keep" != --keep ]; then
  "${SUDO[@]}" apt-get remove -y tarnwick
fi
exit $rc
