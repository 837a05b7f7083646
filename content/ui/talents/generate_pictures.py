#!/usr/bin/env python3
"""Draws the talents screen's pictures as RGBA PNG files next to this script: one badge per
talent (health, coins, bullets, rapid_fire, rapid_reload, veteran), the tile's spin
highlight and its lock cover. Plain Python, the menu pictures' shapes: the same script always
gives the same bytes. Run it after changing it and commit the pictures.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "uigen"))
from pictures import (Canvas, arc, circle, ellipse, inside_poly, rounded_rect,  # noqa: E402
                      strokes, subtract, union, vertical)

S = 256  # badges; the popup shows them at 345 x 345


def polygon(pts):
    """Signed distance to a closed polygon (negative inside)."""
    closed = pts + [pts[0]]

    def f(x, y):
        d = min(math.hypot(*_closest(x, y, a, b)) for a, b in zip(closed, closed[1:]))
        return -d if inside_poly(x, y, closed) else d
    return f


def _closest(x, y, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy or 1)))
    return x - a[0] - t * dx, y - a[1] - t * dy


def badge(top, bottom, ring):
    c = Canvas(S, S)
    c.paint(circle(S / 2, S / 2, S / 2 - 4), vertical(top, bottom, 0, S))
    c.paint(subtract(circle(S / 2, S / 2, S / 2 - 4), circle(S / 2, S / 2, S / 2 - 14)), ring)
    return c


def health():
    c = badge((150, 40, 44), (80, 16, 20), (250, 120, 120))
    cross = union(rounded_rect(100, 56, 156, 200, 10), rounded_rect(56, 100, 200, 156, 10))
    c.paint(cross, (255, 255, 255))
    return c


def coins():
    c = badge((140, 104, 20), (80, 56, 8), (255, 214, 90))
    for i, y in enumerate((176, 156, 136)):
        c.paint(ellipse(108, y, 52, 18), (255, 200, 60) if i % 2 == 0 else (230, 170, 40))
        c.paint(subtract(ellipse(108, y, 52, 18), ellipse(108, y - 3, 48, 14)), (150, 100, 20))
    c.paint(circle(170, 106, 48), (255, 214, 90))
    c.paint(subtract(circle(170, 106, 48), circle(170, 106, 38)), (190, 130, 30))
    c.paint(strokes([[(182, 86), (160, 86), (158, 104), (182, 108), (180, 126), (156, 126)],
                     [(170, 76), (170, 136)]], 8), (150, 100, 20))
    return c


def bullets():
    c = badge((60, 70, 84), (28, 32, 40), (200, 200, 210))
    for x in (84, 128, 172):
        c.paint(rounded_rect(x - 16, 110, x + 16, 200, 4), (210, 160, 60))
        c.paint(union(ellipse(x, 110, 16, 44), rounded_rect(x - 16, 100, x + 16, 112, 1)),
                (190, 110, 60), box=(x - 18, 60, x + 18, 114))
        c.paint(rounded_rect(x - 18, 186, x + 18, 200, 3), (170, 120, 40))
    return c


def rapid_fire():
    c = badge((40, 60, 140), (16, 24, 70), (120, 170, 255))
    bolt = [(146, 40), (76, 140), (122, 140), (104, 216), (184, 106), (136, 106), (160, 40)]
    c.paint(polygon(bolt), (255, 220, 80))
    return c


def rapid_reload():
    c = badge((30, 110, 80), (10, 56, 40), (120, 240, 170))
    c.paint(strokes([arc(128, 128, 66, -30, 235, 40)], 22), (255, 255, 255))
    # The head at the arc's end, pointing on along it.
    a = math.radians(235)
    px, py = 128 + 66 * math.cos(a), 128 + 66 * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)
    c.paint(polygon([(px + 34 * tx, py + 34 * ty), (px + 26 * ty, py - 26 * tx),
                     (px - 26 * ty, py + 26 * tx)]), (255, 255, 255))
    return c


def veteran():
    c = badge((96, 40, 120), (44, 16, 60), (220, 150, 255))
    pts = []
    for i in range(10):
        r = 86 if i % 2 == 0 else 36
        a = math.radians(-90 + i * 36)
        pts.append((128 + r * math.cos(a), 132 + r * math.sin(a)))
    c.paint(polygon(pts), (255, 214, 90))
    return c


def highlight():
    c = Canvas(S, S)
    outer = rounded_rect(14, 14, S - 14, S - 14, 30)
    c.paint(lambda x, y: outer(x, y) - 14,
            lambda x, y: (255, 200, 60, 255 * max(0.0, min(1.0, 1 - abs(outer(x, y)) / 14))))
    c.paint(subtract(outer, rounded_rect(24, 24, S - 24, S - 24, 22)), (255, 214, 90))
    return c


def locked():
    c = Canvas(S, S)
    c.paint(rounded_rect(4, 4, S - 4, S - 4, 28), (16, 20, 28, 225))
    c.paint(strokes([arc(128, 110, 36, 180, 360, 20) + [(164, 126)], [(92, 110), (92, 126)]],
                    16), (220, 220, 224))
    c.paint(rounded_rect(76, 122, 180, 196, 12), (250, 196, 60))
    c.paint(union(circle(128, 150, 10), rounded_rect(123, 150, 133, 178, 3)), (40, 40, 40))
    return c


def main():
    for name, draw in [("health", health), ("coins", coins), ("bullets", bullets),
                       ("rapid_fire", rapid_fire), ("rapid_reload", rapid_reload),
                       ("veteran", veteran), ("highlight", highlight), ("locked", locked)]:
        draw().save(os.path.join(HERE, name + ".png"))


if __name__ == "__main__":
    main()
