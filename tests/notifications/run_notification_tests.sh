#!/usr/bin/env bash
# Runs the notification tests against a real notification server: a private X server (Xvfb)
# for the server to draw in, and a private session bus that starts no service by itself, so
# "no service on the bus" is real until a test starts the server.
# Usage: run_notification_tests.sh <test program> [gtest arguments...]
set -euo pipefail
program=$1
shift
work=$(mktemp -d)

display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }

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

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus.address" \
  2> >(grep -v -e 'Failed to set fd limit' >&2) &
bus=$!
trap 'kill $bus $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && [ -s "$work/bus.address" ] && break
  sleep 0.1
done

export DISPLAY=$display
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
export HOME=$work/home
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
"$program" "$@"
