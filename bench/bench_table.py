#!/usr/bin/python3
"""Prints the one table of Chimora's performance figures from what scripts/bench.sh collected.

    bench_table.py RESULTS_DIR

RESULTS_DIR holds the benchmark programs' JSON output (<program>.json), process.txt (one line
per whole-process run: "<program> key=value ...") and machine.txt. Figures are printed beside
the targets they are meant to meet; nothing is checked.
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
                fields = dict(w.split("=", 1) for w in words[1:] if "=" in w)
                runs.setdefault(words[0], []).append(fields)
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
                 ms(counter(name, "median_us", 1e-3)), "< 0.5 ms"))
    rows.append(("  ... p99", ms(counter(name, "p99_us", 1e-3)), "< 2 ms"))
    rows.append(("  ... max", ms(counter(name, "max_us", 1e-3)), ""))
    name = "BM_Reminders1000DueInOneSecond/iterations:5"
    rows.append(("  1,000 due in one second: first due to last fired (median of 5)",
                 ms(counter(name, "first_due_to_last_fired_median_us", 1e-3)), ""))
    rows.append(("  ... worst of 5",
                 ms(counter(name, "first_due_to_last_fired_max_us", 1e-3)), ""))
    rows.append(("  ... the last one's own lateness (median of 5)",
                 ms(counter(name, "last_lateness_median_us", 1e-3)), ""))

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
    for count, label in ((10000, "10,000"), (100000, "100,000")):
        name = f"BM_Add/{count}/iterations:3"
        add = timed(name)
        figure = "n/a" if add is None else \
            f"{add / 1000:.3f} s ({add * 1000 / count:.1f} us each)"
        rows.append((f"  add {label} reminders (relative 1 h), mean of 3", figure,
                     "well under 1 s" if count == 100000 else ""))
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

    section("Whole process under Xvfb (medians, runs alternating)")
    app = runs.get("chimora", [])
    base = runs.get("minimal", [])

    def median(samples, key, scale=1.0):
        values = [float(s[key]) * scale for s in samples if key in s]
        return statistics.median(values) if values else None

    count = min(len(app), len(base))
    for key, label, unit, scale, target in (
            ("startup_s", "exec to window mapped", "ms", 1e3, "< 1.2x"),
            ("maxrss_kib", "peak RSS (ru_maxrss)", "MB", 1 / 1024, "< 1.2x")):
        a, b = median(app, key, scale), median(base, key, scale)
        figure = "n/a" if a is None or b is None else \
            f"{a:.1f} / {b:.1f} {unit} = {a / b:.2f}x"
        rows.append((f"  {label}: chimora / empty Qt window ({count} runs)", figure, target))
    idle_runs = [(program, s) for program in ("idle-minimal", "idle-chimora")
                 for s in runs.get(program, [])]
    if not idle_runs:
        rows.append(("  CPU while idle", "n/a", ""))
    for program, s in idle_runs:
        label = "chimora" if program == "idle-chimora" else "empty Qt window"
        if "idle_s" not in s:
            rows.append((f"  CPU while idle, {label}", "n/a", ""))
            continue
        span = float(s["idle_s"])
        sched = float(s["idle_cpu_sched_s"]) * 1e3
        stat = float(s["idle_cpu_stat_s"]) * 1e3
        if "reminders" in s:
            n = int(s["reminders"])
            label += f", {n} reminders counting down" if n else ", empty list"
        rows.append((f"  CPU in {span:g} s idle, {label}",
                     f"{sched:.1f} ms ({sched * 60 / span:.1f} ms/min); "
                     f"utime+stime {stat:.0f} ms",
                     "< 20 ms/min" if program == "idle-chimora" else ""))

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
