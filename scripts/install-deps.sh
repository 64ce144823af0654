#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the demo need.
# Idempotent and quiet; run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache clang-format
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools
  qt6-websockets-dev qt6-httpserver-dev qt6-multimedia-dev qt6-svg-dev qt6-charts-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good  # QtMultimedia decodes chosen sound files (mp3, ogg, flac, ...)
  pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio    # the tests' private sound server (pulseaudio -n, parec)
  libpulse-dev                                           # the default output's mute and volume, read from the sound server
  dbus-daemon dbus-bin gnome-keyring                     # the tests' private keychain (D-Bus session + gnome-keyring)
  dunst xvfb                                             # the tests' real notification server (on a virtual display)
  libqt6opengl6-dev libxkbcommon-dev libgl-dev libvulkan-dev
  qt6-translations-l10n qt6-qpa-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev libsimdjson-dev
  fonts-inter
  g++-mingw-w64-x86-64
  curl openssl
  dpkg-dev desktop-file-utils appstream  # the Linux package: dpkg-shlibdeps, its checks (scripts/check-package.sh)
  clang libclang-rt-14-dev  # libFuzzer targets (fuzz/)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
