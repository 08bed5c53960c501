#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Chimora needs, on Debian 12
# (bookworm) or 13 (trixie): the names below exist on both. Installs nothing when all of them
# are already present, a virtual package counting as present when an installed package
# provides it (libqt6opengl6-dev is qt6-base-dev's on 13). Runs as root or through sudo.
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
  # end-to-end with a real screen reader: Orca, speaking through speech-dispatcher's dummy module
  orca speech-dispatcher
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
  # GNOME's own compositor, headless, with its notification service (gjs) and Xwayland, for the
  # end-to-end test under GNOME
  gnome-shell gjs xwayland
  # Plasma's compositor with its title bars for the end-to-end test, its fake-input protocol's
  # description for the test's input client, and mako standing in for Plasma's notifications
  kwin-wayland kwin-style-breeze plasma-wayland-protocols mako-notifier
  # the end of an X session: a test session manager on libSM/libICE
  libsm-dev libice-dev
  # the end of a portal session: a test desktop portal on the test's session bus
  python3-dbus
  # a real window manager for it, which minimises, restores and stacks windows
  openbox
  # benchmarks: the window probe watches the X server through xcb
  libxcb1-dev
  # benchmarks: the clock's phase is read from the window's DAMAGE reports
  libxcb-damage0-dev
  # formatting check (one pinned version, the same layout on every release), sanitizers and fuzzing
  clang-format-19 clang libclang-rt-dev valgrind
  # locales and time zones the tests and fuzz targets switch to
  locales tzdata
  # the Debian 13 root that CI runs the suite in (scripts/test-release.sh)
  debootstrap
)

# What is installed, and every name an installed package provides ("name (= version)" lists).
declare -A present=()
while read -r status name provides; do
  [ "$status" = ii ] || [ "$status" = hi ] || continue
  present[${name%%:*}]=1
  provides=${provides//,/ }
  for p in $provides; do
    case $p in '('* | *')') continue ;; esac  # a version: "(= 6.8.2)"
    present[$p]=1
  done
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' 2>/dev/null)

missing=()
for p in "${packages[@]}"; do
  [ -n "${present[$p]:-}" ] || missing+=("$p")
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
