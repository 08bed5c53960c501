"""End to end under X11, with real key presses from the X server (xdotool): a held Ctrl+N or
Alt+A, which the server repeats for as long as it is held, adds one reminder; numbers typed into
a time field in other scripts' digits are read as their values, and what is no number is refused
before Add reads it. First, a screen reader reads the headers of the empty list."""

import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, run_scenario, wait_for  # noqa: E402

HELD_SECONDS = 1.5


def xdotool(*arguments):
    subprocess.check_call(["xdotool"] + list(arguments))


def focus(app, name):
    """Puts the keyboard focus in the named text field, as a click on it does."""
    field = app.find(name, pyatspi.ROLE_TEXT)
    field.queryComponent().grabFocus()
    wait_for("the focus in %s" % name,
             lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    return field


def hold(app, keys):
    """Holds `keys` down for a while, as a user leaning on them does: the X server repeats the
    key for as long as it is held."""
    app.to_front()
    xdotool("keydown", keys)
    time.sleep(HELD_SECONDS)
    xdotool("keyup", keys)


def remaining_seconds(app, row):
    table = app.find("Reminders", pyatspi.ROLE_TABLE).queryTable()
    for c in range(table.nColumns):
        header = table.getColumnHeader(c)
        if header is not None and header.name == "Time":
            hours, minutes, seconds = (int(part) for part in row[c].split(":"))
            return hours * 3600 + minutes * 60 + seconds
    raise Failure("the table has no column titled Time")


def main(exe, out):
    app = App(exe, out)
    try:
        # A screen reader reads the headers of the empty list, and Qt warns of nothing.
        table = app.find("Reminders", pyatspi.ROLE_TABLE).queryTable()
        check(table.nRows == 0, "the list starts empty")
        headers = [table.getColumnHeader(c) for c in range(table.nColumns)]
        names = [h.name if h is not None else None for h in headers]
        check(None not in names and "Time" in names,
              "a screen reader reads the headers of the empty list (%r)" % names)
        check("cellAt" not in app.log(), "and nothing is warned of on the way")

        # The server repeats a held key: a held letter types it again and again.
        message = focus(app, "Message")
        message.queryEditableText().setTextContents("")
        hold(app, "a")
        typed = app.text_of(message)
        check(len(typed) > 3 and set(typed) == {"a"},
              "the X server repeats a held key (%d a's in %.1f s)" % (len(typed), HELD_SECONDS))

        message.queryEditableText().setTextContents("Held Ctrl+N")
        app.press("Delay from now", pyatspi.ROLE_RADIO_BUTTON)
        app.set_text("Hours", "01")
        hold(app, "ctrl+n")
        wait_for("the new row", lambda: len(app.table_rows()) >= 1)
        time.sleep(1.0)  # anything a repeat would add comes by now
        check(len(app.table_rows()) == 1,
              "a held Ctrl+N adds one reminder (%d rows)" % len(app.table_rows()))
        message.queryEditableText().setTextContents("Held Alt+A")
        hold(app, "alt+a")
        wait_for("the second row", lambda: len(app.table_rows()) >= 2)
        time.sleep(1.0)
        check(len(app.table_rows()) == 2,
              "a held Alt+A adds one reminder (%d rows)" % len(app.table_rows()))

        # Digits typed as the keyboard types them, in other scripts too; then Ctrl+N.
        cases = [
            ("Arabic-Indic", "\u0663", 3 * 3600),      # ٣ hours
            ("full-width", "\uff13", 3 * 3600),        # ３ hours
            ("spaces first", "   12", 12 * 3600),
            ("exponent, refused", "1e1", 1 * 3600),    # the slider's 01 stays
            ("two numbers, refused", "2 3", 1 * 3600),
        ]
        for name, typed, delay in cases:
            message.queryEditableText().setTextContents(name)
            hours = focus(app, "Hours")
            # 1 typed and taken: the field and its slider at 01, what a refusal goes back to.
            app.key("ctrl+a")
            xdotool("type", "1")
            app.key("Return")
            wait_for("Hours at 01", lambda: app.text_of(hours) == "01")
            app.key("ctrl+a")
            # For a character the keymap lacks, xdotool maps a spare key to it for the length of
            # the delay: long enough for a slow program to read the key while it is mapped.
            xdotool("type", "--delay", "400", typed)
            wait_for("the typed text in Hours", lambda: app.text_of(hours) == typed)
            count = len(app.table_rows())
            app.key("ctrl+n")
            wait_for("the row for %s" % name, lambda: len(app.table_rows()) == count + 1)
            left = remaining_seconds(app, app.table_rows()[-1])
            check(delay - 60 <= left <= delay,
                  "%s: %r typed in Hours adds a delay of %d h (%d s left)"
                  % (name, typed, delay // 3600, left))
    finally:
        app.kill()


if __name__ == "__main__":
    run_scenario(main)
