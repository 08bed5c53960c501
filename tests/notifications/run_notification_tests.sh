#!/usr/bin/env bash
# Runs the notification tests against a real notification server: a private X server (Xvfb)
# for the server to draw in, and a private session bus that starts no service by itself, so
# "no service on the bus" is real until a test starts the server.
# Usage: run_notification_tests.sh <test program> [gtest arguments...]
set -euo pipefail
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
trap 'kill $bus $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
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
"$program" "$@"
