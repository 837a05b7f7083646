#!/usr/bin/env python3
"""Draws the front end's pictures (splash, menu backdrop) as PNG files next to this script.

Plain Python, no image libraries: the same script always gives the same bytes. Run it
after changing it and commit the pictures.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
from common.png import save_rows  # noqa: E402


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(edge0, edge1, x):
    t = max(0.0, min(1.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def scene(width, height, accent_strength):
    top, bottom = (11, 19, 32), (29, 59, 74)
    orange = (224, 122, 31)
    cx, cy = width * 0.68, height * 0.46
    radius = height * 0.30
    rows = []
    for y in range(height):
        row = bytearray()
        base = mix(top, bottom, y / (height - 1))
        for x in range(width):
            c = base
            # Scope rings and cross hairs, faint, centred right of the middle.
            d = math.hypot(x - cx, y - cy)
            ring = 0.0
            for r, w in ((radius, 2.2), (radius * 0.62, 1.4), (radius * 1.35, 1.0)):
                ring = max(ring, 1.0 - smooth(0.0, w, abs(d - r)))
            if d < radius * 1.45:
                gap = radius * 0.12
                if abs(x - cx) < 1.2 and abs(y - cy) > gap:
                    ring = max(ring, 0.9)
                if abs(y - cy) < 1.2 and abs(x - cx) > gap:
                    ring = max(ring, 0.9)
            c = mix(c, (150, 200, 210), ring * 0.35)
            # A glow behind the rings.
            c = mix(c, (60, 110, 130), 0.25 * (1.0 - smooth(0, radius * 1.6, d)))
            # The accent stripe across the lower left.
            s = (x * 0.35 + (height - y)) / height
            band = smooth(0.28, 0.30, s) * (1.0 - smooth(0.36, 0.38, s))
            c = mix(c, orange, band * accent_strength)
            # Scan lines.
            if y % 4 == 0:
                c = mix(c, (0, 0, 0), 0.12)
            row += bytes(int(max(0, min(255, round(v)))) for v in c)
        rows.append(row)
    return rows


if __name__ == "__main__":
    w, h = 960, 540
    save_rows(os.path.join(HERE, "splash.png"), w, h, scene(w, h, 0.85), alpha=False)
    save_rows(os.path.join(HERE, "menu_backdrop.png"), w, h, scene(w, h, 0.35), alpha=False)
