#!/usr/bin/env python3
"""Writes the seeds of fuzz_apptga (the application's Targa reader) into
seeds/apptga/: small Targa files of every kind the reader takes (true
colour of 2, 3 and 4 bytes a pixel, grey, colour-mapped, run-length coded,
top-first and bottom-first) and odd ones it must refuse or cut short
(a truncated header or pixel run, a colour-map index past the map, an
unsupported type or pixel size, an identification field past the end).

Run from anywhere: python3 tests/fuzz/make_apptga_seeds.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "apptga")


def header(kind, width, height, bits, *, map_length=0, entry_bits=0, id_length=0, top=False):
    """The 18 header bytes: identification length, map type, image type,
    map origin and length, entry size, image origin, size, pixel size and
    the descriptor (bit 5: the first stored row is the top one)."""
    return struct.pack("<BBBHHBHHHHBB", id_length, 1 if map_length else 0, kind, 0, map_length,
                       entry_bits, 0, 0, width, height, bits, 0x20 if top else 0)


def bgr(r, g, b):
    return bytes((b, g, r))


def gradient(width, height, pixel):
    """Pixel data of a small gradient, pixel(x, y) giving each stored pixel."""
    return b"".join(pixel(x, y) for y in range(height) for x in range(width))


def seeds():
    rgb = lambda x, y: bgr(30 * x % 256, 60 * y % 256, 200)
    yield "plain24.tga", header(2, 4, 3, 24) + gradient(4, 3, rgb)
    yield "top32.tga", header(2, 3, 2, 32, top=True) + gradient(3, 2, lambda x, y: bgr(90 * x, 200 * y, 7) + b"\xff")
    # 16 bits: five of red, green and blue each (A RRRRR GG GGG BBBBB).
    yield "rgb16.tga", header(2, 2, 2, 16) + struct.pack("<4H", 0x7C00, 0x03E0, 0x001F, 0xFFFF)
    yield "grey8.tga", header(3, 4, 2, 8) + bytes(range(0, 256, 32))
    # Colour-mapped, with an identification field to pass over.
    ident = b"apptga seed"
    palette = bgr(255, 0, 0) + bgr(0, 255, 0) + bgr(0, 0, 255) + bgr(255, 255, 255)
    yield "mapped8.tga", (header(1, 4, 2, 8, map_length=4, entry_bits=24, id_length=len(ident)) + ident
                          + palette + bytes((0, 1, 2, 3, 3, 2, 1, 0)))
    yield "mapped16.tga", (header(1, 2, 2, 8, map_length=2, entry_bits=16) + struct.pack("<2H", 0x7C00, 0x001F)
                           + bytes((0, 1, 1, 0)))
    # Run-length: a repeat packet running across rows, then raw packets.
    rle = bytes((0x80 | 6,)) + bgr(10, 20, 30) + bytes((7,)) + gradient(8, 1, rgb)
    yield "rle24.tga", header(10, 5, 3, 24) + rle
    yield "rle_mapped.tga", (header(9, 4, 4, 8, map_length=4, entry_bits=24) + palette
                             + bytes((0x80 | 7, 1, 3, 0, 1, 2, 3, 0x80 | 3, 2)))
    # A repeat packet longer than the pixels left: its tail is dropped.
    yield "rle_overrun.tga", header(10, 2, 2, 24, top=True) + bytes((0x80 | 127,)) + bgr(1, 2, 3) + b"tail"

    # Odd files.
    yield "short_header.tga", header(2, 4, 3, 24)[:10]
    yield "rle_cut.tga", header(10, 16, 16, 24) + bytes((0x80 | 127,)) + bgr(9, 9, 9) + bytes((3,)) + bgr(1, 1, 1)
    yield "pixels_cut.tga", header(2, 4, 3, 24) + gradient(4, 3, rgb)[:-5]
    yield "map_index_past.tga", (header(1, 2, 1, 8, map_length=2, entry_bits=24) + bgr(1, 1, 1) + bgr(2, 2, 2)
                                 + bytes((1, 9)))
    yield "type11.tga", header(11, 2, 2, 8) + bytes(4)
    yield "pixel40.tga", header(2, 2, 2, 40) + bytes(20)
    yield "ident_past_end.tga", header(2, 1, 1, 24, id_length=200) + bgr(1, 2, 3)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
