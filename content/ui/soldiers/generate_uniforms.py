#!/usr/bin/env python3
"""Draws the enemy uniform's two cloth pictures: blotched camouflage for single missions and the
same cloth with a light chest band for team matches, so the two sides' enemies read apart. The
material's colour tints them. Same bytes every run; commit the pictures after changing it.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kit"))
from generate_pictures import write_png  # noqa: E402

SIZE = 64
# Fixed blotch centres and radii, so the pattern never changes between runs.
BLOTCHES = [(8, 10, 7), (30, 6, 6), (52, 14, 8), (18, 30, 6), (42, 34, 7), (6, 50, 6),
            (28, 52, 8), (56, 50, 6), (36, 20, 4), (14, 42, 4)]


def cloth(x, y):
    # Blotches wrap around the edges so the cloth tiles without a seam.
    shade = 235
    for cx, cy, r in BLOTCHES:
        dx = min(abs(x - cx), SIZE - abs(x - cx))
        dy = min(abs(y - cy), SIZE - abs(y - cy))
        if math.hypot(dx, dy) < r:
            shade = 150
    weave = 8 if (int(x) + int(y)) % 4 == 0 else 0
    return shade - weave


def single(x, y):
    v = cloth(x, y)
    return (v, v, v, 255)


def team(x, y):
    if 26 <= y < 36:
        return (255, 255, 255, 255)
    return single(x, y)


def main():
    write_png(os.path.join(HERE, "uniform_single.png"), SIZE, single)
    write_png(os.path.join(HERE, "uniform_team.png"), SIZE, team)


if __name__ == "__main__":
    main()
