#!/usr/bin/env bash
# Runs a command in a private headless GNOME session on the current (the test's own) session
# bus, as a program started from GNOME finds it: Wayland and Xwayland displays both set, the
# desktop named, no platform chosen for Qt, and the program's desktop entry installed for it.
# Usage: gnome_session.sh <state dir> <chimora executable> <command...>
set -euo pipefail
state=$1
exe=$2
shift 2
source "$(dirname "$0")/../../scripts/headless-gnome.sh"
trap stop_headless_gnome EXIT
# Chimora's desktop entry, as an installed program has it: the shell knows the program by it
# (its name, and the activation token it hands over with a click on a notification). It runs
# the program under test; GLib ignores an entry whose program it cannot find.
mkdir -p "$state/data/applications"
sed "s|^Exec=.*|Exec=$exe|" "$(dirname "$0")/../../packaging/io.github.chimora.Chimora.desktop" \
  >"$state/data/applications/io.github.chimora.Chimora.desktop"
start_headless_gnome "$state" "$state/gnome-shell.log" ||
  { echo "gnome-shell did not start"; tail -40 "$state/gnome-shell.log"; exit 1; }
export WAYLAND_DISPLAY=$gnome_wayland_socket DISPLAY=$gnome_x11_display
export XAUTHORITY=$gnome_xauthority XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
unset QT_QPA_PLATFORM
"$@"
