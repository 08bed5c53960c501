#!/usr/bin/python3
"""Prints the one table of Chimora's performance figures from what scripts/bench.sh collected.

    bench_table.py RESULTS_DIR

RESULTS_DIR holds the benchmark programs' JSON output (<program>.json), process.txt (one line
per whole-process run: "<what> <program> key=value ...", the keys those of window_probe and of
the run's setting, bus= or reminders=) and machine.txt. Each whole-process figure of Chimora is
printed as a ratio to its floor's, measured in the same run; figures are printed beside the
targets they are meant to meet, and nothing is checked.
"""
import json
import os
import statistics
import sys


def load_benchmarks(results):
    found = {}
    for name in sorted(os.listdir(results)):
        if name.endswith(".json"):
            with open(os.path.join(results, name)) as f:
                for entry in json.load(f).get("benchmarks", []):
                    found[entry["name"]] = entry
    return found


def load_process_runs(results):
    runs = {}
    path = os.path.join(results, "process.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                words = line.split()
                if not words:
                    continue
                name = " ".join(w for w in words if "=" not in w)
                fields = dict(w.split("=", 1) for w in words if "=" in w)
                runs.setdefault(name, []).append(fields)
    return runs


TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def per_iteration_ms(entry):
    return entry["real_time"] * TO_MS[entry["time_unit"]]


def ms(value):
    return "n/a" if value is None else f"{value:.3f} ms"


def main():
    results = sys.argv[1]
    bench = load_benchmarks(results)
    runs = load_process_runs(results)
    rows = []  # (what, figure, target)

    def counter(name, key, scale=1.0):
        entry = bench.get(name)
        return None if entry is None or key not in entry else entry[key] * scale

    def timed(name):
        entry = bench.get(name)
        return None if entry is None else per_iteration_ms(entry)

    def section(title):
        rows.append((title, "", ""))

    section("Reminders falling due (system clock, timerfd, Qt event loop)")
    name = "BM_ReminderLateness100Spaced20ms/iterations:1"
    rows.append(("  100 reminders 20 ms apart: lateness median",
                 ms(counter(name, "median_us", 1e-3)), "<= 0.5 ms"))
    rows.append(("  ... p99", ms(counter(name, "p99_us", 1e-3)), "<= 2 ms"))
    rows.append(("  ... max", ms(counter(name, "max_us", 1e-3)), ""))
    name = "BM_Reminders1000DueInOneSecond/iterations:5"
    rows.append(("  1,000 due in one second: first due to last fired (median of 5)",
                 ms(counter(name, "first_due_to_last_fired_median_us", 1e-3)), ""))
    rows.append(("  ... worst of 5",
                 ms(counter(name, "first_due_to_last_fired_max_us", 1e-3)), ""))
    rows.append(("  ... the last one's own lateness (median of 5)",
                 ms(counter(name, "last_lateness_median_us", 1e-3)), ""))

    # Times of day, beside the delays above: from the instant the wall clock turns to the time
    # typed to the reminder's action.
    name = "BM_TimeOfDayLateness15Seconds/iterations:1"
    rows.append(("  15 times of day, one a second: lateness median",
                 ms(counter(name, "median_us", 1e-3)), "a few ms"))
    rows.append(("  ... min / max", "n/a" if name not in bench else
                 f"{counter(name, 'min_us', 1e-3):.3f} / {counter(name, 'max_us', 1e-3):.3f} ms",
                 ""))

    section("Controller on MainWindow.ui, window shown offscreen")
    sizes = ((10, "10"), (10000, "10,000"), (100000, "100,000"))
    for mode, how in ((0, "changes painted"), (1, "whole window repainted")):
        ticks = {n: timed(f"BM_RefreshTick/{n}/{mode}") for n, _ in sizes}
        for n, label in sizes:
            rows.append((f"  refresh tick, {how}: {label} reminders", ms(ticks[n]),
                         "same as 10" if n != 10 else ""))
        if ticks[10] and ticks[100000]:
            rows.append(("  ... tick with 100,000 / tick with 10",
                         f"{ticks[100000] / ticks[10]:.2f}x", "about 1x"))
    long_tick = timed("BM_RefreshTickLongMessage")
    rows.append(("  refresh tick, changes painted: 10 with a 32,000-character message",
                 ms(long_tick), "same as 10"))
    for count, label in ((10000, "10,000"), (100000, "100,000")):
        name = f"BM_Add/{count}/iterations:3"
        add = timed(name)
        figure = "n/a" if add is None else \
            f"{add / 1000:.3f} s ({add * 1000 / count:.1f} us each)"
        rows.append((f"  add {label} reminders (relative 1 h), mean of 3", figure,
                     "< 0.3 s" if count == 100000 else "a tenth of 100,000"))
    per = counter("BM_Add/100000/iterations:3", "bytes_per_reminder")
    rows.append(("  heap per reminder, empty message (of 100,000)",
                 "n/a" if per is None else f"{per:.0f} B", "< 1024 B"))

    section("Timer queue")
    rows.append(("  schedule + invalidate 100,000 (manual clock)",
                 ms(timed("BM_ScheduleAndInvalidate100000")), ""))
    rows.append(("  schedule + invalidate 100,000 (system clock, timerfd)",
                 ms(timed("BM_ScheduleAndInvalidate100000Real")), ""))
    rows.append(("  fire 10,000 due in one second, one pass",
                 ms(timed("BM_Fire10000DueInOneSecond")), ""))
    name = "BM_RealTimerLateness/iterations:1"
    rows.append(("  100 timers 2-7 ms ahead: lateness median / p99 / max",
                 " / ".join(f"{counter(name, k, 1e-3) or 0:.3f}" for k in
                            ("median_us", "p99_us", "max_us")) + " ms"
                 if name in bench else "n/a", "< 0.5 / 2 ms"))

    section("Interface files")
    rows.append(("  load and release a file the size of the main window",
                 ms(timed("BM_NibLoad")), ""))

    section("Whole process under Xvfb, beside its floor in the same run (medians)")

    def samples(name, **setting):
        return [r for r in runs.get(name, [])
                if all(r.get(k) == v for k, v in setting.items())]

    def median(found, key, scale=1.0):
        values = [float(r[key]) * scale for r in found if key in r]
        return statistics.median(values) if values else None

    def versus(label, app, floor, key, unit, scale, target):
        a, b = median(app, key, scale), median(floor, key, scale)
        if a is None or b is None:
            figure = "n/a"
        else:
            ratio = f"{a / b:.2f}x" if b > 0 else "n/a"
            figure = f"{a:.1f} / {b:.1f} {unit} = {ratio}"
        rows.append((f"  {label} ({min(len(app), len(floor))} runs)", figure, target))

    for bus, how, target in (("1", "with a session bus", "<= 1.15x"),
                             ("0", "no session bus", "")):
        versus(f"exec to window mapped, {how}: chimora / one-label window",
               samples("start chimora", bus=bus), samples("start floor", bus=bus),
               "startup_s", "ms", 1e3, target)
    versus("peak RSS (ru_maxrss), with a session bus: chimora / one-label window",
           samples("start chimora", bus="1"), samples("start floor", bus="1"),
           "maxrss_kib", "MB", 1 / 1024, "<= 1.15x")
    versus("exec to window mapped: chimora / its main window shown by Qt alone",
           samples("start chimora", bus="1"), samples("start bare", bus="1"),
           "startup_s", "ms", 1e3, "")
    versus("peak RSS: chimora / its main window shown by Qt alone",
           samples("start chimora", bus="1"), samples("start bare", bus="1"),
           "maxrss_kib", "MB", 1 / 1024, "")
    clock_floor = samples("idle floor")
    for reminders, how, target in (("0", "empty list", "<= 1.25x"),
                                   ("10", "10 reminders counting down", "<= 1.5x")):
        app = samples("idle chimora", reminders=reminders)
        span = median(app, "idle_s")
        per_minute = 60 / span if span else 1.0
        versus(f"CPU idle, {how}: chimora / seconds-clock window, ms a minute",
               app, clock_floor, "idle_cpu_sched_s", "ms", 1e3 * per_minute, target)

    # The clock's phase: from each wall-clock second to the new time on the screen (the
    # window's first DAMAGE report in that second), over one span of each program.
    section("Clock phase under Xvfb: wall-clock second to the new time on the screen")

    def phase(program, label, targets):
        found = samples(f"phase {program}")
        run = found[-1] if found else {}
        if "phase_median_ms" in run:
            figure = (f"{float(run['phase_median_ms']):.2f} / {float(run['phase_p90_ms']):.2f}"
                      f" / {float(run['phase_max_ms']):.2f} ms")
            label += (f" ({run.get('phase_changed_s', '?')} of {run.get('phase_s', '?')} s,"
                      f" load {run.get('load1', '?')})")
        else:
            figure = "n/a"
        rows.append((f"  {label}: median / p90 / worst", figure, targets))

    phase("chimora", "chimora", "<= 2 / - / <= 10 ms")
    phase("floor", "seconds-clock window", "")

    compositor = runs.get("wayland-compositor", [{}])[0].get("name", "weston")
    section(f"Whole process under a headless {compositor}, beside its floors in the same run"
            " (medians)")
    floor, bare = samples("wayland-start floor"), samples("wayland-start floor-nogpu")
    app = samples("wayland-start chimora")
    versus("exec to first buffer attached: chimora / one-label window without the GPU stack",
           app, bare, "startup_s", "ms", 1e3, "<= 1.2x")
    versus("... / one-label window as built (Qt's EGL integration loaded)",
           app, floor, "startup_s", "ms", 1e3, "")
    versus("peak RSS (ru_maxrss): chimora / one-label window without the GPU stack",
           app, bare, "maxrss_kib", "MB", 1 / 1024, "<= 1.2x, < 40 MB")
    versus("... / one-label window as built (Qt's EGL integration loaded)",
           app, floor, "maxrss_kib", "MB", 1 / 1024, "")
    versus("exec to first buffer attached: chimora / its main window shown by Qt alone,"
           " without the GPU stack", app, samples("wayland-start bare-nogpu"), "startup_s",
           "ms", 1e3, "")
    versus("peak RSS: chimora / its main window shown by Qt alone, without the GPU stack",
           app, samples("wayland-start bare-nogpu"), "maxrss_kib", "MB", 1 / 1024, "")
    for reminders, how, target in (
            ("0", "empty list", "<= 1.25x"),
            ("10", "10 reminders counting down, accessibility on in both", "<= 1.5x")):
        app = samples("wayland-idle chimora", reminders=reminders)
        span = median(app, "idle_s")
        per_minute = 60 / span if span else 1.0
        versus(f"CPU idle, {how}: chimora / seconds-clock window without the GPU stack,"
               " ms a minute", app, samples("wayland-idle floor-nogpu", reminders=reminders),
               "idle_cpu_sched_s", "ms", 1e3 * per_minute, target)

    gnome = samples("gnome-start chimora")
    if gnome:
        route = gnome[0].get("route")
        section("Whole process under a headless gnome-shell (medians): Chimora "
                + ("on Xwayland, as it picks with this Qt (window mapped)" if route == "x11"
                   else "as a native Wayland client (first buffer attached)"))
        bare = samples("gnome-start bare")
        native = samples("gnome-start bare-native")
        versus("start-up: chimora / its main window shown by Qt alone, the same way",
               gnome, bare, "startup_s", "ms", 1e3, "")
        versus("peak RSS: chimora / its main window shown by Qt alone, the same way",
               gnome, bare, "maxrss_kib", "MB", 1 / 1024, "< 40 MB")
        versus("peak RSS: chimora / that window as a plain Qt program gets it on GNOME"
               " (native, Qt's own title bars)", gnome, native, "maxrss_kib", "MB", 1 / 1024,
               "")

    with open(os.path.join(results, "machine.txt")) as f:
        machine = f.read().strip()
    width = max(len(r[0]) for r in rows)
    fwidth = max(len(r[1]) for r in rows)
    print(machine)
    print()
    print(f"{'Measure':<{width}}  {'Figure':<{fwidth}}  Target")
    print(f"{'-' * width}  {'-' * fwidth}  {'-' * 14}")
    for what, figure, target in rows:
        print(f"{what:<{width}}  {figure:<{fwidth}}  {target}".rstrip())


if __name__ == "__main__":
    main()
