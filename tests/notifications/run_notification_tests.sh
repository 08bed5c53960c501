#!/usr/bin/env bash
# Runs the notification tests against a real notification server: a private X server (Xvfb)
# for the server to draw in, and a private session bus that starts no service by itself, so
# "no service on the bus" is real until a test starts the server.
# With --window-manager, the program runs as an X11 client of that server under a real window
# manager (openbox), which minimises, restores and stacks its windows as a desktop does.
# Usage: run_notification_tests.sh [--window-manager] <test program> [gtest arguments...]
set -euo pipefail
window_manager=no
if [ "${1:-}" = --window-manager ]; then
  window_manager=yes
  shift
fi
program=$1
shift
work=$(mktemp -d)

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

# The X server picks a display number no other server holds, and says which once it accepts
# clients; the bus says its address once it listens. Both are waited for as long as they run,
# up to a minute: a loaded machine may take long to start them.
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus.address" \
  2> >(grep -v -e 'Failed to set fd limit' >&2) &
bus=$!
wm=""
trap 'kill $wm $bus $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
deadline=$((SECONDS + 60))
while ! { [ -s "$work/display" ] && [ -s "$work/bus.address" ]; } && [ "$SECONDS" -lt "$deadline" ] &&
  kill -0 "$xvfb" "$bus" 2>/dev/null; do
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
[ -s "$work/bus.address" ] || { echo "the session bus did not start"; exit 1; }

export DISPLAY=:$(head -n1 "$work/display")
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
export HOME=$work/home
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
if [ "$window_manager" = yes ]; then
  export QT_QPA_PLATFORM=xcb
  # The window manager is ready once it names itself on the root window; started again should
  # it give up early.
  for _ in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      kill -0 $wm 2>/dev/null || break
      sleep 0.1
    done
    kill -0 $wm 2>/dev/null && break
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "openbox did not start on $DISPLAY"; cat "$work/openbox.log"; exit 1; }
fi
"$program" "$@"
