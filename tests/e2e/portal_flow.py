"""End to end: holding off logout through the desktop portal. A test portal on the test's
session bus records what the real program asks of it.

The first pending reminder inhibits logging out, with the number of pending reminders as the
reason; a new count takes a new inhibition before the old one is closed; a reminder's expiry,
a cancel or a delete that leaves none pending closes it. When the portal's session asks
whether it may end, the program acknowledges and asks the quit question; "No" keeps it
running and the inhibition held. Under Wayland the flow stops before the cancel and the
deletes, which click rows and type shortcuts with xdotool. (The other end-to-end flows run
with no portal on the bus.)"""

import os
import subprocess
import sys
import time

import dbus
import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, check, run_scenario, wait_for  # noqa: E402
from recording_service import RecordingService  # noqa: E402
from reminder_flow import add_relative  # noqa: E402

LOGOUT = 1
QUERY_END = 2


class PortalRecord(RecordingService):
    def __init__(self, out):
        super().__init__(out, "test_portal.py", "org.freedesktop.portal.Desktop", "portal")
        self.control = dbus.Interface(
            self.bus.get_object("org.freedesktop.portal.Desktop",
                                "/org/freedesktop/portal/desktop"),
            "io.github.chimora.TestPortal")


def is_inhibit(reason):
    return lambda c: c["call"] == "Inhibit" and c["flags"] == LOGOUT and c["reason"] == reason


def closed(portal, handle):
    return any(c["call"] == "Close" and c["handle"] == handle for c in portal.calls())


def closing(inhibition):
    """The portal's record of closing `inhibition`."""
    return {"call": "Close", "handle": inhibition["handle"]}


def position(portal, call):
    """Where `call` is in the order the portal received its calls."""
    return portal.calls().index(call)


def click_row(app, message):
    """Clicks the row of `message` as a user would, so the table's click action loads it into
    the editor and enables Cancel and Delete."""
    def cell():
        table = app.find("Reminders", pyatspi.ROLE_TABLE).queryTable()
        for r in range(table.nRows):
            for c in range(table.nColumns):
                found = table.getAccessibleAt(r, c)
                if found is not None and found.name == message:
                    return found
        return None
    target = wait_for("the row of '%s'" % message, cell)
    box = target.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.check_call(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                           str(box.y + box.height // 2), "click", "1"])


def finish(app):
    app.request_quit()
    warning = app.alert("Chimora Warning")
    app.press("Quit", within=warning)
    check(app.wait_exit() == 0, "Quit still ends the program with status 0")


def main(exe, out):
    portal = PortalRecord(out)
    app = App(exe, out)
    try:
        app.find("Chimora", pyatspi.ROLE_FRAME)
        time.sleep(1.0)
        check(portal.calls("Inhibit") == [], "nothing is inhibited while no reminder is pending")

        add_relative(app, "Call the plumber", 1, 0, 0)
        first = portal.wait_for_call("the first inhibition",
                                     is_inhibit("1 reminder is still pending"))
        check(portal.calls("Inhibit") == [first],
              "the first pending reminder inhibits logging out, once: %r" % first["reason"])

        # One that falls due in a few seconds, with neither beep nor panel.
        app.press("No beep", pyatspi.ROLE_RADIO_BUTTON)
        app.press("No panel", pyatspi.ROLE_RADIO_BUTTON)
        add_relative(app, "Stretch", 0, 0, 5)
        second = portal.wait_for_call("the second inhibition",
                                      is_inhibit("2 reminders are still pending"))
        wait_for("the first inhibition closed", lambda: closed(portal, first["handle"]))
        check(position(portal, second) < position(portal, closing(first)),
              "a second one takes a new reason, and the old inhibition is closed after it")

        third = portal.wait_for_call(
            "the inhibition after the short one fell due",
            lambda c: is_inhibit("1 reminder is still pending")(c) and c != first)
        wait_for("the second inhibition closed", lambda: closed(portal, second["handle"]))
        check(position(portal, third) < position(portal, closing(second))
              and len(app.table_rows()) == 2,
              "a reminder that falls due once is no longer counted, though still listed")

        # The desktop asks whether the session may end.
        monitors = portal.calls("CreateMonitor")
        check(len(monitors) == 1, "the program follows the portal's session state")
        portal.control.SetSessionState(dbus.UInt32(QUERY_END))
        response = portal.wait_for_call("the acknowledgement",
                                        lambda c: c["call"] == "QueryEndResponse")
        check(response["session"].startswith("/org/freedesktop/portal/desktop/session/"),
              "it acknowledges the query at once, for the session it follows (%s)"
              % response["session"])
        warning = app.alert("Chimora Warning", timeout=30)
        check(any("There are still reminders in the list." in t
                  for t in app.alert_message(warning)), "and asks the quit question")
        app.press("No", within=warning)
        time.sleep(1.0)
        check(app.running() and len(app.table_rows()) == 2, "No keeps the program and its list")
        check(not closed(portal, third["handle"]), "and the inhibition stays held")

        if app.session() == "wayland":
            # Rows are clicked and the menu's shortcuts typed with xdotool, under X11 only.
            finish(app)
            return

        # The expired one goes (nothing changes), then the last pending one is cancelled.
        inhibits = len(portal.calls("Inhibit"))
        # The menu's shortcuts, typed into the window (Delete and Cancel of the Reminder menu).
        click_row(app, "Stretch")
        app.key("ctrl+d")
        wait_for("the expired row deleted", lambda: len(app.table_rows()) == 1)
        click_row(app, "Call the plumber")
        app.key("ctrl+k")
        wait_for("the inhibition released", lambda: closed(portal, third["handle"]))
        check(len(portal.calls("Inhibit")) == inhibits,
              "cancelling the last pending reminder releases the inhibition")

        app.press("Beep", pyatspi.ROLE_RADIO_BUTTON)
        app.press("Show panel", pyatspi.ROLE_RADIO_BUTTON)
        add_relative(app, "Water the plants", 2, 0, 0)
        fourth = portal.wait_for_call(
            "a new inhibition", lambda c: is_inhibit("1 reminder is still pending")(c)
            and c not in (first, third))
        click_row(app, "Water the plants")
        app.key("ctrl+d")
        wait_for("the last inhibition released", lambda: closed(portal, fourth["handle"]))
        check(len(portal.calls("Inhibit")) == inhibits + 1,
              "deleting the last pending reminder releases it too, and takes no other")

        finish(app)
    finally:
        app.kill()
        portal.stop()


if __name__ == "__main__":
    run_scenario(main)
