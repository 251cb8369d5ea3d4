#!/usr/bin/env python3
"""Draws the two 14 x 14 paging-arrow glyphs (assets/arrow_left.png, assets/arrow_right.png).

A pale-blue triangle with soft edges: each pixel's coverage comes from 8 x 8 sub-samples, so the
edges fade out instead of stepping. Writes plain RGBA PNGs with nothing but the standard library.
Run from anywhere: python3 scripts/make_arrows.py
"""
import os
import struct
import zlib

SIZE = 14
COLOUR = (212, 228, 255)
SUB = 8

# The right-pointing triangle in pixel units; the left one is its mirror image.
TRIANGLE = ((3.0, 1.5), (11.5, 7.0), (3.0, 12.5))


def inside(px, py, tri):
    (x1, y1), (x2, y2), (x3, y3) = tri

    def side(ax, ay, bx, by):
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax)

    d1, d2, d3 = side(x1, y1, x2, y2), side(x2, y2, x3, y3), side(x3, y3, x1, y1)
    has_neg = d1 < 0 or d2 < 0 or d3 < 0
    has_pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (has_neg and has_pos)


def render(mirror):
    tri = tuple(((SIZE - x) if mirror else x, y) for x, y in TRIANGLE)
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type 0 for each scanline
        for x in range(SIZE):
            hits = sum(inside(x + (i + 0.5) / SUB, y + (j + 0.5) / SUB, tri)
                       for i in range(SUB) for j in range(SUB))
            alpha = round(255 * hits / (SUB * SUB))
            row += bytes(COLOUR) + bytes([alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    assets = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    for name, mirror in (("arrow_left.png", True), ("arrow_right.png", False)):
        with open(os.path.join(assets, name), "wb") as f:
            f.write(png(render(mirror)))


if __name__ == "__main__":
    main()
