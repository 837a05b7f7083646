#!/usr/bin/env python3
"""Draws the pick-up reward pictures (coin, grenade, health) as RGBA PNG files next to this
script. Plain Python: the same script always gives the same bytes. Run it after changing it
and commit the pictures.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 96


def write_png(path, pixel):
    rows = []
    for y in range(SIZE):
        row = bytearray(b"\x00")
        for x in range(SIZE):
            row += bytes(pixel(x + 0.5, y + 0.5))
        rows.append(bytes(row))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def edge(d):
    """1 inside (d < 0), fading over one pixel."""
    return max(0.0, min(1.0, 0.5 - d))


def rgba(color, a):
    return (color[0], color[1], color[2], int(round(255 * a)))


def coin(x, y):
    c = SIZE / 2
    r = math.hypot(x - c, y - c)
    outer = edge(r - 40)
    if outer <= 0:
        return (0, 0, 0, 0)
    inner = edge(r - 30)
    # A raised rim and a darker face with a bar across.
    face = (214, 160, 20) if abs(y - c) > 5 or abs(x - c) > 16 else (255, 236, 120)
    col = face if inner > 0.5 else (255, 205, 40)
    return rgba(col, outer)


def grenade(x, y):
    c = SIZE / 2
    body = edge(math.hypot((x - c) / 28, (y - c - 8) / 34) * 30 - 30)
    cap = edge(max(abs(x - c) - 9, abs(y - 18) - 7))
    lever = edge(max(abs(x - c - 14) - 4, abs(y - 30) - 14))
    if cap > 0 or lever > 0:
        return rgba((170, 170, 170), max(cap, lever))
    if body <= 0:
        return (0, 0, 0, 0)
    band = abs(y - c - 8) < 3
    return rgba((60, 80, 40) if not band else (40, 55, 28), body)


def health(x, y):
    c = SIZE / 2
    box = edge(max(abs(x - c) - 40, abs(y - c) - 40))
    if box <= 0:
        return (0, 0, 0, 0)
    cross = max(edge(max(abs(x - c) - 10, abs(y - c) - 28)), edge(max(abs(x - c) - 28, abs(y - c) - 10)))
    col = (220, 40, 40) if cross > 0.5 else (245, 245, 245)
    return rgba(col, box)


for name, fn in (("coin", coin), ("grenade", grenade), ("health", health)):
    write_png(os.path.join(HERE, name + ".png"), fn)
