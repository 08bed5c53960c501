#!/usr/bin/python3
"""What listening costs: the program's CPU and the accessibility events it sends a second, with
ten reminders counting down, the keyboard in the editor and then on the counting Time cell of
the last one, then with a long list scrolled down to its last row's Time cell, without and with
Debian's Orca listening, beside the seconds-clock window of Qt alone (floor_window
--clock) the same way. Run inside a private session by tests/e2e/run_e2e.sh:

    bash tests/e2e/run_e2e.sh build-release/bin/chimora ../../bench/listening_cost.py OUT

with FLOOR_WINDOW naming floor_window. CHIMORA_BENCH_LISTEN (default 30 s) is each span."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from atspi_driver import App, wait_for  # noqa: E402
from orca_session import Orca  # noqa: E402

import pyatspi  # noqa: E402

SPAN = float(os.environ.get("CHIMORA_BENCH_LISTEN", "30"))
# From the last input until the caret has stopped blinking, as for the other idle figures.
SETTLE = 11.0


def task_times(pid):
    """The scheduler's count of CPU time for each thread of `pid` now, by thread id."""
    times = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                times[task] = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return times


def cpu_used_ns(pid, seconds):
    """The CPU time every thread of `pid` uses within `seconds`. The threads are read four times
    a second: a thread that ends meanwhile (Qt's pool lets an idle one go after 30 s) takes its
    count with it, and a sum read only at the start and the end would lose all of it, or go
    below zero."""
    first = task_times(pid)
    last = dict(first)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(0.25)
        last.update(task_times(pid))
    return sum(count - first.get(task, 0) for task, count in last.items())


def accessibility_bus():
    reply = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
         "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, text=True, check=True)
    return reply.stdout.strip()


def count_events(monitor):
    """The accessibility events (org.a11y.atspi.Event.*) `monitor` (dbus-monitor) saw on the
    bus, which it stops watching."""
    monitor.terminate()
    out, _ = monitor.communicate()
    return sum(1 for line in out.splitlines()
               if line.startswith("signal ") and "interface=org.a11y.atspi.Event." in line)


# The long list: its last row, on which the keyboard rests, is far below the first screenful.
LONG_LIST = 200


def add_and_focus_the_last_time_cell(app, count=10):
    subprocess.check_call([sys.executable, os.path.join(HERE, "add_ten_reminders.py"), str(count)],
                          env=dict(os.environ, PROBE_PID=str(app.pid)))
    window = wait_for("the window", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name", "^Chimora$"],
        capture_output=True, text=True).stdout.split())[0]
    subprocess.check_call(["xdotool", "windowfocus", "--sync", window])
    # From the message field, Tab by Tab to the table (the last row selected), then Right.
    subprocess.check_call(["xdotool", "key", "--delay", "300", "alt+m"] + ["Tab"] * 8 + ["Right"])
    focused = app.find_all(lambda o: o is not None and o.getRole() == pyatspi.ROLE_TABLE
                           and o.getState().contains(pyatspi.STATE_FOCUSED))
    if not focused:
        sys.exit("listening_cost: the table did not take the keyboard focus")
    # The current cell is the last row's, and the table has scrolled down to it.
    table = focused[0].queryTable()
    cell = table.getAccessibleAt(table.nRows - 1, 1)
    if not (cell.getState().contains(pyatspi.STATE_FOCUSED)
            and cell.getState().contains(pyatspi.STATE_SHOWING)):
        sys.exit("listening_cost: the last row's Time cell is not focused and in view")


def add_a_long_list_and_focus_the_last_time_cell(app):
    add_and_focus_the_last_time_cell(app, LONG_LIST)


def add_ten_and_stay_in_the_editor(app):
    subprocess.check_call([sys.executable, os.path.join(HERE, "add_ten_reminders.py")],
                          env=dict(os.environ, PROBE_PID=str(app.pid)))


def measure(exe, args, out, with_orca, prepare):
    orca = Orca(out) if with_orca else None
    app = App(exe, out) if not args else None
    try:
        if app is None:
            app = App.__new__(App)
            app.out = out
            app.stderr = open(os.path.join(out, "floor.stderr"), "w")
            app.proc = subprocess.Popen([exe] + args, stdout=app.stderr, stderr=app.stderr)
            app.pid = app.proc.pid
            app.root = wait_for("the floor on the accessibility bus", app._find_root)
        if prepare:
            prepare(app)
        time.sleep(SETTLE)
        address = accessibility_bus()
        monitor = subprocess.Popen(["dbus-monitor", "--address", address, "type='signal'"],
                                   stdout=subprocess.PIPE, text=True)
        start = time.monotonic()
        used = cpu_used_ns(app.pid, SPAN)
        elapsed = time.monotonic() - start
        events = count_events(monitor)
        return used / 1e6 * 60 / elapsed, events / elapsed
    finally:
        app.kill()
        if orca:
            orca.stop()


def main(exe, out):
    floor = os.environ["FLOOR_WINDOW"]
    rows = []
    for name, program, args, prepare in (
            ("chimora, 10 reminders counting, keyboard in the editor", exe, [],
             add_ten_and_stay_in_the_editor),
            ("chimora, 10 reminders counting, keyboard on a counting cell", exe, [],
             add_and_focus_the_last_time_cell),
            ("chimora, %d reminders counting, keyboard on the last row's counting cell"
             % LONG_LIST, exe, [], add_a_long_list_and_focus_the_last_time_cell),
            ("seconds-clock window (Qt alone)", floor, ["--clock"], None)):
        for with_orca in (False, True):
            cpu, events = measure(program, args, out, with_orca, prepare)
            rows.append(("%s, %s" % (name, "with Orca" if with_orca else "without Orca"),
                         cpu, events))
    for label, cpu, events in rows:
        print("%-75s %7.1f ms CPU a minute  %5.2f events/s" % (label, cpu, events))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
