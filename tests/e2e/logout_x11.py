"""End to end: the end of an X session. A session manager of the test's own (libSM/libICE)
asks the real program what a desktop's session manager asks at logout: SaveYourself with
shutdown and "interact any".

With an empty list, or when the session manager allows no interaction, the program answers at
once: no request to interact, no panel, no beep.
With reminders listed it asks to interact, beeps and asks the quit question; "No" cancels the
logout (the session manager hears cancel-shutdown) and the program, its window and its
reminders stay; "Quit" lets the session end, and the session manager's Die then ends the
program with status 0, asking nothing more."""

import os
import queue
import subprocess
import sys
import threading
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, Failure, check, run_scenario, wait_for  # noqa: E402
from reminder_flow import add_relative  # noqa: E402


class SessionManager:
    """The test session manager: commands go to its stdin, its report lines come back."""

    def __init__(self, exe, out):
        address_file = os.path.join(out, "session-manager-address")
        if os.path.exists(address_file):
            os.remove(address_file)
        self.log = open(os.path.join(out, "session-manager.stderr"), "w")
        self.proc = subprocess.Popen([exe, address_file], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        wait_for("the session manager to listen", lambda: os.path.exists(address_file),
                 timeout=20)
        with open(address_file) as f:
            self.address = f.read().strip()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def next_line(self, timeout):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            return None
        self.seen.append(line)
        return line

    def expect(self, prefix, timeout=30.0):
        """Waits for a line starting with `prefix`; answers it with the lines passed over."""
        passed = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.next_line(max(0.0, end - time.monotonic()))
            if line is None:
                break
            if line.startswith(prefix):
                return line, passed
            passed.append(line)
        raise Failure("the session manager never reported '%s' (it saw %r)" % (prefix, passed))

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.send("quit")
                self.proc.wait(5)
            except Exception:
                self.proc.kill()


def clear_sound(out):
    """ALSA's file plugin writes each sound from the start of its file: a new sound shows as the
    file made again."""
    path = os.path.join(out, "sound.raw")
    if os.path.exists(path):
        os.remove(path)


def sound_played(out):
    path = os.path.join(out, "sound.raw")
    return os.path.exists(path) and os.path.getsize(path) > 0


def listed(app):
    """The messages of the listed reminders, in table order (the time cells count down)."""
    names = ("Call the plumber", "Water the plants")
    return [next((cell for cell in row if cell in names), None) for row in app.table_rows()]


def main(exe, out):
    manager = SessionManager(os.environ["CHIMORA_TEST_SESSION_MANAGER"], out)
    os.environ["SESSION_MANAGER"] = manager.address
    app = App(exe, out)
    try:
        app.find("Chimora", pyatspi.ROLE_FRAME)
        manager.expect("registered")
        check(app.table_rows() == [], "the table starts empty")

        # Empty list: the answer comes at once, with nothing asked.
        clear_sound(out)
        manager.send("shutdown")
        _, passed = manager.expect("save-yourself-done")
        check("interact-request" not in passed,
              "with an empty list it asks the session manager for no interaction")
        check(manager.seen[-1] == "save-yourself-done success=1",
              "and lets the session end (SaveYourselfDone, success)")
        restart = [line for line in passed if line.startswith("restart-command ")]
        check(restart and "-session" in restart[-1].split(),
              "the restart command Qt registers stays (%s)" % (restart[-1:] or "none"))
        time.sleep(1.0)
        check(not app.find_all(lambda o: o.getRole() == pyatspi.ROLE_ALERT), "no panel opened")
        check(not sound_played(out), "and nothing beeped")
        # Another program cancelled the logout: the session goes on.
        manager.send("cancel")

        add_relative(app, "Call the plumber", 1, 0, 0)
        add_relative(app, "Water the plants", 2, 0, 0)
        messages = ["Call the plumber", "Water the plants"]
        check(listed(app) == messages, "two reminders are listed")

        # A logout that allows no questions: nothing is asked, even with reminders listed.
        clear_sound(out)
        manager.send("forced")
        line, passed = manager.expect("save-yourself-done")
        check("interact-request" not in passed and line == "save-yourself-done success=1",
              "a logout that allows no interaction is answered at once (%s)" % line)
        time.sleep(1.0)
        check(not app.find_all(lambda o: o.getRole() == pyatspi.ROLE_ALERT) and not sound_played(out),
              "with no panel and no beep")
        manager.send("cancel")

        # Reminders listed: the program asks to interact, beeps and asks; "No" cancels.
        clear_sound(out)
        manager.send("shutdown")
        _, passed = manager.expect("interact-request")
        check(not any(l.startswith("save-yourself-done") for l in passed),
              "with reminders listed it asks the session manager to interact before it is done")
        warning = app.alert("Chimora Warning", timeout=30)
        check(any("There are still reminders in the list." in t
                  for t in app.alert_message(warning)), "and shows the quit question")
        # The wait is the check: it fails if no beep comes.
        wait_for("the beep with the question", lambda: sound_played(out), timeout=30)
        app.press("No", within=warning)
        line, _ = manager.expect("interact-done")
        check(line == "interact-done cancel=1", "answering No cancels the logout (%s)" % line)
        line, _ = manager.expect("save-yourself-done")
        check(app.running(), "the program goes on running")
        app.find("Chimora", pyatspi.ROLE_FRAME)
        check(listed(app) == messages, "with its window and both reminders")
        time.sleep(1.0)
        check(app.running(), "and the ShutdownCancelled that followed changed nothing")

        # "Quit": the session may end, and Die ends the program with nothing asked again.
        manager.send("shutdown")
        manager.expect("interact-request")
        warning = app.alert("Chimora Warning", timeout=30)
        app.press("Quit", within=warning)
        line, _ = manager.expect("interact-done")
        check(line == "interact-done cancel=0", "answering Quit lets the session end (%s)" % line)
        line, _ = manager.expect("save-yourself-done")
        check(line == "save-yourself-done success=1", "and the save is done (%s)" % line)
        check(app.running(), "the program waits for the session manager's Die")
        manager.send("die")
        code = app.wait_exit(timeout=30)
        check(code == 0, "Die ends the program with status 0, asking nothing more")
        manager.expect("closed")
    finally:
        app.kill()
        manager.stop()


if __name__ == "__main__":
    run_scenario(main)
