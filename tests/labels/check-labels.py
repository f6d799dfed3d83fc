#!/usr/bin/env python3
"""Checks that every test of the suite carries the labels of what it checks, so that the counts
of the program's tests (unit, window, wayland, console) are true: the tests of the harness and
of the screen model are labelled harness, a record of the design design, the memcheck run
valgrind (beside window), and no test is left without a label.

Usage: check-labels.py CTEST BUILD_DIR"""
import json
import re
import subprocess
import sys

ctest, build = sys.argv[1], sys.argv[2]
listed = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True, capture_output=True,
                        text=True).stdout
tests = json.loads(listed)["tests"]

# What a test's name says it checks, and the labels that says.
rules = [
    (r"^(HarnessTest|ScreenImageTest|PatternModel)\.|FloorClientOnConsole\.", {"harness"}),
    (r"^DesignedValues\.", {"design"}),
]
program_labels = {"unit", "window", "window-needs-x11-host", "wayland", "console"}
failures = []
for test in tests:
    name = test["name"]
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    labels = set(properties.get("LABELS", []))
    if not labels:
        failures.append(f"{name} has no label")
    for pattern, wanted in rules:
        if re.search(pattern, name) and labels != wanted:
            failures.append(f"{name} is labelled {sorted(labels)}, not {sorted(wanted)}")
    if name.startswith("MemcheckRunTest."):
        if not {"window", "valgrind"} <= labels:
            failures.append(f"{name} is labelled {sorted(labels)}: window and valgrind expected")
        if "TIMEOUT" not in properties:
            failures.append(f"{name} has lost its timeout")

for failure in failures:
    print(failure)
print(f"{len(tests)} tests, {sum(1 for t in tests if program_labels & set(dict((p['name'], p['value']) for p in t.get('properties', [])).get('LABELS', [])))} of them the program's")
sys.exit(1 if failures else 0)
