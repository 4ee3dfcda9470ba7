#!/usr/bin/env python3
"""Writes the tab bar's pictures as PNG files into the folder given: the caption-button strip (311,
twelve 16 x 16 pictures: minimise, maximise, restore, close, each regular, highlighted, pressed)
and the tab bar's background (320)."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def caption(x, y):
    picture, px = divmod(x, 16)
    kind, state = divmod(picture, 3)
    if px in (0, 15) or y in (0, 15):
        return (255, 0, 255)
    face = ((57, 134, 206), (152, 192, 235), (40, 74, 144))[state]
    mark = {0: y == 11, 1: y in (4, 11) or px in (4, 11), 2: y in (6, 11) or px in (4, 9),
            3: px == y or px == 15 - y}[kind]
    return (255, 255, 255) if mark and 3 < px < 12 and 3 < y < 12 else face


def background(x, y):
    return (57 - y, 134 - y, 206 - y)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
write(os.path.join(out, "311.png"), 16 * 12, 16, caption)
write(os.path.join(out, "320.png"), 1, 30, background)
