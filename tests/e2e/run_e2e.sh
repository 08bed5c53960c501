#!/usr/bin/env bash
# Runs one end-to-end scenario against the real program: a private X server (Xvfb), a private
# session bus with the accessibility bus on it, and the program driven through AT-SPI.
# Usage: run_e2e.sh <chimora executable> <scenario.py> [output dir]
set -euo pipefail
exe=$1
scenario=$2
out=${3:-$(mktemp -d)}
mkdir -p "$out"

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }

Xvfb "$display" -screen 0 "${CHIMORA_E2E_SCREEN:-1280x900x24}" -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

export DISPLAY=$display
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export XDG_RUNTIME_DIR=$out/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# A HOME of its own, whose ALSA setting sends every sound to a file instead of a sound card.
export HOME=$out/home
mkdir -p "$HOME"
cat >"$HOME/.asoundrc" <<ASOUND
pcm.!default { type file slave.pcm "null" file "$out/sound.raw" format "raw" }
ASOUND
export CANBERRA_DRIVER=alsa
unset LANGUAGE
export LC_ALL=C.UTF-8 TZ=UTC

dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/$scenario" "$exe" "$out" 2> >(grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' -e 'SpiRegistry daemon' >&2)
