#!/usr/bin/env bash
# Runs a command in a headless KWin session on the current session bus: KWin itself, and mako as
# the notification server. Plasma's own (plasmashell) is far too heavy for a test; mako is a
# standard server that, like Plasma's, sends an activation token with a clicked notification's
# action. Usage: kwin_session.sh <output dir> <command...>
set -euo pipefail
out=$1
shift
source "$(dirname "$0")/../../scripts/headless-kwin.sh"
mako_pid=
trap 'kill $mako_pid 2>/dev/null || true; stop_headless_kwin' EXIT
start_headless_kwin "$out/kwin.log" || { echo "KWin did not start"; cat "$out/kwin.log"; exit 1; }
export WAYLAND_DISPLAY=$kwin_socket
# Where KWin runs in an X server's window, the test takes its screenshots of that screen.
export CHIMORA_E2E_KWIN_SCREEN=$kwin_x11_display
# Banners stay until acted on, at mako's default place: the screen's top right corner.
mkdir -p "$HOME/.config/mako"
printf 'default-timeout=0\n' >"$HOME/.config/mako/config"
mako >"$out/mako.log" 2>&1 &
mako_pid=$!
# Asked whether the name has an owner: a call to the name itself would have the bus start
# another server that a service file names.
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
    grep -q 'boolean true' && break
  sleep 0.1
done
"$@"
