#!/usr/bin/env bash
# Builds the Debian package from an already built tree (CPack, into a scratch folder) and checks
# its control data and contents: the declared dependencies, each one a package this Debian
# release has, the files in their standard places, Debian's policy as lintian checks it (no
# error, no warning: the tags that do not fit are overridden in the package, with the reason),
# and the hardening of the binaries as hardening-check (devscripts) sees it.
# Usage: package-check.sh BUILD_DIR BUNDLE_ID
set -u
build=$1; id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$(ls "$out"/tarnwick_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "FAIL: no package"; exit 1; }
dpkg-deb -I "$deb" control
[ "$(dpkg-deb -f "$deb" Package)" = tarnwick ] || { echo "FAIL: package name"; fail=1; }
depends=$(dpkg-deb -f "$deb" Depends)
for need in qt6-qpa-plugins libqt6svg6 libqt6widgets6 libqt6gui6 libqt6core6 libc6 libsecret-1-0; do
  case ", $depends," in *", $need"[\ ,]*) ;; *) echo "FAIL: Depends lacks $need"; fail=1 ;; esac
done
# Every dependency is a package of this release (the first alternative is enough).
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  name=$(echo "$item" | sed -e 's/^ *//' -e 's/[ (|].*//')
  dpkg-query -W "$name" >/dev/null 2>&1 || apt-cache show "$name" >/dev/null 2>&1 \
    || { echo "FAIL: unknown dependency $name"; fail=1; }
done
contents=$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }')
for f in ./usr/bin/tarnwick "./usr/share/tarnwick/BuiltIn Scripts/IDs.plist" \
         "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
         "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
         "./usr/share/icons/hicolor/48x48/apps/$id.png" "./usr/share/icons/hicolor/256x256/apps/$id.png" \
         ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/man1/tarnwick-keys.1.gz \
         ./usr/share/doc/tarnwick/copyright ./usr/share/doc/tarnwick/changelog.gz \
         ./usr/share/lintian/overrides/tarnwick ./usr/share/bash-completion/completions/tarnwick \
         ./usr/share/zsh/vendor-completions/_tarnwick ./usr/share/fish/vendor_completions.d/tarnwick.fish; do
  grep -qxF "$f" <<<"$contents" || { echo "FAIL: $f not in the package"; fail=1; }
done
# Nothing outside /usr, nothing of the build or test trees.
if grep -v '^\./usr' <<<"$contents" | grep -qv '^\./$'; then
  echo "FAIL: files outside /usr:"; grep -v '^\./usr' <<<"$contents"; fail=1
fi
if grep -Eq 'tst_|probe|harness|render-icon' <<<"$contents"; then
  echo "FAIL: test or build tools in the package"; fail=1
fi
# Debian's policy. lintian refuses nothing as root but says so; the tags are what counts.
if command -v lintian >/dev/null; then
  lintian --info --fail-on error,warning "$deb" >"$out/lintian.txt" 2>&1
  status=$?
  grep -v '^running with root privileges' "$out/lintian.txt"
  [ $status = 0 ] || { echo "FAIL: lintian found errors or warnings (exit status $status)"; fail=1; }
else
  echo "FAIL: no lintian (tools/install-deps.sh installs it)"; fail=1
fi
# The hardening of the binaries as installed from the package. Control-flow integrity (CET) is
# not asked for: Debian 12's C start files (crt1.o) carry no CET property, so the linker gives it
# to no program of this release (sway's and dpkg's fail that check as well).
# Only a build with the hardening flags is checked: the sanitizer build has none of them.
cache="$build/CMakeCache.txt"
if grep -qiE '^TARNWICK_SANITIZE:BOOL=(ON|TRUE|YES|1)$' "$cache" ||
   grep -qiE '^TARNWICK_HARDENING:BOOL=(OFF|FALSE|NO|0)$' "$cache"; then
  echo "hardening-check: not run, this build has no hardening flags (sanitized or TARNWICK_HARDENING=OFF)"
elif command -v hardening-check >/dev/null; then
  mkdir "$out/root" && dpkg-deb -x "$deb" "$out/root"
  hardening-check --nocfprotection "$out/root/usr/bin/tarnwick" "$out/root/usr/bin/tarnwick-keys" \
    || { echo "FAIL: hardening-check"; fail=1; }
else
  echo "FAIL: no hardening-check (devscripts; tools/install-deps.sh installs it)"; fail=1
fi
[ $fail = 0 ] && echo "package check passed: $(basename "$deb")"
exit $fail
