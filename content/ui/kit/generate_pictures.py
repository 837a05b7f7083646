#!/usr/bin/env python3
"""Draws the kit's HUD pictures (reticles, hit marker, tick) as RGBA PNG files next to this
script. Plain Python: the same script always gives the same bytes. Run it after changing it
and commit the pictures.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
from common.png import write_png  # noqa: E402,F401  (also used by the sibling scripts)
SIZE = 64


def coverage(d, half_width):
    """Soft edge: 1 inside the stroke, fading over one pixel."""
    return max(0.0, min(1.0, half_width + 0.5 - d))


def segment_distance(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def strokes(segments, width, rgb, outline=True):
    """Strokes drawn with a dark outline so they read on any background."""
    def pixel(x, y):
        d = min(segment_distance(x, y, *s) for s in segments)
        inner = coverage(d, width / 2)
        outer = coverage(d, width / 2 + 1.5) if outline else 0.0
        a = max(inner, outer * 0.6)
        if a <= 0:
            return (0, 0, 0, 0)
        k = inner / a if a > 0 else 0
        return tuple(int(round(c * k)) for c in rgb) + (int(round(a * 255)),)
    return pixel


def reticle(rgb):
    c, gap, arm = SIZE / 2, 7, 22
    segs = [(c, c - arm, c, c - gap), (c, c + gap, c, c + arm),
            (c - arm, c, c - gap, c), (c + gap, c, c + arm, c)]
    dot = strokes(segs, 4, rgb)

    def pixel(x, y):
        r = math.hypot(x - c, y - c)
        if r < 2.5:
            return tuple(rgb) + (255,)
        return dot(x, y)
    return pixel


def main():
    c = SIZE / 2
    write_png(os.path.join(HERE, "reticle.png"), SIZE, reticle((255, 255, 255)))
    write_png(os.path.join(HERE, "reticle_enemy.png"), SIZE, reticle((235, 40, 40)))
    k = 8
    write_png(os.path.join(HERE, "hitmarker.png"), SIZE,
              strokes([(c - 20, c - 20, c - k, c - k), (c + k, c + k, c + 20, c + 20),
                       (c - 20, c + 20, c - k, c + k), (c + k, c - k, c + 20, c - 20)],
                      4, (255, 255, 255)))
    write_png(os.path.join(HERE, "tick.png"), SIZE,
              strokes([(14, 34, 27, 47), (27, 47, 51, 18)], 8, (60, 220, 80)))


if __name__ == "__main__":
    main()
