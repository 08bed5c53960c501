"""A test service on the scenario's session bus that records each call made to it in a file, one
JSON object a line (test_portal.py, test_notifications.py)."""

import json
import os
import subprocess

import dbus

from atspi_driver import wait_for


class RecordingService:
    def __init__(self, out, script, bus_name, record_name):
        self.path = os.path.join(out, record_name + "-calls.jsonl")
        if os.path.exists(self.path):
            os.remove(self.path)
        self.log = open(os.path.join(out, record_name + ".stderr"), "w")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), script),
             self.path],
            stdout=self.log, stderr=self.log)
        self.bus = dbus.SessionBus()
        wait_for(record_name + " on the bus", lambda: self.bus.name_has_owner(bus_name),
                 timeout=30)

    def calls(self, kind=None):
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            entries = [json.loads(line) for line in f if line.strip()]
        return [e for e in entries if kind is None or e["call"] == kind]

    def wait_for_call(self, what, predicate, timeout=30):
        return wait_for(what, lambda: next((c for c in self.calls() if predicate(c)), None),
                        timeout=timeout)

    def stop(self):
        self.proc.kill()
        self.proc.wait()
