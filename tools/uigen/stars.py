#!/usr/bin/env python3
"""Draws the rating panels' stars: the rim of an empty star and a filled star, both white so
each Image's colour tints them.

    python3 tools/uigen/stars.py        # writes content/ui/pictures/star_empty.png, star_filled.png

Plain Python with tools/common's PNG writer: the same script always gives the same bytes. Run it
after changing it and commit the pictures.
"""
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from common.png import write_png  # noqa: E402
from sdf import cover, polygon  # noqa: E402

OUT = os.path.join(ROOT, "content", "ui", "pictures")
SIZE = 128
POINTS = 5
OUTER = 0.47   # tip radius, a share of the size
INNER = 0.19   # radius of the notches between the tips
RIM = 5.0      # the empty star's rim, in pixels


def star_polygon(size):
    """Ten corners, tips and notches in turn, the first tip straight up; the star sits a
    little low so it looks centred (its tips reach higher than its feet)."""
    cx, cy = size / 2, size / 2 + size * 0.035
    pts = []
    for i in range(2 * POINTS):
        r = (OUTER if i % 2 == 0 else INNER) * size
        a = -math.pi / 2 + i * math.pi / POINTS
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def filled(pts):
    star = polygon(pts)

    def pixel(x, y):
        a = cover(star(x, y))
        return (255, 255, 255, int(round(a * 255)))
    return pixel


def empty(pts):
    """The rim alone, clear inside: laid over a dark star of the filled shape it makes the
    empty state."""
    star = polygon(pts)

    def pixel(x, y):
        d = star(x, y)
        a = cover(d) * (1.0 - cover(d + RIM))  # within RIM pixels inside the edge
        return (255, 255, 255, int(round(a * 255)))
    return pixel


if __name__ == "__main__":
    pts = star_polygon(SIZE)
    write_png(os.path.join(OUT, "star_filled.png"), SIZE, filled(pts))
    write_png(os.path.join(OUT, "star_empty.png"), SIZE, empty(pts))
