#!/usr/bin/env python3
"""Draws the profile screen's flag pictures as PNG files next to this script.

Made-up striped banners, not any country's. The file name is the picture's name, which the
store keeps as the chosen flag ("Layer 58" is the default). Plain Python, no image
libraries: the same script always gives the same bytes.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
from common.png import save_rows  # noqa: E402
W, H = 120, 80

# name: (stripe direction, colours); every banner carries a star-like disc at the hoist,
# so none reads as a national flag.
FLAGS = {
    "Layer 58": ("h", [(224, 122, 31), (245, 245, 245), (44, 74, 90)]),
    "Layer 12": ("v", [(47, 107, 58), (245, 245, 245), (90, 44, 44)]),
    "Layer 23": ("h", [(30, 60, 140), (90, 170, 210), (30, 60, 140), (90, 170, 210)]),
    "Layer 31": ("v", [(200, 40, 40), (245, 245, 245), (200, 40, 40)]),
    "Layer 44": ("h", [(40, 150, 150), (240, 240, 240), (230, 120, 40)]),
    "Layer 67": ("v", [(30, 120, 180), (250, 250, 250)]),
    "Layer 75": ("h", [(120, 60, 160), (245, 245, 245), (120, 60, 160), (245, 245, 245)]),
    "Layer 86": ("v", [(60, 160, 90), (250, 210, 60), (30, 60, 140)]),
}


def main():
    for name, (direction, colours) in FLAGS.items():
        rows = []
        for y in range(H):
            row = []
            for x in range(W):
                t = (y / H) if direction == "h" else (x / W)
                c = colours[min(len(colours) - 1, int(t * len(colours)))]
                edge = x < 2 or y < 2 or x >= W - 2 or y >= H - 2
                dx, dy = x - 26, y - H / 2
                r2 = dx * dx + dy * dy
                if edge:
                    c = (40, 40, 40)
                elif r2 < 15 * 15:
                    # A gold disc in a dark ring: the game's own emblem.
                    c = (20, 24, 32) if r2 > 11 * 11 else (245, 200, 66)
                row += c
            rows.append(row)
        save_rows(os.path.join(HERE, name + ".png"), W, H, rows, alpha=False)


if __name__ == "__main__":
    main()
