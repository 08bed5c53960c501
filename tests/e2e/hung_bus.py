"""End to end: a session bus that hangs (its daemon stopped with SIGSTOP) delays nothing. With
the bus stopped, two reminders are added (the first Add asks for the logout inhibition) and the
later-added, sooner one falls due while the window is away (the first notification): the window
answers at once, its beep and its panel come on time, and so does the other one's panel. Once
the bus runs again, what was asked of it meanwhile reaches the portal and the notification
server."""

import os
import signal
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, run_scenario, wait_for  # noqa: E402
from portal_flow import PortalRecord, closed, is_inhibit  # noqa: E402
from recording_service import RecordingService  # noqa: E402
from reminder_flow import add_relative  # noqa: E402
from signals import hide_window  # noqa: E402

# How late a beep or a panel may come. On time is a few milliseconds; a call that waits for the
# stopped bus waits 25 s, D-Bus's default timeout. The bound lies between, with room for a
# loaded machine.
LATENESS = 10.0


def session_bus_daemon():
    """The dbus-daemon that dbus-run-session, this scenario's parent, started."""
    parent = os.getppid()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/comm" % pid) as f:
                name = f.read().strip()
        except OSError:
            continue
        if name == "dbus-daemon" and int(fields[1]) == parent:
            return int(pid)
    raise Failure("no session bus daemon under dbus-run-session")


def sound_started(path):
    """The first instant the capture file holds a sample that is not silence, polled."""
    def probe():
        try:
            with open(path, "rb") as f:
                if any(f.read()):
                    return time.monotonic()
        except OSError:
            pass
        return None
    return probe


def main(exe, out):
    if os.environ.get("CHIMORA_E2E_SESSION") == "wayland":
        raise Failure("this scenario unmaps the window with xdotool: X11 only")
    sound = os.path.join(out, "sound.raw")
    if os.path.exists(sound):
        os.remove(sound)
    portal = PortalRecord(out)
    notifications = RecordingService(out, "test_notifications.py",
                                     "org.freedesktop.Notifications", "notifications")
    bus = session_bus_daemon()
    app = App(exe, out)
    stopped = False
    try:
        app.find("Chimora", pyatspi.ROLE_FRAME)
        os.kill(bus, signal.SIGSTOP)
        stopped = True
        # The first Add asks the portal to hold off logging out.
        app.press("No beep", pyatspi.ROLE_RADIO_BUTTON)
        # Due well after the next one, whatever the time its adding takes: a panel open holds
        # back every other reminder.
        earlier_added, _ = add_relative(app, "Earlier", 0, 0, 15)
        app.press("Beep", pyatspi.ROLE_RADIO_BUTTON)
        added, _ = add_relative(app, "Tea", 0, 0, 4)
        hide_window(app)
        asked = time.monotonic()
        app.table_rows()
        check(time.monotonic() - asked < LATENESS, "the window answers at once after the Adds "
              "(its table read in %.2f s)" % (time.monotonic() - asked))

        due = added + 4
        beep = wait_for("the beep", sound_started(sound), timeout=60, interval=0.01)
        panel = wait_for("the panel", lambda: app.alert("Chimora Reminder", timeout=60)
                         and time.monotonic(), timeout=60, interval=0.01)
        check(beep - due < LATENESS, "the beep comes on time with the bus stopped (%.2f s late "
              "at most)" % (beep - due))
        check(panel - due < LATENESS, "its panel comes on time (%.2f s late at most)"
              % (panel - due))
        check("Tea" in app.alert_message(app.alert("Chimora Reminder")), "it is Tea's panel")
        app.press("OK", within=app.alert("Chimora Reminder"))
        # The one added first, in a panel of its own at its time.
        wait_for("the second panel", lambda: "Earlier" in app.alert_message(
            app.alert("Chimora Reminder", timeout=60)), timeout=60, interval=0.01)
        second = time.monotonic()
        check(second - (earlier_added + 15) < LATENESS, "the reminder added first shows its panel "
              "on time too (%.2f s late at most)" % (second - (earlier_added + 15)))
        app.press("OK", within=app.alert("Chimora Reminder"))

        os.kill(bus, signal.SIGCONT)
        stopped = False
        # Both have fallen due: the inhibition asked for the first reaches the portal, and is
        # closed again.
        held = portal.wait_for_call("the inhibition, once the bus runs again",
                                    is_inhibit("1 reminder is still pending"))
        wait_for("the inhibition closed", lambda: closed(portal, held["handle"]))
        check(True, "the logout inhibition asked while the bus was stopped reaches the portal, "
              "and is released")
        notifications.wait_for_call("the notification, once the bus runs again",
                                    lambda c: c["call"] == "Notify")
        check(True, "the notification reaches the server once the bus runs again")
    finally:
        if stopped:
            os.kill(bus, signal.SIGCONT)
        app.kill()
        notifications.stop()
        portal.stop()


if __name__ == "__main__":
    run_scenario(main)
