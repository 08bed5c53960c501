#!/usr/bin/python3
"""Adds ten reminders to a running Chimora through the accessibility bus, for a session with no
input to type with (a headless Wayland compositor): "Delay from now", no beep, no panel, 1 hour
and 1 to 10 minutes, each with its own message, then Add; the same reminders that
add_ten_reminders.sh types under X11. Run by wayland_probe --after, which sets PROBE_PID; the
program must have its accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).

With a count as its argument it adds that many instead, the Nth an hour and N minutes ahead
(for a long list: at most 1200)."""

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

    for name in ("Delay from now", "No beep", "No panel"):
        find(name, "radio button").queryAction().doAction(0)
    # Found once: searching the window afresh for each reminder would walk every row's cells.
    fields = [(find(name, "text").queryEditableText(), name)
              for name in ("Message", "Hours", "Minutes", "Seconds")]
    add = find("Add", "push button").queryAction()
    table = find("Reminders", "table").queryTable()
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    if not 1 <= count <= 1200:
        sys.exit("add_ten_reminders: a count from 1 to 1200")
    for i in range(1, count + 1):
        delay = 3600 + 60 * i
        texts = {"Message": "Reminder %d" % i, "Hours": "%02d" % (delay // 3600),
                 "Minutes": "%02d" % (delay % 3600 // 60), "Seconds": "00"}
        for field, name in fields:
            field.setTextContents(texts[name])
        add.doAction(0)
        wait_for("reminder %d in the table" % i, lambda: table.nRows == i)
    # Let the last click and repaint settle before the idle span starts.
    time.sleep(0.5)


if __name__ == "__main__":
    main()
