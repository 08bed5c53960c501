"""The desktop's side of the end-to-end test under KWin: what the compositor itself says of its
windows (geometry, stacking, focus, minimised state), read through a KWin script that only
reads; real pointer and key input through KWin's fake-input protocol; screenshots through
KWin's screenshot interface; and the notification list of mako, the notification server that
stands in for Plasma's own here."""

import json
import os
import subprocess
import tempfile
import time
import uuid

import dbus

from atspi_driver import Failure, wait_for

# Linux key codes (linux/input-event-codes.h).
KEY_ENTER = 28

# The script reads every window and prints one line for the test to find in KWin's log. Plasma 5
# names a window a client (clientList, activeClient); Plasma 6 a window.
QUERY = """
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
var active = workspace.windowList ? workspace.activeWindow : workspace.activeClient;
var order = workspace.stackingOrder || [];
var windows = [];
for (var i = 0; i < list.length; i++) {
    var w = list[i];
    var g = w.frameGeometry;
    windows.push({caption: w.caption, pid: w.pid, x: g.x, y: g.y, width: g.width,
                  height: g.height, minimized: w.minimized, active: w === active,
                  stacking: order.length ? order.indexOf(w) : w.stackingOrder,
                  transient: w.transient,
                  resourceClass: String(w.resourceClass)});
}
print("%(marker)s " + JSON.stringify(windows));
"""


class KWin:
    def __init__(self, out):
        self.out = out
        self.log_path = os.path.join(out, "kwin.log")
        self.fake_input = os.environ["CHIMORA_E2E_FAKE_INPUT"]
        self.bus = dbus.SessionBus()
        self.scripting = dbus.Interface(self.bus.get_object("org.kde.KWin", "/Scripting"),
                                        "org.kde.kwin.Scripting")

    def version(self):
        """KWin's major version, from the version its support information names."""
        info = dbus.Interface(self.bus.get_object("org.kde.KWin", "/KWin"),
                              "org.kde.KWin").supportInformation()
        for line in str(info).splitlines():
            if line.startswith("KWin version:"):
                return int(line.split(":")[1].strip().split(".")[0])
        raise Failure("KWin's support information names no version")

    def windows(self):
        """Every window KWin manages, as its script reads them."""
        marker = "CHIMORA-WINDOWS-" + uuid.uuid4().hex
        with tempfile.NamedTemporaryFile("w", suffix=".js", dir=self.out, delete=False) as f:
            f.write(QUERY % {"marker": marker})
        try:
            number = int(self.scripting.loadScript(f.name, marker, signature="ss"))
            # Plasma 5 puts a loaded script at /<number>, Plasma 6 at /Scripting/Script<number>.
            for path in ("/Scripting/Script%d" % number, "/%d" % number):
                try:
                    dbus.Interface(self.bus.get_object("org.kde.KWin", path, introspect=False),
                                   "org.kde.kwin.Script").run()
                    break
                except dbus.DBusException:
                    continue
            else:
                raise Failure("KWin did not run its script %d" % number)

            def printed():
                with open(self.log_path, errors="replace") as log:
                    for line in log:
                        if marker in line:
                            return line.split(marker, 1)[1].strip()
                return None
            return json.loads(wait_for("KWin's answer to the window query", printed,
                                       timeout=20))
        finally:
            self.scripting.unloadScript(marker)
            os.unlink(f.name)

    def window(self, caption, pid=None):
        """The one window of that caption (and process), or None."""
        found = [w for w in self.windows()
                 if w["caption"] == caption and (pid is None or w["pid"] == pid)]
        if len(found) > 1:
            raise Failure("KWin has %d windows titled %r" % (len(found), caption))
        return found[0] if found else None

    def wait_window(self, caption, what, condition=lambda w: True, pid=None):
        return wait_for(what, lambda: (lambda w: w if w and condition(w) else None)(
            self.window(caption, pid)))

    def input(self, *commands):
        """Sends real input: ("move", x, y), ("click",), ("key", code), ("wait", ms)."""
        argv = [self.fake_input]
        for command in commands:
            argv += [str(part) for part in command]
        subprocess.run(argv, check=True, timeout=30)

    def click(self, x, y):
        self.input(("move", int(x), int(y)), ("wait", 100), ("click",))

    def key(self, code):
        self.input(("key", code))

    def screenshot(self, name):
        """Saves the whole screen as KWin composites it, as name.png in the output directory:
        from the X server in whose window KWin runs, else through KWin's screenshot
        interface."""
        path = os.path.join(self.out, name + ".png")
        screen = os.environ.get("CHIMORA_E2E_KWIN_SCREEN")
        if screen:
            subprocess.run(["import", "-display", screen, "-window", "root", path], check=True,
                           timeout=60)
            print("saved", path)
            return path
        reader, writer = os.pipe()
        try:
            shots = dbus.Interface(self.bus.get_object("org.kde.KWin.ScreenShot2",
                                                       "/org/kde/KWin/ScreenShot2"),
                                   "org.kde.KWin.ScreenShot2")
            meta = shots.CaptureArea(0, 0, 1280, 900, {"include-cursor": True},
                                     dbus.types.UnixFd(writer))
        except dbus.DBusException as error:
            os.close(reader)
            raise Failure("KWin took no screenshot: %s" % error)
        finally:
            os.close(writer)
        data = bytearray()
        with os.fdopen(reader, "rb") as pipe:
            while chunk := pipe.read(1 << 20):
                data += chunk
        width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
        if len(data) < stride * height:
            raise Failure("KWin's screenshot holds %d bytes, not %d" % (len(data), stride * height))
        raw = os.path.join(self.out, name + ".bgra")
        with open(raw, "wb") as f:
            # Premultiplied ARGB in native (little-endian) order: B, G, R, A per pixel.
            for row in range(height):
                f.write(data[row * stride:row * stride + width * 4])
        subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8",
                        "bgra:" + raw, path], check=True, timeout=60)
        os.unlink(raw)
        print("saved", path)
        return path


def notifications():
    """mako's notification list: (summary, body) of each notification it shows, asked of mako
    itself on the bus (makoctl's listing changed form between releases)."""
    mako = dbus.SessionBus().get_object("org.freedesktop.Notifications", "/fr/emersion/Mako",
                                        introspect=False)
    listed = mako.ListNotifications(dbus_interface="fr.emersion.Mako")
    return [(str(n["summary"]), str(n["body"])) for n in listed]


def centre(window):
    return (window["x"] + window["width"] / 2, window["y"] + window["height"] / 2)


def pause(seconds):
    time.sleep(seconds)
