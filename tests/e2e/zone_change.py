"""End to end: the program runs with TZ naming a zone file of its own, a link in a scratch
directory to a zone an hour behind UTC. A time of day is set for what UTC's clock shows a few
seconds later (an hour away in that zone); then the link is replaced by rename(2) with one to
UTC, as the desktop's time-zone setting replaces /etc/localtime. The time of day falls due when
UTC's clock shows it, not an hour later. (The clock label's text is not on the accessibility
bus, only its name: the in-process test of the same change checks what the clock shows.)"""

import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, check, run_scenario, wait_for  # noqa: E402

MESSAGE = "In the new zone"


def replace_link(link, zone):
    fresh = link + ".new"
    if os.path.lexists(fresh):
        os.unlink(fresh)
    os.symlink(os.path.join("/usr/share/zoneinfo", zone), fresh)
    os.rename(fresh, link)


def utc_clock(t):
    return time.strftime("%H:%M:%S", time.gmtime(t))


def main(exe, out):
    link = os.path.join(out, "zones", "localtime")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    replace_link(link, "Etc/GMT+1")  # UTC-1: the zone database's signs are POSIX's
    os.environ["TZ"] = ":" + link
    app = App(exe, out)
    try:
        app.find("Chimora", pyatspi.ROLE_FRAME)
        # The time of day UTC's clock shows in a while: far enough for the steps below on a busy
        # machine, and an hour further in the zone it is set in.
        named = int(time.time()) + 12
        typed = utc_clock(named)
        app.set_text("Message", MESSAGE)
        app.set_text("Hours", typed[0:2])
        app.set_text("Minutes", typed[3:5])
        app.set_text("Seconds", typed[6:8])
        app.press("Add")
        wait_for("the new row", lambda: len(app.table_rows()) == 1)
        check(typed in app.table_rows()[0], "the row shows the time of day typed")

        replace_link(link, "Etc/UTC")

        panel = app.alert("Chimora Reminder", timeout=max(named - time.time(), 0) + 20)
        seen = time.time()
        print("due panel for %s UTC seen %.0f ms after that instant" % (typed, (seen - named) * 1000))
        check(MESSAGE in app.alert_message(panel), "the due panel is the time of day's")
        check(typed in app.table_rows()[0], "the row still shows the time of day typed")
        check(seen >= named, "it did not fall due early")
        # Left in the old zone it would come an hour late; a busy machine may take a while to
        # show the panel and to be polled.
        check(seen < named + 10, "it fell due when the new zone's clock showed its time")
        app.press("Delete", within=panel)
        wait_for("the table to empty", lambda: app.table_rows() == [])
    finally:
        app.kill()


if __name__ == "__main__":
    run_scenario(main)
