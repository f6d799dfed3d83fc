#!/usr/bin/env python3
"""Draws the window icon of Form1 and writes it as C++ data, PNG files and an SVG.

The 32x32 picture is rendered from shapes (a shaded disc, two eyes, a smile) with 8x8
samples per pixel, then each pixel is snapped to the shared 16-colour palette. The 16x16
one is drawn by hand below, because a downscale of the large one smears the eyes and the
smile into the face at that size.

Both go to form1/Icon.cpp as 0xAARRGGBB words, the form the hosts hand to the window
system, and to packaging/icons/ as PNG files for the desktop's icon theme; the shapes
themselves go there as an SVG for the theme's scalable size.

Run from anywhere: python3 tools/draw-icon.py
With --check it writes nothing and fails when a committed picture differs from what it makes.
"""

import math
import pathlib
import sys

from pngfile import png_bytes

# One character per colour; None is the transparent ground.
PALETTE = [
    (" ", None),
    ("o", "#3D2800"),  # outline, eyes and smile
    ("a", "#8C6508"),  # outline blended into the face
    ("b", "#C89A14"),  # lighter blend
    ("h", "#FFF3A0"),  # highlight
    ("l", "#FFE352"),  # light yellow
    ("y", "#FFD21A"),  # yellow
    ("s", "#F2B40C"),  # shade
    ("d", "#D99400"),  # deep shade
    ("w", "#FFFFFF"),  # glint in the eyes
]

SMILEY_16 = [
    "     oooooo     ",
    "   oohhllyyoo   ",
    "  ohhllyyyyyyo  ",
    " ohllyyyyyyyyso ",
    " ohlooyyyyooyso ",
    "ohllooyyyyooyyso",
    "ollyooyyyyooyyso",
    "olyyyyyyyyyyyyso",
    "oyyyyyyyyyyyysso",
    "oyyoyyyyyyyyoyso",
    "oyyyoyyyyyyoysso",
    " oyyyooooooyyso ",
    " oyyyyyyyyyssdo ",
    "  osyyyyyyssdo  ",
    "   oossssddoo   ",
    "     oooooo     ",
]


def hex_rgb(value):
    return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))


def lerp(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def face_fill(dx, dy):
    """Colour of a lit sphere at offset (dx, dy) from its centre, in units of its radius."""
    z = math.sqrt(max(0.0, 1.0 - dx * dx - dy * dy))
    lx, ly, lz = -0.45, -0.55, 0.70
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    light = (dx * lx + dy * ly + z * lz) / norm
    deep, shade = hex_rgb("#D99400"), hex_rgb("#F2B40C")
    yellow, highlight = hex_rgb("#FFD21A"), hex_rgb("#FFF3A0")
    if light < 0.2:
        return lerp(deep, shade, max(0.0, light) / 0.2)
    if light < 0.45:
        return lerp(shade, yellow, (light - 0.2) / 0.25)
    if light < 0.88:
        return yellow
    return lerp(yellow, highlight, min(1.0, (light - 0.88) / 0.1))


FACE_RADIUS = 0.48
OUTLINE_WIDTH = 0.045


def sample_32(u, v):
    """Colour at (u, v) in [0, 1) picture units, or None outside the face."""
    dx, dy = u - 0.5, v - 0.5
    dist = math.hypot(dx, dy)
    if dist > FACE_RADIUS:
        return None
    dark = hex_rgb("#3D2800")
    if dist > FACE_RADIUS - OUTLINE_WIDTH:
        return dark
    for eye_x in (0.36, 0.64):
        ex, ey = (u - eye_x) / 0.062, (v - 0.37) / 0.105
        if ex * ex + ey * ey <= 1.0:
            gx, gy = u - (eye_x - 0.018), v - (0.37 - 0.045)
            if math.hypot(gx, gy) <= 0.026:
                return hex_rgb("#FFFFFF")
            return dark
    if on_smile(u, v):
        return dark
    return face_fill(dx / FACE_RADIUS, dy / FACE_RADIUS)


def on_smile(u, v):
    cx, cy, arc_radius, half_width = 0.5, 0.46, 0.27, 0.032
    first, last = math.radians(28), math.radians(152)
    angle = math.atan2(v - cy, u - cx)
    if first <= angle <= last and abs(math.hypot(u - cx, v - cy) - arc_radius) <= half_width:
        return True
    for end in (first, last):
        ex, ey = cx + arc_radius * math.cos(end), cy + arc_radius * math.sin(end)
        if math.hypot(u - ex, v - ey) <= half_width:
            return True
    return False


def nearest_char(rgb):
    def distance(entry):
        r, g, b = hex_rgb(entry[1])
        return 2 * (r - rgb[0]) ** 2 + 4 * (g - rgb[1]) ** 2 + 3 * (b - rgb[2]) ** 2
    return min((entry for entry in PALETTE if entry[1]), key=distance)[0]


def render_32(size=32, samples=8):
    """Samples the shapes; the face's rim pixels are then forced to the outline colour so
    the silhouette gets an unbroken one-pixel edge."""
    def inside(x, y):
        return 0 <= x < size and 0 <= y < size and \
            math.hypot((x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5) <= FACE_RADIUS
    rows = []
    for y in range(size):
        row = ""
        for x in range(size):
            if not inside(x, y):
                row += " "
                continue
            if not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                row += "o"
                continue
            covered = []
            for j in range(samples):
                for i in range(samples):
                    colour = sample_32((x + (i + 0.5) / samples) / size,
                                       (y + (j + 0.5) / samples) / size)
                    if colour is not None:
                        covered.append(colour)
            if not covered:
                row += "o"
            else:
                mean = tuple(sum(c[k] for c in covered) / len(covered) for k in range(3))
                row += nearest_char(mean)
        rows.append(row)
    return rows


def pixel_values(rows):
    """Rows of 0xRRGGBB, None where the ground is transparent."""
    colour = {ch: value and int(value[1:], 16) for ch, value in PALETTE}
    return [[colour[ch] for ch in row] for row in rows]


def cpp_text(pictures):
    """form1/Icon.cpp: every picture as an array of 0xAARRGGBB words, largest first."""
    arrays, entries = [], []
    for rows in pictures:
        side = len(rows)
        words = [0 if v is None else 0xFF000000 | v for row in pixel_values(rows) for v in row]
        lines = ",\n".join("    " + ", ".join(f"0x{w:08X}" for w in words[i:i + 8]) for i in range(0, len(words), 8))
        arrays.append(f"constexpr std::array<std::uint32_t, {side} * {side}> smiley{side} {{\n{lines},\n}};\n")
        entries.append(f"{{ {side}, {side}, smiley{side} }}")
    return ("// Written by tools/draw-icon.py; edit that script, not this file.\n"
            "#include \"form1/Icon.h\"\n\n"
            "#include <array>\n#include <cstdint>\n\n"
            "namespace form1 {\n\nnamespace {\n\n"
            "// clang-format off\n" + "\n".join(arrays) + "// clang-format on\n\n"
            f"constexpr std::array<runtime::IconImage, {len(entries)}> pictures {{ {{ " + ", ".join(entries) + " } };\n\n"
            "}\n\nstd::span<const runtime::IconImage> IconPictures() { return pictures; }\n\n}\n")


def check(rows, size):
    assert len(rows) == size, f"{size}x{size}: {len(rows)} rows"
    known = {ch for ch, _ in PALETTE}
    for number, row in enumerate(rows):
        assert len(row) == size, f"{size}x{size}: row {number} has {len(row)} pixels"
        assert set(row) <= known, f"{size}x{size}: row {number} uses {set(row) - known}"


def shading_stops():
    """Stops of a radial gradient from the lit spot to the far rim that follow face_fill."""
    lx, ly, lz = -0.45, -0.55, 0.70
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    spot = (lx / norm, ly / norm)
    stops = []
    for step in range(9):
        t = step / 8
        # From the lit spot through the centre to the opposite rim.
        dx = spot[0] + (-spot[0] / math.hypot(*spot) - spot[0]) * t
        dy = spot[1] + (-spot[1] / math.hypot(*spot) - spot[1]) * t
        r, g, b = (round(c) for c in face_fill(dx * 0.999, dy * 0.999))
        stops.append((t, f"#{r:02X}{g:02X}{b:02X}"))
    return spot, stops


def svg_text():
    """The shapes of sample_32 in a 100-unit square, for the scalable size."""
    def n(value):
        return f"{value * 100:.2f}".rstrip("0").rstrip(".")

    dark = "#3D2800"
    spot, stops = shading_stops()
    stop_lines = "".join(f'\n      <stop offset="{t:.3f}" stop-color="{colour}"/>' for t, colour in stops)
    cx, cy, arc_radius, half_width = 0.5, 0.46, 0.27, 0.032
    first, last = math.radians(28), math.radians(152)
    start = (cx + arc_radius * math.cos(first), cy + arc_radius * math.sin(first))
    end = (cx + arc_radius * math.cos(last), cy + arc_radius * math.sin(last))
    eyes = ""
    for eye_x in (0.36, 0.64):
        eyes += (f'\n  <ellipse cx="{n(eye_x)}" cy="{n(0.37)}" rx="{n(0.062)}" ry="{n(0.105)}" fill="{dark}"/>'
                 f'\n  <circle cx="{n(eye_x - 0.018)}" cy="{n(0.37 - 0.045)}" r="{n(0.026)}" fill="#FFFFFF"/>')
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by tools/draw-icon.py; edit that script, not this file. -->
<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">
  <defs>
    <radialGradient id="face" gradientUnits="userSpaceOnUse" cx="50" cy="50" r="{n(FACE_RADIUS)}" fx="{n(0.5 + spot[0] * FACE_RADIUS)}" fy="{n(0.5 + spot[1] * FACE_RADIUS)}">{stop_lines}
    </radialGradient>
  </defs>
  <circle cx="50" cy="50" r="{n(FACE_RADIUS - OUTLINE_WIDTH / 2)}" fill="url(#face)" stroke="{dark}" stroke-width="{n(OUTLINE_WIDTH)}"/>{eyes}
  <path d="M {n(start[0])} {n(start[1])} A {n(arc_radius)} {n(arc_radius)} 0 0 1 {n(end[0])} {n(end[1])}" fill="none" stroke="{dark}" stroke-width="{n(2 * half_width)}" stroke-linecap="round"/>
</svg>
"""


def main():
    assert len(PALETTE) <= 16
    root = pathlib.Path(__file__).resolve().parent.parent
    pictures = {}
    sizes = ((32, render_32()), (16, SMILEY_16))
    for size, rows in sizes:
        check(rows, size)
        pictures[root / "packaging" / "icons" / f"displaytest-{size}.png"] = png_bytes(pixel_values(rows))
    pictures[root / "form1" / "Icon.cpp"] = cpp_text([rows for _, rows in sizes]).encode()
    pictures[root / "packaging" / "icons" / "displaytest.svg"] = svg_text().encode()

    if sys.argv[1:] == ["--check"]:
        stale = [path for path, data in pictures.items() if not path.exists() or path.read_bytes() != data]
        for path in stale:
            print(f"draw-icon.py: {path.relative_to(root)} is not what the script makes; run tools/draw-icon.py",
                  file=sys.stderr)
        sys.exit(1 if stale else 0)
    for path, data in pictures.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


if __name__ == "__main__":
    main()
