#!/usr/bin/env bash
# Runs one end-to-end scenario against the real program: a private display server, a private
# session bus with the accessibility bus on it, and the program driven through AT-SPI.
# The display server is an X server (Xvfb) by default, or a headless Wayland compositor, where
# the program runs as a native Wayland client with no X server to fall back on: with "wayland"
# weston, which leaves title bars to the program, and with "sway" sway, which draws them itself
# (xdg-decoration), and with "kwin" Plasma's compositor, with mako as the notification server.
# With "gnome" a headless gnome-shell on the scenario's own session bus, which leaves the
# program to choose between Wayland and its Xwayland as it does on a GNOME desktop.
# Usage: run_e2e.sh <chimora executable> <scenario.py> [output dir] [x11|wayland|sway|kwin|gnome]
set -euo pipefail
exe=$1
scenario=$2
out=${3:-$(mktemp -d)}
session=${4:-x11}
mkdir -p "$out"
export XDG_RUNTIME_DIR=$out/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# Waits for a display server (process $2) to make its socket $1, for as long as it runs, up to
# a minute: a loaded machine may take long to start it.
wait_for_socket() {
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$2" 2>/dev/null; do
    [ -S "$1" ] && return 0
    sleep 0.1
  done
  [ -S "$1" ]
}

if [ "$session" = wayland ]; then
  socket=chimora-e2e-$$
  weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --width=1280 --height=900 >"$out/weston.log" 2>&1 &
  compositor=$!
  trap 'kill $compositor 2>/dev/null || true' EXIT
  wait_for_socket "$XDG_RUNTIME_DIR/$socket" "$compositor" ||
    { echo "weston did not start"; cat "$out/weston.log"; exit 1; }
elif [ "$session" = sway ]; then
  source "$(dirname "$0")/../../scripts/headless-sway.sh"
  trap stop_headless_sway EXIT
  start_headless_sway "$out/sway.log" || { echo "sway did not start"; cat "$out/sway.log"; exit 1; }
  socket=$sway_socket
fi
if [ "$session" = wayland ] || [ "$session" = sway ] || [ "$session" = kwin ]; then
  # Qt's Wayland plugin and Mesa have no frame pointers: whole stacks, under the sanitizer, let
  # lsan.supp know their own leaks by the libraries on the stack.
  if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0; fi
  unset DISPLAY
  # KWin joins the test's session bus, so it starts inside it (kwin_session.sh).
  if [ "$session" != kwin ]; then export WAYLAND_DISPLAY=$socket; fi
  export QT_QPA_PLATFORM=wayland
  export CHIMORA_E2E_COMPOSITOR=${session/wayland/weston}
  session=wayland
elif [ "$session" = gnome ]; then
  # Started on the scenario's session bus, below.
  if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0; fi
else
  # The server picks a display number no other server holds and says which once it accepts
  # clients. A number picked here could be taken at the same moment by another test's server,
  # and both sessions would then share one screen.
  rm -f "$out/display"
  Xvfb -displayfd 3 -screen 0 "${CHIMORA_E2E_SCREEN:-1280x900x24}" -nolisten tcp \
    3>"$out/display" >"$out/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  deadline=$((SECONDS + 60))
  while [ ! -s "$out/display" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$xvfb" 2>/dev/null; do
    sleep 0.1
  done
  display=:$(head -n 1 "$out/display")
  [ "$display" != : ] || { echo "Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }

  export DISPLAY=$display
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
fi
export CHIMORA_E2E_SESSION=$session
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
# A HOME of its own, whose ALSA setting sends every sound to a file instead of a sound card.
export HOME=$out/home
mkdir -p "$HOME"
cat >"$HOME/.asoundrc" <<ASOUND
pcm.!default { type file slave.pcm "null" file "$out/sound.raw" format "raw" }
ASOUND
export CANBERRA_DRIVER=alsa
unset LANGUAGE
export LC_ALL=C.UTF-8 TZ=UTC

inside=()
if [ "${CHIMORA_E2E_COMPOSITOR:-}" = kwin ]; then inside=(bash "$(dirname "$0")/kwin_session.sh" "$out"); fi
if [ "$session" = gnome ]; then inside=(bash "$(dirname "$0")/gnome_session.sh" "$out/gnome" "$exe"); fi
dbus-run-session -- "${inside[@]}" /usr/bin/python3 "$(dirname "$0")/$scenario" "$exe" "$out" 2> >(grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' -e 'SpiRegistry daemon' >&2)
