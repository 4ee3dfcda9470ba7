#!/usr/bin/env python3
"""Writes the application box panel's pictures as PNG files into the folder given: the Management
button (393 pointer over, 394 otherwise), the page buttons (424 to 429) and the border patterns (470,
471). Its title band (357) is the dialogs' bitmap."""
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


def management(face, transparent):
    def pixel(x, y):
        if x in (0, 80) or y in (0, 19):
            return transparent
        return face
    return pixel


def arrow(pointing_left, shade):
    def pixel(x, y):
        # A triangle 9 pixels wide around the middle row.
        dx = (x - 5) if pointing_left else (13 - x)
        if 0 <= dx <= 8 and abs(y - 15) <= dx:
            return shade
        return (236, 236, 236)
    return pixel


def border(x, y):
    return (91, 124, 170) if (x + y) % 4 < 2 else (132, 160, 200)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
write(os.path.join(out, "393.png"), 81, 20, management((60, 110, 190), (255, 0, 255)))
write(os.path.join(out, "394.png"), 81, 20, management((40, 80, 150), (0, 0, 0)))
for number, left, shade in ((426, True, (80, 80, 80)), (425, True, (40, 90, 170)), (424, True, (20, 50, 110)),
                            (429, False, (80, 80, 80)), (428, False, (40, 90, 170)), (427, False, (20, 50, 110))):
    write(os.path.join(out, "%d.png" % number), 19, 31, arrow(left, shade))
write(os.path.join(out, "470.png"), 48, 2, border)
write(os.path.join(out, "471.png"), 2, 48, border)
