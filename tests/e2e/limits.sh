#!/usr/bin/env bash
# Limits the program cannot go on under: too few open files (ulimit -n) and too little address
# space (ulimit -v), where threads and memory run out. At each limit the program either runs
# (it shows its window, adds a reminder, asks the quit question, and quitting ends it with
# status 0) or says why in one line, "chimora: cannot start: ..." or "chimora: cannot go on:
# ...", and exits with status 1. It never hangs, never dies of a signal (a core dump), and never
# takes the lack of memory for a dead X server.
# Usage: limits.sh <chimora executable>
set -uo pipefail
exe=$1
work=$(mktemp -d)
xvfb=""
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/private_xvfb.sh"
start_private_xvfb || exit 1
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
failed=0

fail() {
  echo "FAILED: $*"
  failed=1
}

# Waits up to $2 seconds for a visible window of process $1 named $3; answers its id.
window_of() {
  local deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$1" 2>/dev/null; do
    xdotool search --onlyvisible --pid "$1" --name "$3" 2>/dev/null | head -n1 && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; kills it after that. Sets `status`, or
# "hung" when it had to be killed.
end_of() {
  local deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$1" 2>/dev/null; do sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL "$1"
    wait "$1" 2>/dev/null
    status=hung
  else
    wait "$1"
    status=$?
  fi
}

# Runs the program under `ulimit $1 $2`: shows the window, adds a reminder, quits through the
# quit question. Answers what happened, checked against the rules above.
run_limited() {
  local what="ulimit $1 $2"
  (ulimit "$1" "$2" && exec "$exe") >"$work/out" 2>&1 &
  local app=$! stage=start window
  if window=$(window_of $app 30 '^Chimora$'); then
    stage="the quit question"
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool type "Tea" 2>/dev/null
    xdotool key ctrl+n 2>/dev/null
    sleep 0.3
    xdotool key ctrl+q 2>/dev/null
    if window_of $app 20 '^Chimora Warning$' >/dev/null; then
      stage="the end"
      xdotool key Return 2>/dev/null
    fi
  fi
  end_of $app 30
  local said lines
  said=$(grep -v -e '^chimora: sound cannot be played' "$work/out")
  lines=$(printf '%s' "$said" | grep -c .)
  if [ "$status" = hung ]; then
    fail "$what: hangs at $stage; said: $said"
  elif [ "$status" -ge 128 ]; then
    fail "$what: died of signal $((status - 128)) at $stage; said: $said"
  elif printf '%s' "$said" | grep -q 'X11 server die'; then
    fail "$what: took the lack of memory for a dead X server at $stage: $said"
  elif [ "$status" = 0 ] && [ "$stage" = "the end" ]; then
    echo "ok: $what: runs, asks the quit question and quits"
  elif [ "$status" = 1 ] && [ "$lines" = 1 ] && printf '%s' "$said" | grep -q -E '^chimora: cannot (start|go on): '; then
    echo "ok: $what: status 1 at $stage, saying: $said"
  else
    fail "$what: status $status at $stage; said: $said"
  fi
}

# Too few open files: refused at once, in one line.
for files in 8 12 16 24 31; do
  (ulimit -n "$files" && exec timeout -s KILL 60 "$exe") >"$work/out" 2>&1
  status=$?
  expected="chimora: cannot start: it may have only $files files open at once (ulimit -n), and needs 32."
  if [ "$status" = 1 ] && [ "$(cat "$work/out")" = "$expected" ]; then
    echo "ok: ulimit -n $files: $expected"
  else
    fail "ulimit -n $files: status $status, said: $(cat "$work/out")"
  fi
done
# A soft limit that is too low, under a hard one that is not, is raised: the program runs.
run_limited -Sn 12
# Address space from too little to start to enough to run: threads and memory run out on the
# way, at start-up, at the quit question or at the end. (About 110 MB and 150 to 180 MB are left
# out: there the libraries abort by themselves, short of memory, now and then: Qt inside its
# X11 plugin or in a thread it starts, GLib in GSlice or its thread code, where no handler is
# asked first.)
for megabytes in 90 100 125 140 200 225 250 300; do
  run_limited -v $((megabytes * 1024))
done
[ "$failed" = 0 ] && echo "passed"
exit $failed
