#!/usr/bin/env bash
# Adds ten reminders to a running Chimora through its keyboard, as a user would: "Delay from
# now", no beep, no panel, 1 hour and 1 to 10 minutes, each with its own message, then Add
# (Ctrl+N). Run by window_probe --after, which sets DISPLAY and PROBE_WINDOW.
set -euo pipefail
window=${PROBE_WINDOW:?window_probe sets PROBE_WINDOW}

timeout 5 xdotool windowfocus --sync "$window" || xdotool windowfocus "$window"
sleep 0.2
# The radio buttons' mnemonics: Dela&y from now, &No beep, No pane&l.
xdotool key --delay 150 alt+y alt+n alt+l
# A field reached by its label's mnemonic has its text selected, so typing replaces it; Tab
# ends the edit, as the controller's field-to-slider rule needs.
for i in $(seq 1 10); do
  xdotool key alt+m
  xdotool type "Reminder $i"
  xdotool key alt+u
  xdotool type "1"
  xdotool key Tab alt+i
  xdotool type "$i"
  xdotool key Tab alt+s
  xdotool type "0"
  xdotool key Tab ctrl+n
  sleep 0.1
done
# Let the last click and repaint settle before the idle span starts.
sleep 0.5
# A picture of the window with its ten reminders, when asked for (bench.sh keeps one).
if [ -n "${CHIMORA_BENCH_SHOT:-}" ]; then
  import -window "$window" "$CHIMORA_BENCH_SHOT" || true
fi
