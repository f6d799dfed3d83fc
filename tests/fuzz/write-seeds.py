#!/usr/bin/env python3
"""Writes the hand-made seeds of corpus/, in the input format FormSession.cpp reads.

An input is one options byte (bit 0: red in the low byte), the client size, then steps.
A side is a kind byte (0x80: 0-8192, 0x81-0x9F: 0-1100, any other: 0-64) and a 16-bit
value taken modulo that range. A step is one byte, its low four bits the operation and
its top three the shift state. Inputs fuzzing finds are kept beside these seeds as they are.
"""
import pathlib
import struct

def side(value, kind=0):
    return bytes([kind]) + struct.pack('<H', value)

def size(width, height):
    return side(width) + side(height)

def display(width, height):
    return side(width, 0x90) + side(height, 0x90)

def huge(value):
    return side(value, 0x80)

SPACE, ESCAPE, CLICK, EXPOSED, RESIZED, CLOSE = b'\x00', b'\x04', b'\x08', b'\x0a', b'\x0b', b'\x0c'
SHIFT_ESCAPE = bytes([4 | 1 << 5])

def key(code):
    return b'\x05' + struct.pack('<h', code)

# Button picks: 0-2 left, 3 right, 4 middle, 5 none (0), 6 two at once (3), 7 a 16-bit value.
def press(pick, x=10, y=10):
    return b'\x06' + bytes([pick]) + b'\x00' + struct.pack('<H', x) + b'\x00' + struct.pack('<H', y)

def release(pick, x=10, y=10):
    return b'\x07' + bytes([pick]) + b'\x00' + struct.pack('<H', x) + b'\x00' + struct.pack('<H', y)

def resize(new_size):
    """A resize the form is told of at once."""
    return b'\x0d' + new_size

def resize_untold(new_size):
    """A resize the form is told of by a later RESIZED (or at the end)."""
    return b'\x0f' + new_size

SEEDS = {
    'ring-by-space': b'\x00' + size(64, 48) + SPACE * 13,
    'ring-by-click': b'\x00' + size(63, 47) + CLICK * 7,
    'ring-red-in-low-byte': b'\x01' + size(17, 9) + SPACE * 6 + CLICK * 6,
    'pattern-then-resizes': b'\x00' + display(1024, 768) + SPACE * 5 + resize(display(1023, 767)) + EXPOSED
        + SPACE * 6 + resize_untold(display(1025, 769)) + SPACE + RESIZED + SPACE * 5 + ESCAPE,
    'escape-then-more-input': b'\x00' + size(40, 30) + SPACE * 2 + ESCAPE + SPACE + CLICK + resize(size(8, 8))
        + CLOSE + EXPOSED,
    'shift-escape': b'\x00' + size(12, 12) + SPACE + SHIFT_ESCAPE + SPACE,
    'right-press-exit': b'\x00' + size(33, 21) + SPACE * 5 + press(3) + SPACE + release(3),
    'close-request': b'\x00' + size(20, 20) + SPACE * 5 + CLOSE + SPACE + resize(size(30, 30)) + RESIZED,
    'zero-sized-client': b'\x00' + size(0, 0) + SPACE * 6 + resize(size(5, 0)) + SPACE * 6 + resize(size(3, 3))
        + EXPOSED + SPACE * 6 + resize(size(0, 7)) + SPACE + ESCAPE,
    'extreme-sides': b'\x00' + huge(8192) + side(3) + SPACE * 5 + resize(side(2) + huge(8192)) + SPACE * 6
        + resize(size(1, 1)) + SPACE * 6 + resize(huge(8192) + side(1)) + ESCAPE,
    'whole-8192-square': b'\x00' + size(50, 40) + SPACE * 5 + resize(huge(8192) + huge(8192)) + SPACE
        + resize(size(64, 64)) + ESCAPE,
    'click-across-a-resize': b'\x00' + size(30, 20) + press(0) + resize(size(31, 21)) + release(0) + press(0)
        + press(0) + release(0) + release(0),
    'ignored-input': b'\x00' + size(16, 16) + release(0) + press(4) + release(4) + key(65) + key(13) + key(-1)
        + press(5) + press(6) + press(7) + b'\x00\x00\x02\x00\x00' + SPACE,
    'events-while-a-resize-is-untold': b'\x00' + size(60, 45) + resize_untold(size(20, 61)) + SPACE * 6
        + resize_untold(size(7, 3)) + EXPOSED + RESIZED + SPACE * 6 + CLICK,
}

corpus = pathlib.Path(__file__).resolve().parent / 'corpus'
corpus.mkdir(exist_ok=True)
for name, data in SEEDS.items():
    (corpus / name).write_bytes(data)
