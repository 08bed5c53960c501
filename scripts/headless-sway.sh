# Sourced: a private headless sway, a Wayland compositor that draws its clients' title bars
# itself (xdg-decoration), for the end-to-end test and the benchmarks.
#   start_headless_sway LOG   starts it; sets sway_pid, and sway_socket to the full path of its
#                             socket (WAYLAND_DISPLAY may name it so); returns 1 if it does not
#                             come up within ten seconds
#   stop_headless_sway        ends it and removes its runtime directory
# sway refuses to run as root: there it runs as nobody, in a runtime directory of its own that
# nobody can reach.
sway_pid=
sway_runtime=
sway_socket=

start_headless_sway() {
  local log=$1 as_user=()
  sway_runtime=$(mktemp -d /tmp/chimora-sway.XXXXXX)
  # Every window floats at the size it asks for, as on Plasma or GNOME, rather than tiled.
  cat >"$sway_runtime/config" <<'CONFIG'
xwayland disable
output HEADLESS-1 resolution 1280x900
for_window [app_id=".*"] floating enable
for_window [title=".*"] floating enable
CONFIG
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody: "$sway_runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  "${as_user[@]}" env -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$sway_runtime" \
    HOME="$sway_runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$sway_runtime/config" >"$log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 100); do
    sway_socket=$(find "$sway_runtime" -maxdepth 1 -type s -name 'wayland-*' | head -1)
    [ -n "$sway_socket" ] && return 0
    sleep 0.1
  done
  return 1
}

stop_headless_sway() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  sway_pid=
  if [ -n "$sway_runtime" ]; then rm -rf "$sway_runtime"; fi
  sway_runtime=
}
