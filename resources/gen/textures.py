#!/usr/bin/env python3
"""Builds the sample world's pictures, which a designer puts on its objects
through the Texture window, under resources/world/ (the images directory,
ZIZIMAGES, of the sample world):

    brick.tga   64 x 64 red bricks in pale mortar, an uncompressed 24-bit
                Targa file (the renderer's own format)
    wood.bmp    64 x 64 brown wood grain, a 24-bit BMP file
    leaves.gif  64 x 64 green leaves on dark green, a GIF87a file with a
                global colour table

    python3 resources/gen/textures.py            # writes the files
    python3 resources/gen/textures.py --check    # fails when a file differs

Only the standard library is used and the output is the same on every run.
Sides are powers of two, as the renderer wants them.
"""

import math
import os
import struct
import sys

import genfiles

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'world')
SIDE = 64

MORTAR = (0xd8, 0xd0, 0xc0)
BRICK = (0xa0, 0x30, 0x20)
BRICK_DARK = (0x80, 0x24, 0x18)


def brick(x, y):
    """Rows of 8 pixels, bricks 16 wide, every other row shifted by half."""
    row = y // 8
    if y % 8 == 7:
        return MORTAR
    shift = 8 if row % 2 else 0
    if (x + shift) % 16 == 15:
        return MORTAR
    return BRICK if (row + (x + shift) // 16) % 2 == 0 else BRICK_DARK


def wood(x, y):
    """Rings that wander a little along the board."""
    t = 0.5 + 0.5 * math.sin((x + 3.0 * math.sin(y / 9.0)) / 3.2)
    return (int(0x8a + 0x30 * t), int(0x55 + 0x20 * t), int(0x25 + 0x10 * t))


LEAF_COLOURS = [(0x1e, 0x50, 0x1e), (0x3c, 0x8c, 0x28), (0x64, 0xb4, 0x3c), (0x28, 0x6e, 0x23)]


def leaves(x, y):
    """Colour index: pale leaves on dark ground, in a fixed scatter."""
    cell_x, cell_y = x // 16, y // 16
    cx = cell_x * 16 + 4 + (cell_y * 5 + cell_x * 3) % 8
    cy = cell_y * 16 + 4 + (cell_x * 7 + cell_y) % 8
    dx, dy = x - cx, y - cy
    if dx * dx + 2 * dy * dy < 20:
        return 2
    if dx * dx + 2 * dy * dy < 34:
        return 1
    return 0 if (x + 2 * y) % 7 else 3


def targa(pixel):
    """Uncompressed 24-bit, first stored row at the bottom (descriptor 0)."""
    head = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, SIDE, SIDE, 24, 0)
    body = bytearray()
    for y in range(SIDE - 1, -1, -1):
        for x in range(SIDE):
            r, g, b = pixel(x, y)
            body += bytes((b, g, r))
    return head + bytes(body)


def bmp(pixel):
    """24-bit BMP, bottom row first; 64 pixels make rows of whole words."""
    row = SIDE * 3
    size = 54 + row * SIDE
    head = b'BM' + struct.pack('<IHHI', size, 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, SIDE, SIDE, 1, 24, 0, row * SIDE, 2835, 2835, 0, 0)
    body = bytearray()
    for y in range(SIDE - 1, -1, -1):
        for x in range(SIDE):
            r, g, b = pixel(x, y)
            body += bytes((b, g, r))
    return head + info + bytes(body)


def lzw(indices, min_size):
    """GIF's variable-length LZW, least significant bit first."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = 0
    bits = 0

    def put(code, width):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xff)
            acc >>= 8
            bits -= 8

    width = min_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    put(clear, width)
    run = ()
    for k in indices:
        grown = run + (k,)
        if grown in table:
            run = grown
            continue
        put(table[run], width)
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            put(clear, width)
            width = min_size + 1
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
        run = (k,)
    if run:
        put(table[run], width)
    put(end, width)
    if bits:
        out.append(acc & 0xff)
    return bytes(out)


def gif(index, colours):
    """GIF87a, one image, a global table of 4 entries (2 bits)."""
    head = b'GIF87a' + struct.pack('<HHBBB', SIDE, SIDE, 0x80 | 0x10 | 1, 0, 0)
    table = b''.join(bytes(c) for c in colours)
    image = b',' + struct.pack('<HHHHB', 0, 0, SIDE, SIDE, 0)
    data = lzw([index(x, y) for y in range(SIDE) for x in range(SIDE)], 2)
    blocks = bytearray([2])
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return head + table + image + bytes(blocks) + b';'


def main(argv):
    check = '--check' in argv
    files = [('brick.tga', targa(brick)), ('wood.bmp', bmp(wood)),
             ('leaves.gif', gif(leaves, LEAF_COLOURS))]
    return genfiles.update(OUT, files, check)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
