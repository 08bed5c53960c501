"""A small driver for the real program through AT-SPI: start it, find its controls by their
accessible names, press buttons, type text, read the table, answer panels."""

import os
import re
import subprocess
import sys
import time

import pyatspi


class Failure(Exception):
    pass


# How long a wait for something the program does may last before it counts as never: generous,
# as a loaded machine, and the sanitizers, slow the program and every question to it.
PATIENCE = 60.0


def wait_for(what, probe, timeout=PATIENCE, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class App:
    def __init__(self, exe, out):
        self.out = out
        self.stderr = open(os.path.join(out, "chimora.stderr"), "w")
        env = dict(os.environ)
        if self.session() == "wayland":
            # The program's side of the protocol goes to its log, for the scenario to read.
            env["WAYLAND_DEBUG"] = "client"
        # The accessibility bus and its registry start on demand. A desktop has them running
        # before any program starts; here the first question to the registry starts them, and
        # it is asked before the program starts, so the program never registers with a registry
        # still starting on a loaded machine.
        wait_for("the accessibility registry", self._registry_answers)
        self.proc = subprocess.Popen([exe], stdout=self.stderr, stderr=self.stderr, env=env)
        self.pid = self.proc.pid
        try:
            self.root = wait_for("the program on the accessibility bus", self._find_root)
        except Failure as failure:
            # Say what became of the program, so that a failure here can be told apart.
            code = self.proc.poll()
            state = "still running" if code is None else "exited with status %d" % code
            self.stderr.flush()
            with open(os.path.join(out, "chimora.stderr")) as log:
                tail = log.read()[-2000:]
            raise Failure("%s (the program is %s; its output: %r)" % (failure, state, tail))

    @staticmethod
    def _registry_answers():
        try:
            return pyatspi.Registry.getDesktop(0).childCount >= 0
        except Exception:
            return False

    def _find_root(self):
        # A program that has ended will never appear: say so at once rather than at the bound.
        if self.proc.poll() is not None:
            raise Failure("the program ended before it appeared on the accessibility bus")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            try:
                if child is not None and child.get_process_id() == self.pid:
                    return child
            except Exception:
                continue
        return None

    def find(self, name, role=None, within=None, timeout=PATIENCE):
        """The control named `name`, of the pyatspi role `role` (e.g. pyatspi.ROLE_PUSH_BUTTON)
        if given. Roles are compared as roles: the names a toolkit gives them change between
        versions (a push button is "push button" to one Qt and "button" to a later one)."""
        base = within or self.root

        def probe():
            return pyatspi.findDescendant(
                base, lambda o: o is not None and o.name == name
                and (role is None or o.getRole() == role))
        return wait_for("'%s'%s" % (name, " (%s)" % role_name(role) if role else ""), probe,
                        timeout)

    def find_all(self, predicate, within=None):
        return pyatspi.findAllDescendants(within or self.root, predicate)

    def press(self, name, role=pyatspi.ROLE_PUSH_BUTTON, within=None):
        # An accessible object can be replaced between finding and using it (Qt makes new ones
        # as widgets change state); find it again then.
        for attempt in range(5):
            control = self.find(name, role, within)
            try:
                action = control.queryAction()
                names = [action.getName(i) for i in range(action.nActions)]
                preferred = [i for i, n in enumerate(names)
                             if n.lower() in ("press", "click", "toggle")]
                action.doAction(preferred[0] if preferred else 0)
                return
            except Exception as error:  # GLib.GError: a stale object path
                if attempt == 4:
                    raise Failure("could not press '%s': %s" % (name, error))
                time.sleep(0.2)

    def session(self):
        return os.environ.get("CHIMORA_E2E_SESSION", "x11")

    def toolkit_plugins(self):
        """The Qt platform plugins loaded into the program."""
        with open("/proc/%d/maps" % self.pid) as maps:
            text = maps.read()
        return {name for name in ("libqxcb", "libqwayland") if name in text}

    def gpu_libraries(self):
        """The GPU stack's libraries mapped into the program: an EGL vendor library (libEGL.so.1
        itself is only the dispatcher that Qt's GUI library links, and loads no driver by itself),
        libgbm, LLVM, a Mesa driver or Qt's EGL client integration."""
        with open("/proc/%d/maps" % self.pid) as maps:
            paths = {line.split()[-1] for line in maps if "/" in line}
        markers = ("libEGL_", "libgbm", "libLLVM", "_dri.so", "EglClientHwIntegration")
        return sorted(os.path.basename(p) for p in paths if any(m in p for m in markers))

    def qt_version(self):
        """The version of the Qt the program runs on, from the name of the QtCore it maps."""
        with open("/proc/%d/maps" % self.pid) as maps:
            match = re.search(r"libQt6Core\.so\.(\d+)\.(\d+)\.(\d+)", maps.read())
        if match is None:
            raise Failure("the program maps no versioned libQt6Core")
        return tuple(int(part) for part in match.groups())

    def qt_decoration_plugins(self):
        """Qt's own title bar plugins mapped into the program: Qt draws its windows' title bars."""
        with open("/proc/%d/maps" % self.pid) as maps:
            paths = {line.split()[-1] for line in maps if "/wayland-decoration-client/" in line}
        return sorted(os.path.basename(p) for p in paths)

    @staticmethod
    def compositor_globals():
        """The globals the compositor advertises, as wayland-info lists them."""
        listing = subprocess.run(["wayland-info"], capture_output=True, text=True, timeout=30)
        if listing.returncode != 0:
            raise Failure("wayland-info failed: %s" % listing.stderr)
        return set(re.findall(r"interface: '([^']+)'", listing.stdout))

    def log(self):
        self.stderr.flush()
        with open(os.path.join(self.out, "chimora.stderr"), errors="replace") as log:
            return log.read()

    def request_quit(self):
        """Ctrl+Q under X11, typed with xdotool. A Wayland compositor takes input only from real
        devices, so there the Quit menu item is triggered through the accessibility bus. That
        call returns only once the panel it opens is answered, so another process makes it."""
        if self.session() != "wayland":
            self.key("ctrl+q")
            return
        self.find("Quit", pyatspi.ROLE_MENU_ITEM)
        subprocess.Popen([sys.executable, os.path.abspath(__file__), "trigger", str(self.pid),
                          "Quit", str(int(pyatspi.ROLE_MENU_ITEM))],
                         stdout=self.stderr, stderr=self.stderr)

    def to_front(self):
        """Gives the main window the X server's keyboard focus."""
        window = wait_for("the main window on the X server", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.pid), "--name", "^Chimora$"],
            capture_output=True, text=True).stdout.split())[0]
        subprocess.check_call(["xdotool", "windowfocus", "--sync", window])

    def key(self, keys):
        """Types a key combination into the main window with xdotool: unlike an AT-SPI action,
        it does not wait for a modal panel that the key opens to close again."""
        self.to_front()
        subprocess.check_call(["xdotool", "key", "--clearmodifiers", keys])

    def set_text(self, name, text):
        field = self.find(name, pyatspi.ROLE_TEXT)
        field.queryEditableText().setTextContents(text)

    def set_value(self, name, value):
        """Moves a slider as the user would: the program hears of it as a user's change."""
        slider = self.find(name, pyatspi.ROLE_SLIDER)
        slider.queryValue().currentValue = float(value)

    def text_of(self, accessible):
        try:
            t = accessible.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return accessible.name

    def alert(self, title, timeout=PATIENCE):
        return self.find(title, pyatspi.ROLE_ALERT, timeout=timeout)

    def alert_message(self, alert):
        labels = self.find_all(lambda o: o.getRole() == pyatspi.ROLE_LABEL, within=alert)
        return [self.text_of(l) or l.name for l in labels]

    def table_rows(self, table_name="Reminders"):
        table = self.find(table_name, pyatspi.ROLE_TABLE)
        t = table.queryTable()
        rows = []
        for r in range(t.nRows):
            row = []
            for c in range(t.nColumns):
                cell = t.getAccessibleAt(r, c)
                row.append(cell.name if cell is not None else None)
            rows.append(row)
        return rows

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=PATIENCE):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()


def role_name(role):
    """A role's name for messages, as this AT-SPI names it."""
    return pyatspi.Atspi.role_get_name(role)


def run_scenario(main):
    """Runs a scenario's main(program, output directory) from the command line: a Failure is
    said and ends it with status 1; otherwise it closes with the count ctest's log is read for."""
    try:
        main(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
    print("1 passed, 0 failed")


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message)


def trigger(pid, name, role):
    """Does the first action of the program's control `name` of the pyatspi role `role` and
    waits for it to return."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            control = pyatspi.findDescendant(
                app, lambda o: o is not None and o.name == name and o.getRole() == role)
            try:
                control.queryAction().doAction(0)
            except Exception:  # the program ended, or the call timed out waiting for a panel
                pass
            return


if __name__ == "__main__" and len(sys.argv) == 5 and sys.argv[1] == "trigger":
    trigger(int(sys.argv[2]), sys.argv[3], pyatspi.Role(int(sys.argv[4])))
