"""End to end: a relative reminder of two seconds whose message holds markup and percent signs
counts down, falls due with its literal message, is deleted from its panel; then a quit with a
reminder listed is refused with "No" and the reminder is still there; "Quit" ends the program."""

import math
import os
import re
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, run_scenario, wait_for  # noqa: E402

MESSAGE = "<b>50%</b> %d &amp; %s"


def add_relative(app, message, hours, minutes, seconds):
    """Adds a reminder of a delay; answers the instants between which it was added."""
    app.set_text("Message", message)
    app.press("Delay from now", pyatspi.ROLE_RADIO_BUTTON)
    app.set_text("Hours", "%02d" % hours)
    app.set_text("Minutes", "%02d" % minutes)
    app.set_text("Seconds", "%02d" % seconds)
    count = len(app.table_rows())
    before = time.monotonic()
    app.press("Add")
    # A button pressed through the accessibility bus clicks a moment later: wait for the row.
    wait_for("the new row", lambda: len(app.table_rows()) == count + 1)
    return before, time.monotonic()


def cells_by_title(app, row):
    """A table row's cells as a screen reader reads them, by column title."""
    table = app.find("Reminders", pyatspi.ROLE_TABLE).queryTable()
    cells = {}
    for c in range(table.nColumns):
        header = table.getColumnHeader(c)
        if header is not None:
            cells[header.name] = row[c]
    return cells


def time_column(app, rows):
    table = app.find("Reminders", pyatspi.ROLE_TABLE).queryTable()
    for c in range(table.nColumns):
        header = table.getColumnHeader(c)
        if header is not None and header.name == "Time":
            return [row[c] for row in rows]
    raise Failure("the table has no column titled Time")


def seconds_of(text):
    try:
        hours, minutes, seconds = (int(part) for part in text.split(":"))
    except (AttributeError, ValueError):
        raise Failure("the Time column shows %r, not HH:MM:SS" % (text,))
    return hours * 3600 + minutes * 60 + seconds


def read_remaining(app):
    """The first row's Time, in seconds, and the instant by which it was read."""
    shown = seconds_of(time_column(app, app.table_rows())[0])
    return shown, time.monotonic()


def check_counts_down(shown, delay, added, read_by, what):
    """A row's remaining time lies between the whole seconds left when it was read (the
    reminder was added no earlier than `added`) and its full delay: nothing is assumed of how
    fast this machine adds and reads, yet on a quick one only the delay or a second less
    passes."""
    least = max(0, math.floor(delay - (read_by - added)))
    check(least <= shown <= delay, "%s (%s, expected %s to %s)"
          % (what, format_seconds(shown), format_seconds(least), format_seconds(delay)))


def format_seconds(seconds):
    return "%02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def closed(accessible):
    try:
        state = accessible.getState()
        return (state.contains(pyatspi.STATE_DEFUNCT)
                or not state.contains(pyatspi.STATE_SHOWING))
    except Exception:  # the panel's object is gone from the bus
        return True


def check_title_bars(app):
    """Who draws the title bars on Wayland, and what it costs. Every window paints in shared
    memory, so the GPU stack (55 MB) is never needed, but Qt 6.4 loads it to draw a title bar of
    its own. So on Qt 6.4 where the compositor draws them (xdg-decoration) it does, and the
    program maps no GPU library; under a compositor that draws none (weston, GNOME), Qt draws
    them, GPU stack and all. A newer Qt draws its own without the GPU stack. Returns whether the
    program is to stay free of the GPU stack."""
    globals_ = app.compositor_globals()
    offered = "zxdg_decoration_manager_v1" in globals_
    if os.environ.get("CHIMORA_E2E_COMPOSITOR") == "sway":
        check(offered, "sway offers xdg-decoration")
    elif os.environ.get("CHIMORA_E2E_COMPOSITOR") == "weston":
        check(not offered, "weston offers no xdg-decoration")
    qt = app.qt_version()
    # Qt 6.4's own title bars are turned off where the compositor draws them; a later Qt is left
    # as it is, and draws its own without the GPU stack.
    if offered and qt < (6, 5):
        log = app.log()
        check(re.search(r"zxdg_decoration_manager_v1[@#]\d+\.get_toplevel_decoration", log)
              and re.search(r"zxdg_toplevel_decoration_v1[@#]\d+\.configure\(2\)", log),
              "the main window asks for the compositor's title bar and gets it (server side)")
        check(app.qt_decoration_plugins() == [],
              "Qt draws no title bar of its own (%s)" % app.qt_decoration_plugins())
    if offered or qt >= (6, 5):
        check(app.gpu_libraries() == [],
              "the shown window maps no GPU library (%s)" % app.gpu_libraries())
        return True
    check(app.qt_decoration_plugins() != [],
          "without the compositor's title bars, Qt %d.%d draws its own" % qt[:2])
    return False


def main(exe, out):
    app = App(exe, out)
    try:
        app.find("Chimora", pyatspi.ROLE_FRAME)
        if app.session() == "wayland":
            check(app.toolkit_plugins() == {"libqwayland"},
                  "the program is a native Wayland client (%s)" % app.toolkit_plugins())
            check("set_app_id(\"io.github.chimora.Chimora\")" in app.log(),
                  "its app id is the desktop entry's name, so the desktop finds its icon")
            light = check_title_bars(app)
        else:
            check(app.toolkit_plugins() == {"libqxcb"}, "the program is an X11 client")
        check(app.table_rows() == [], "the table starts empty")

        added, _ = add_relative(app, MESSAGE, 0, 0, 2)
        shown, read_by = read_remaining(app)
        rows = app.table_rows()
        check(len(rows) == 1 and MESSAGE in rows[0], "the new row shows the message literally")
        check_counts_down(shown, 2, added, read_by, "the row counts down from 00:00:02")

        panel = app.alert("Chimora Reminder")
        texts = app.alert_message(panel)
        check(MESSAGE in texts, "the due panel shows the message character for character %r" % texts)
        app.press("Delete", within=panel)
        wait_for("the table to empty", lambda: app.table_rows() == [])
        check(not app.find_all(lambda o: o is not None and o.getRole() == pyatspi.ROLE_ALERT),
              "Delete in the due panel closed it and removed the reminder")

        added, _ = add_relative(app, "Stretch your legs", 1, 0, 0)
        first, read_by = read_remaining(app)
        check_counts_down(first, 3600, added, read_by, "an hour's reminder shows its hour")
        # However long the reads take, the time shown goes down as time passes.
        def counted_down():
            reading = read_remaining(app)
            return reading if reading[0] < first else None
        later, read_by = wait_for("the hour's reminder to count down", counted_down)
        check_counts_down(later, 3600, added, read_by,
                          "and counts down from it (%s before)" % format_seconds(first))
        # The icons are read as the words the editor shows for the same settings.
        spoken = cells_by_title(app, app.table_rows()[0])
        expected = {"State": "Pending", "Kind": "Delay from now", "Repeats": "Once",
                    "Sound": "Beep", "Panel": "Show panel"}
        check(all(spoken.get(title) == word for title, word in expected.items()),
              "a screen reader reads the row's icons as words (%r)" % spoken)

        app.request_quit()
        warning = app.alert("Chimora Warning")
        check(any("There are still reminders in the list." in t for t in app.alert_message(warning)),
              "quitting with a reminder listed asks first")
        app.press("No", within=warning)
        # Once the panel is gone and the program has answered again, a quit it had agreed to
        # would have happened.
        wait_for("the warning to close", lambda: closed(warning))
        check(len(app.table_rows()) == 1, "answering No keeps the reminder listed")
        check(app.running(), "and the program running")
        if app.session() == "wayland" and light:
            check(app.gpu_libraries() == [],
                  "nor do its panels (%s)" % app.gpu_libraries())

        app.request_quit()
        warning = app.alert("Chimora Warning")
        app.press("Quit", within=warning)
        code = app.wait_exit()
        check(code == 0, "answering Quit ends the program with status 0 (%d)%s"
              % (code, "" if code == 0 else "; its output ends: %r" % app.log()[-3000:]))
    finally:
        app.kill()


if __name__ == "__main__":
    run_scenario(main)
