"""Adds a few reminders through the real window and saves a picture of it as screenshot.png in
the output directory (docs/screenshot.png is made this way: scripts/make-screenshot.sh)."""

import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, run_scenario, wait_for  # noqa: E402


def add(app, message, hours, minutes, seconds, relative, repeats=False, beep=True, panel=True):
    app.set_text("Message", message)
    if relative:
        app.press("Delay from now", pyatspi.ROLE_RADIO_BUTTON)
        app.press("Repeats" if repeats else "Once", pyatspi.ROLE_RADIO_BUTTON)
    else:
        # "Once" first: a time of day cannot be picked while "Repeats" is.
        app.press("Once", pyatspi.ROLE_RADIO_BUTTON)
        app.press("Time of day", pyatspi.ROLE_RADIO_BUTTON)
    app.press("Beep" if beep else "No beep", pyatspi.ROLE_RADIO_BUTTON)
    app.press("Show panel" if panel else "No panel", pyatspi.ROLE_RADIO_BUTTON)
    app.set_value("Hours", hours)
    app.set_value("Minutes", minutes)
    app.set_value("Seconds", seconds)
    count = len(app.table_rows())
    app.press("Add")
    # A button pressed through the accessibility bus clicks a moment later: wait for the row.
    wait_for("the new row", lambda: len(app.table_rows()) == count + 1)


def main(exe, out):
    app = App(exe, out)
    try:
        app.find("Chimora", pyatspi.ROLE_FRAME)
        add(app, "Stand up and stretch", 0, 45, 0, relative=True, repeats=True)
        add(app, "Team meeting in room 4", 14, 30, 0, relative=False)
        add(app, "Tea is ready", 0, 4, 0, relative=True, beep=True, panel=False)
        add(app, "Call the dentist", 9, 15, 0, relative=False, beep=False)
        wait_for("four rows", lambda: len(app.table_rows()) == 4)
        time.sleep(2.5)  # let the clock and the countdown tick
        window = subprocess.check_output(
            ["xdotool", "search", "--onlyvisible", "--name", "^Chimora$"], text=True).split()[0]
        subprocess.check_call(["/usr/bin/import", "-window", window,
                               os.path.join(out, "screenshot.png")])
        print("saved", os.path.join(out, "screenshot.png"))
    finally:
        app.kill()


if __name__ == "__main__":
    run_scenario(main)
