#!/usr/bin/env python3
"""Draws the program's icon: PNGs for the desktop and an .ico for Windows.

A page of HTML with its lines of text (the blue ones are links) and a green
tick over it: the pages' links are checked.  Like the window's own pictures
(app/icons/draw_icons.py) it uses the 16 colours of the classic VGA palette
and no blending, and is drawn afresh at every size from the one drawing
below, in units of a 32 x 32 grid; outlines stay whole pixels thick.

Writes htmllinkcheck-N.png for each size and htmllinkcheck.ico (with
icotool, from icoutils) into this folder.  Run again after a change; the
build only reads the files it writes.
"""
import math
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'app', 'icons'))
from draw_icons import PALETTE  # noqa: E402  the window's 16 colours

SIZES = (16, 24, 32, 48, 64, 128, 256)
GRID = 32.0

PAGE = [(5, 2), (20, 2), (26, 8), (26, 30), (5, 30)]
FOLD = [(20, 2), (26, 8), (20, 8)]
# (y, x from, x to, colour): navy text, blue links
LINES = [(7, 8, 16, 'n'), (11, 8, 23, 'n'), (15, 8, 20, 'b'),
         (19, 8, 14, 'n'), (23, 8, 12, 'b'), (27, 8, 11, 'n')]
TICK = [(11, 20), (16.5, 25.5), (28, 12)]
TICK_WIDTH = 4.5


def inside(polygon, x, y):
    hit = False
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def segment_distance(x, y, a, b):
    (x0, y0), (x1, y1) = a, b
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy))


def edge_distance(polygon, x, y):
    return min(segment_distance(x, y, a, b)
               for a, b in zip(polygon, polygon[1:] + polygon[:1]))


def path_distance(points, x, y):
    return min(segment_distance(x, y, a, b) for a, b in zip(points, points[1:]))


def draw(size):
    """The icon at one size: rows of palette letters (' ' is transparent)."""
    unit = GRID / size              # grid units per pixel
    outline = max(1, round(size / GRID)) * unit
    stroke = max(1, round(size / GRID)) * unit
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) * unit, (py + 0.5) * unit
            c = ' '
            if inside(PAGE, x, y):
                c = 'k' if edge_distance(PAGE, x, y) < outline else 'w'
                for ly, x0, x1, colour in LINES:
                    if abs(y - ly) < stroke / 2 + 1e-9 and x0 <= x <= x1:
                        c = colour
                if inside(FOLD, x, y):
                    c = 'k' if edge_distance(FOLD, x, y) < outline else 's'
            d = path_distance(TICK, x, y)
            if d < TICK_WIDTH / 2:
                c = 'l'
            elif d < TICK_WIDTH / 2 + outline:
                c = 'g'
            row.append(c)
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for c in row:
            colour = PALETTE[c]
            if colour is None:
                raw += b'\0\0\0\0'
            else:
                raw += bytes.fromhex(colour[1:]) + b'\xff'

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data)))
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


if __name__ == '__main__':
    pngs = []
    for size in SIZES:
        path = os.path.join(HERE, f'htmllinkcheck-{size}.png')
        with open(path, 'wb') as out:
            out.write(png(draw(size)))
        pngs.append(path)
    # The small sizes as bitmaps, which every version of Windows reads; the
    # 256-pixel one as PNG, as Windows keeps it.
    subprocess.run(['icotool', '-c', '-o', os.path.join(HERE, 'htmllinkcheck.ico')]
                   + pngs[:-1] + ['--raw=' + pngs[-1]], check=True)
