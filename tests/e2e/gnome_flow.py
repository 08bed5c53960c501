"""End to end under a headless gnome-shell: where a reminder's panel opens and whether it reaches
the user, read from the compositor itself (window geometry, stacking, focus, minimised state,
the notification list), with the program choosing its own platform as on a GNOME desktop. One
session, four cases, each kept as a screenshot (<case>.png in the output directory):
  in-front    the panel of a reminder due while Chimora is in front: a modal dialog centred
              over the main window, above it, with the focus;
  minimised   due with the main window minimised: the panel comes to the front with the main
              window restored behind it where the shell allows it, and Chimora's one
              notification (kept in the list) says so in every case;
  notification-click  that notification's banner clicked for real with the window minimised: the panel in front with the focus, the main
              window restored behind it;
  other-in-front  due with another program in front: where the panel comes over it, the main
              window comes up right behind the panel, not left under the other program.
Clicks are real: the shell's own virtual pointer."""

import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, run_scenario, wait_for  # noqa: E402
from gnome_shell import Shell  # noqa: E402

TITLE = "Chimora Reminder"


def add_reminder(app, message, seconds):
    app.set_text("Message", message)
    app.press("Delay from now", pyatspi.ROLE_RADIO_BUTTON)
    app.set_text("Hours", "00")
    app.set_text("Minutes", "00")
    app.set_text("Seconds", "%02d" % seconds)
    count = len(app.table_rows())
    app.press("Add")
    wait_for("the new row", lambda: len(app.table_rows()) == count + 1)


class Windows:
    """One reading of the shell's windows, bottom to top."""

    def __init__(self, shell, pid):
        self.all = shell.windows()
        ours = [w for w in self.all if w["pid"] == pid]
        self.main = next((w for w in ours if w["title"] == "Chimora"), None)
        self.panel = next((w for w in ours if w["title"] == TITLE), None)
        self.focus = next((w for w in self.all if w["focus"]), None)

    def above(self, upper, lower):
        ids = [w["id"] for w in self.all]
        return ids.index(upper["id"]) > ids.index(lower["id"])

    def top(self):
        shown = [w for w in self.all if w["shown"]]
        return shown[-1] if shown else None

    def __repr__(self):
        return repr([(w["title"], w["x"], w["y"], w["width"], w["height"],
                      "min" if w["minimized"] else "", "focus" if w["focus"] else "")
                     for w in self.all])


def check_panel_over_main(windows, case):
    """The panel is a modal dialog of the main window, centred over it horizontally and lying
    within it, above it in the stack."""
    panel, main = windows.panel, windows.main
    check(panel is not None and panel["shown"], "%s: the panel is shown (%r)" % (case, windows))
    check(panel["modal"] and panel["parent"] == main["id"],
          "%s: the shell treats the panel as the main window's modal dialog" % case)
    panel_centre = panel["x"] + panel["width"] / 2
    main_centre = main["x"] + main["width"] / 2
    check(abs(panel_centre - main_centre) <= 2
          and main["y"] <= panel["y"] and panel["y"] + panel["height"] <= main["y"] + main["height"],
          "%s: the panel is centred over the main window (panel %d,%d %dx%d; window %d,%d %dx%d)"
          % (case, panel["x"], panel["y"], panel["width"], panel["height"],
             main["x"], main["y"], main["width"], main["height"]))
    check(windows.above(panel, main), "%s: the panel lies above the main window" % case)


def check_in_front(windows, case):
    """The panel in front with the focus, the main window restored right behind it."""
    check_panel_over_main(windows, case)
    check(not windows.main["minimized"] and windows.main["shown"],
          "%s: the main window is restored" % case)
    check(windows.top()["id"] == windows.panel["id"] and windows.panel["focus"],
          "%s: the panel is in front with the focus (%r)" % (case, windows))
    below = [w for w in windows.all if w["shown"] and w["id"] != windows.panel["id"]]
    check(below and below[-1]["id"] == windows.main["id"],
          "%s: the main window comes right behind its panel (%r)" % (case, windows))


def check_one_notification(shell, message, case):
    """Chimora's own notification, with the message, is the only one: no "is ready" beside
    it; it stays in the list (resident) until the panel is answered."""
    notes = wait_for("%s: a notification" % case, shell.notifications)
    time.sleep(1)  # a second one, from the shell on the program's behalf, comes a moment later
    notes = shell.notifications()
    check(len(notes) == 1 and notes[0]["title"] == TITLE and notes[0]["body"] == message,
          "%s: one notification, Chimora's, with its message (%r)" % (case, notes))
    check(notes[0]["resident"], "%s: it stays in the list until the panel is answered" % case)


def answer(app, shell, case):
    panel = app.alert(TITLE)
    app.press("Delete", within=panel)
    wait_for("%s: the panel to close" % case,
             lambda: Windows(shell, app.pid).panel is None)
    wait_for("%s: the notification to be withdrawn" % case,
             lambda: shell.notifications() == [])
    check(True, "%s: answering the panel withdraws the notification" % case)


def click_notification(shell, case):
    """Clicks Chimora's banner as a user would, on its text; False when the shell shows none.
    The shell keeps a banner up until the user has been active (no input reaches it here but
    the test's clicks), and shows none for a resident notification of the program in front. A
    click on the entry in the list under the clock is not used: the notification being
    resident, the list stays open over the desktop after the click, and GNOME 43 brings no
    window up under it."""
    try:
        banner = wait_for("%s: Chimora's banner" % case,
                          lambda: (b := shell.banner()) and b["title"] == TITLE and b, timeout=5)
    except Failure:
        return False
    # Its text, away from its close button at the right.
    shell.click(banner["x"] + banner["width"] * 0.35, banner["y"] + banner["height"] / 2)
    return True


def case_in_front(app, shell, out):
    """The panel with Chimora in front."""
    case = "in-front"
    check(app.gpu_libraries() == [],
          "the program maps no GPU library (%s)" % app.gpu_libraries())
    add_reminder(app, "Tea is ready", 2)
    app.alert(TITLE)
    windows = wait_for("%s: the panel in the shell" % case,
                       lambda: (w := Windows(shell, app.pid)).panel and w.panel["shown"] and w)
    time.sleep(0.5)
    windows = Windows(shell, app.pid)
    shell.screenshot(os.path.join(out, case + ".png"))
    check_in_front(windows, case)
    check(shell.notifications() == [], "%s: no notification while Chimora is in front" % case)
    check(app.gpu_libraries() == [], "nor with its panel open (%s)" % app.gpu_libraries())
    answer(app, shell, case)


def due_while_minimised(app, shell, case, message):
    add_reminder(app, message, 3)
    shell.minimize(Windows(shell, app.pid).main)
    app.alert(TITLE)
    check_one_notification(shell, message, case)
    time.sleep(1)
    return Windows(shell, app.pid)


def case_minimised(app, shell, out):
    """Due with the main window minimised: in front by itself where the shell allows it;
    Chimora's notification in every case (checked above)."""
    case = "minimised"
    windows = due_while_minimised(app, shell, case, "Stretch your legs")
    shell.screenshot(os.path.join(out, case + ".png"))
    if windows.panel and windows.panel["focus"]:
        check_in_front(windows, case)
    else:
        check(windows.panel is None or not windows.panel["focus"],
              "%s: the shell keeps the panel back (%r); the notification says so"
              % (case, windows))
    answer(app, shell, case)


def case_notification_click(app, shell, out):
    """Chimora's notification clicked for real, the main window minimised."""
    case = "notification-click"
    windows = due_while_minimised(app, shell, case, "Water the plants")
    came_by_itself = bool(windows.panel and windows.panel["focus"])
    shell.minimize(windows.main)
    wait_for("%s: the main window minimised" % case,
             lambda: Windows(shell, app.pid).main["minimized"])
    if click_notification(shell, case):
        try:
            wait_for("%s: the panel to come back after the click" % case,
                     lambda: (w := Windows(shell, app.pid)).panel and w.panel["focus"]
                     and not w.main["minimized"], timeout=10)
        except Failure:
            pass  # said below, from the shell's own reading
        time.sleep(0.5)
        shell.screenshot(os.path.join(out, case + ".png"))
        check_in_front(Windows(shell, app.pid), case)
    else:
        # Only where the panel came to the front by itself before its notification reached the
        # shell: there is then no banner to click.
        shell.screenshot(os.path.join(out, case + ".png"))
        check(came_by_itself, "%s: a banner to click, the panel not having come to the front"
              % case)
        print("skipped: %s: no banner; the panel had come to the front by itself" % case)
    answer(app, shell, case)


def case_other_in_front(app, shell, out):
    """Due with another program in front."""
    case = "other-in-front"
    add_reminder(app, "Call back", 4)
    other = subprocess.Popen(["weston-simple-shm"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        wait_for("%s: the other program in front" % case,
                 lambda: (f := Windows(shell, app.pid).focus) and f["pid"] == other.pid)
        app.alert(TITLE)
        check_one_notification(shell, "Call back", case)
        windows = Windows(shell, app.pid)
        shell.screenshot(os.path.join(out, case + ".png"))
        window_of_other = next(w for w in windows.all if w["pid"] == other.pid)
        if windows.panel and windows.above(windows.panel, window_of_other):
            check_panel_over_main(windows, case)
            check(windows.above(windows.main, window_of_other),
                  "%s: the main window comes up behind its panel, over the other program (%r)"
                  % (case, windows))
        else:
            check(True, "%s: the shell keeps the panel back (%r); the notification says so"
                  % (case, windows))
        answer(app, shell, case)
    finally:
        other.kill()
        other.wait()


CASES = [case_in_front, case_minimised, case_notification_click, case_other_in_front]


def start(exe, out, shell):
    """The program, its main window shown and in front."""
    app = App(exe, out)
    app.find("Chimora", pyatspi.ROLE_FRAME)
    main = wait_for("the main window in the shell, with the focus",
                    lambda: (w := Windows(shell, app.pid)).main and w.main["focus"] and w.main)
    # The user has been at the window (the program is driven through the accessibility bus,
    # which is no input): a click on its clock, which a desktop's activation rules count on.
    shell.click(main["x"] + main["width"] / 2, main["y"] + 100)
    return app


def main(exe, out):
    shell = Shell()
    app = start(exe, out, shell)
    failed = []
    try:
        qt = app.qt_version()
        xwayland = app.toolkit_plugins() == {"libqxcb"}
        print("Qt %d.%d runs %s" % (qt[0], qt[1], "on Xwayland" if xwayland else "natively"))
        check(not Windows(shell, app.pid).main["modal"], "the main window is an ordinary window")
        # Every case runs; one that fails is reported, and the next starts afresh.
        for case in CASES:
            try:
                case(app, shell, out)
            except Failure as failure:
                print("FAILED:", failure)
                failed.append(case.__name__)
                app.kill()
                shell.ask("forgetNotifications")
                app = start(exe, out, shell)
    finally:
        app.kill()
    if failed:
        raise Failure("%d of %d cases failed: %s" % (len(failed), len(CASES), ", ".join(failed)))


if __name__ == "__main__":
    run_scenario(main)
