"""End to end: the end of an X session asked about in two ways at once, as GNOME and Plasma on
X11 ask it: the test session manager (XSMP) and the test portal's query-end, against the real
program holding a logout inhibition for its pending reminder.

Whichever comes first, one question is put, and its answer goes to both:
- session manager first: the portal's query joins the open question. "No" cancels the logout
  and keeps the inhibition; "Quit" lets the session end and ends the program at once, since
  the portal's desktop waits for its inhibition to go (no Die comes for it).
- portal first: the inhibition holds the session while the user is asked, so the session
  manager's request is answered at once, letting the session end without a second question;
  "No" keeps the program and its inhibition, "Quit" ends the program.
- a Die while the program waits for leave to interact ends it asking nothing."""

import os
import sys
import time

import dbus
import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, check, run_scenario, wait_for  # noqa: E402
from logout_x11 import SessionManager, clear_sound, sound_played  # noqa: E402
from portal_flow import QUERY_END, PortalRecord, closed, is_inhibit  # noqa: E402
from reminder_flow import add_relative  # noqa: E402


def start(exe, out, manager, portal):
    """The program, registered with the session manager, one reminder pending and so logging
    out inhibited; answers it with the inhibition's call."""
    before = portal.calls("Inhibit")
    app = App(exe, out)
    app.find("Chimora", pyatspi.ROLE_FRAME)
    manager.expect("registered")
    add_relative(app, "Call the plumber", 1, 0, 0)
    held = portal.wait_for_call(
        "the inhibition", lambda c: is_inhibit("1 reminder is still pending")(c)
        and c not in before)
    return app, held


def query_end(portal):
    """The portal's desktop asks whether the session may end; the program acknowledges."""
    answered = len(portal.calls("QueryEndResponse"))
    portal.control.SetSessionState(dbus.UInt32(QUERY_END))
    wait_for("the acknowledgement", lambda: len(portal.calls("QueryEndResponse")) > answered)


def one_question(app):
    """The quit question, once both ways have asked: the only panel open."""
    warning = app.alert("Chimora Warning", timeout=30)
    # Time for a second question to open, were one put.
    time.sleep(1.0)
    alerts = app.find_all(lambda o: o.getRole() == pyatspi.ROLE_ALERT)
    check(len(alerts) == 1, "one question is put to the user (%d panels)" % len(alerts))
    check(any("There are still reminders in the list." in t for t in app.alert_message(warning)),
          "the quit question")
    return warning


def session_manager_first(app, manager, portal):
    manager.send("shutdown")
    manager.expect("interact-request")
    app.alert("Chimora Warning", timeout=30)
    query_end(portal)
    return one_question(app)


def portal_first(app, manager, portal):
    query_end(portal)
    app.alert("Chimora Warning", timeout=30)
    manager.send("shutdown")
    line, passed = manager.expect("save-yourself-done")
    check("interact-request" not in passed and line == "save-yourself-done success=1",
          "with the portal's question open, the session manager hears at once that the session "
          "may end, the inhibition holding it (%r, %s)" % (passed, line))
    return one_question(app)


def main(exe, out):
    manager = SessionManager(os.environ["CHIMORA_TEST_SESSION_MANAGER"], out)
    os.environ["SESSION_MANAGER"] = manager.address
    portal = PortalRecord(out)
    app = None
    try:
        app, held = start(exe, out, manager, portal)

        # Session manager first, then the portal; "No".
        warning = session_manager_first(app, manager, portal)
        app.press("No", within=warning)
        line, _ = manager.expect("interact-done")
        check(line == "interact-done cancel=1", "No cancels the logout (%s)" % line)
        manager.expect("save-yourself-done")
        time.sleep(1.0)
        check(app.running() and len(app.table_rows()) == 1,
              "the program goes on with its reminder")
        check(not closed(portal, held["handle"]), "and still holds the inhibition")
        manager.send("cancel")

        # The portal first, then the session manager; "No".
        warning = portal_first(app, manager, portal)
        app.press("No", within=warning)
        line = manager.next_line(1.0)
        check(line is None, "No sends the session manager nothing more (%s)" % line)
        check(app.running() and len(app.table_rows()) == 1,
              "No keeps the program and its reminder")
        check(not closed(portal, held["handle"]), "and the inhibition held")
        manager.send("cancel")

        # A Die while the program waits for leave to ask: nothing is asked.
        clear_sound(out)
        manager.send("hold")
        manager.send("shutdown")
        manager.expect("interact-request")
        time.sleep(0.5)
        manager.send("die")
        code = app.wait_exit(timeout=30)
        check(code == 0, "a Die during the wait ends the program with status 0")
        check(not sound_played(out), "with no beep, so with no question")
        manager.expect("closed")

        # Session manager first, then the portal; "Quit".
        app, held = start(exe, out, manager, portal)
        warning = session_manager_first(app, manager, portal)
        app.press("Quit", within=warning)
        line, _ = manager.expect("interact-done")
        check(line == "interact-done cancel=0", "Quit lets the session end (%s)" % line)
        line, _ = manager.expect("save-yourself-done")
        check(line == "save-yourself-done success=1", "and the save is done (%s)" % line)
        code = app.wait_exit(timeout=30)
        check(code == 0, "and the program ends, for the portal waits on its inhibition")
        manager.expect("closed")

        # The portal first, then the session manager; "Quit".
        app, held = start(exe, out, manager, portal)
        warning = portal_first(app, manager, portal)
        app.press("Quit", within=warning)
        code = app.wait_exit(timeout=30)
        check(code == 0, "Quit ends the program, with the session manager's leave already given")
        manager.expect("closed")
    finally:
        if app is not None:
            app.kill()
        portal.stop()
        manager.stop()


if __name__ == "__main__":
    run_scenario(main)
