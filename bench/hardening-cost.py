#!/usr/bin/env python3
"""What the hardening flags cost: one source built with them (the default) and without them
(-DDISPLAYTEST_HARDEN=OFF), measured in the same run on the same machine.

- Instructions, counted by callgrind, which gives the same count whatever else the machine
  is doing: one advance on the headless host for each screen at 1920x1080, and one whole run
  of the real binary on a private Xvfb (exec, the first full red screen, Escape, exit).
- Time: the advance benchmark's medians and the end-to-end start-up and Space medians, the
  two builds taking turns, several rounds; each figure is the median of its rounds.

Usage: hardening-cost.py HARDENED_BUILD PLAIN_BUILD [--rounds N] [--instructions-only]
(tools/bench-hardening.sh builds both and runs this.)
"""

import argparse
import glob
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1920, 1080
RED = 0xFF0000
PATIENCE = 120.0  # seconds for the program to show red under valgrind on a busy machine


class MeasureError(Exception):
    pass


def callgrind(command, out_dir, name, env=None, until=None):
    """Runs command under callgrind; returns the paths of its profiles (one per process)."""
    pattern = os.path.join(out_dir, f"{name}.%p.out")
    process = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + pattern] + command,
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        if until:
            until(process)
        _, errors = process.communicate(timeout=PATIENCE)
    except BaseException:
        process.kill()
        process.wait()
        raise
    if process.returncode != 0:
        raise MeasureError(f"{' '.join(command)} under callgrind ended with {process.returncode}:\n{errors}")
    return sorted(glob.glob(os.path.join(out_dir, f"{name}.*.out")))


def total_instructions(profiles):
    total = 0
    for profile in profiles:
        with open(profile) as data:
            total += int(next(line for line in data if line.startswith("summary:")).split()[1])
    return total


def loader_instructions(profiles):
    """The instructions spent in the dynamic loader itself (ld-linux), where -z now binds every symbol."""
    total = 0
    for profile in profiles:
        objects, current, after_call = {}, "", False
        with open(profile) as data:
            for line in data:
                match = re.match(r"(c?)ob=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
                if match:
                    # A name is given once, where it is first used, as the caller's or the callee's.
                    objects.setdefault(match.group(2), match.group(3) or "")
                    if not match.group(1):
                        current = objects[match.group(2)]
                elif line.startswith("calls="):
                    after_call = True
                elif re.match(r"[0-9+*-]", line):
                    if not after_call and "/ld-linux" in current:
                        total += int(line.split()[1])
                    after_call = False
    return total


def inclusive_cost(profile, function):
    """(calls, instructions spent in them and below) of the function named `function`."""
    names, calls, cost = {}, 0, 0
    with open(profile) as data:
        lines = data.read().splitlines()
    for index, line in enumerate(lines):
        match = re.match(r"c?fn=\((\d+)\)(?: (.*))?$", line)
        if not match:
            continue
        if match.group(2):
            names[match.group(1)] = match.group(2)
        if line.startswith("cfn=") and names.get(match.group(1), "").startswith(function + "("):
            calls += int(re.match(r"calls=(\d+)", lines[index + 1]).group(1))
            cost += int(lines[index + 2].split()[1])
    if calls == 0:
        raise MeasureError(f"{profile} has no call of {function}")
    return calls, cost


def ring_names(build):
    """The screens' names in the ring's order, from the test model's screen-ring program."""
    lines = subprocess.run([os.path.join(build, "tests", "support", "screen-ring")], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    return [line.split()[0].split("-", 1)[1] for line in lines]


def advance_instructions(build, screens, out_dir):
    """Instructions per advance to each screen at 1920x1080, on the headless host."""
    counts = {}
    for screen in screens:
        name = f"advance-{os.path.basename(build)}-{screen}"
        profiles = callgrind([os.path.join(build, "bench", "displaytest_bench"),
                              f"--benchmark_filter=^{WIDTH}x{HEIGHT}/{screen}/", "--benchmark_repetitions=1",
                              "--benchmark_min_time=0.01"], out_dir, name)
        calls, cost = inclusive_cost(profiles[0], "runtime::Application::Handle")
        counts[screen] = cost / calls
    return counts


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as reported:
        number = reported.readline().strip()
    if not number:
        server.wait()
        raise MeasureError("Xvfb did not start")
    return server, f":{number}"


def screen_pixels(env, points):
    """The 0xRRGGBB values at points of the root window, from an xwd dump."""
    dump = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, check=True).stdout
    fields = struct.unpack(">25I", dump[:100])
    header_size, bits_per_pixel, bytes_per_line = fields[0], fields[11], fields[12]
    byte_order, masks, ncolors = fields[7], fields[14:17], fields[19]
    if bits_per_pixel != 32:
        raise MeasureError(f"xwd gave {bits_per_pixel} bits a pixel")
    start = header_size + 12 * ncolors
    values = []
    for x, y in points:
        (value,) = struct.unpack_from("<I" if byte_order == 0 else ">I", dump, start + y * bytes_per_line + 4 * x)
        values.append(sum(((value & mask) >> ((mask & -mask).bit_length() - 1)) << shift
                          for mask, shift in zip(masks, (16, 8, 0))))
    return values


def run_instructions(build, out_dir, round_number):
    """Instructions of one whole run of the real binary: exec, full red, Escape, exit."""
    server, display = start_xvfb()
    env = {key: value for key, value in os.environ.items() if key != "WAYLAND_DISPLAY"}
    env["DISPLAY"] = display
    corners = [(0, 0), (WIDTH - 1, 0), (WIDTH // 2, HEIGHT // 2), (0, HEIGHT - 1), (WIDTH - 1, HEIGHT - 1)]

    def escape_once_red(process):
        deadline = time.monotonic() + PATIENCE
        while any(value != RED for value in screen_pixels(env, corners)):
            if process.poll() is not None or time.monotonic() > deadline:
                raise MeasureError(f"{build}/displaytest showed no full red screen")
            time.sleep(0.2)
        subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)

    try:
        name = f"run-{os.path.basename(build)}-{round_number}"
        profiles = callgrind([os.path.join(build, "displaytest")], out_dir, name, env, escape_once_red)
        return total_instructions(profiles), loader_instructions(profiles)
    finally:
        server.terminate()
        server.wait()


def table_rows(text, pattern):
    """{key: value} from the lines of text that match pattern (groups: key..., value)."""
    rows = {}
    for line in text.splitlines():
        match = re.match(pattern, line)
        if match:
            rows[" ".join(match.groups()[:-1])] = float(match.groups()[-1])
    return rows


def program_column(text, program, measures):
    """{size measure: milliseconds} of one program's column in the end-to-end table."""
    rows = {}
    column = None
    for line in text.splitlines():
        if line.startswith("size") and "measure" in line:
            column = line.split()[2:].index(program)
            continue
        match = re.match(r"^(\d+x\d+)\s+(" + "|".join(measures) + r"), median\s+(.*)$", line)
        if match and column is not None:
            rows[f"{match.group(1)} {match.group(2)}"] = float(re.findall(r"([\d.]+) ms", match.group(3))[column])
    if len(rows) != len(measures):
        raise MeasureError(f"the end-to-end table has no {program} column with {', '.join(measures)}:\n{text}")
    return rows


def timed_figures(build, screen_count):
    """One round of timings: the advance medians and the end-to-end start-up and Space medians."""
    advance = subprocess.run([os.path.join(build, "bench", "displaytest_bench"), "--benchmark_color=false"],
                             capture_output=True, text=True, check=True).stdout
    figures = table_rows(advance, r"^(\d+x\d+)\s+(\w+)\s+([\d.]+) ms\s+[\d.]+ ms")
    if len(figures) != 3 * screen_count:
        raise MeasureError(f"the advance benchmark gave no table of every screen:\n{advance}")
    endtoend = subprocess.run([os.path.join(build, "bench", "displaytest_endtoend"), "--sizes", f"{WIDTH}x{HEIGHT}",
                               "--startups", "20", "--advances", "200", "--idle-seconds", "1", "--burst", "0"],
                              capture_output=True, text=True, check=True).stdout
    figures.update(program_column(endtoend, "displaytest", ["start-up to full red", "Space to next screen"]))
    return figures


def change(hardened, plain):
    return f"{100.0 * (hardened - plain) / plain:+.1f}%"


def instruction_row(measure, hardened, plain):
    difference = f"{hardened - plain:+,.0f} ({100.0 * (hardened - plain) / plain:+.3f}%)"
    print(f"{measure:<40}{hardened:>14,.0f}{plain:>14,.0f}{difference:>22}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("hardened")
    parser.add_argument("plain")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--instructions-only", action="store_true", help="leave the timed rounds out")
    arguments = parser.parse_args()
    builds = {"hardened": os.path.abspath(arguments.hardened), "plain": os.path.abspath(arguments.plain)}

    with tempfile.TemporaryDirectory() as out_dir:
        print(f"Instructions (callgrind), hardened beside plain\n\n{'measure':<40}{'hardened':>14}{'plain':>14}"
              f"{'difference':>22}")
        screens = ring_names(builds["hardened"])
        counts = {kind: advance_instructions(build, screens, out_dir) for kind, build in builds.items()}
        for screen in screens:
            instruction_row(f"one advance to {screen} at {WIDTH}x{HEIGHT}", counts["hardened"][screen],
                            counts["plain"][screen])
        runs = {kind: [] for kind in builds}
        for round_number in range(arguments.rounds):
            for kind, build in builds.items():
                runs[kind].append(run_instructions(build, out_dir, round_number))
        for label, index in (("a run: exec, red, Escape, exit", 0), ("  of which in the dynamic loader", 1)):
            instruction_row(label, statistics.median(run[index] for run in runs["hardened"]),
                            statistics.median(run[index] for run in runs["plain"]))
        print(f"(runs: hardened {', '.join(f'{run[0]:,}' for run in runs['hardened'])}; "
              f"plain {', '.join(f'{run[0]:,}' for run in runs['plain'])})")

    if arguments.instructions_only:
        return 0
    rounds = {kind: [] for kind in builds}
    for _ in range(arguments.rounds):
        for kind, build in builds.items():
            rounds[kind].append(timed_figures(build, len(screens)))
    # The spread is how far one build's own rounds lie apart, (slowest - fastest) / median: a
    # change smaller than it is not told apart from the machine's noise.
    print(f"\nTime, median of {arguments.rounds} rounds taken in turn\n\n{'measure':<40}{'hardened':>14}"
          f"{'plain':>14}{'change':>10}{'spread hardened, plain':>26}")
    for key in rounds["hardened"][0]:
        figures = {kind: [round_figures[key] for round_figures in rounds[kind]] for kind in builds}
        hardened, plain = (statistics.median(figures[kind]) for kind in builds)
        spread = ", ".join(f"{100.0 * (max(figures[kind]) - min(figures[kind])) / statistics.median(figures[kind]):.0f}%"
                           for kind in builds)
        print(f"{key:<40}{hardened:>11.3f} ms{plain:>11.3f} ms{change(hardened, plain):>10}{spread:>26}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (MeasureError, subprocess.CalledProcessError) as error:
        print(f"hardening-cost.py: {error}", file=sys.stderr)
        sys.exit(1)
