"""The test's view of a headless gnome-shell (scripts/headless-gnome.sh): what the compositor
itself knows of the windows (geometry, stacking, focus, minimised state) and of its notification
list, read through org.gnome.Shell.Eval, and input as a user gives it, through a virtual pointer
of the shell's own (Clutter), so that the shell sees real clicks with their times. Nothing is
activated through Eval: the shell refuses activation outside an input event, as it would for a
program, and a test that did it would show nothing a user gets."""

import json
import time

from gi.repository import Gio, GLib

from atspi_driver import Failure, wait_for

# Defined once in the shell; every question below goes through it.
_HELPERS = r"""
(() => {
  const {Main, Clutter, GLib, Meta} = globalThis.chimoraE2e;
  const describe = w => {
    const r = w.get_frame_rect();
    const parent = w.get_transient_for();
    return {
      id: w.get_id(), title: w.get_title(), pid: w.get_pid(), wmClass: w.get_wm_class(),
      x: r.x, y: r.y, width: r.width, height: r.height,
      minimized: w.minimized, focus: w.has_focus(), shown: w.showing_on_its_workspace(),
      modal: w.get_window_type() === Meta.WindowType.MODAL_DIALOG,
      dialog: w.get_window_type() === Meta.WindowType.DIALOG ||
        w.get_window_type() === Meta.WindowType.MODAL_DIALOG,
      parent: parent ? parent.get_id() : null,
      x11: w.get_client_type() === Meta.WindowClientType.X11,
      demandsAttention: w.demands_attention,
    };
  };
  const normal = w => !w.is_override_redirect() &&
    [Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG,
     Meta.WindowType.UTILITY].includes(w.get_window_type());
  globalThis.chimoraE2eAsk = {
    windows: () => global.display.sort_windows_by_stacking(
      global.display.list_all_windows().filter(normal)).map(describe),
    minimize: id => {
      const w = global.display.list_all_windows().find(w => w.get_id() === id);
      w.minimize();
      return w.minimized;
    },
    pointer: (x, y, button) => {
      if (!globalThis.chimoraE2ePointer) {
        globalThis.chimoraE2ePointer = Clutter.get_default_backend().get_default_seat()
          .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
      }
      const p = globalThis.chimoraE2ePointer;
      const t = GLib.get_monotonic_time();
      if (button === 'move') {
        p.notify_absolute_motion(t, x, y);
      } else {
        p.notify_button(t, Clutter.BUTTON_PRIMARY, button === 'press'
          ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
      }
      return true;
    },
    notifications: () => Main.messageTray.getSources().flatMap(s => s.notifications.map(n => ({
      source: s.title, title: n.title, body: n.bannerBodyText ?? n.body ?? '',
      resident: Boolean(n.resident),
    }))),
    banner: () => {
      const b = Main.messageTray._banner;
      if (!b || !b.mapped) return null;
      const [x, y] = b.get_transformed_position();
      const [width, height] = b.get_transformed_size();
      const n = Main.messageTray._notification;
      return {x, y, width, height, title: n ? n.title : null};
    },
    forgetNotifications: () => {
      Main.messageTray.getSources().forEach(s => s.destroy());
      return true;
    },
    // The shell's own notices (a screen lock it cannot offer, ...) come when they come, and
    // their banners would hold back the program's.
    forgetOthers: () => {
      const others = Main.messageTray.getSources().filter(s => !/chimora/i.test(s.title));
      others.forEach(s => s.destroy());
      // The tray takes the next banner once the one removed has gone.
      if (others.length) Main.messageTray._updateState();
      return true;
    },
    // A keyboard on the seat, as every desktop has: without one a Wayland client is never
    // told it has the keyboard focus.
    keyboard: () => {
      if (!globalThis.chimoraE2eKeyboard) {
        globalThis.chimoraE2eKeyboard = Clutter.get_default_backend().get_default_seat()
          .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
      }
      return true;
    },
    overview: () => Main.overview.visible,
    hideOverview: () => { Main.overview.hide(); return true; },
  };
  return true;
})()
"""


class Shell:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self._eval(_HELPERS)
        self.ask("keyboard")
        # The shell opens on its overview; the desktop a user works in is behind it.
        self.ask("hideOverview")
        wait_for("the overview to close", lambda: not self.ask("overview"))
        # The shell's own notices of its start (unsafe mode, a privileged user) would hold
        # back the test's banners.
        self.ask("forgetNotifications")

    def _eval(self, code):
        reply = self.bus.call_sync(
            "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
            GLib.Variant("(s)", (code,)), GLib.VariantType("(bs)"), Gio.DBusCallFlags.NONE,
            30000, None)
        ok, result = reply.unpack()
        if not ok:
            raise Failure("the shell could not answer %r: %s" % (code[:80], result))
        return json.loads(result) if result else None

    def ask(self, name, *args):
        return self._eval("globalThis.chimoraE2eAsk.%s(%s)"
                          % (name, ", ".join(json.dumps(a) for a in args)))

    def windows(self):
        """The normal windows and dialogs, bottom to top of the stack."""
        return self.ask("windows")

    def windows_of(self, pid):
        return [w for w in self.windows() if w["pid"] == pid]

    def minimize(self, window):
        return self.ask("minimize", window["id"])

    def click(self, x, y):
        """A click of the left button at (x, y), as from a mouse: moved there, pressed and
        released, each a moment apart, as the shell's own input events."""
        self.ask("pointer", int(x), int(y), "move")
        time.sleep(0.2)
        self.ask("pointer", 0, 0, "press")
        time.sleep(0.05)
        self.ask("pointer", 0, 0, "release")

    def notifications(self):
        """The notification list, the shell's own notices left out."""
        self.ask("forgetOthers")
        return self.ask("notifications")

    def banner(self):
        self.ask("forgetOthers")
        return self.ask("banner")

    def screenshot(self, path):
        """The whole screen, as the shell composes it, to the PNG file `path`."""
        reply = self.bus.call_sync(
            "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
            "org.gnome.Shell.Screenshot", "Screenshot", GLib.Variant("(bbs)", (False, False, path)),
            GLib.VariantType("(bs)"), Gio.DBusCallFlags.NONE, 30000, None)
        ok, written = reply.unpack()
        if not ok:
            raise Failure("the shell took no screenshot")
        return written
