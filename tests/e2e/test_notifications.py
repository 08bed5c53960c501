"""A notification server for the end-to-end tests, on the test's own session bus: the
org.freedesktop.Notifications interface, recording every call to a file as one JSON object a
line:
  {"call": "Notify", "id": 1, "summary": "...", "body": "...", "t": <monotonic seconds>}
  {"call": "CloseNotification", "id": 1, "t": ...}
"t" is time.monotonic() when the call arrived, on the clock the scenario reads too.

Usage: test_notifications.py <calls file>"""

import json
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, calls):
        super().__init__(bus, PATH)
        self.calls = calls
        self.last_id = 0

    def record(self, entry):
        entry["t"] = time.monotonic()
        self.calls.write(json.dumps(entry) + "\n")
        self.calls.flush()

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        self.record({"call": "Notify", "id": self.last_id, "summary": str(summary),
                     "body": str(body)})
        return dbus.UInt32(self.last_id)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.record({"call": "CloseNotification", "id": int(notification_id)})
        self.NotificationClosed(notification_id, dbus.UInt32(3))

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test-notifications", "chimora", "1", "1.2")

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


def main(calls_file):
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    with open(calls_file, "w") as calls:
        server = Server(bus, calls)
        name = dbus.service.BusName(NAME, bus, do_not_queue=True)
        GLib.MainLoop().run()
        del name, server


if __name__ == "__main__":
    main(sys.argv[1])
