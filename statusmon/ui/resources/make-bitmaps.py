#!/usr/bin/env python3
"""Writes the status monitor windows' own bitmaps at their resource numbers and sizes.

make-bitmaps.py <resource folder>
  203.bmp  40 x 30, 24 bits: the dialog frame (3-pixel sides and bottom, 26-pixel caption)
  210.bmp  48 x 14, 32 bits: the close button strip (normal, hover, pressed; top-left pixel transparent)
  202.bmp  120 x 24, 32 bits: the push button strip (normal, hover, pushed, disabled; 4-pixel corners)
  215.png, 216.png, 217.png  16 x 16: the tray icons (warning, error, ready)
  211.png, 212.png, 213.png  24 x 24: the dialog's status icons (red, blue, yellow)
  220.bmp  184 x 144, 24 bits: the printer picture when the device gives none (white is transparent)
  201.bmp  1 x 25, 24 bits: the paper table's header separator
  204.bmp to 209.bmp  80 x 21, 24 bits: tray levels, empty to five segments on magenta (transparent)
"""
import os
import struct
import sys

MAGENTA = (255, 0, 255)


def bmp(path, w, h, bits, pixel):
    size = bits // 8
    row = (w * size + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r)) + (b"\xff" if size == 4 else b"")
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def frame(x, y):
    if x < 3 or x >= 37 or y >= 27:
        return (28, 60, 110)  # the sides and the bottom border
    if y < 26:
        shade = 40 + y * 3  # the caption, darker at the top
        return (shade, shade + 40, 150 + y * 2)
    return (240, 240, 240)  # the client's tile


def close(x, y):
    cell, cx = divmod(x, 16)
    if x % 16 == 0 and y == 0:
        return MAGENTA
    back = [(60, 100, 170), (90, 140, 210), (30, 60, 120)][cell]
    if 1 <= y <= 12 and 2 <= cx <= 13 and (cx - 2 == y - 1 or 13 - cx == y - 1 or abs(cx - 2 - (y - 1)) <= 0 or abs(13 - cx - (y - 1)) <= 0):
        return (255, 255, 255)
    return MAGENTA if (y in (0, 13) or cx in (0, 15)) else back


def button(x, y):
    cell, cx = divmod(x, 30)
    face = [(236, 240, 246), (246, 250, 255), (40, 70, 120), (210, 210, 210)][cell]
    edge = [(120, 140, 170), (90, 130, 200), (20, 40, 80), (170, 170, 170)][cell]
    corner = (cx < 4 or cx >= 26) and (y < 4 or y >= 20)
    if corner and (min(cx, 29 - cx) + min(y, 23 - y)) < 2:
        return (255, 255, 255)  # the rounded corner shows the white dialog
    if cx == 0 or cx == 29 or y == 0 or y == 23:
        return edge
    return face


def png(path, w, h, pixel):
    import zlib
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tray(colour, size=16):
    centre = (size - 1) / 2

    def pixel(x, y):
        inside = (x - centre) ** 2 + (y - centre) ** 2 <= (size / 2 - 0.5) ** 2
        return (*colour, 255) if inside else (0, 0, 0, 0)
    return pixel


def printer(x, y):
    if 30 <= x < 154 and 40 <= y < 110:
        return (90, 96, 110) if (y < 46 or x < 36 or x >= 148) else (200, 204, 212)
    if 50 <= x < 134 and 20 <= y < 40:
        return (245, 245, 250) if not (y == 20 or x in (50, 133)) else (90, 96, 110)
    return WHITE


WHITE = (255, 255, 255)


def level(segments):
    def pixel(x, y):
        if not (2 <= y < 19 and 2 <= x < 78):
            return MAGENTA
        if y in (2, 18) or x in (2, 77):
            return (150, 150, 150)  # the bar's outline
        cell = (x - 3) // 15
        inside = (x - 3) % 15 < 13
        return (60, 150, 60) if cell < segments and inside else (235, 235, 235)
    return pixel


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    bmp(os.path.join(out, "203.bmp"), 40, 30, 24, frame)
    bmp(os.path.join(out, "210.bmp"), 48, 14, 32, close)
    bmp(os.path.join(out, "202.bmp"), 120, 24, 32, button)
    bmp(os.path.join(out, "220.bmp"), 184, 144, 24, printer)
    bmp(os.path.join(out, "201.bmp"), 1, 25, 24, lambda x, y: (208, 208, 208))
    for segments in range(6):
        bmp(os.path.join(out, "%d.bmp" % (204 + segments)), 80, 21, 24, level(segments))
    for number, colour in ((215, (230, 180, 20)), (216, (210, 40, 40)), (217, (40, 110, 210))):
        png(os.path.join(out, "%d.png" % number), 16, 16, tray(colour))
    for number, colour in ((211, (210, 40, 40)), (212, (40, 110, 210)), (213, (230, 180, 20))):
        png(os.path.join(out, "%d.png" % number), 24, 24, tray(colour, 24))


if __name__ == "__main__":
    main()
