"""End to end: a relative reminder of two seconds whose message holds markup and percent signs
counts down, falls due with its literal message, is deleted from its panel; then a quit with a
reminder listed is refused with "No" and the reminder is still there; "Quit" ends the program."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, wait_for  # noqa: E402

MESSAGE = "<b>50%</b> %d &amp; %s"


def add_relative(app, message, hours, minutes, seconds):
    app.set_text("Message", message)
    app.press("Delay", "radio button")
    app.set_text("Hours", "%02d" % hours)
    app.set_text("Minutes", "%02d" % minutes)
    app.set_text("Seconds", "%02d" % seconds)
    count = len(app.table_rows())
    app.press("Add")
    # A button pressed through the accessibility bus clicks a moment later: wait for the row.
    wait_for("the new row", lambda: len(app.table_rows()) == count + 1)


def time_column(app, rows):
    table = app.find("Reminders", "table").queryTable()
    for c in range(table.nColumns):
        header = table.getColumnHeader(c)
        if header is not None and header.name == "Time":
            return [row[c] for row in rows]
    raise Failure("the table has no column titled Time")


def check_title_bars(app):
    """Who draws the title bars on Wayland, and what it costs. Every window paints in shared
    memory, so the GPU stack (55 MB) is never needed, but Qt 6.4 loads it to draw a title bar of
    its own. So where the compositor draws them (xdg-decoration), or Qt is newer, the program
    maps no GPU library; on Qt 6.4 under a compositor that draws none (weston, GNOME), Qt draws
    them, GPU stack and all. Returns whether the program is to stay free of the GPU stack."""
    globals_ = app.compositor_globals()
    offered = "zxdg_decoration_manager_v1" in globals_
    if os.environ.get("CHIMORA_E2E_COMPOSITOR") == "sway":
        check(offered, "sway offers xdg-decoration")
    elif os.environ.get("CHIMORA_E2E_COMPOSITOR") == "weston":
        check(not offered, "weston offers no xdg-decoration")
    qt = app.qt_version()
    if offered:
        log = app.log()
        check(re.search(r"zxdg_decoration_manager_v1@\d+\.get_toplevel_decoration", log)
              and re.search(r"zxdg_toplevel_decoration_v1@\d+\.configure\(2\)", log),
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
        app.find("Chimora", "frame")
        if app.session() == "wayland":
            check(app.toolkit_plugins() == {"libqwayland"},
                  "the program is a native Wayland client (%s)" % app.toolkit_plugins())
            check("set_app_id(\"io.github.chimora.Chimora\")" in app.log(),
                  "its app id is the desktop entry's name, so the desktop finds its icon")
            light = check_title_bars(app)
        else:
            check(app.toolkit_plugins() == {"libqxcb"}, "the program is an X11 client")
        check(app.table_rows() == [], "the table starts empty")

        add_relative(app, MESSAGE, 0, 0, 2)
        rows = wait_for("a row in the table", app.table_rows)
        check(len(rows) == 1 and MESSAGE in rows[0], "the new row shows the message literally")
        first = time_column(app, rows)[0]
        check(first in ("00:00:02", "00:00:01"), "the row counts down from 00:00:02 (%s)" % first)

        panel = app.alert("Chimora Reminder", timeout=10)
        texts = app.alert_message(panel)
        check(MESSAGE in texts, "the due panel shows the message character for character %r" % texts)
        app.press("Delete", within=panel)
        wait_for("the table to empty", lambda: app.table_rows() == [])
        check(True, "Delete in the due panel removed the reminder")

        add_relative(app, "Stretch your legs", 1, 0, 0)
        wait_for("the second reminder", lambda: len(app.table_rows()) == 1)
        app.request_quit()
        warning = app.alert("Chimora Warning")
        check(any("There are still reminders in the list." in t for t in app.alert_message(warning)),
              "quitting with a reminder listed asks first")
        app.press("No", within=warning)
        time.sleep(0.5)
        check(app.running(), "answering No keeps the program running")
        if app.session() == "wayland" and light:
            check(app.gpu_libraries() == [],
                  "nor do its panels (%s)" % app.gpu_libraries())
        check(len(app.table_rows()) == 1, "and the reminder is still listed")

        app.request_quit()
        warning = app.alert("Chimora Warning")
        app.press("Quit", within=warning)
        code = app.wait_exit()
        check(code == 0, "answering Quit ends the program with status 0")
    finally:
        app.kill()


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
    print("1 passed, 0 failed")
