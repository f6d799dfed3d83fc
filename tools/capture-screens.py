#!/usr/bin/env python3
"""Captures the screens of the real program on a private Xvfb as small PNG files.

Starts Xvfb (320x200) on a free display, runs the displaytest binary given on it, saves the
screen it shows, presses Space, and so on once round the ring, then ends it with Escape. The
ring (names and colours) comes from the test model through its screen-ring program. The
screen is read with xwd and written as PNG; Space and Escape are sent with xdotool.

Usage: capture-screens.py BINARY SCREEN_RING OUTPUT_DIR [--check]
With --check it writes nothing and fails when a picture in OUTPUT_DIR differs from the screen.
"""

import os
import pathlib
import struct
import subprocess
import sys
import time

from pngfile import png_bytes

WIDTH, HEIGHT = 320, 200
PATIENCE = 10.0  # seconds for anything to happen before giving up


class CaptureError(Exception):
    pass


def start_xvfb():
    """Xvfb on a display number it picks itself, reported through -displayfd once it is ready."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as reported:
        number = reported.readline().strip()
    if not number:
        server.terminate()
        server.wait()
        raise CaptureError("Xvfb did not start")
    return server, f":{number}"


def read_xwd(data):
    """(width, height, rows of 0xRRGGBB) from an xwd dump of a TrueColor screen."""
    fields = struct.unpack(">25I", data[:100])
    header_size, pixmap_format, depth = fields[0], fields[2], fields[3]
    width, height, byte_order = fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line = fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if pixmap_format != 2 or bits_per_pixel != 32 or depth != 24:
        raise CaptureError(f"xwd gave format {pixmap_format}, depth {depth}, {bits_per_pixel} bits a pixel")
    pixels = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    rows = []
    for y in range(height):
        start = pixels + y * bytes_per_line
        values = struct.unpack(f"{order}{width}I", data[start:start + 4 * width])
        rows.append(tuple(((v & masks[0]) >> shifts[0]) << 16 | ((v & masks[1]) >> shifts[1]) << 8
                          | ((v & masks[2]) >> shifts[2]) for v in values))
    return width, height, rows


def capture(env):
    dump = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, check=True).stdout
    return read_xwd(dump)[2]


def wait_for_new_screen(env, program, previous):
    """The next frame that differs from previous and stays the same over two looks."""
    deadline = time.monotonic() + PATIENCE
    last = None
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise CaptureError(f"displaytest ended with status {program.returncode} while being captured")
        rows = capture(env)
        if rows != previous and rows == last:
            return rows
        last = rows
        time.sleep(0.1)
    raise CaptureError("the screen did not change after Space")


def read_ring(screen_ring):
    """[(file stem, 0xRRGGBB of a solid screen or None for the pattern)], in the ring's order."""
    lines = subprocess.run([screen_ring], capture_output=True, text=True, check=True).stdout.splitlines()
    ring = []
    for line in lines:
        stem, ground, kind = line.split()
        ring.append((stem, int(ground, 16) if kind == "solid" else None))
    if not ring:
        raise CaptureError(f"{screen_ring} printed no screens")
    return ring


def capture_all(binary, ring):
    server, display = start_xvfb()
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["DISPLAY"] = display
    program = None
    try:
        previous = capture(env)  # the bare root window
        program = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        pictures = {}
        for number, (name, colour) in enumerate(ring):
            if number > 0:
                subprocess.run(["xdotool", "key", "space"], env=env, check=True)
            rows = wait_for_new_screen(env, program, previous)
            if colour is not None and any(value != colour for row in rows for value in row):
                raise CaptureError(f"screen {name} is not solid #{colour:06X}")
            pictures[name] = png_bytes(rows)
            previous = rows
        subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
        status = program.wait(timeout=PATIENCE)
        if status != 0:
            raise CaptureError(f"displaytest ended with status {status} after Escape")
        return pictures
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()


def main():
    arguments = [a for a in sys.argv[1:] if a != "--check"]
    if len(arguments) != 3:
        sys.exit("usage: capture-screens.py BINARY SCREEN_RING OUTPUT_DIR [--check]")
    binary, screen_ring, out = arguments[0], arguments[1], pathlib.Path(arguments[2])
    try:
        pictures = capture_all(binary, read_ring(screen_ring))
    except (CaptureError, subprocess.SubprocessError, OSError) as error:
        sys.exit(f"capture-screens: {error}")
    if "--check" in sys.argv[1:]:
        stale = [name for name, data in pictures.items()
                 if not (out / f"{name}.png").exists() or (out / f"{name}.png").read_bytes() != data]
        if stale:
            sys.exit(f"capture-screens: out of date in {out}: {', '.join(stale)}; run tools/capture-screens.sh")
        return
    out.mkdir(parents=True, exist_ok=True)
    for name, data in pictures.items():
        (out / f"{name}.png").write_bytes(data)
        print(out / f"{name}.png")


if __name__ == "__main__":
    main()
