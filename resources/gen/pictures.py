#!/usr/bin/env python3
"""Draws the program's pictures, drag cursors, object-manager kind bitmaps
and colour chart, and writes them under resources/.

    python3 resources/gen/pictures.py            # writes the files
    python3 resources/gen/pictures.py --check    # fails when a file differs

Only the standard library is used, and the output is byte-for-byte the same
on every run (no time stamps, fixed compression level), so the files kept in
the repository can be checked against this script.

What is written:
  pictures/<id>.png   toolbar, toggle-button and About pictures, RGBA
                      (transparent where the button face shows through)
  cursors/<id>.png    drag cursors 32 x 32, RGBA; the text chunk "Hotspot"
                      holds the hot spot as "x,y"
  bitmaps/*.bmp       kind bitmaps of the object manager (16 x 16) and the
                      colour chart pal256.bmp, 24-bit uncompressed BMP
  kelres.qrc          the list that embeds the pictures and cursors

Each picture says what its command does: the tables PICTURES and CURSORS
below name the command beside each id.
"""

import os
import struct
import sys
import zlib

import genfiles

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)  # resources/

# ---------------------------------------------------------------- colours

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (128, 128, 128, 255)
LTGREY = (200, 200, 200, 255)
DKGREY = (72, 72, 72, 255)
RED = (210, 30, 30, 255)
DKRED = (140, 10, 10, 255)
GREEN = (40, 160, 60, 255)
DKGREEN = (20, 100, 30, 255)
BLUE = (40, 80, 200, 255)
DKBLUE = (20, 40, 120, 255)
LTBLUE = (150, 190, 240, 255)
YELLOW = (245, 200, 40, 255)
DKYELLOW = (170, 120, 10, 255)
ORANGE = (240, 130, 30, 255)
BROWN = (150, 90, 40, 255)
CYAN = (40, 180, 200, 255)
PURPLE = (140, 60, 180, 255)
SKY = (110, 160, 220, 255)

# ---------------------------------------------------------------- canvas


class Canvas:
    """A small RGBA raster with the drawing the pictures need. Co-ordinates
    are x right, y down; everything outside the canvas is dropped."""

    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def get(self, x, y):
        return tuple(self.px[y * self.w + x])

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, both corners included."""
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        """Rectangle outline, both corners included."""
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, dash=0):
        """Bresenham line; dash > 0 draws dash pixels on, dash off."""
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        n = 0
        while True:
            if dash == 0 or (n // dash) % 2 == 0:
                self.set(x0, y0, c)
            n += 1
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def poly(self, pts, c):
        """Filled polygon (even-odd rule, pixel centres)."""
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.set(x, y, c)

    def outline(self, pts, c):
        for i in range(len(pts)):
            (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
            self.line(int(xa), int(ya), int(xb), int(yb), c)

    def shape(self, pts, fill, edge):
        self.poly(pts, fill)
        self.outline(pts, edge)

    def disc(self, cx, cy, r, c):
        """Filled circle of radius r about the pixel centre (cx, cy)."""
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.25:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, c, width=1.0):
        for y in range(int(cy - r) - 2, int(cy + r) + 3):
            for x in range(int(cx - r) - 2, int(cx + r) + 3):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r - width / 2 - 0.3 <= d <= r + width / 2 - 0.2:
                    self.set(x, y, c)

    def arc(self, cx, cy, r, a0, a1, c, width=1.5):
        """Arc from angle a0 to a1 (degrees, 0 right, counter-clockwise on
        screen, i.e. y up)."""
        import math
        for y in range(int(cy - r) - 2, int(cy + r) + 3):
            for x in range(int(cx - r) - 2, int(cx + r) + 3):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if not (r - width / 2 <= d <= r + width / 2):
                    continue
                a = math.degrees(math.atan2(cy - y, x - cx)) % 360
                lo, hi = a0 % 360, a1 % 360
                inside = lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
                if inside:
                    self.set(x, y, c)

    def text(self, x, y, s, c, scale=1):
        """5 x 7 capitals and digits, one pixel apart, top-left at (x, y)."""
        for ch in s:
            rows = FONT.get(ch.upper(), FONT[' '])
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == '#':
                        self.rect(x + i * scale, y + j * scale,
                                  x + i * scale + scale - 1, y + j * scale + scale - 1, c)
            x += 6 * scale

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.get(x, y)
                if p[3]:
                    self.set(ox + x, oy + y, p)


FONT = {
    ' ': ['.....'] * 7,
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'B': ['####.', '#...#', '#...#', '####.', '#...#', '#...#', '####.'],
    'D': ['####.', '#...#', '#...#', '#...#', '#...#', '#...#', '####.'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'I': ['.###.', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'M': ['#...#', '##.##', '#.#.#', '#.#.#', '#...#', '#...#', '#...#'],
    'N': ['#...#', '##..#', '#.#.#', '#..##', '#...#', '#...#', '#...#'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'R': ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'U': ['#...#', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
    'W': ['#...#', '#...#', '#...#', '#.#.#', '#.#.#', '##.##', '#...#'],
    '3': ['####.', '....#', '....#', '.###.', '....#', '....#', '####.'],
    '0': ['.###.', '#...#', '#..##', '#.#.#', '##..#', '#...#', '.###.'],
    '.': ['.....', '.....', '.....', '.....', '.....', '.##..', '.##..'],
}

# ---------------------------------------------------------------- files


def png_bytes(c, text=None):
    """RGBA PNG, filter 0 on every row, zlib level 9; text is a dict of
    tEXt chunks."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(c.h):
        raw.append(0)
        for x in range(c.w):
            raw.extend(bytes(c.get(x, y)))
    out = b'\x89PNG\r\n\x1a\n'
    out += chunk(b'IHDR', struct.pack('>IIBBBBB', c.w, c.h, 8, 6, 0, 0, 0))
    for key, value in sorted((text or {}).items()):
        out += chunk(b'tEXt', key.encode('latin-1') + b'\0' + value.encode('latin-1'))
    out += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    out += chunk(b'IEND', b'')
    return out


def bmp_bytes(c, background=(255, 255, 255)):
    """24-bit uncompressed BMP, bottom-up rows padded to 4 bytes;
    transparent pixels take the background colour."""
    stride = (c.w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(c.h - 1, -1, -1):
        row = bytearray()
        for x in range(c.w):
            r, g, b, a = c.get(x, y)
            if a == 0:
                r, g, b = background
            row.extend((b, g, r))
        row.extend(b'\0' * (stride - len(row)))
        pixels.extend(row)
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)

# ---------------------------------------------------------------- motifs
# Small drawings shared by several pictures, each at an origin (x, y).


def cube(c, x, y, s=8, face=BLUE, top=LTBLUE, side=DKBLUE, edge=BLACK):
    """A solid cube seen from above right; front face s x s at (x, y + d)."""
    d = s // 2
    c.shape([(x, y + d), (x + d, y), (x + d + s, y), (x + s, y + d)], top, edge)
    c.shape([(x + s, y + d), (x + d + s, y), (x + d + s, y + s), (x + s, y + d + s)], side, edge)
    c.rect(x, y + d, x + s, y + d + s, face)
    c.frame(x, y + d, x + s, y + d + s, edge)


def page(c, x, y, w=9, h=12, fill=WHITE, edge=BLACK, lines=True):
    """A sheet of paper with a folded corner."""
    c.shape([(x, y), (x + w - 3, y), (x + w, y + 3), (x + w, y + h), (x, y + h)], fill, edge)
    c.line(x + w - 3, y, x + w - 3, y + 3, edge)
    c.line(x + w - 3, y + 3, x + w, y + 3, edge)
    if lines:
        for ly in range(y + 5, y + h - 1, 2):
            c.line(x + 2, ly, x + w - 2, ly, GREY)


def eye(c, cx, cy, iris=BLUE):
    """An eye: the viewpoint."""
    c.poly([(cx - 6, cy), (cx - 3, cy - 3), (cx + 3, cy - 3), (cx + 6, cy),
            (cx + 3, cy + 3), (cx - 3, cy + 3)], WHITE)
    c.outline([(cx - 6, cy), (cx - 3, cy - 3), (cx + 3, cy - 3), (cx + 6, cy),
               (cx + 3, cy + 3), (cx - 3, cy + 3)], BLACK)
    c.disc(cx, cy, 2, iris)
    c.set(cx, cy, BLACK)


def arrow_head(c, x, y, direction, col, size=3):
    """A filled triangle pointing right, left, up or down with its tip at
    (x, y)."""
    s = size
    pts = {
        'right': [(x + 1, y + 0.5), (x - s, y - s + 0.5), (x - s, y + s + 0.5)],
        'left': [(x, y + 0.5), (x + s + 1, y - s + 0.5), (x + s + 1, y + s + 0.5)],
        'up': [(x + 0.5, y), (x - s + 0.5, y + s + 1), (x + s + 1.5, y + s + 1)],
        'down': [(x + 0.5, y + 1), (x - s + 0.5, y - s), (x + s + 1.5, y - s)],
    }[direction]
    c.poly(pts, col)


def bulb(c, cx, cy):
    """A light bulb."""
    c.disc(cx, cy, 4, YELLOW)
    c.ring(cx, cy, 4, DKYELLOW)
    c.rect(cx - 2, cy + 4, cx + 2, cy + 6, GREY)
    c.line(cx - 2, cy + 5, cx + 2, cy + 5, DKGREY)


def window_icon(c, x, y, w=11, h=9):
    """A 3D window: frame, title bar, a small scene inside."""
    c.rect(x, y, x + w, y + h, WHITE)
    c.rect(x, y, x + w, y + 2, BLUE)
    c.frame(x, y, x + w, y + h, BLACK)
    c.line(x + 2, y + h - 2, x + w - 2, y + h - 2, GREEN)
    c.shape([(x + 4, y + h - 3), (x + 6, y + 4), (x + 8, y + h - 3)], RED, DKRED)


def globe(c, cx, cy, r=5):
    """The environment: a globe."""
    c.disc(cx, cy, r, SKY)
    c.ring(cx, cy, r, DKBLUE)
    c.line(cx - r + 1, cy, cx + r - 1, cy, DKBLUE)
    c.line(cx, cy - r + 1, cx, cy + r - 1, DKBLUE)
    c.poly([(cx - 3, cy - 3), (cx, cy - 2), (cx - 1, cy + 1), (cx - 4, cy)], GREEN)


def axes(c, x, y, n=6):
    """An axis tripod: x red, y green, z blue, origin at (x, y)."""
    c.line(x, y, x + n, y, RED)
    c.line(x, y, x, y - n, GREEN)
    c.line(x, y, x - n // 2 - 1, y + n // 2 + 1, BLUE)
    c.set(x, y, BLACK)


def path_curve(c, x, y):
    """A path: a curve through three nodes."""
    pts = [(x, y + 6), (x + 2, y + 3), (x + 5, y + 2), (x + 8, y + 4), (x + 10, y + 1)]
    for a, b in zip(pts, pts[1:]):
        c.line(a[0], a[1], b[0], b[1], DKGREEN)
    for px, py in (pts[0], pts[2], pts[4]):
        c.rect(px - 1, py - 1, px + 1, py + 1, ORANGE)
        c.set(px, py, DKRED)


def sensor(c, x, y):
    """A sensor: a hand-held puck with its cable."""
    c.shape([(x, y + 3), (x + 3, y), (x + 8, y), (x + 11, y + 3), (x + 11, y + 6), (x, y + 6)],
            DKGREY, BLACK)
    c.disc(x + 5.5, y + 2, 1.5, RED)
    c.line(x + 11, y + 5, x + 13, y + 8, BLACK)


def triangle(c, x, y, fill=GREEN, edge=DKGREEN):
    c.shape([(x, y + 9), (x + 5, y), (x + 10, y + 9)], fill, edge)


def checker(c, x0, y0, x1, y1, a, b, step=3):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            c.set(x, y, a if ((x - x0) // step + (y - y0) // step) % 2 == 0 else b)


def curved_arrow(c, left):
    """Undo (left) or redo (right): a hooked arrow."""
    if left:
        c.arc(9, 9, 4.5, -90, 90, BLUE, 2.0)
        c.line(9, 4, 4, 4, BLUE)
        c.line(9, 5, 4, 5, BLUE)
        c.line(9, 14, 7, 14, BLUE)
        c.line(9, 13, 7, 13, BLUE)
        arrow_head(c, 1, 4, 'left', BLUE, 3)
    else:
        c.arc(6, 9, 4.5, 90, 270, BLUE, 2.0)
        c.line(6, 4, 11, 4, BLUE)
        c.line(6, 5, 11, 5, BLUE)
        c.line(6, 14, 8, 14, BLUE)
        c.line(6, 13, 8, 13, BLUE)
        arrow_head(c, 14, 4, 'right', BLUE, 3)

# ---------------------------------------------------------------- pictures


def pic_open():
    c = Canvas(16, 16)
    c.shape([(1, 4), (5, 4), (6, 5), (13, 5), (13, 13), (1, 13)], DKYELLOW, BLACK)
    c.shape([(3, 8), (15, 8), (13, 13), (1, 13)], YELLOW, BLACK)
    arrow_head(c, 12, 1, 'up', GREEN, 2)
    c.line(12, 3, 12, 6, GREEN)
    return c


def floppy(c):
    c.shape([(1, 1), (13, 1), (15, 3), (15, 15), (1, 15)], BLUE, DKBLUE)
    c.rect(4, 2, 11, 6, WHITE)
    c.rect(9, 3, 10, 5, DKBLUE)
    c.rect(3, 9, 13, 15, LTGREY)
    c.line(4, 11, 12, 11, GREY)
    c.line(4, 13, 12, 13, GREY)


def pic_save():
    c = Canvas(16, 16)
    floppy(c)
    return c


def pic_cut():
    c = Canvas(16, 16)
    c.line(5, 1, 10, 9, DKGREY)
    c.line(6, 1, 11, 9, GREY)
    c.line(10, 1, 5, 9, DKGREY)
    c.line(9, 1, 4, 9, GREY)
    c.ring(4.5, 12, 2.5, RED, 1.5)
    c.ring(11.5, 12, 2.5, RED, 1.5)
    return c


def pic_copy():
    c = Canvas(16, 16)
    page(c, 1, 1, 9, 10)
    page(c, 6, 5, 9, 10)
    return c


def pic_paste():
    c = Canvas(16, 16)
    c.rect(1, 2, 11, 15, BROWN)
    c.frame(1, 2, 11, 15, BLACK)
    c.rect(4, 1, 8, 3, LTGREY)
    c.frame(4, 1, 8, 3, BLACK)
    page(c, 6, 5, 9, 10)
    return c


def pic_delete():
    c = Canvas(16, 16)
    for d in (-1, 0, 1):
        c.line(2 + d, 2, 13 + d, 13, RED)
        c.line(13 + d, 2, 2 + d, 13, RED)
    return c


def pic_view_all():
    """View all: the scene fitted into the view, corner brackets around it."""
    c = Canvas(16, 16)
    cube(c, 4, 4, 5)
    for (x, y, dx, dy) in ((0, 0, 1, 1), (15, 0, -1, 1), (0, 15, 1, -1), (15, 15, -1, -1)):
        c.line(x, y, x + 4 * dx, y, BLACK)
        c.line(x, y, x, y + 4 * dy, BLACK)
    return c


def pic_new_project():
    c = Canvas(16, 16)
    page(c, 3, 1, 10, 14, lines=False)
    c.line(11, 9, 11, 13, GREEN)
    c.line(9, 11, 13, 11, GREEN)
    return c


def pic_save_as():
    c = Canvas(16, 16)
    floppy(c)
    c.line(9, 14, 15, 8, YELLOW)
    c.line(10, 14, 15, 9, DKYELLOW)
    c.set(9, 15, BLACK)
    return c


def pic_export():
    c = Canvas(16, 16)
    page(c, 1, 1, 9, 14)
    c.rect(7, 7, 12, 8, GREEN)
    arrow_head(c, 15, 7, 'right', GREEN, 3)
    return c


def pic_render():
    """Render: a lit sphere."""
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            d = ((x - 8) ** 2 + (y - 8) ** 2) ** 0.5
            if d <= 6.5:
                light = max(0.0, 1.0 - (((x - 6) ** 2 + (y - 5.5) ** 2) ** 0.5) / 9.0)
                v = int(60 + 195 * light)
                c.set(x, y, (v // 3, v // 2, v, 255))
    c.ring(8, 8, 6.5, DKBLUE)
    c.rect(6, 5, 6, 5, WHITE)
    return c


def pic_translate():
    """Translate: arrows in four directions."""
    c = Canvas(16, 16)
    c.line(3, 7, 12, 7, BLACK)
    c.line(3, 8, 12, 8, BLACK)
    c.line(7, 3, 7, 12, BLACK)
    c.line(8, 3, 8, 12, BLACK)
    arrow_head(c, 0, 7, 'left', RED, 3)
    arrow_head(c, 15, 7, 'right', RED, 3)
    arrow_head(c, 7, 0, 'up', GREEN, 3)
    arrow_head(c, 7, 15, 'down', GREEN, 3)
    return c


def pic_widen():
    """Widen the range: arrows pointing away from each other."""
    c = Canvas(16, 16)
    c.rect(4, 7, 11, 8, BLACK)
    arrow_head(c, 0, 7, 'left', BLACK, 4)
    arrow_head(c, 15, 7, 'right', BLACK, 4)
    return c


def pic_narrow():
    """Narrow the range: arrows pointing at each other."""
    c = Canvas(16, 16)
    c.rect(0, 7, 2, 8, BLACK)
    c.rect(13, 7, 15, 8, BLACK)
    arrow_head(c, 7, 7, 'right', BLACK, 4)
    arrow_head(c, 8, 7, 'left', BLACK, 4)
    return c


def pic_follow():
    """Follow: the eye tied to the object, a chain between them."""
    c = Canvas(16, 16)
    eye(c, 6, 12)
    cube(c, 7, 0, 6, RED, (240, 150, 150, 255), DKRED)
    c.line(7, 8, 10, 5, DKGREY, dash=1)
    c.line(8, 9, 11, 6, DKGREY, dash=1)
    return c


def pic_orientate():
    """Orientate: a turning arrow about an axis."""
    c = Canvas(16, 16)
    c.arc(8, 8, 5.5, 30, 330, BLUE, 2.0)
    arrow_head(c, 14, 3, 'up', BLUE, 3)
    c.disc(8, 8, 1.5, BLACK)
    return c


def pic_fetch():
    """Fetch selected: the object comes to the eye."""
    c = Canvas(16, 16)
    cube(c, 8, 0, 6, RED, (240, 150, 150, 255), DKRED)
    eye(c, 6, 12)
    c.line(9, 9, 4, 9, GREEN)
    arrow_head(c, 2, 9, 'left', GREEN, 2)
    return c


def pic_find():
    """Find selected: a magnifying glass on the object."""
    c = Canvas(16, 16)
    cube(c, 1, 1, 6, RED, (240, 150, 150, 255), DKRED)
    c.ring(8, 8, 4, BLACK, 1.5)
    for d in (0, 1):
        c.line(11 + d, 11, 15, 15 - d, DKGREY)
    return c


def pic_sensor_scale():
    """Sensor scale: the sensor and a gauge."""
    c = Canvas(16, 16)
    sensor(c, 0, 9)
    c.arc(10, 8, 5.5, 0, 180, BLACK, 1.0)
    for a in (20, 60, 100, 140):
        import math
        x = 10 + 5.5 * math.cos(math.radians(a))
        y = 8 - 5.5 * math.sin(math.radians(a))
        c.set(int(round(x)), int(round(y)), BLACK)
    c.line(10, 8, 13, 4, RED)
    c.rect(9, 7, 11, 8, BLACK)
    return c


def pic_arrow_up():
    """A small up arrow for the spin buttons beside a maximum field."""
    c = Canvas(12, 7)
    arrow_head(c, 5, 1, 'up', BLACK, 4)
    return c


def pic_arrow_down():
    """A small down arrow for the spin buttons beside a maximum field."""
    c = Canvas(12, 7)
    arrow_head(c, 5, 5, 'down', BLACK, 4)
    return c


def pointer(c, x, y, fill=WHITE):
    """A small mouse pointer with its tip at (x, y)."""
    pts = [(x, y), (x, y + 9), (x + 2, y + 7), (x + 4, y + 11), (x + 5, y + 10),
           (x + 3, y + 6.5), (x + 6, y + 6.5)]
    c.poly(pts, fill)
    c.outline(pts, BLACK)


def pic_pick_many():
    """Pick many: three selected items and the pointer."""
    c = Canvas(16, 16)
    for (x, y) in ((1, 1), (7, 1), (1, 7)):
        c.rect(x, y, x + 4, y + 4, RED)
        c.frame(x, y, x + 4, y + 4, DKRED)
    pointer(c, 8, 5)
    return c


def pic_pick_single():
    """Pick single: one selected item and the pointer."""
    c = Canvas(16, 16)
    c.rect(1, 1, 6, 6, RED)
    c.frame(1, 1, 6, 6, DKRED)
    c.frame(9, 1, 13, 5, GREY)
    c.frame(1, 9, 5, 13, GREY)
    pointer(c, 8, 5)
    return c


def pic_scale():
    """Scale: a small square grown into a large one."""
    c = Canvas(16, 16)
    c.frame(1, 5, 10, 14, BLACK)
    c.rect(1, 11, 4, 14, BLUE)
    c.line(4, 11, 13, 2, GREEN)
    arrow_head(c, 14, 1, 'up', GREEN, 2)
    return c


def pic_colour():
    """Colour: a palette with paint spots."""
    c = Canvas(16, 16)
    c.disc(8, 8, 7, (230, 200, 150, 255))
    c.ring(8, 8, 7, BROWN)
    c.disc(10, 11, 1.6, CLEAR)
    for (x, y, col) in ((5, 5, RED), (9, 4, YELLOW), (12, 7, BLUE), (4, 10, GREEN)):
        c.disc(x, y, 1.5, col)
    return c


def pic_undo():
    c = Canvas(16, 16)
    curved_arrow(c, True)
    return c


def pic_redo():
    c = Canvas(16, 16)
    curved_arrow(c, False)
    return c


def pic_deselect_all():
    """Deselect all: an empty dashed selection frame, crossed out."""
    c = Canvas(16, 16)
    c.line(1, 1, 14, 1, BLACK, dash=2)
    c.line(1, 14, 14, 14, BLACK, dash=2)
    c.line(1, 1, 1, 14, BLACK, dash=2)
    c.line(14, 1, 14, 14, BLACK, dash=2)
    for d in (0, 1):
        c.line(4 + d, 4, 11 + d, 11, RED)
        c.line(11 + d, 4, 4 + d, 11, RED)
    return c


def pic_about_banner():
    """The About window's picture: the program's name over a world."""
    w, h = 324, 140
    c = Canvas(w, h)
    horizon = 78
    for y in range(h):
        for x in range(w):
            if y < horizon:
                t = y / horizon
                c.set(x, y, (int(40 + 90 * t), int(70 + 110 * t), int(140 + 100 * t), 255))
            else:
                t = (y - horizon) / (h - horizon)
                c.set(x, y, (int(60 + 30 * t), int(110 + 40 * t), int(60 + 20 * t), 255))
    # A floor grid in perspective, vanishing at the centre of the horizon.
    vx = w // 2
    for k in range(-12, 13):
        c.line(vx, horizon, vx + k * 40, h - 1, (150, 200, 150, 255))
    y, step = horizon + 3, 3
    while y < h:
        c.line(0, y, w - 1, y, (150, 200, 150, 255))
        step += 2
        y += step
    cube(c, 40, 86, 24)
    cube(c, 250, 90, 18, RED, (240, 150, 150, 255), DKRED)
    c.shape([(200, 120), (214, 92), (228, 120)], YELLOW, DKYELLOW)
    c.disc(280, 24, 10, (255, 240, 170, 255))
    c.text(54, 14, 'KELMORA', BLACK, 5)
    c.text(52, 12, 'KELMORA', WHITE, 5)
    c.text(86, 56, 'WORLD BUILDER', DKBLUE, 2)
    return c


def pic_emblem():
    """The program's emblem: a cube standing on a grid, with an axis."""
    c = Canvas(32, 32)
    for k in range(0, 32, 4):
        c.line(k, 24, 16 + (k - 16) // 2, 16, LTGREY)
    for y in (18, 21, 24, 28):
        c.line(0, y, 31, y, LTGREY)
    cube(c, 8, 6, 13)
    axes(c, 4, 27, 6)
    return c


def pic_vertex_edit():
    """Vertex editing: a triangle whose corners are picked."""
    c = Canvas(16, 16)
    pts = [(2, 13), (8, 2), (14, 13)]
    c.outline(pts, DKGREY)
    for x, y in pts:
        c.rect(x - 1, y - 1, x + 1, y + 1, RED)
    return c


def pic_poly_edit():
    """Polygon editing: a filled polygon with its edges."""
    c = Canvas(16, 16)
    pts = [(1, 13), (5, 3), (12, 1), (15, 10), (8, 14)]
    c.shape(pts, GREEN, DKGREEN)
    return c


def pic_object_edit():
    """Object editing: a whole solid object."""
    c = Canvas(16, 16)
    cube(c, 1, 1, 9)
    return c


def pic_texture_edit():
    """Texture editing: a checked image on a face."""
    c = Canvas(16, 16)
    checker(c, 1, 1, 14, 14, RED, YELLOW, 3)
    c.frame(1, 1, 14, 14, BLACK)
    return c


# id: (command, drawing)
PICTURES = {
    1: ('Open project', pic_open),
    2: ('Save project', pic_save),
    3: ('Cut entity', pic_cut),
    4: ('Copy entity', pic_copy),
    5: ('Paste entity', pic_paste),
    6: ('Delete entity', pic_delete),
    7: ('View all', pic_view_all),
    8: ('New project (menu command, no toolbar button)', pic_new_project),
    9: ('Save project as (menu command)', pic_save_as),
    10: ('Export project (menu command)', pic_export),
    11: ('Render (menu command)', pic_render),
    12: ('Translate (menu command)', pic_translate),
    13: ('Widen the scale range', pic_widen),
    14: ('Narrow the scale range', pic_narrow),
    15: ('Toggle follow on - follow off', pic_follow),
    16: ('Orientate (menu command)', pic_orientate),
    17: ('Fetch selected', pic_fetch),
    18: ('Find selected', pic_find),
    19: ('Sensor scale', pic_sensor_scale),
    20: ('Pick many (the pick toggle when down)', pic_pick_many),
    21: ('Scale (menu command)', pic_scale),
    22: ('About window picture', pic_about_banner),
    23: ('Colour (menu command)', pic_colour),
    24: ('Undo', pic_undo),
    25: ('Redo', pic_redo),
    26: ('Deselect all', pic_deselect_all),
    27: ('Pick single (the pick toggle when up)', pic_pick_single),
    28: ('The program emblem (About window)', pic_emblem),
    29: ('Raise a maximum (Sensor Scale window)', pic_arrow_up),
    30: ('Lower a maximum (Sensor Scale window)', pic_arrow_down),
    101: ('Vertex edit mode', pic_vertex_edit),
    102: ('Polygon edit mode', pic_poly_edit),
    103: ('Object edit mode', pic_object_edit),
    104: ('Texture edit mode', pic_texture_edit),
}

# ---------------------------------------------------------------- cursors


def cursor_base():
    """A 32 x 32 cursor: the arrow at the top left (hot spot 0, 0) and room
    for a badge at the bottom right."""
    c = Canvas(32, 32)
    pts = [(0, 0), (0, 15), (4, 11), (7, 18), (9, 17), (6, 10.5), (11, 10.5)]
    c.poly(pts, WHITE)
    c.outline(pts, BLACK)
    return c


def badge_no_drop(c):
    c.disc(22, 22, 7, WHITE)
    c.ring(22, 22, 6, RED, 2.0)
    for d in (-1, 0):
        c.line(18 + d, 18, 26 + d, 26, RED)


def badge_plus(c):
    """The drop sign: a small plus in a box, beside the arrow."""
    c.rect(12, 14, 20, 22, WHITE)
    c.frame(12, 14, 20, 22, BLACK)
    c.rect(16, 16, 16, 20, BLACK)
    c.rect(14, 18, 18, 18, BLACK)


def cur_no_drop():
    c = cursor_base()
    badge_no_drop(c)
    return c


def cur_window():
    c = cursor_base()
    window_icon(c, 17, 19, 13, 11)
    return c


def cur_window_on_view():
    c = cursor_base()
    window_icon(c, 12, 20, 11, 9)
    eye(c, 25, 24)
    badge_plus(c)
    return c


def cur_object():
    c = cursor_base()
    cube(c, 17, 17, 9)
    return c


def cur_object_on_object():
    """An Object dropped on an Object: a small cube hung under a large one."""
    c = cursor_base()
    cube(c, 17, 12, 8)
    c.line(22, 25, 22, 27, BLACK)
    cube(c, 19, 25, 4, RED, (240, 150, 150, 255), DKRED)
    badge_plus(c)
    return c


def cur_drag():
    c = cursor_base()
    c.line(15, 18, 30, 18, BLACK, dash=2)
    c.line(15, 30, 30, 30, BLACK, dash=2)
    c.line(15, 18, 15, 30, BLACK, dash=2)
    c.line(30, 18, 30, 30, BLACK, dash=2)
    return c


def cur_environment():
    c = cursor_base()
    globe(c, 23, 23, 7)
    return c


def cur_light():
    c = cursor_base()
    bulb(c, 23, 21)
    return c


def cur_view():
    c = cursor_base()
    eye(c, 23, 24)
    return c


def cur_sensor():
    c = cursor_base()
    sensor(c, 16, 20)
    return c


def cur_object_on_environment():
    """An Object freed onto the environment: a cube above the globe."""
    c = cursor_base()
    globe(c, 24, 25, 6)
    cube(c, 19, 12, 6)
    badge_plus(c)
    return c


def cur_axis():
    c = cursor_base()
    axes(c, 22, 26, 8)
    return c


def cur_polygon():
    c = cursor_base()
    triangle(c, 18, 19)
    return c


def cur_path_node():
    c = cursor_base()
    c.line(14, 28, 30, 22, DKGREEN, dash=2)
    c.rect(20, 22, 25, 27, ORANGE)
    c.frame(20, 22, 25, 27, DKRED)
    return c


def cur_path():
    c = cursor_base()
    path_curve(c, 17, 20)
    return c


# id: (meaning while dragging in the object manager, drawing)
CURSORS = {
    1010: ('outside the panel or over no entity row: nothing to drop', cur_no_drop),
    1020: ('dragging a 3D window', cur_window),
    1030: ('a 3D window over a viewpoint: show that viewpoint', cur_window_on_view),
    1040: ('dragging an Object', cur_object),
    1050: ('an Object over an Object: make it its child', cur_object_on_object),
    1060: ('dragging (no kind)', cur_drag),
    1070: ('dragging the Environment', cur_environment),
    1080: ('dragging a Light', cur_light),
    1090: ('dragging a viewpoint', cur_view),
    1100: ('dragging a Sensor', cur_sensor),
    1110: ('an Object over the Environment: free it from its parents', cur_object_on_environment),
    1120: ('dragging an Axis', cur_axis),
    1130: ('dragging a Polygon', cur_polygon),
    1140: ('dragging a Path node', cur_path_node),
    1150: ('dragging a Path', cur_path),
}

# ---------------------------------------------------------------- bitmaps


def kind_bitmap(draw):
    c = Canvas(16, 16, WHITE)
    draw(c)
    return c


KIND_BITMAPS = {
    'iobject.bmp': lambda c: cube(c, 1, 2, 8),
    'ilight.bmp': lambda c: bulb(c, 7, 6),
    'isensor.bmp': lambda c: sensor(c, 1, 5),
    'iview.bmp': lambda c: eye(c, 7, 8),
    'ipath.bmp': lambda c: path_curve(c, 2, 4),
    'ipathnod.bmp': lambda c: (c.rect(4, 4, 10, 10, ORANGE), c.frame(4, 4, 10, 10, DKRED)),
    'ipoly.bmp': lambda c: triangle(c, 2, 3),
    'iaxis.bmp': lambda c: axes(c, 6, 10, 6),
    'ienviro.bmp': lambda c: globe(c, 7, 7, 6),
    'iwindow.bmp': lambda c: window_icon(c, 1, 3, 13, 10),
    'itexture.bmp': lambda c: (checker(c, 2, 2, 12, 12, RED, YELLOW, 2), c.frame(2, 2, 12, 12, BLACK)),
    'iuv.bmp': lambda c: (c.line(2, 12, 12, 12, RED), c.line(2, 12, 2, 2, GREEN),
                          c.text(4, 2, 'UV', BLUE)),
}


def hsl_to_rgb(h, s, l):
    """The colour window's own conversion of hue, saturation and lightness
    (0..255 each), so the chart shows what a pick there gives."""
    f = (h % 42.5) / 42.5 * 255.0
    sector = int(h / 42.5)
    if sector == 6:
        sector = 0
    r, g, b = [(255, 0, f), (int(255 - f), 0, 255), (0, f, 255),
               (0, 255, int(255 - f)), (f, 255, 0), (255, int(255 - f), 0)][sector]
    ch = [float(r), float(g), float(b)]
    if l < 128:
        k = l / 128.0
        ch = [float(int(v * k)) for v in ch]
    else:
        k = (l - 128) / 128.0
        ch = [v + (255 - v) * k for v in ch]
    k = (s - 255) / 255.0
    ch = [v + (v - l) * k for v in ch]
    return tuple(max(0, min(255, int(v))) for v in ch)


def colour_chart(w=128, h=128):
    """Hue 255 at the left edge to 0 at the right; saturation 255 at the
    top to 0 at the bottom; lightness 128."""
    c = Canvas(w, h, WHITE)
    for y in range(h):
        s = 255 - y * 255 // (h - 1)
        for x in range(w):
            hue = 255 - x * 255 // (w - 1)
            c.set(x, y, hsl_to_rgb(hue, s, 128) + (255,))
    return c

# ---------------------------------------------------------------- output


def outputs():
    """(relative path, bytes) of every file this script writes."""
    files = []
    for pid, (_, draw) in sorted(PICTURES.items()):
        files.append((f'pictures/{pid}.png', png_bytes(draw())))
    for cid, (_, draw) in sorted(CURSORS.items()):
        files.append((f'cursors/{cid}.png', png_bytes(draw(), {'Hotspot': '0,0'})))
    for name, draw in sorted(KIND_BITMAPS.items()):
        files.append((f'bitmaps/{name}', bmp_bytes(kind_bitmap(draw))))
    files.append(('bitmaps/pal256.bmp', bmp_bytes(colour_chart())))
    files.append(('kelres.qrc', qrc_bytes()))
    return files


def qrc_bytes():
    """The resource list that embeds every picture and cursor under the
    prefixes the toolkit layer looks in (":/pictures/<id>.png",
    ":/cursors/<id>.png"), so no drawn file can be left out of it."""
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">']
    for prefix, table in (('pictures', PICTURES), ('cursors', CURSORS)):
        lines.append(f'<qresource prefix="/{prefix}">')
        for rid in sorted(table):
            lines.append(f'  <file alias="{rid}.png">{prefix}/{rid}.png</file>')
        lines.append('</qresource>')
    lines.append('</RCC>')
    return ('\n'.join(lines) + '\n').encode('ascii')


def main(argv):
    check = '--check' in argv
    return genfiles.update(ROOT, outputs(), check)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
