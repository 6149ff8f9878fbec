#!/usr/bin/env bash
# Installs the build into a scratch folder (DESTDIR, prefix /usr) and checks what a desktop
# needs: the files in their standard places, the desktop entry and the AppStream metadata valid,
# the icons at their sizes, and the installed program reading its installed resources.
# Usage: install-check.sh BUILD_DIR BUNDLE_ID TST_INSTALLED WITH_XVFB
set -u
build=$1; id=$2; tst=$3; xvfb=$4
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail=0
check() { if ! "$@"; then echo "FAIL: $*"; fail=1; fi; }

if ! DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$dest/install.log" 2>&1; then
  cat "$dest/install.log"; echo "FAIL: cmake --install"; exit 1
fi
root="$dest/usr"
share="$root/share"
check test -x "$root/bin/tarnwick"
check test -f "$share/tarnwick/BuiltIn Scripts/IDs.plist"
check test -f "$share/applications/$id.desktop"
check test -f "$share/metainfo/$id.metainfo.xml"
check test -f "$share/icons/hicolor/scalable/apps/$id.svg"
# The user guide that F1 opens, with the pictures it shows.
check test -f "$share/doc/tarnwick/guide.md"
check test -f "$share/doc/tarnwick/guide.html"
for picture in $(grep -oE '\]\([a-z0-9-]+\.png\)' "$share/doc/tarnwick/guide.md" | sed -E 's/^\]\(//; s/\)$//'); do
  check test -f "$share/doc/tarnwick/$picture"
done
for size in 16 22 24 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
  check test -f "$png"
  got=$(identify -format '%wx%h' "$png" 2>/dev/null)
  [ "$got" = "${size}x${size}" ] || { echo "FAIL: $png is '$got'"; fail=1; }
done

# Each built-in script the plist names has its text file.
names=$(grep '^	<key>' "$share/tarnwick/BuiltIn Scripts/IDs.plist" | sed -e 's/^	<key>//' -e 's/<\/key>$//')
[ -n "$names" ] || { echo "FAIL: no built-in scripts in IDs.plist"; fail=1; }
while IFS= read -r n; do
  [ -z "$n" ] || check test -f "$share/tarnwick/BuiltIn Scripts/$n.txt"
done <<<"$names"

check desktop-file-validate "$share/applications/$id.desktop"
check appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
grep -q '^Exec=tarnwick' "$share/applications/$id.desktop" || { echo "FAIL: Exec"; fail=1; }
grep -q "^Icon=$id\$" "$share/applications/$id.desktop" || { echo "FAIL: Icon"; fail=1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" \
  || { echo "FAIL: launchable"; fail=1; }

# One more built-in script only in the installed copy: the program must list it, which it can
# only have read from <prefix>/share/tarnwick and not from the source tree.
plist="$share/tarnwick/BuiltIn Scripts/IDs.plist"
extra="Installed Copy Check"
printf '#!/bin/sh\necho installed\n' >"$share/tarnwick/BuiltIn Scripts/$extra.txt"
sed -i "0,/^<dict>\$/s//<dict>\n\t<key>$extra<\/key>\n\t<dict>\n\t\t<key>ID<\/key>\n\t\t<string>5D0C2A8E-7B41-4F96-A3E2-1C9B8D7E6F50<\/string>\n\t\t<key>Language<\/key>\n\t\t<string>bash<\/string>\n\t<\/dict>/" "$plist"
grep -q "$extra" "$plist" || { echo "FAIL: could not extend the installed IDs.plist"; fail=1; }

TARNWICK_BINARY="$root/bin/tarnwick" TARNWICK_EXPECTED_BUILT_INS="$names
$extra" QT_QPA_PLATFORM=xcb "$xvfb" --wm --tray --dbus -- "$tst" || fail=1

if [ $fail = 0 ]; then echo "install check passed"; fi
exit $fail
