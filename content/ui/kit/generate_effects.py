#!/usr/bin/env python3
"""Draws the shot effects' pictures (muzzle flash star, smoke puff, bullet hole, melee
scratch, tracer streak) as RGBA PNG files next to this script. Plain Python and no random
source: the same script always gives the same bytes. Run it after changing it and commit the
pictures.
"""
import math
import os

from generate_pictures import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 64
C = SIZE / 2


def clamp(v):
    return max(0, min(255, int(round(v))))


def flash(x, y):
    # A six-pointed star with a hot core.
    dx, dy = (x - C) / C, (y - C) / C
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    rays = abs(math.cos(3 * a)) ** 6
    reach = 0.35 + 0.6 * rays
    v = max(0.0, 1 - r / reach) ** 1.5 + max(0.0, 1 - r / 0.3) ** 2
    v = min(1.0, v)
    return (255, clamp(200 + 55 * v), clamp(120 + 120 * v), clamp(255 * v))


def smoke(x, y):
    dx, dy = (x - C) / C, (y - C) / C
    r = math.hypot(dx, dy)
    wobble = 0.08 * math.sin(5 * math.atan2(dy, dx))
    v = max(0.0, 1 - r / (0.9 + wobble)) ** 1.6
    return (255, 255, 255, clamp(220 * v))


def bullet_mark(x, y):
    dx, dy = (x - C) / C, (y - C) / C
    r = math.hypot(dx, dy)
    # A dark hole with a wide scorched ring: it has to read on a pale wall from across the range.
    if r < 0.32:
        return (8, 7, 6, 255)
    ring = max(0.0, 1 - (r - 0.32) / 0.5) ** 0.7
    cracks = abs(math.cos(4 * math.atan2(dy, dx) + 0.4)) ** 12 * max(0.0, 1 - r)
    v = min(1.0, ring * 0.85 + cracks)
    return (22, 20, 18, clamp(245 * v))


def scratch(x, y):
    v = 0.0
    for k in range(3):
        offset = (k - 1) * 0.22
        d = abs((y - C) / C - offset - 0.15 * (x - C) / C)
        v = max(v, max(0.0, 1 - d / 0.06) * max(0.0, 1 - abs((x - C) / C) ** 4))
    return (70, 64, 58, clamp(220 * v))


def tracer(x, y):
    across = abs((x - C) / C)
    v = max(0.0, 1 - across) ** 2
    return (255, clamp(210 + 45 * v), clamp(140 + 100 * v), clamp(255 * v))


def main():
    for name, pixel in [("muzzle_flash", flash), ("smoke", smoke), ("bullet_mark", bullet_mark),
                        ("scratch", scratch), ("tracer", tracer)]:
        write_png(os.path.join(HERE, name + ".png"), SIZE, pixel)


if __name__ == "__main__":
    main()
