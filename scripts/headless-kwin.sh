# Sourced: a private headless KWin (Plasma's compositor, with its Breeze title bars) on a virtual
# output, for the end-to-end test. It joins the session bus the caller has, where its scripting
# and screenshot interfaces answer the test, and takes fake input (org_kde_kwin_fake_input).
#   start_headless_kwin LOG   starts it in XDG_RUNTIME_DIR; sets kwin_pid, and kwin_socket to
#                             the name of its socket there; returns 1 if it does not come up
#                             within a minute
#                             and, when it runs in an X server's window (below),
#                             kwin_x11_display to that server's display
#   stop_headless_kwin        ends it
# KWin renders its virtual output with OpenGL (and only then offers its screenshot interface)
# where it finds a DRM render node; KWin 5 also makes do with Mesa's software renderer without
# one. Where KWin 6 finds none (a container), it runs in a window of a private Xvfb instead,
# whose screen then shows what KWin composites.
# The packaged kwin_wayland carries a file capability (to raise its own limits), which a
# container's bounding set may not allow: the kernel then refuses to run it at all. A copy
# without the capability runs anywhere, and KWin does without the raised limits.
kwin_pid=
kwin_socket=
kwin_copy=
kwin_x11_display=
kwin_xvfb=

start_headless_kwin() {
  local log=$1
  kwin_copy=$(mktemp -d /tmp/chimora-kwin.XXXXXX)
  cp "$(command -v kwin_wayland)" "$kwin_copy/kwin_wayland"
  kwin_socket=chimora-kwin-$$
  local output=(--virtual)
  local major
  major=$("$kwin_copy/kwin_wayland" --version 2>/dev/null | sed -n 's/^kwin \([0-9]*\)\..*/\1/p')
  if [ "${major:-0}" -ge 6 ] && ! ls /dev/dri/renderD* >/dev/null 2>&1; then
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$kwin_copy/display" \
      >"$log.xvfb" 2>&1 &
    kwin_xvfb=$!
    local deadline=$((SECONDS + 60))
    while [ ! -s "$kwin_copy/display" ] && [ "$SECONDS" -lt "$deadline" ] &&
      kill -0 "$kwin_xvfb" 2>/dev/null; do
      sleep 0.1
    done
    [ -s "$kwin_copy/display" ] || return 1
    kwin_x11_display=:$(head -n 1 "$kwin_copy/display")
    output=(--x11-display "$kwin_x11_display")
  fi
  # The screenshot and fake-input interfaces ask for a desktop entry that grants them to the
  # calling program; a test's own tools have none.
  env -u WAYLAND_DISPLAY -u DISPLAY KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_LOGGING_RULES="kwin_scripting.debug=true" \
    "$kwin_copy/kwin_wayland" "${output[@]}" --no-lockscreen --socket "$kwin_socket" \
    --width 1280 --height 900 >"$log" 2>&1 &
  kwin_pid=$!
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$kwin_pid" 2>/dev/null; do
    # Up once its socket is there and it answers on the bus.
    if [ -S "$XDG_RUNTIME_DIR/$kwin_socket" ] &&
      dbus-send --session --print-reply --dest=org.kde.KWin /KWin \
        org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

stop_headless_kwin() {
  if [ -n "$kwin_pid" ]; then
    kill "$kwin_pid" 2>/dev/null || true
    wait "$kwin_pid" 2>/dev/null || true
  fi
  kwin_pid=
  if [ -n "$kwin_xvfb" ]; then kill "$kwin_xvfb" 2>/dev/null || true; fi
  kwin_xvfb=
  kwin_x11_display=
  if [ -n "$kwin_copy" ]; then rm -rf "$kwin_copy"; fi
  kwin_copy=
}
