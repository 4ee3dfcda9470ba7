#!/usr/bin/env python3
"""Writes one GIF87a frame (4 colours) for make-gifs: gifframe.py OUT WIDTH HEIGHT ring|fill N."""
import math
import struct
import sys

PALETTE = bytes([255, 255, 255, 40, 90, 200, 200, 60, 40, 20, 20, 20])


def pixels(width, height, kind, n):
    """The frame's colour indexes, row by row."""
    if kind == "fill":
        return [n % 4] * (width * height)
    cx, cy = width / 2, height / 2
    angle = 2 * math.pi * n / 12
    dx, dy = cx + 11 * math.sin(angle), cy - 11 * math.cos(angle)
    out = []
    for y in range(height):
        for x in range(width):
            r = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if math.hypot(x + 0.5 - dx, y + 0.5 - dy) < 4:
                out.append(1)
            elif 10 <= r <= 12:
                out.append(3)
            else:
                out.append(0)
    return out


def lzw(indexes):
    """Codes of 3 bits with a clear code before every two pixels, so the table never grows."""
    bits, nbits, out = 0, 0, bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    for i, p in enumerate(indexes):
        if i % 2 == 0:
            put(4)
        put(p)
    put(5)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def main():
    path, width, height, kind, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
    data = lzw(pixels(width, height, kind, n))
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    with open(path, "wb") as f:
        f.write(b"GIF87a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + PALETTE)
        f.write(b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks + b"\x00;")


main()
