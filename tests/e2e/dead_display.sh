#!/usr/bin/env bash
# A display variable that is set but names no running server: the program says in one line which
# display did not answer and exits with status 1, without the toolkit's plugin messages and
# without a core dump. A stale WAYLAND_DISPLAY in an X session: the program starts on X, saying
# at most one line about it.
# Usage: dead_display.sh <chimora executable>
set -uo pipefail
exe=$1
work=$(mktemp -d)
xvfb=""
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/private_xvfb.sh"
start_private_xvfb || exit 1
live=$DISPLAY
unset DISPLAY
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset QT_QPA_PLATFORM XDG_SESSION_TYPE
failed=0

fail() {
  echo "FAILED: $*"
  failed=1
}

# name | environment | arguments | the line expected on stderr
cases=(
  "stale DISPLAY|DISPLAY=:987 WAYLAND_DISPLAY=||chimora: cannot start: no X server answers at display \":987\"."
  "-display :987|DISPLAY=$live WAYLAND_DISPLAY=|-display :987|chimora: cannot start: no X server answers at display \":987\"."
  "dead WAYLAND_DISPLAY, no X|DISPLAY= WAYLAND_DISPLAY=wayland-987||chimora: cannot start: no Wayland compositor answers at \"wayland-987\"."
  "dead WAYLAND_DISPLAY, QT_QPA_PLATFORM=wayland|DISPLAY= WAYLAND_DISPLAY=wayland-987 QT_QPA_PLATFORM=wayland||chimora: cannot start: no Wayland compositor answers at \"wayland-987\"."
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name environment arguments expected <<<"$entry"
  # shellcheck disable=SC2086
  env $environment timeout 30 "$exe" $arguments >"$work/out" 2>&1
  status=$?
  if [ "$status" -ne 1 ]; then
    fail "$name: exit status $status, not 1; its output: $(cat "$work/out")"
  elif [ "$(cat "$work/out")" != "$expected" ]; then
    fail "$name: said $(printf %q "$(cat "$work/out")"), not $(printf %q "$expected")"
  else
    echo "ok: $name: status 1 and one line: $expected"
  fi
done

# A stale WAYLAND_DISPLAY in an X session that prefers Wayland: the program runs on X, and says
# at most one line about the compositor, none of the toolkit's plugin failures.
for preference in "XDG_SESSION_TYPE=wayland" "QT_QPA_PLATFORM=wayland;xcb"; do
  env DISPLAY="$live" WAYLAND_DISPLAY=wayland-987 "$preference" "$exe" >"$work/out" 2>&1 &
  app=$!
  for _ in $(seq 300); do
    DISPLAY="$live" xdotool search --onlyvisible --pid "$app" --name '^Chimora$' >/dev/null 2>&1 && break
    kill -0 $app 2>/dev/null || break
    sleep 0.1
  done
  shown=no
  DISPLAY="$live" xdotool search --onlyvisible --pid "$app" --name '^Chimora$' >/dev/null 2>&1 && shown=yes
  kill -TERM $app 2>/dev/null
  wait $app
  said=$(grep -v -e '^chimora: ended by SIGTERM' "$work/out")
  if [ "$shown" != yes ]; then
    fail "stale WAYLAND_DISPLAY under X ($preference): no window on X; its output: $said"
  elif [ "$(printf '%s' "$said" | grep -c .)" -gt 1 ] || printf '%s' "$said" | grep -q -e 'qt.qpa' -e 'wl_display'; then
    fail "stale WAYLAND_DISPLAY under X ($preference): said $(printf %q "$said")"
  else
    echo "ok: stale WAYLAND_DISPLAY under X ($preference): the window on X, and said: ${said:-nothing}"
  fi
done
[ "$failed" = 0 ] && echo "passed"
exit $failed
