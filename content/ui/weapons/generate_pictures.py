#!/usr/bin/env python3
"""Draws the weapons' pictures (the sniper's scope overlay) as RGBA PNG files next to this
script. Plain Python: the same script always gives the same bytes. Run it after changing it
and commit the pictures.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kit"))
from generate_pictures import write_png  # noqa: E402  (the kit's PNG writer)


def clamp01(v):
    return max(0.0, min(1.0, v))


def scope(size):
    """Black outside the lens, a dark rim, thin cross hairs with thicker outer posts and a
    few range marks; clear glass elsewhere. Stretched over the screen, the black fills the
    sides."""
    c = size / 2
    lens = size * 0.46
    rim = size * 0.02
    hair = 0.6
    post = size * 0.012
    post_from = size * 0.16  # the thick posts start this far from the centre

    def pixel(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        outside = clamp01(r - lens + 0.5)
        if outside >= 1:
            return (0, 0, 0, 255)
        a = outside
        # The rim darkens the glass edge.
        a = max(a, clamp01((r - (lens - rim)) / rim) * 0.85)
        ax, ay = abs(dx), abs(dy)
        # Cross hairs: thin near the centre, posts further out.
        line = 0.0
        for along, across in ((ax, ay), (ay, ax)):
            width = post if along > post_from else hair
            line = max(line, clamp01(width + 0.5 - across))
        # Range marks on the lower vertical hair.
        for k in (1, 2, 3):
            my = size * 0.035 * k
            if dy > 0 and abs(dy - my) < 1.0 and ax < size * (0.012 + 0.004 * (3 - k)):
                line = 1.0
        a = max(a, line)
        return (0, 0, 0, int(round(a * 255)))

    return pixel


if __name__ == "__main__":
    write_png(os.path.join(HERE, "scope_overlay.png"), 256, scope(256))
