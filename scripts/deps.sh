#!/usr/bin/env bash
# Installs the Debian packages the project needs. Quiet when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev libcurl4-openssl-dev libssl-dev openssl
  # The application: Qt Widgets and Multimedia, X11, FFT, text recognition, the shipped font.
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev libgl-dev
  qt6-qpa-plugins libqt6svg6-dev
  libx11-dev libxss-dev libxtst-dev libxext-dev libxfixes-dev libxi-dev libxkbcommon-dev libxkbcommon-x11-dev
  libxcomposite-dev libxrender-dev
  libfftw3-dev libtesseract-dev libleptonica-dev tesseract-ocr-eng libdbus-1-dev
  fonts-dejavu-core libfontconfig-dev zlib1g-dev
  # Real parts that the application's tests start: X server, window manager, compositor, input,
  # sound server and speech, D-Bus.
  xvfb xauth openbox xcompmgr xdotool x11-utils x11-xserver-utils
  pulseaudio pulseaudio-utils espeak-ng sox dbus dbus-x11 gstreamer1.0-plugins-base
)
# Node.js is the oracle of the differential tests; keep whatever node is already installed.
command -v node >/dev/null 2>&1 || packages+=(nodejs)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
