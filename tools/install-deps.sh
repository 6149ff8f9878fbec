#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarnwick needs.
# Idempotent; works as root or through sudo.
set -euo pipefail

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev clang-tidy clang-format
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev
  libqt6svg6 qt6-qpa-plugins
  libjavascriptcoregtk-6.0-dev libxkbcommon-x11-dev libxkbcommon-dev libxcb1-dev libxcb-xkb-dev
  libplist-dev nlohmann-json3-dev libsystemd-dev libgl-dev libsecret-1-dev
)
TEST_PACKAGES=(
  xvfb xauth xdotool x11-xkb-utils x11-utils trayer openbox dbus dbus-bin dbus-x11 imagemagick
  libbenchmark-dev fonts-dejavu-core desktop-file-utils appstream dpkg-dev file
  sway grim qt6-wayland wtype xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin
  fish man-db jq tzdata lintian devscripts gnome-keyring libsecret-tools systemd faketime
)

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

want=("${BUILD_PACKAGES[@]}")
if [ "${1:-}" != "--build-only" ]; then want+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
