"""End to end: SIGTERM, SIGINT and SIGHUP end the program cleanly. For each, with reminders
pending, a logout inhibition held through the test portal and a notification posted for a due
reminder while the window is away: the program says on stderr which signal ended it and how
many pending reminders were discarded, withdraws its notification, releases the inhibition, and
dies of the signal it was sent."""

import os
import signal
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, run_scenario, wait_for  # noqa: E402
from portal_flow import PortalRecord, closed, is_inhibit  # noqa: E402
from recording_service import RecordingService  # noqa: E402
from reminder_flow import add_relative  # noqa: E402


def hide_window(app):
    """The user goes elsewhere: the main window is unmapped on the X server, so that no window
    of the program is active when a reminder falls due."""
    window = wait_for("the main window on the X server", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name", "^Chimora$"],
        capture_output=True, text=True).stdout.split())[0]
    subprocess.check_call(["xdotool", "windowunmap", "--sync", window])


def end_by(exe, out, number, portal, notifications):
    name = signal.Signals(number).name
    app = App(exe, out)
    try:
        app.find("Chimora", pyatspi.ROLE_FRAME)
        inhibitions = len(portal.calls("Inhibit"))
        add_relative(app, "Water the plants", 2, 0, 0)
        add_relative(app, "Call the plumber", 3, 0, 0)
        held = portal.wait_for_call(
            "the inhibition for two reminders",
            lambda c: is_inhibit("2 reminders are still pending")(c)
            and portal.calls("Inhibit").index(c) >= inhibitions)
        posted = len(notifications.calls("Notify"))
        add_relative(app, "Tea " + name, 0, 0, 2)
        hide_window(app)
        notice = notifications.wait_for_call(
            "the notification of the due reminder",
            lambda c: c["call"] == "Notify" and c["body"] == "Tea " + name
            and notifications.calls("Notify").index(c) >= posted)
        app.alert("Chimora Reminder")

        os.kill(app.pid, number)
        status = app.wait_exit()
        check(status == -number, "%s: the program dies of %s (status %d)" % (name, name, status))
        log = app.log()
        check("chimora: ended by %s. 2 pending reminders were discarded." % name in log,
              "%s: stderr says so and names the two reminders discarded: %r"
              % (name, log.strip().splitlines()[-1:]))
        wait_for("the notification withdrawn", lambda: any(
            c["call"] == "CloseNotification" and c["id"] == notice["id"]
            for c in notifications.calls()), timeout=10)
        check(True, "%s: the posted notification is withdrawn" % name)
        wait_for("the inhibition released", lambda: closed(portal, held["handle"]), timeout=10)
        check(True, "%s: the logout inhibition is released" % name)
    finally:
        app.kill()


def main(exe, out):
    if os.environ.get("CHIMORA_E2E_SESSION") == "wayland":
        raise Failure("this scenario unmaps the window with xdotool: X11 only")
    portal = PortalRecord(out)
    notifications = RecordingService(out, "test_notifications.py",
                                     "org.freedesktop.Notifications", "notifications")
    try:
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            end_by(exe, out, number, portal, notifications)
    finally:
        notifications.stop()
        portal.stop()


if __name__ == "__main__":
    run_scenario(main)
