#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Chimora needs.
# Installs nothing when all of them are already present. Runs as root or through sudo.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-qpa-plugins
  libgl-dev libcanberra-dev libgtest-dev libbenchmark-dev
  # sound: the theme's bell, ALSA's file plugin for capturing it under test
  sound-theme-freedesktop libasound2-plugins alsa-utils
  # artwork and packaging
  librsvg2-bin imagemagick libtiff-tools desktop-file-utils appstream file dpkg-dev groff-base
  # the dark screenshot: a palette set the way a desktop sets it
  qt6ct
  # end-to-end: a real X server and the accessibility bus
  xvfb xauth x11-utils dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi xdotool
  # native Wayland: Qt's plugin, and a headless compositor for the end-to-end test
  qt6-wayland weston
  # Wayland title bars: libwayland-client's headers and Qt's native interface (a private header)
  # to read the compositor's globals from Qt's own connection
  libwayland-dev
  qt6-base-private-dev
  # a headless compositor that draws title bars itself (xdg-decoration) for the end-to-end test,
  # and wayland-info, with which the test reads what a compositor offers
  sway
  wayland-utils
  # a real notification server for the desktop notification test
  dunst
  # benchmarks: the window probe watches the X server through xcb
  libxcb1-dev
  # formatting check, sanitizers and fuzzing
  clang-format clang libclang-rt-14-dev valgrind
  # locales and time zones the tests and fuzz targets switch to
  locales tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locales used by the tests: English and one with non-ASCII month names.
needed_locales=("en_US.UTF-8 UTF-8" "de_DE.UTF-8 UTF-8" "fr_FR.UTF-8 UTF-8")
regen=0
for l in "${needed_locales[@]}"; do
  name=${l%% *}
  if ! locale -a 2>/dev/null | grep -qi "^${name%%.*}\.utf-\?8$"; then
    if ! grep -q "^${l}$" /etc/locale.gen 2>/dev/null; then
      echo "$l" | as_root tee -a /etc/locale.gen >/dev/null
    fi
    regen=1
  fi
done
if [ $regen -eq 1 ]; then
  as_root locale-gen
fi
