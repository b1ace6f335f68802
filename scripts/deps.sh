#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Safe to run again.
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libjpeg62-turbo-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-webengine-dev qt6-multimedia-dev
  libx11-dev libxfixes-dev libxtst-dev libxrandr-dev libxi-dev libxext-dev
  libzip-dev libcurl4-openssl-dev libvmime-dev libgnutls28-dev
  qt6-qpa-plugins libgl-dev qt6-translations-l10n
  fonts-dejavu-core
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool qpdf poppler-utils ffmpeg unzip pngcheck libpng-dev
  libxml2-utils imagemagick img2pdf libjpeg-turbo-progs python3 python3-aiosmtpd openssl scrot x11-xserver-utils xterm less
  vim openbox dbus at-spi2-core libatk-adaptor dconf-service dconf-gsettings-backend yad
)

want=("${build_packages[@]}")
[ "${1:-}" = "--with-tests" ] && want+=("${test_packages[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
