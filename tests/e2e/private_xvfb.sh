# Sourced by the end-to-end shell tests: starts an X server of the test's own in $work (which the
# caller made), on a display number no other server holds, and exports DISPLAY. The caller's
# EXIT trap stops it ($xvfb) and removes $work.
start_private_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  # Waited for as long as it runs, up to a minute: a loaded machine may take long to start it.
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 $xvfb 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }
  DISPLAY=:$(head -n1 "$work/display")
  export DISPLAY
}
