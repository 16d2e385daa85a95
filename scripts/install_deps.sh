#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, test and run the demo.
# Needs root (apt-get). Safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsimpleini-dev libzip-dev libminizip-dev zlib1g-dev
  libpng-dev libcurl4-openssl-dev libsodium-dev
  # tests, fuzzing and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev curl time openssl python3
  # ZIP producers whose archives the package tests open (Info-ZIP, 7-Zip, bsdtar)
  zip p7zip-full libarchive-tools
  # a display for the windows: X server, input, screenshots, tray host, window
  # manager, compositor, and a font with Chinese characters
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick xcompmgr trayer openbox
  fonts-wqy-microhei libgl1-mesa-dri
  # a session bus of the tests' own (the StatusNotifierItem tray icons),
  # and Xfce's window manager and panel on it
  xfwm4 xfce4-panel dbus-daemon
)

if [ "$(id -u)" -ne 0 ]; then
  echo "install_deps.sh: run as root (apt-get needs it)" >&2
  exit 1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps.sh: all packages present"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
