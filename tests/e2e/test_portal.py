"""A desktop portal for the end-to-end tests, on the test's own session bus: the Inhibit
interface of org.freedesktop.portal.Desktop, as desktops offer it to Wayland and sandboxed
programs. Every call is written to a file as one JSON object a line:
  {"call": "Inhibit", "flags": 1, "reason": "...", "handle": "/org/.../request/..."}
  {"call": "Close", "handle": ...}    the inhibition's request object closed
  {"call": "CreateMonitor"}  {"call": "QueryEndResponse", "session": ...}
A test moves the session's state with the method SetSessionState(u) of
io.github.chimora.TestPortal (2 is "query end"), which sends StateChanged to every monitor.

Usage: test_portal.py <calls file>"""

import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INHIBIT = "org.freedesktop.portal.Inhibit"


class Request(dbus.service.Object):
    def __init__(self, portal, path):
        super().__init__(portal.connection, path)
        self.portal = portal
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        self.portal.record({"call": "Close", "handle": self.path})
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, calls):
        super().__init__(bus, PATH)
        self.calls = calls
        self.count = 0
        self.monitors = []

    def record(self, entry):
        self.calls.write(json.dumps(entry) + "\n")
        self.calls.flush()

    def request_path(self, sender):
        self.count += 1
        return "%s/request/%s/t%d" % (PATH, sender[1:].replace(".", "_"), self.count)

    @dbus.service.method(INHIBIT, in_signature="sua{sv}", out_signature="o",
                         sender_keyword="sender")
    def Inhibit(self, window, flags, options, sender=None):
        path = self.request_path(sender)
        Request(self, path)
        self.record({"call": "Inhibit", "flags": int(flags),
                     "reason": str(options.get("reason", "")), "handle": path})
        return dbus.ObjectPath(path)

    @dbus.service.method(INHIBIT, in_signature="sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateMonitor(self, window, options, sender=None):
        path = self.request_path(sender)
        self.count += 1
        self.monitors.append("%s/session/%s/s%d" % (PATH, sender[1:].replace(".", "_"),
                                                    self.count))
        self.record({"call": "CreateMonitor"})
        return dbus.ObjectPath(path)

    @dbus.service.method(INHIBIT, in_signature="o", out_signature="")
    def QueryEndResponse(self, session):
        self.record({"call": "QueryEndResponse", "session": str(session)})

    @dbus.service.signal(INHIBIT, signature="oa{sv}")
    def StateChanged(self, session, state):
        pass

    @dbus.service.method("io.github.chimora.TestPortal", in_signature="u", out_signature="")
    def SetSessionState(self, state):
        for session in self.monitors:
            self.StateChanged(dbus.ObjectPath(session),
                              {"screensaver-active": dbus.Boolean(False),
                               "session-state": dbus.UInt32(state)})


def main(calls_file):
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    with open(calls_file, "w") as calls:
        portal = Portal(bus, calls)
        name = dbus.service.BusName(NAME, bus, do_not_queue=True)
        GLib.MainLoop().run()
        del name, portal


if __name__ == "__main__":
    main(sys.argv[1])
