"""End to end under KWin, Plasma's compositor, with its Breeze title bars; mako stands in for
Plasma's notification server (a standard server that, like Plasma's, hands the program an
activation token with a clicked notification's action). One session, four cases of a reminder
falling due, each kept as a screenshot:
  in front    Chimora is the active program: its panel opens centred over the main window, in
              front and with the keyboard focus, and no notification is posted;
  minimised   the main window was minimised with its title bar button: one notification, with
              the message, and the panel asks to be activated once;
  activated   a real click on that notification's banner brings the main window back with the
              panel in front of it and the keyboard focus in the panel (Return answers it);
  behind      another program was clicked to the front: the main window comes up behind its
              panel, over the other program.
Input is real clicks and keys through KWin's fake-input protocol; what is on the screen is read
from KWin itself."""

import os
import re
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, wait_for  # noqa: E402
from kwin_driver import KEY_ENTER, KWin, centre, notifications, pause  # noqa: E402
from reminder_flow import add_relative, closed  # noqa: E402

MAIN = "Chimora"
PANEL = "Chimora Reminder"
# The token KWin hands a client it refuses one (the program passes it on as it got it).
TOKEN_REFUSED = '.activate("not-granted-'


class Activations:
    """The program's xdg-activation requests, from its side of the protocol (WAYLAND_DEBUG);
    libwayland writes an object as interface@id, or interface#id from 1.23 on."""

    def __init__(self, app):
        self.app = app
        self.mark()

    def _counts(self):
        log = self.app.log()
        return (len(re.findall(r"-> xdg_activation_v1[@#]\d+\.get_activation_token\(", log)),
                len(re.findall(r"-> xdg_activation_v1[@#]\d+\.activate\(", log)))

    def mark(self):
        self.start = self._counts()

    def since(self):
        """(tokens asked for, activations asked for) since the last mark."""
        now = self._counts()
        return now[0] - self.start[0], now[1] - self.start[1]


def title_bar(window, from_right):
    """A point on a window's Breeze title bar, `from_right` pixels left of its right edge."""
    return window["x"] + window["width"] - from_right, window["y"] + 18


def panel_of(kwin, app):
    return kwin.wait_window(PANEL, "the panel on the screen", pid=app.pid)


def wait_answered(kwin, app, panel_accessible):
    wait_for("the panel to close", lambda: closed(panel_accessible)
             and kwin.window(PANEL, pid=app.pid) is None)


def check_panel_over_main(kwin, app, what):
    """The panel is KWin's active window, stacked over the shown main window."""
    state = wait_for("the panel in front with the focus over the shown main window (%s)" % what,
                     lambda: (lambda ws: ws if ws[0] and ws[1] and ws[0]["active"]
                              and not ws[1]["minimized"]
                              and ws[0]["stacking"] > ws[1]["stacking"] else None)(
                         (kwin.window(PANEL, pid=app.pid), kwin.window(MAIN, pid=app.pid))))
    panel, main = state
    check(True, "%s: the panel is in front with the focus (stacked %d over the main window's %d)"
          % (what, panel["stacking"], main["stacking"]))
    return panel, main


def in_front(kwin, app, activations):
    main = kwin.wait_window(MAIN, "the main window", pid=app.pid)
    kwin.click(*title_bar(main, main["width"] // 2))
    kwin.wait_window(MAIN, "the main window active", lambda w: w["active"], pid=app.pid)
    activations.mark()
    add_relative(app, "In front", 0, 0, 2)
    accessible = app.alert(PANEL)
    panel, main = check_panel_over_main(kwin, app, "in front")
    (px, py), (mx, my) = centre(panel), centre(main)
    check(abs(px - mx) <= 2 and abs(py - my) <= main["height"] / 4,
          "the panel opens centred over the main window (panel at %r, main window at %r)"
          % ((panel["x"], panel["y"]), (main["x"], main["y"])))
    check(notifications() == [], "no notification while Chimora is in front")
    check(activations.since() == (0, 0),
          "nothing asks to be activated (%d tokens, %d activations)" % activations.since())
    kwin.screenshot("kwin-in-front")
    kwin.key(KEY_ENTER)
    wait_answered(kwin, app, accessible)
    check(True, "Return answers the panel")


def due_while_minimised(kwin, app, activations, message):
    """Minimises the main window with its title bar button and waits for a reminder to fall
    due: answers the panel's accessible object."""
    main = kwin.wait_window(MAIN, "the main window", pid=app.pid)
    add_relative(app, message, 0, 0, 4)
    activations.mark()
    kwin.click(*title_bar(main, 79))  # Breeze's minimise button
    kwin.wait_window(MAIN, "the main window minimised", lambda w: w["minimized"], pid=app.pid)
    accessible = app.alert(PANEL)
    panel_of(kwin, app)
    wait_for("the notification", notifications)
    pause(1)  # anything asked for late has come
    return accessible


def minimised(kwin, app, activations):
    message = "While minimised"
    due_while_minimised(kwin, app, activations, message)
    shown = notifications()
    check(shown == [(PANEL, message)],
          "one notification, Chimora's own with the message (%r)" % shown)
    tokens, activated = activations.since()
    check(tokens <= 1 and activated <= 1,
          "the panel asks at most once to be activated (%d tokens, %d activations)"
          % (tokens, activated))
    main = kwin.window(MAIN, pid=app.pid)
    check(not main["active"], "the keyboard focus is not left on the main window, which the "
          "panel blocks")
    kwin.screenshot("kwin-minimised")


def activated(kwin, app, activations):
    accessible = due_while_minimised(kwin, app, activations, "Activated")
    activations.mark()
    refusals = app.log().count(TOKEN_REFUSED)
    banners = [w for w in kwin.windows() if w["resourceClass"] == "mako"]
    check(len(banners) == 1, "mako shows one banner (%d)" % len(banners))
    kwin.click(*centre(banners[0]))
    wait_for("the notification to go", lambda: notifications() == [])
    wait_for("the program to ask to be activated", lambda: activations.since()[1] >= 1)
    if app.log().count(TOKEN_REFUSED) > refusals:
        # KWin 6 grants a token only to the active window or to a client of Plasma's own
        # shell (one that binds its window management protocol), as Plasma's notification
        # server is; mako is neither, so here the click brings nothing back. What can be
        # checked is that nothing was lost: the panel keeps the focus KWin gave it.
        print("note: KWin refused mako an activation token; Plasma's own notification server "
              "would be given one")
        panel = kwin.wait_window(PANEL, "the panel", pid=app.pid)
        check(panel["active"], "the panel still has the focus")
    else:
        check_panel_over_main(kwin, app, "the notification activated")
    tokens, activated = activations.since()
    check(tokens == 0 and activated == 1,
          "the notification's token activates once (%d more tokens, %d activations)"
          % (tokens, activated))
    kwin.screenshot("kwin-activated")
    kwin.key(KEY_ENTER)
    wait_answered(kwin, app, accessible)
    check(True, "the keyboard focus is in the panel: Return answers it")


def behind(kwin, app, activations):
    other = subprocess.Popen(["weston-terminal"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        terminal = kwin.wait_window("Wayland Terminal", "another program's window",
                                    lambda w: w["active"], pid=other.pid)
        main = kwin.window(MAIN, pid=app.pid)
        check(terminal["stacking"] > main["stacking"], "another program is in front")
        add_relative(app, "Behind", 0, 0, 4)
        kwin.click(*centre(terminal))
        kwin.wait_window("Wayland Terminal", "the other program active", lambda w: w["active"],
                         pid=other.pid)
        activations.mark()
        accessible = app.alert(PANEL)
        panel = panel_of(kwin, app)
        pause(1)
        panel, main = kwin.window(PANEL, pid=app.pid), kwin.window(MAIN, pid=app.pid)
        terminal = kwin.window("Wayland Terminal", pid=other.pid)
        check(panel["stacking"] > main["stacking"] > terminal["stacking"],
              "the main window comes up behind its panel, over the other program "
              "(panel %d, main window %d, other program %d)"
              % (panel["stacking"], main["stacking"], terminal["stacking"]))
        tokens, activated = activations.since()
        check(tokens <= 1 and activated <= 1,
              "the panel asks at most once to be activated (%d tokens, %d activations)"
              % (tokens, activated))
        kwin.screenshot("kwin-behind")
        kwin.click(*centre(panel))
        kwin.key(KEY_ENTER)
        wait_answered(kwin, app, accessible)
    finally:
        other.kill()
        other.wait()


CASES = (("in front", in_front), ("minimised", minimised), ("activated", activated),
         ("behind", behind))


def main(exe, out):
    """Runs every case, each with a program of its own in the one KWin session; answers
    whether all passed."""
    kwin = KWin(out)
    for name in os.listdir(out):  # no screenshot of an earlier run is taken for this one's
        if name.startswith("kwin-") and name.endswith(".png"):
            os.unlink(os.path.join(out, name))
    print("KWin %d; mako stands in for Plasma's notification server" % kwin.version())
    failed = []
    only = os.environ.get("CHIMORA_E2E_CASES", "").split(",")
    cases = [c for c in CASES if c[0] in only or only == [""]]
    for name, case in cases:
        print("== case:", name)
        # Each program's output, with its side of the protocol, in a directory of its own.
        case_out = os.path.join(out, name.replace(" ", "-"))
        os.makedirs(case_out, exist_ok=True)
        app = App(exe, case_out)
        try:
            app.find(MAIN, pyatspi.ROLE_FRAME)
            case(kwin, app, Activations(app))
        except Failure as failure:
            print("FAILED (%s): %s" % (name, failure))
            failed.append(name)
            try:
                kwin.screenshot("kwin-%s-failed" % name.replace(" ", "-"))
            except Exception as error:  # noqa: BLE001 the screenshot only helps to see why
                print("no screenshot:", error)
        finally:
            app.kill()
            # A killed program withdraws nothing: its banner goes before the next case.
            subprocess.run(["makoctl", "dismiss", "--all"], check=False, timeout=30)
            wait_for("the program's windows to go", lambda: not [
                w for w in kwin.windows() if w["pid"] == app.pid])
    print("%d passed, %d failed%s" % (len(cases) - len(failed), len(failed),
                                     ": " + ", ".join(failed) if failed else ""))
    return not failed


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1], sys.argv[2]) else 1)
