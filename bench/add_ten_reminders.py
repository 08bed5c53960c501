#!/usr/bin/python3
"""Adds ten reminders to a running Chimora through the accessibility bus, for a session with no
input to type with (a headless Wayland compositor): "Delay from now", no beep, no panel, 1 hour
and 1 to 10 minutes, each with its own message, then Add; the same reminders that
add_ten_reminders.sh types under X11. Run by wayland_probe --after, which sets PROBE_PID; the
program must have its accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)."""

import os
import sys
import time

import pyatspi


def wait_for(what, probe, timeout=60.0):
    end = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Exception:  # an object replaced while it was read: ask again
            value = None
        if value:
            return value
        if time.monotonic() > end:
            sys.exit("add_ten_reminders: timed out waiting for " + what)
        time.sleep(0.1)


def program(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.get_process_id() == pid:
            return child
    return None


def main():
    pid = int(os.environ["PROBE_PID"])
    root = wait_for("the program on the accessibility bus", lambda: program(pid))

    def find(name, role):
        return wait_for(name, lambda: pyatspi.findDescendant(
            root, lambda o: o is not None and o.name == name and o.getRoleName() == role))

    def press(name, role="push button"):
        find(name, role).queryAction().doAction(0)

    def rows():
        return find("Reminders", "table").queryTable().nRows

    for name in ("Delay from now", "No beep", "No panel"):
        press(name, "radio button")
    for i in range(1, 11):
        for field, text in (("Message", "Reminder %d" % i), ("Hours", "01"),
                            ("Minutes", "%02d" % i), ("Seconds", "00")):
            find(field, "text").queryEditableText().setTextContents(text)
        press("Add")
        wait_for("reminder %d in the table" % i, lambda: rows() == i)
    # Let the last click and repaint settle before the idle span starts.
    time.sleep(0.5)


if __name__ == "__main__":
    main()
