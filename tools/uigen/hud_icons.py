#!/usr/bin/env python3
"""Draws the match HUD's icons: white glyphs with a dark outline, so they read on a dark
plate, on sand or on snow alike, plus the button plate, the minimap's arrow and the
low-health vignette.

    python3 tools/uigen/hud_icons.py           # writes content/ui/hud
    python3 tools/uigen/hud_icons.py OUT_DIR   # writes them elsewhere (to compare bytes)

Plain Python through tools/common's PNG writer: the same script always gives the same bytes.
Run it after changing it and commit what it writes. Glyphs are signed distances (negative
inside) on a 128-unit square; the outline is the band just outside them.
"""
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from common.png import write_png  # noqa: E402
from sdf import box, circle, cover, polygon, segment, subtract, union  # noqa: E402

SIZE = 128
OUTLINE = 5.0
INK = (255, 255, 255)
EDGE = (16, 20, 26)


# ---- shapes ----

def ring(cx, cy, r, half):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half


def arc(cx, cy, r, half, start, end):
    """A stroke along the circle from `start` to `end` degrees (0 right, 90 down)."""
    def d(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        if (a - start) % 360 <= (end - start) % 360:
            return abs(math.hypot(x - cx, y - cy) - r) - half
        ends = []
        for e in (start, end):
            ex = cx + r * math.cos(math.radians(e))
            ey = cy + r * math.sin(math.radians(e))
            ends.append(math.hypot(x - ex, y - ey) - half)
        return min(ends)
    return d


def bullet(cx, top, half_w, length):
    """A cartridge pointing up: a round nose on a body with a rim."""
    nose = circle(cx, top + half_w, half_w)
    body = box(cx, top + half_w + (length - half_w) / 2, half_w, (length - half_w) / 2)
    rim = box(cx, top + length - 2, half_w + 2, 3)
    return union(nose, body, rim)


def bullet_right(left, cy, half_h, length):
    nose = circle(left + length - half_h, cy, half_h)
    body = box(left + (length - half_h) / 2, cy, (length - half_h) / 2, half_h)
    return union(nose, body)


def ticks(cx, cy, inner, outer, half):
    return union(segment(cx, cy - outer, cx, cy - inner, half),
                 segment(cx, cy + inner, cx, cy + outer, half),
                 segment(cx - outer, cy, cx - inner, cy, half),
                 segment(cx + inner, cy, cx + outer, cy, half))


# ---- the glyphs ----

def health():
    return union(box(64, 64, 13, 40, 4), box(64, 64, 40, 13, 4))


def medkit():
    case = box(64, 72, 46, 32, 8)
    handle = subtract(box(64, 36, 18, 10, 5), box(64, 40, 10, 6, 2))
    cross = union(box(64, 72, 6, 20, 2), box(64, 72, 20, 6, 2))
    return union(subtract(case, cross), handle)


def ammo():
    return union(*(bullet(x, 24, 10, 80) for x in (36, 64, 92)))


def grenade():
    body = circle(60, 76, 32)
    lever = box(66, 38, 10, 9, 2)
    pin = ring(90, 36, 9, 3)
    return union(body, lever, pin)


def map_icon():
    sheet = polygon([(20, 34), (48, 24), (80, 34), (108, 24),
                     (108, 94), (80, 104), (48, 94), (20, 104)])
    folds = union(segment(48, 24, 48, 94, 2.5), segment(80, 34, 80, 104, 2.5))
    return subtract(sheet, folds)


def reload():
    end = math.radians(240)
    stroke = arc(64, 64, 34, 7, 300, 240)
    # The head points along the stroke's travel at its end.
    ex, ey = 64 + 34 * math.cos(end), 64 + 34 * math.sin(end)
    tx, ty = -math.sin(end), math.cos(end)
    nx, ny = math.cos(end), math.sin(end)
    head = polygon([(ex + tx * 20, ey + ty * 20), (ex + nx * 17, ey + ny * 17),
                    (ex - nx * 17, ey - ny * 17)])
    return union(stroke, head)


def jump():
    head = polygon([(64, 14), (100, 54), (28, 54)])
    return union(head, box(64, 72, 11, 20, 2), box(64, 108, 38, 6, 3))


def crouch():
    head = polygon([(28, 58), (100, 58), (64, 94)])
    return union(head, box(64, 40, 11, 20, 2), box(64, 108, 38, 6, 3))


def prone():
    return union(circle(26, 74, 12), segment(44, 78, 104, 82, 9), box(64, 104, 46, 5, 2))


def aim():
    return union(ring(64, 64, 30, 5), ticks(64, 64, 14, 50, 5), circle(64, 64, 6))


def switch_weapon():
    top = union(segment(22, 44, 86, 44, 7), polygon([(82, 24), (110, 44), (82, 64)]))
    bottom = union(segment(42, 86, 106, 86, 7), polygon([(46, 66), (18, 86), (46, 106)]))
    return union(top, bottom)


def pause():
    return union(box(44, 64, 13, 40, 4), box(84, 64, 13, 40, 4))


def fire():
    sight = union(ring(64, 64, 44, 5), ticks(64, 64, 48, 60, 5))
    return union(sight, bullet(64, 34, 11, 60))


def auto_fire():
    return union(*(bullet_right(14 + 36 * i, 64, 11, 30) for i in range(3)),
                 box(64, 98, 48, 5, 2), box(64, 30, 48, 5, 2))


def aim_assist():
    corners = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            cx, cy = 64 + 40 * sx, 64 + 40 * sy
            corners.append(segment(cx, cy, cx - 18 * sx, cy, 5))
            corners.append(segment(cx, cy, cx, cy - 18 * sy, 5))
    return union(*corners, circle(64, 64, 14))


def lean(direction):
    # A body tilted towards the side leaned to, with a chevron on that side.
    s = direction
    body = segment(64 - 10 * s, 112, 64 + 8 * s, 56, 10)
    head = circle(64 + 14 * s, 32, 14)
    chevron = union(segment(64 + 34 * s, 52, 64 + 50 * s, 68, 5),
                    segment(64 + 50 * s, 68, 64 + 34 * s, 84, 5))
    return union(body, head, chevron)


def arrow():
    return polygon([(64, 10), (108, 114), (64, 88), (20, 114)])


GLYPHS = {
    "health": health,
    "medkit": medkit,
    "ammo": ammo,
    "grenade": grenade,
    "map": map_icon,
    "reload": reload,
    "jump": jump,
    "crouch": crouch,
    "prone": prone,
    "aim": aim,
    "switch_weapon": switch_weapon,
    "pause": pause,
    "fire": fire,
    "auto_fire": auto_fire,
    "aim_assist": aim_assist,
    "lean_left": lambda: lean(-1),
    "lean_right": lambda: lean(1),
    "arrow": arrow,
}


def outlined(shape):
    def pixel(x, y):
        d = shape(x, y)
        ink = cover(d)
        edge = cover(d, OUTLINE)
        if edge <= 0:
            return (0, 0, 0, 0)
        k = ink / edge
        rgb = tuple(int(round(EDGE[i] + (INK[i] - EDGE[i]) * k)) for i in range(3))
        return rgb + (int(round(edge * 255)),)
    return pixel


def plate(x, y):
    # A filled disc, tinted by the button's colour; a lighter rim marks its edge.
    d = math.hypot(x - 64, y - 64) - 62
    a = cover(d)
    if a <= 0:
        return (0, 0, 0, 0)
    rim = 255 if d > -4 else 200
    return (rim, rim, rim, int(round(a * 255)))


def vignette(x, y):
    # Red towards the edges, clear in the middle third, so the crosshair stays readable.
    dx, dy = (x - 128) / 128, (y - 128) / 128
    r = math.hypot(dx, dy)
    a = max(0.0, min(1.0, (r - 0.55) / 0.6))
    return (200, 16, 12, int(round(a * a * 230)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "content", "ui", "hud")
    os.makedirs(out, exist_ok=True)
    for name, glyph in GLYPHS.items():
        write_png(os.path.join(out, name + ".png"), SIZE, outlined(glyph()))
    write_png(os.path.join(out, "plate.png"), SIZE, plate)
    write_png(os.path.join(out, "vignette.png"), 256, vignette)


if __name__ == "__main__":
    main()
