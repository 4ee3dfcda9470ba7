#!/usr/bin/env python3
"""Writes the program's own application icon (354.png, 24 x 24): a window with a title bar."""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pixel(x, y):
    if x in (2, 21) or y in (3, 20):
        return (40, 70, 120, 255)
    if 2 < x < 21 and 3 < y < 8:
        return (60, 110, 190, 255)
    if 2 < x < 21 and 7 < y < 20:
        return (250, 250, 250, 255)
    return (0, 0, 0, 0)


rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(24)) for y in range(24))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 24, 24, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
