"""The one PNG writer of the tools: rows of pixels in, the bytes of a PNG file out.

A pixel is 0xRRGGBB, or None where the picture is transparent. A picture of at most 256
colours is written indexed, its palette sorted (the transparent entry first), so that the
same picture always gives the same bytes; a larger one is written as RGB, or RGBA when it
has transparent pixels.
"""

import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes(rows):
    colours = sorted({value for row in rows for value in row}, key=lambda v: -1 if v is None else v)
    transparent = None in colours
    chunks = []
    if len(colours) <= 256:
        index = {value: i for i, value in enumerate(colours)}
        raw = b"".join(b"\0" + bytes(index[v] for v in row) for row in rows)
        chunks.append(_chunk(b"PLTE", b"".join((v or 0).to_bytes(3, "big") for v in colours)))
        if transparent:
            chunks.append(_chunk(b"tRNS", bytes(0 if v is None else 255 for v in colours)))
        colour_type = 3
    elif transparent:
        raw = b"".join(b"\0" + b"".join(b"\0\0\0\0" if v is None else (v << 8 | 0xFF).to_bytes(4, "big")
                                        for v in row) for row in rows)
        colour_type = 6
    else:
        raw = b"".join(b"\0" + b"".join(v.to_bytes(3, "big") for v in row) for row in rows)
        colour_type = 2
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + b"".join(chunks)
            + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))
