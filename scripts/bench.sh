#!/usr/bin/env bash
# Builds Chimora in Release (preset `release`), runs every benchmark in bench/ and the
# whole-process measurement under a private Xvfb and session bus, beside the floors built from
# Qt alone (bench/floor_window), and prints one table of all figures with the machine they were
# taken on. Figures are printed, never checked.
#
#   bash scripts/bench.sh
#
# CHIMORA_BENCH_RUNS (default 7) sets the start-up runs per program, CHIMORA_BENCH_IDLE (default
# 20) the seconds of each idle CPU measurement and CHIMORA_BENCH_IDLE_ROUNDS (default 2) how
# many of each are taken, CHIMORA_BENCH_PHASE (default 60, 0 leaves it out) the seconds the
# clock's phase is watched. Raw results stay in build-release/bench-results.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${CHIMORA_BENCH_RUNS:-7}
idle=${CHIMORA_BENCH_IDLE:-20}
idle_rounds=${CHIMORA_BENCH_IDLE_ROUNDS:-2}
# Idle is measured at rest: from 11 s after the last input, when the caret (which blinks for 10 s
# after it) has stopped. The floor waits as long, so both are measured alike.
quiet=11
jobs=$(nproc)
((jobs > 8)) && jobs=8
build=build-release
bin=$build/bin
results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
log=$results/log.txt

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== building (preset release, log in $log)"
cmake --preset release -DBUILD_TESTING=OFF >>"$log" 2>&1
cmake --build --preset release -j "$jobs" >>"$log" 2>&1

# A private runtime directory keeps Qt quiet and the programs apart from the user's session.
runtime=$(mktemp -d)
xvfb_pid=
bus_pid=
weston_pid=
source "$(dirname "$0")/headless-sway.sh"
source "$(dirname "$0")/headless-gnome.sh"
cleanup() {
  stop_headless_gnome
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; fi
  stop_headless_sway
  if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime

for program in "$bin"/*_bench; do
  name=$(basename "$program")
  echo "== $name"
  QT_QPA_PLATFORM=offscreen "$program" --benchmark_out="$results/$name.json" \
    --benchmark_out_format=json >>"$log" 2>&1
done

echo "== whole process under Xvfb and a session bus: $runs start-ups each, with and without" \
  "the bus, then $idle_rounds rounds of ${idle} s idle each"
display_file=$runtime/display
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >>"$log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
export DISPLAY=:$(cat "$display_file")
unset QT_QPA_PLATFORM
# Every desktop has a session bus, and the accessibility bus is started on it on demand.
dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
  4>"$runtime/bus.address" 5>"$runtime/bus.pid" 2>>"$log"
bus_pid=$(cat "$runtime/bus.pid")
bus_address=$(cat "$runtime/bus.address")
export DBUS_SESSION_BUS_ADDRESS=$bus_address

probe() {  # probe LABEL [window_probe options] -- PROGRAM [ARGS...]
  local label=$1
  shift
  local line
  line=$("$bin/window_probe" "$@" 2>>"$log") || true
  echo "$label $line" >>"$results/process.txt"
}

if [ -x "$bin/chimora" ]; then
  # Chimora beside its floor, alternating; then both again with no session bus at all.
  for i in $(seq "$runs"); do
    probe "start floor bus=1" -- "$bin/floor_window"
    probe "start bare bus=1" -- "$bin/bare_main_window"
    probe "start chimora bus=1" -- "$bin/chimora"
    (unset DBUS_SESSION_BUS_ADDRESS && probe "start floor bus=0" -- "$bin/floor_window")
    (unset DBUS_SESSION_BUS_ADDRESS && probe "start chimora bus=0" -- "$bin/chimora")
  done
  # One program on the display at a time: anything else there (focus changes, typing) would
  # wake the one being measured.
  for i in $(seq "$idle_rounds"); do
    probe "idle floor reminders=0" --quiet "$quiet" --idle "$idle" -- "$bin/floor_window" --clock
    probe "idle chimora reminders=0" --quiet "$quiet" --idle "$idle" -- "$bin/chimora"
    CHIMORA_BENCH_SHOT=$results/idle-chimora.png \
      probe "idle chimora reminders=10" --after "bash bench/add_ten_reminders.sh" \
        --quiet "$quiet" --idle "$idle" -- "$bin/chimora"
  done
else
  echo "(no $bin/chimora: the whole-process figures are left out)" | tee -a "$log"
fi

# The clock's phase: how soon after each wall-clock second the new time reaches the screen.
# bench/clock_phase watches the window's pixels through the X server's DAMAGE reports from 11 s
# after launch (the caret has stopped blinking) for CHIMORA_BENCH_PHASE seconds (default 60),
# Chimora and then the seconds-clock floor on the same display.
phase=${CHIMORA_BENCH_PHASE:-60}
if [ -x "$bin/chimora" ] && [ "$phase" -gt 0 ]; then
  echo "== clock phase under Xvfb: $phase s each"
  phase_probe() {  # phase_probe LABEL PROGRAM [ARGS...]
    local label=$1
    shift
    local out=$results/phase-run.txt
    rm -f "$out"
    "$bin/window_probe" --after "'$bin/clock_phase' --wait $quiet --seconds $phase >'$out'" \
      -- "$@" >>"$log" 2>&1 || true
    echo "$label load1=$(cut -d' ' -f1 /proc/loadavg) $(cat "$out" 2>/dev/null)" \
      >>"$results/process.txt"
  }
  phase_probe "phase chimora" "$bin/chimora"
  phase_probe "phase floor" "$bin/floor_window" --clock
fi

# The same program as a native client of a private headless Wayland compositor, on the same
# session bus, beside the floor as it is and the floor without Qt's EGL client integration
# (nothing of the GPU stack loaded: the least a window painted in shared memory can cost).
# Start-up is read from each program's protocol log; idle is measured without that log, which
# would cost CPU at every frame. No input reaches a headless compositor, so the ten reminders
# are added through the accessibility bus, and their idle figure is compared with the clock
# floor with its accessibility bridge on as well. The compositor is sway, which draws the title
# bars (as Plasma and the wlroots desktops do), so that with Qt 6.4 Chimora loads no GPU stack;
# CHIMORA_BENCH_COMPOSITOR=weston measures a compositor that leaves them to the program (as
# GNOME does), where Qt 6.4 draws them and loads its GPU stack for it.
compositor=${CHIMORA_BENCH_COMPOSITOR:-sway}
if [ -x "$bin/chimora" ] && [ -x "$bin/wayland_probe" ] && command -v "$compositor" >/dev/null; then
  echo "== whole process under a headless $compositor: $runs start-ups each, then $idle_rounds" \
    "rounds of ${idle} s idle each"
  if [ "$compositor" = sway ]; then
    start_headless_sway "$results/sway.log" || echo "(sway did not start)" | tee -a "$log"
    socket=$sway_socket
  else
    socket=chimora-bench-$$
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1280 \
      --height=1024 >>"$log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 100); do
      [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
      sleep 0.1
    done
  fi
  echo "wayland-compositor name=$compositor" >>"$results/process.txt"
  wayland_run() {  # wayland_run LABEL [ENV=VALUE...] -- [wayland_probe options] -- PROGRAM...
    local label=$1 line
    shift
    local settings=()
    while [ "$1" != -- ]; do
      settings+=("$1")
      shift
    done
    shift
    line=$(env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "${settings[@]}" \
      "$bin/wayland_probe" "$@" 2>>"$log") || true
    echo "$label $line" >>"$results/process.txt"
  }
  nogpu=QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none
  a11y=QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  for i in $(seq "$runs"); do
    wayland_run "wayland-start floor" -- -- "$bin/floor_window"
    wayland_run "wayland-start floor-nogpu" "$nogpu" -- -- "$bin/floor_window"
    wayland_run "wayland-start bare-nogpu" "$nogpu" -- -- "$bin/bare_main_window"
    wayland_run "wayland-start chimora" -- -- "$bin/chimora"
  done
  idle_options=(--no-protocol-log --settle 3 --quiet "$quiet" --idle "$idle")
  for i in $(seq "$idle_rounds"); do
    wayland_run "wayland-idle floor-nogpu reminders=0" "$nogpu" -- "${idle_options[@]}" -- \
      "$bin/floor_window" --clock
    wayland_run "wayland-idle chimora reminders=0" -- "${idle_options[@]}" -- "$bin/chimora"
    wayland_run "wayland-idle floor-nogpu reminders=10" "$nogpu" "$a11y" -- \
      "${idle_options[@]}" -- "$bin/floor_window" --clock
    wayland_run "wayland-idle chimora reminders=10" "$a11y" -- \
      --after "/usr/bin/python3 bench/add_ten_reminders.py" "${idle_options[@]}" -- "$bin/chimora"
  done
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; fi
  weston_pid=
  stop_headless_sway
else
  echo "(no $compositor or no $bin/chimora: the Wayland figures are left out)" | tee -a "$log"
fi

# Under a private headless gnome-shell, on the same session bus: Chimora as it runs on GNOME
# (with Qt older than 6.8 on Xwayland, which it picks by itself, so measured through the X
# server; natively with a later Qt), beside the same main window shown by Qt alone on the same
# route, and that bare window as a plain Qt program gets it on GNOME (native Wayland, Qt's own
# title bars).
qt_version=$(pkg-config --modversion Qt6Core 2>/dev/null || echo 0)
if [ -x "$bin/chimora" ] && command -v gnome-shell >/dev/null; then
  echo "== whole process under a headless gnome-shell: $runs start-ups each"
  if start_headless_gnome "$runtime/gnome" "$results/gnome-shell.log"; then
    gnome_env=(env -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$gnome_wayland_socket"
      DISPLAY="$gnome_x11_display" XAUTHORITY="$gnome_xauthority" XDG_CURRENT_DESKTOP=GNOME
      XDG_SESSION_TYPE=wayland)
    gnome_run() {  # gnome_run LABEL x11|wayland PROGRAM... (env executes in the same process)
      local label=$1 route=$2 line probe=$bin/wayland_probe
      shift 2
      if [ "$route" = x11 ]; then probe=$bin/window_probe; fi
      line=$("${gnome_env[@]}" "$probe" -- "$@" 2>>"$log") || true
      echo "$label route=$route $line" >>"$results/process.txt"
    }
    if [ "$(printf '%s\n6.8\n' "$qt_version" | sort -V | head -1)" != 6.8 ]; then
      route=x11 platform=xcb
    else
      route=wayland platform=wayland
    fi
    for i in $(seq "$runs"); do
      gnome_run "gnome-start chimora" "$route" "$bin/chimora"
      gnome_run "gnome-start bare" "$route" env QT_QPA_PLATFORM="$platform" \
        "$bin/bare_main_window"
      gnome_run "gnome-start bare-native" wayland env QT_QPA_PLATFORM=wayland \
        "$bin/bare_main_window"
    done
  else
    echo "(gnome-shell did not start: the GNOME figures are left out)" | tee -a "$log"
  fi
  stop_headless_gnome
else
  echo "(no gnome-shell: the GNOME figures are left out)" | tee -a "$log"
fi

{
  echo "Chimora $(git describe --always --dirty 2>/dev/null || echo '?'), Release build, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "Machine: $(nproc) cores (nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), Linux $(uname -r), Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?')"
  echo "Load average before the run: $load_before (1, 5, 15 min); after: $(cut -d' ' -f1-3 /proc/loadavg)"
} >"$results/machine.txt"

echo
/usr/bin/python3 bench/bench_table.py "$results" | tee "$results/table.txt"
