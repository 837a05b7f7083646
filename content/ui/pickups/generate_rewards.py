#!/usr/bin/env python3
"""Draws the pick-up reward pictures (coin, grenade, health) as RGBA PNG files next to this
script. Plain Python: the same script always gives the same bytes. Run it after changing it
and commit the pictures.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kit"))
from generate_pictures import write_png  # noqa: E402

SIZE = 96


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
    write_png(os.path.join(HERE, name + ".png"), SIZE, fn)
