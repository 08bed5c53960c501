"""End to end with a real screen reader: Debian's own Orca listens while the keyboard walks the
window at a person's pace, and each step checks what Orca said (its own record of its speech).
The Tab order and the words of each control, a choice made with its mnemonic, the editor's
choices on Add, a due panel's message said once, Add leaving Orca where the keys go, the new
row read on arriving in the table, the time left read afresh on a counting cell, the clock read
in review, the About box read as it opens, and the quit question said once."""

import calendar
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, run_scenario  # noqa: E402
from orca_session import Orca  # noqa: E402

# How long Orca may take to say something after a key: it is slow on a loaded machine, and
# slower still beside the sanitizers.
SPEECH_PATIENCE = 30.0
# A person's pace: between the keys of a combination, and after each key or combination.
BETWEEN_KEYS = 0.25
AFTER_KEY = 0.8
TIME = re.compile(r"\b(\d\d):(\d\d):(\d\d)\b")

DUE_MESSAGE = "Water the plants"
COUNTDOWN_MESSAGE = "Tea is ready"
COUNTDOWN = 120  # seconds


class Walk:
    def __init__(self, orca, app):
        self.orca = orca
        self.app = app
        self.heard = []

    def press(self, combination):
        """Presses a combination as a person does: each modifier down, the key, then each
        modifier up, a moment apart. Orca hears the keys through the program: keys sent all at
        once reach the program out of order (an Alt released before its letter opens the menu
        bar)."""
        *modifiers, key = combination.split("+")
        for modifier in modifiers:
            subprocess.check_call(["xdotool", "keydown", modifier])
            time.sleep(BETWEEN_KEYS)
        subprocess.check_call(["xdotool", "key", key])
        for modifier in reversed(modifiers):
            time.sleep(BETWEEN_KEYS)
            subprocess.check_call(["xdotool", "keyup", modifier])
        time.sleep(AFTER_KEY)

    def back_to_the_window(self):
        """The X server has no window manager here to give the keyboard back to the main window
        when a panel closes, as a desktop does: the test does."""
        window = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), "--name",
             "^Chimora$"], capture_output=True, text=True).stdout.split()[0]
        subprocess.check_call(["xdotool", "windowfocus", "--sync", window])
        time.sleep(AFTER_KEY)

    def type(self, text):
        subprocess.check_call(["xdotool", "type", "--delay", "150", text])
        time.sleep(AFTER_KEY)

    def listen(self, seconds):
        """Everything Orca says within `seconds`."""
        end = time.monotonic() + seconds
        heard = []
        while time.monotonic() < end:
            heard += self.orca.spoken()
            time.sleep(0.2)
        return heard + self.orca.spoken()

    def quiet(self, silence=2.0, timeout=SPEECH_PATIENCE):
        """Waits until Orca has said nothing for `silence` seconds."""
        end = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() < end and time.monotonic() - last < silence:
            if self.orca.spoken():
                last = time.monotonic()
            time.sleep(0.2)

    def until(self, what, condition, timeout=SPEECH_PATIENCE, heard=None):
        """What Orca says until `condition` holds for it all, joined, after what it had said
        (`heard`); fails after `timeout`."""
        end = time.monotonic() + timeout
        heard = list(heard or [])
        while True:
            heard += self.orca.spoken()
            said = " ".join(heard)
            if condition(said):
                return said
            if time.monotonic() > end:
                raise Failure("Orca never said %s; it said: %r" % (what, heard))
            time.sleep(0.2)

    def hear(self, *words, timeout=SPEECH_PATIENCE):
        """Waits until Orca has said each of `words`; answers all it said meanwhile."""
        return self.until(" and ".join(repr(w) for w in words),
                          lambda said: all(w in said for w in words), timeout)


def focused_name(app):
    """The name of the control that has the keyboard focus, as the program says."""
    import pyatspi

    focused = app.find_all(lambda o: o is not None
                           and o.getState().contains(pyatspi.STATE_FOCUSED))
    return [o.name for o in focused]


def seconds_of(match):
    hours, minutes, seconds = (int(part) for part in match.groups())
    return hours * 3600 + minutes * 60 + seconds


def walk_tab_order(walk):
    # Each control in Tab order, by the words the window shows for it; the four choices and
    # the clock are not in it.
    order = [("Hours", "text"), ("Hours", "slider"), ("Minutes", "text"), ("Minutes", "slider"),
             ("Seconds", "text"), ("Seconds", "slider"), ("Add", "button"),
             ("Reminders", "table"), ("Message", "text")]
    for name, role in order:
        walk.press("Tab")
        said = walk.hear(name, role)
        check("%s slider" % name not in said.replace("%s slider 0" % name, "")
              and "slider slider" not in said,
              "Tab: %s, a %s, is read by its name (%r)" % (name, role, said))
        if name == "Add":
            check("Adds: Time of day, Once, Beep, Show panel" in said,
                  "Add is read with the editor's four choices (%r)" % said)


def choose_with_mnemonic(walk):
    walk.press("alt+y")
    said = walk.hear("Delay from now", timeout=10)
    check("The time is" in said and re.search(r"\b(selected|checked)\b", said),
          "Alt+Y is heard as the choice made: its box, its words and its state (%r)" % said)
    # Tab goes on from the choice to the next control in the Tab order, not to another choice.
    walk.press("alt+m")
    walk.hear("Message")


def due_panel_said_once(walk):
    walk.type(DUE_MESSAGE)
    walk.press("alt+s")
    walk.hear("Seconds")
    walk.type("03")
    walk.press("Return")
    walk.press("alt+a")
    try:
        said = walk.until("the due panel", lambda said: DUE_MESSAGE in said.partition(
            "Chimora Reminder")[2])
        said += " " + " ".join(walk.listen(4))
        # Add's confirmation names the message too; the panel, from its title on, says it once.
        panel = said.partition("Chimora Reminder")[2]
        check(panel.count(DUE_MESSAGE) == 1, "the due panel's message is said once (%d times: %r)"
              % (panel.count(DUE_MESSAGE), said))
    finally:
        walk.press("Return")  # OK
        walk.listen(2)
        walk.back_to_the_window()


def add_keeps_orca_where_the_keys_go(walk):
    walk.press("alt+m")
    walk.quiet(1.0)
    walk.type(COUNTDOWN_MESSAGE)
    walk.press("alt+s")
    walk.type("00")
    walk.press("Return")
    walk.press("alt+i")
    walk.hear("Minutes")
    walk.type("%02d" % (COUNTDOWN // 60))
    walk.press("Return")
    walk.listen(1)
    before = time.monotonic()
    walk.press("alt+a")
    # Add is confirmed aloud with the new row's words, message first, as a notification.
    said = walk.until("what was added",
                      lambda said: "Added" in said and COUNTDOWN_MESSAGE in said)
    said += " " + " ".join(walk.listen(2))
    check(re.search(r"00:0[12]:\d\d, Delay from now, Once, (No beep|Beep), (No panel|Show panel)",
                    said),
          "the confirmation names the time left and the choices (%r)" % said)
    check("table" not in said,
          "after Add Orca is not told that the focus moved to the table (%r)" % said)
    check(focused_name(walk.app) == ["Minutes"],
          "the keyboard focus stays in the field (%s)" % focused_name(walk.app))
    walk.press("KP_Enter")  # where am I
    said = walk.hear("Minutes")
    check("table" not in said,
          "where am I names the field the keys go to, as Orca is where they go (%r)" % said)
    return before


def row_and_time_left(walk, added_before):
    # Tab into the table: the new row, selected by Add, is read as the table takes the focus.
    said = ""
    for _ in range(8):
        walk.press("Tab")
        # Orca echoes the key too, before or after what it reads.
        said = walk.until("a control", lambda said: said.replace("tab", "").strip() != "")
        said += " " + " ".join(walk.listen(1.5))
        # Orca 43 names the table first; Orca 48 reads its selected row alone.
        if "Reminders" in said or "Pending" in said:
            break
    said = walk.until("the new row", lambda heard: "Pending" in heard
                      and COUNTDOWN_MESSAGE in heard, heard=[said])
    check("Delay from now" in said and "Once" in said,
          "arriving in the table reads the new row as the editor named its choices (%r)" % said)
    walk.press("Right")
    said = walk.until("a time", TIME.search)
    arrived = seconds_of(TIME.search(said))
    unasked = walk.listen(10)
    times = [u for u in unasked if TIME.search(u)]
    check(len(times) <= 1, "Orca does not read the countdown unasked (%r)" % unasked)
    asked = time.monotonic()
    walk.press("KP_Enter")  # where am I
    said = walk.until("a time", TIME.search)
    told = seconds_of(TIME.search(said))
    # What is left lies between the delay less what has passed since before Add and the delay
    # less what had passed by the time it was asked, a second's rounding either way.
    most = COUNTDOWN - (asked - added_before) + 1
    least = COUNTDOWN - (time.monotonic() - added_before) - 1
    check(least <= told <= most and told <= arrived - 8,
          "where am I on the Time cell after ten seconds says the time left now, %s "
          "(arrived at %d s; expected %.0f to %.0f s)" % (TIME.search(said).group(0), arrived,
                                                          least, most))


def clock_in_review(walk):
    """Flat review, from the message field up, reads the clock's line with the time it shows."""
    walk.press("KP_Up")  # into flat review: the current line
    heard_any = False
    for attempt in range(12):
        if attempt == 6 and not heard_any:
            # Orca, busy still with what came before, took none of the review keys: enter
            # flat review afresh once it is quiet.
            walk.quiet()
            walk.press("KP_Up")
        walk.press("KP_Home")  # the line above
        said = " ".join(walk.listen(1.5))
        heard_any = heard_any or bool(said.strip())
        now = time.gmtime()
        shown = [seconds_of(m) for m in TIME.finditer(said)]
        clock = (now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec)
        if any(abs(s - clock) <= 5 for s in shown):
            day = str(now.tm_mday)
            month = calendar.month_abbr[now.tm_mon].upper()
            check(day in said and month in said,
                  "flat review reads the clock's date and time (%r)" % said)
            return
        if "Weekday" in said:
            break
    raise Failure("flat review never read the clock's time (last line: %r)" % said)


def about_box_read(walk):
    walk.press("alt+h")
    walk.hear("About Chimora")
    walk.press("Return")
    try:
        said = walk.hear("Close")
        check("Version" in said and "licence" in said,
              "the About box is read as it opens, version and licence (%r)" % said)
    finally:
        walk.press("Escape")
        walk.listen(2)
        walk.back_to_the_window()


def quit_question_said_once(walk):
    # Orca has finished with the window coming back before the question opens over it.
    walk.quiet()
    walk.press("ctrl+q")
    said = walk.hear("Are you sure you want to quit?")
    said += " " + " ".join(walk.listen(4))
    count = said.count("Are you sure you want to quit?")
    check(count == 1, "the quit question is said once (%d times: %r)" % (count, said))
    walk.press("Return")  # Quit


def main(exe, out):
    orca = Orca(out)
    app = App(exe, out)
    failures = []

    # CHIMORA_ORCA_STEPS="a,b" walks those steps alone (a developer's way to look at one).
    only = [name for name in os.environ.get("CHIMORA_ORCA_STEPS", "").split(",") if name]

    def step(name, *args):
        # A step that fails is reported, and the walk goes on with the next: each check says
        # for itself what Orca heard.
        if only and name not in only:
            return None
        try:
            return step_functions[name](walk, *args)
        except Failure as failure:
            print("FAIL: %s: %s" % (name, failure))
            failures.append(name)
            walk.quiet()
            return None

    step_functions = {f.__name__: f for f in (
        walk_tab_order, clock_in_review, choose_with_mnemonic, due_panel_said_once,
        add_keeps_orca_where_the_keys_go, row_and_time_left, about_box_read,
        quit_question_said_once)}
    try:
        walk = Walk(orca, app)
        walk.hear("Message")
        walk.quiet()
        step("walk_tab_order")
        step("clock_in_review")
        step("choose_with_mnemonic")
        step("due_panel_said_once")
        added_before = step("add_keeps_orca_where_the_keys_go")
        step("row_and_time_left", added_before if added_before is not None else time.monotonic())
        step("about_box_read")
        step("quit_question_said_once")
        if not only or "quit_question_said_once" in only:
            status = app.wait_exit()
            check(status == 0, "the program ends with status 0 (%d)" % status)
        if failures:
            raise Failure("%d of the walk's steps failed: %s" % (len(failures), ", ".join(failures)))
    finally:
        app.kill()
        orca.stop()


if __name__ == "__main__":
    run_scenario(main)
