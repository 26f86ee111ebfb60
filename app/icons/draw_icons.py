#!/usr/bin/env python3
"""Draws the program's pictures as XPM files in this folder.

The pictures use the 16 colours of the classic VGA palette (plus a
transparent background), so they stay 16-colour pictures.  Run again after a
change; the build only reads the .xpm files.
"""
import math
import os

PALETTE = {
    ' ': None,
    'k': '#000000', 'm': '#800000', 'g': '#008000', 'o': '#808000',
    'n': '#000080', 'p': '#800080', 't': '#008080', 's': '#C0C0C0',
    'd': '#808080', 'r': '#FF0000', 'l': '#00FF00', 'y': '#FFFF00',
    'b': '#0000FF', 'f': '#FF00FF', 'a': '#00FFFF', 'w': '#FFFFFF',
}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[' '] * size for _ in range(size)]

    def dot(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dx in range(width):
                for dy in range(width):
                    self.dot(x + dx, y + dy, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.size):
            for x in range(self.size):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def ring(self, cx, cy, r_out, r_in, c):
        for y in range(self.size):
            for x in range(self.size):
                d = math.hypot(x - cx, y - cy)
                if r_in < d <= r_out:
                    self.dot(x, y, c)

    def write_xpm(self, name):
        used = sorted({c for row in self.px for c in row})
        lines = ['/* XPM */', f'static const char *{name}_xpm[] = {{',
                 f'"{self.size} {self.size} {len(used)} 1",']
        for c in used:
            colour = PALETTE[c] or 'None'
            lines.append(f'"{c} c {colour}",')
        for i, row in enumerate(self.px):
            end = ',' if i + 1 < self.size else ''
            lines.append('"' + ''.join(row) + '"' + end)
        lines.append('};')
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                            name + '.xpm')
        with open(path, 'w') as out:
            out.write('\n'.join(lines) + '\n')


def window_icon():
    """A page of HTML under a magnifying glass: the program checks pages."""
    c = Canvas(32)
    # the page with a folded corner
    c.rect(4, 2, 21, 28, 'w')
    c.frame(4, 2, 21, 28, 'k')
    for i in range(6):
        c.dot(16 + i, 2 + i, 'k')
        c.rect(17 + i, 2, 21, 1 + i, ' ')
    c.line(16, 2, 16, 7, 'k')
    c.line(16, 7, 21, 7, 'k')
    c.rect(17, 3, 20, 6, ' ')
    for i in range(5):
        c.line(17 + i, 3 + i, 17 + i, 6, 's')
    # lines of text, the middle one a blue link
    for y, x1, col in [(6, 13, 'n'), (10, 18, 'n'), (13, 18, 'b'),
                       (16, 12, 'n'), (19, 15, 'n'), (22, 11, 'n')]:
        c.line(7, y, x1, y, col)
    c.line(7, 14, 18, 14, 'b')
    # the magnifying glass
    c.disc(19, 18, 6, 'a')
    c.ring(19, 18, 8, 6, 'n')
    c.dot(17, 15, 'w')
    c.dot(16, 16, 'w')
    c.dot(17, 16, 'w')
    c.line(24, 24, 29, 29, 'm', width=3)
    c.line(23, 24, 24, 23, 'n')
    return c


def delete_picture():
    """A waste bin with a red cross: the chosen files go away."""
    c = Canvas(32)
    # lid and handle
    c.rect(12, 3, 19, 4, 'd')
    c.frame(12, 3, 19, 5, 'k')
    c.rect(5, 6, 26, 8, 's')
    c.frame(5, 6, 26, 8, 'k')
    # body, narrower at the bottom
    for y in range(9, 30):
        inset = (y - 9) // 7
        c.line(7 + inset, y, 24 - inset, y, 's')
        c.dot(7 + inset, y, 'k')
        c.dot(24 - inset, y, 'k')
    c.line(9, 29, 22, 29, 'k')
    for x in (11, 15, 19):
        c.line(x, 11, x, 27, 'd')
        c.line(x + 1, 11, x + 1, 27, 'w')
    # the red cross
    c.line(15, 15, 27, 27, 'r', width=2)
    c.line(27, 15, 15, 27, 'r', width=2)
    return c


def folder(open_, current):
    c = Canvas(16)
    if not open_:
        c.rect(1, 3, 6, 4, 'y')
        c.frame(1, 3, 6, 4, 'o')
        c.rect(1, 5, 14, 13, 'y')
        c.frame(1, 5, 14, 13, 'o')
        c.line(2, 6, 13, 6, 'w')
        return c
    c.rect(1, 3, 6, 4, 'y')
    c.frame(1, 3, 6, 4, 'o')
    c.rect(1, 5, 12, 13, 'o')
    c.frame(1, 5, 12, 13, 'o')
    if current:
        # a sheet standing in the open folder: this is where we are
        c.rect(4, 1, 10, 9, 'w')
        c.frame(4, 1, 10, 9, 'k')
        c.line(6, 3, 8, 3, 'b')
        c.line(6, 5, 8, 5, 'b')
    for y in range(8, 14):
        shift = (13 - y) // 2
        c.line(3 + shift, y, 15 - (y - 8) // 3, y, 'y')
    c.line(3, 8, 15, 8, 'o')
    c.line(1, 13, 13, 13, 'o')
    return c


if __name__ == '__main__':
    window_icon().write_xpm('window_icon')
    delete_picture().write_xpm('delete_files')
    folder(False, False).write_xpm('folder_closed')
    folder(True, False).write_xpm('folder_open')
    folder(True, True).write_xpm('folder_current')
