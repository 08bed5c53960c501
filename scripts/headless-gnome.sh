# Sourced: a private headless gnome-shell (mutter) with one virtual monitor, for the end-to-end
# tests. It runs on the caller's session bus (a test's own, from dbus-run-session) and on a
# system bus of its own, empty, that no other process shares. An extension installed for the
# test only puts the shell in unsafe mode, so that the test may read and minimise windows, move
# its virtual pointer and take screenshots through org.gnome.Shell.Eval and
# org.gnome.Shell.Screenshot; it activates nothing itself.
#   start_headless_gnome DIR LOG   starts it with its state under DIR; sets gnome_pid,
#                                  gnome_wayland_socket (a full path) and gnome_x11_display
#                                  (Xwayland's, e.g. ":1") and gnome_xauthority; returns 1
#                                  if it is not ready
#                                  within a minute
#   stop_headless_gnome            ends it and its system bus
# CHIMORA_GNOME_MONITOR sets the monitor's size (default 1280x900), CHIMORA_GNOME_SCALE its
# scale (default 0: the shell's own choice, 1 for a monitor with no size).
gnome_pid=
gnome_system_bus_pid=
gnome_wayland_socket=
gnome_x11_display=
gnome_xauthority=

start_headless_gnome() {
  local dir=$1 log=$2 extension_uuid=chimora-e2e@chimora.test
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$dir/config/glib-2.0/settings" "$dir/data/gnome-shell/extensions/$extension_uuid" \
    "$dir/system-bus"
  cat >"$dir/system-bus/config.xml" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system-bus/socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
CONFIG
  dbus-daemon --config-file="$dir/system-bus/config.xml" --nofork --nopidfile \
    >"$dir/system-bus/log" 2>&1 &
  gnome_system_bus_pid=$!

  # The shell's settings in a key file of the test's own: the extension enabled, no welcome
  # tour, no screen lock (there is no display manager to unlock it), no animations.
  local shell_version
  shell_version=$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
  cat >"$dir/config/glib-2.0/settings/keyfile" <<SETTINGS
[org/gnome/shell]
enabled-extensions=['$extension_uuid']
disable-user-extensions=false
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/lockdown]
disable-lock-screen=true

[org/gnome/desktop/interface]
enable-animations=false
scaling-factor=uint32 ${CHIMORA_GNOME_SCALE:-0}
SETTINGS
  local extension=$dir/data/gnome-shell/extensions/$extension_uuid
  cat >"$extension/metadata.json" <<METADATA
{"uuid": "$extension_uuid", "name": "Chimora end-to-end", "description": "Unsafe mode for a test",
 "shell-version": ["$shell_version"]}
METADATA
  # Extensions are ES modules from GNOME 45 on, plain scripts before.
  if [ "$shell_version" -ge 45 ]; then
    cp "$here/../tests/e2e/gnome-shell-extension/extension.mjs" "$extension/extension.js"
  else
    cp "$here/../tests/e2e/gnome-shell-extension/extension-legacy.js" "$extension/extension.js"
  fi

  for _ in $(seq 50); do [ -S "$dir/system-bus/socket" ] && break; sleep 0.1; done
  local runtime=$XDG_RUNTIME_DIR private_x11=()
  # Xwayland's sockets go in /tmp/.X11-unix, which mutter takes only when it exists and anyone
  # may write there (mode 1777). Missing, it is made so, as an X server makes it; where another
  # X server made it otherwise, the shell gets a directory of its own in a mount namespace of
  # its own, and clients still reach Xwayland through its abstract socket.
  [ -e /tmp/.X11-unix ] || mkdir -p -m 1777 /tmp/.X11-unix
  if [ "$(stat -c %a /tmp/.X11-unix)" != 1777 ]; then
    mkdir -p -m 1777 "$dir/x11-unix"
    chmod 1777 "$dir/x11-unix"
    private_x11=(unshare --mount sh -c 'mount --bind "$0" /tmp/.X11-unix && exec "$@"'
      "$dir/x11-unix")
  fi
  "${private_x11[@]}" env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system-bus/socket" \
    XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" GSETTINGS_BACKEND=keyfile \
    XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --headless --wayland --virtual-monitor "${CHIMORA_GNOME_MONITOR:-1280x900}" --wayland-display=chimora-gnome \
    --sm-disable >"$log" 2>&1 &
  gnome_pid=$!
  gnome_wayland_socket=$runtime/chimora-gnome
  # Ready once the shell answers on the session bus in unsafe mode (the extension is on).
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$gnome_pid" 2>/dev/null; do
    if [ -S "$gnome_wayland_socket" ] && gdbus call --session --dest org.gnome.Shell \
      --object-path /org/gnome/Shell --method org.gnome.Shell.Eval 'global.context.unsafe_mode' \
      2>/dev/null | grep -q "(true, 'true')"; then
      gnome_x11_display=$(shell_environment DISPLAY)
      gnome_xauthority=$(shell_environment XAUTHORITY)
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# A variable of the shell's own environment (Xwayland's display and its authority file).
shell_environment() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "imports.gi.GLib.getenv('$1')" 2>/dev/null |
    sed -n "s/^(true, '\"\(.*\)\"')$/\1/p"
}

stop_headless_gnome() {
  local pid
  for pid in "$gnome_pid" "$gnome_system_bus_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  gnome_pid=
  gnome_system_bus_pid=
}
