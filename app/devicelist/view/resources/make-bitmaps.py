#!/usr/bin/env python3
"""Writes the device list pane's own bitmaps (24-bit BMP, white is transparent where a mask is used).

make-bitmaps.py <resource folder> <printer icon folder>
"""
import os
import struct
import sys

WHITE = (255, 255, 255)


def bmp(path, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def inside(x, y, box):
    x0, y0, x1, y1 = box
    return x0 <= x <= x1 and y0 <= y <= y1


def scaled(box, sx, sy):
    return (int(box[0] * sx), int(box[1] * sy), int(box[2] * sx), int(box[3] * sy))


STATES = {
    "_ready": (40, 170, 60),
    "_warning": (230, 180, 20),
    "_error": (210, 40, 40),
    "_other": (60, 110, 200),
    "_offline": (150, 150, 150),
}


def printer(w, h, body, lamp, offline):
    # A printer on a 24 x 24 grid: paper on top, the body, the output tray, a status lamp.
    sx, sy = w / 24.0, h / 24.0
    paper = scaled((7, 2, 16, 8), sx, sy)
    case = scaled((2, 8, 21, 17), sx, sy)
    tray = scaled((5, 17, 18, 21), sx, sy)
    light = scaled((16, 10, 19, 12), sx, sy)
    grey = tuple((c + 400) // 3 for c in body) if offline else body

    def pixel(x, y):
        if inside(x, y, light):
            return lamp
        if inside(x, y, case):
            edge = x in (case[0], case[2]) or y in (case[1], case[3])
            return tuple(max(0, c - 50) for c in grey) if edge else grey
        if inside(x, y, paper) or inside(x, y, tray):
            edge = x in (paper[0], paper[2], tray[0], tray[2]) or y in (paper[1], tray[3])
            return (120, 120, 120) if edge else (248, 248, 248)
        return WHITE

    return pixel


def icon_sets(folder):
    os.makedirs(folder, exist_ok=True)
    for base, body in (("printer", (90, 98, 120)), ("ql500", (30, 80, 150))):
        for suffix, lamp in STATES.items():
            offline = suffix == "_offline"
            bmp(os.path.join(folder, base + "_tree" + suffix + ".bmp"), 24, 24, printer(24, 24, body, lamp, offline))
            bmp(os.path.join(folder, base + "_lv" + suffix + ".bmp"), 60, 54, printer(60, 54, body, lamp, offline))


def groups(path):
    # Two 24 x 24 group pictures side by side: a closed and an open folder.
    def pixel(x, y):
        open_ = x >= 24
        x %= 24
        if inside(x, y, (3, 5, 10, 8)):
            return (200, 150, 40)
        if inside(x, y, (3, 8, 20, 19)):
            if open_ and inside(x, y, (5, 11, 22, 19)):
                return (250, 210, 90)
            return (225, 175, 55)
        return WHITE

    bmp(path, 48, 24, pixel)


def strip(path, w, h, top, bottom):
    def pixel(x, y):
        t = y / max(1, h - 1)
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))

    bmp(path, w, h, pixel)


def glyph_button(path, kind, face):
    # 45 x 37 direct-function buttons: a face colour by state and a glyph by function.
    back = {"normal": (236, 236, 244), "hover": (214, 227, 235), "pressed": (180, 200, 220),
            "disabled": (230, 230, 230)}[face]
    ink = (150, 150, 150) if face == "disabled" else {"scan": (40, 90, 160), "fax": (60, 120, 60),
                                                     "pylo": (150, 70, 30), "huel": (140, 40, 140)}[kind]
    shapes = {
        "scan": [(10, 14, 34, 24), (12, 11, 32, 13)],
        "fax": [(10, 12, 34, 26), (14, 6, 22, 12)],
        "pylo": [(12, 8, 32, 28)],
        "huel": [(10, 8, 20, 18), (24, 8, 34, 18), (17, 20, 27, 30)],
    }[kind]

    def pixel(x, y):
        if x in (0, 44) or y in (0, 36):
            return (120, 120, 120)
        for box in shapes:
            if inside(x, y, box):
                return ink
        return back

    bmp(path, 45, 37, pixel)


def switch(path, kind, hot, disabled):
    ink = (170, 170, 170) if disabled else ((30, 60, 140) if hot else (70, 70, 70))

    def pixel(x, y):
        if kind == "tree":
            if x == 5 and 4 <= y <= 17 or y in (6, 11, 16) and 5 <= x <= 8:
                return ink
            if y in (5, 6, 7, 10, 11, 12, 15, 16, 17) and 10 <= x <= 18:
                return ink
        elif any(inside(x, y, b) for b in ((4, 4, 10, 10), (12, 4, 18, 10), (4, 12, 10, 18), (12, 12, 18, 18))):
            return ink
        return (245, 245, 245)

    bmp(path, 23, 22, pixel)


def resources(folder):
    os.makedirs(folder, exist_ok=True)
    groups(os.path.join(folder, "323.bmp"))
    strip(os.path.join(folder, "357.bmp"), 1, 37, (110, 120, 150), (60, 68, 96))
    strip(os.path.join(folder, "450.bmp"), 7, 36, (40, 46, 70), (10, 12, 24))
    for kind, ids in (("scan", (454, 451, 453, 452)), ("fax", (457, 459, 456, 455)),
                      ("pylo", (466, 468, 465, 464)), ("huel", (478, 477, 479, 476))):
        for face, number in zip(("normal", "hover", "pressed", "disabled"), ids):
            glyph_button(os.path.join(folder, "%d.bmp" % number), kind, face)
    switch(os.path.join(folder, "419.bmp"), "icon", False, False)
    switch(os.path.join(folder, "417.bmp"), "icon", True, False)
    switch(os.path.join(folder, "420.bmp"), "tree", False, False)
    switch(os.path.join(folder, "423.bmp"), "tree", True, False)
    switch(os.path.join(folder, "484.bmp"), "tree", False, True)


resources(sys.argv[1])
icon_sets(sys.argv[2])
