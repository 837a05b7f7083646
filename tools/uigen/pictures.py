#!/usr/bin/env python3
"""Draws the pictures of the mode and mission screens and of the team-match intro, and writes
the line-up name pools.

    python3 tools/uigen/pictures.py        # writes content/ui/menu and content/ui/avatars

Plain Python, no image libraries: the same script always gives the same bytes. Run it after
changing it and commit what it writes. Everything is drawn from signed distances, so edges
are smooth without supersampling.
"""
import json
import math
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from common.png import save_rows  # noqa: E402
from sdf import box, circle, cover, crosses, segment_distance, subtract, union  # noqa: E402

MENU = os.path.join(ROOT, "content", "ui", "menu")
AVATARS = os.path.join(ROOT, "content", "ui", "avatars")


class Canvas:
    """An RGBA picture of floats 0..255 with shapes painted over it."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def paint(self, sdf, color, box=None, alpha=1.0, soft=0.75):
        """Blends `color` where sdf(x, y) < 0; color may be a function of (x, y)."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                cov = cover(d / (2 * soft)) if soft else (1.0 if d < 0 else 0.0)
                if cov <= 0:
                    continue
                c = color(x + 0.5, y + 0.5) if callable(color) else color
                a = cov * alpha * (c[3] / 255.0 if len(c) > 3 else 1.0)
                p = self.px[y * self.w + x]
                out_a = a + p[3] / 255.0 * (1 - a)
                for i in range(3):
                    if out_a > 0:
                        p[i] = (c[i] * a + p[i] * (p[3] / 255.0) * (1 - a)) / out_a
                p[3] = out_a * 255.0

    def save(self, path, alpha=True):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                p = self.px[y * self.w + x]
                vals = p if alpha else p[:3]
                row += bytes(int(max(0, min(255, round(v)))) for v in vals)
            rows.append(row)
        save_rows(path, self.w, self.h, rows, alpha)


# ---- shapes (signed distance, negative inside) ----

def ellipse(cx, cy, rx, ry):
    # Not exact, close enough for soft edges of round shapes.
    def f(x, y):
        k = math.hypot((x - cx) / rx, (y - cy) / ry)
        return (k - 1) * min(rx, ry)
    return f


def rounded_rect(x0, y0, x1, y1, r):
    return box((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, r)


def strokes(lines, width):
    """Polylines [(x, y), ...] drawn with round ends, `width` thick."""
    segs = [(a, b) for line in lines for a, b in zip(line, line[1:])]

    def f(x, y):
        return min(segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in segs) - width / 2
    return f


def arc(cx, cy, r, start, end, steps=24):
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


def vertical(top, bottom, y0, y1):
    def f(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3)) + (255,)
    return f


# Glyphs on a 0..1 box (x right, y down), as stroke lines.
GLYPHS = {
    "1": [[(0.35, 0.2), (0.55, 0.05), (0.55, 0.95)], [(0.35, 0.95), (0.75, 0.95)]],
    "2": [arc(0.5, 0.3, 0.25, 200, 360 + 20) + [(0.2, 0.95), (0.8, 0.95)]],
    "3": [arc(0.48, 0.28, 0.23, 200, 450), arc(0.48, 0.72, 0.25, 270, 520)],
    "G": [arc(0.5, 0.5, 0.42, 320, 20, 32) + [(0.92, 0.5), (0.62, 0.5)]],
    "O": [arc(0.5, 0.5, 0.42, 0, 360, 40)],
    "V": [[(0.1, 0.05), (0.5, 0.95), (0.9, 0.05)]],
    "S": [arc(0.5, 0.28, 0.22, 330, 90) + arc(0.5, 0.72, 0.22, 270, 510)],
}


def text_lines(s, x, y, size, advance=0.75):
    lines = []
    for i, ch in enumerate(s):
        for line in GLYPHS[ch]:
            lines.append([(x + (px + i * advance) * size, y + py * size) for px, py in line])
    return lines


# ---- pictures ----

SKIN = [(238, 198, 160), (198, 146, 104), (150, 102, 70), (226, 180, 140),
        (120, 80, 56), (244, 212, 180), (176, 122, 86), (210, 166, 124)]


def avatar(index, opponent):
    rnd = random.Random(index * 31 + (7 if opponent else 3))
    s = 160
    c = Canvas(s, s)
    base = (150, 48, 40) if opponent else (34, 82, 150)
    light = tuple(min(255, v + 70) for v in base)
    c.paint(circle(80, 80, 78), vertical(light, base, 0, s))
    c.paint(subtract(circle(80, 80, 78), circle(80, 80, 72)), (240, 240, 240, 200))
    female = index == 3
    skin = SKIN[(index * 3 + (1 if opponent else 0)) % len(SKIN)]
    gear = [(70, 82, 60), (60, 60, 66), (96, 84, 60), (40, 48, 58)][rnd.randrange(4)]
    clip = circle(80, 80, 72)

    def inside(f):
        return lambda x, y: max(f(x, y), clip(x, y))

    if female:  # hair falling behind the shoulders
        hair = [(60, 40, 30), (150, 100, 50), (30, 26, 24)][index % 3]
        c.paint(inside(ellipse(80, 86, 36, 46)), hair)
    # Shoulders and collar.
    c.paint(inside(ellipse(80, 160, 64, 48)), gear)
    c.paint(inside(strokes([[(58, 118), (80, 132), (102, 118)]], 5)), (20, 20, 20, 160))
    # Neck and head.
    c.paint(inside(rounded_rect(70, 88, 90, 120, 6)), tuple(v * 0.85 for v in skin))
    c.paint(inside(ellipse(80, 72, 25, 30)), skin)
    if opponent:
        # Balaclava band and goggles.
        c.paint(inside(rounded_rect(53, 78, 107, 104, 10)), (34, 34, 38))
        c.paint(inside(union(ellipse(69, 66, 10, 7), ellipse(91, 66, 10, 7))), (250, 170, 40))
        c.paint(inside(strokes([[(58, 64), (102, 64)]], 3)), (20, 20, 20))
    else:
        c.paint(inside(union(circle(70, 70, 3), circle(90, 70, 3))), (30, 30, 30))
        c.paint(inside(strokes([arc(80, 80, 9, 30, 150, 8)], 2.5)), (120, 60, 50))
    if female:
        c.paint(inside(ellipse(80, 52, 28, 16)), hair)
    else:
        # Helmet with a rim.
        c.paint(inside(subtract(ellipse(80, 58, 31, 26), rounded_rect(40, 58, 120, 100, 1))), gear)
        c.paint(inside(rounded_rect(47, 54, 113, 62, 4)), tuple(v * 0.7 for v in gear))
    # Rank stripes tell the portraits apart at a glance.
    for k in range(index % 3 + 1):
        c.paint(inside(strokes([[(62 + k * 12, 146), (68 + k * 12, 140), (74 + k * 12, 146)]], 3)),
                (250, 220, 120))
    return c


def map_card(env):
    rnd = random.Random(100 + env)
    w, h = 384, 216
    grounds = [(92, 104, 88), (70, 96, 120), (200, 170, 110), (58, 100, 60), (150, 150, 160)]
    g = grounds[env]
    c = Canvas(w, h, fill=g + (255,))
    c.paint(lambda x, y: -1,
            lambda x, y: tuple(v * (0.85 + 0.15 * math.sin(x * 0.05 + y * 0.03 + env)) for v in g) + (255,))
    # A road across.
    pts = [(0, rnd.uniform(60, 160))]
    for k in range(1, 5):
        pts.append((k * w / 4, rnd.uniform(50, 170)))
    c.paint(strokes([pts], 18), (60, 58, 56))
    c.paint(strokes([pts], 2), (230, 220, 140, 180))
    # Buildings and cover.
    for _ in range(9):
        x, y = rnd.uniform(10, w - 60), rnd.uniform(10, h - 50)
        bw, bh = rnd.uniform(24, 60), rnd.uniform(18, 44)
        shade = tuple(v * rnd.uniform(0.5, 0.8) for v in g)
        c.paint(rounded_rect(x + 4, y + 4, x + bw + 4, y + bh + 4, 3), (0, 0, 0, 90), box=(x, y, x + bw + 9, y + bh + 9))
        c.paint(rounded_rect(x, y, x + bw, y + bh, 3), shade, box=(x - 2, y - 2, x + bw + 2, y + bh + 2))
    # Frame.
    c.paint(subtract(rounded_rect(0, 0, w, h, 0), rounded_rect(6, 6, w - 6, h - 6, 4)), (230, 230, 230))
    return c


def tile(locked):
    w, h = 360, 144
    c = Canvas(w, h)
    top, bottom = ((70, 74, 80), (44, 46, 50)) if locked else ((46, 120, 150), (22, 62, 92))
    c.paint(rounded_rect(2, 2, w - 2, h - 2, 18), vertical(top, bottom, 0, h))
    edge = (120, 120, 124) if locked else (120, 220, 250)
    c.paint(subtract(rounded_rect(2, 2, w - 2, h - 2, 18), rounded_rect(7, 7, w - 7, h - 7, 14)), edge)
    return c


def glow():
    w, h = 400, 184
    c = Canvas(w, h)
    outer = rounded_rect(20, 20, w - 20, h - 20, 22)
    c.paint(lambda x, y: outer(x, y) - 18, lambda x, y: (255, 200, 60, 255 * max(0.0, min(1.0, 1 - abs(outer(x, y)) / 18))))
    c.paint(subtract(outer, rounded_rect(25, 25, w - 25, h - 25, 18)), (255, 214, 90))
    return c


def padlock(open_):
    s = 96
    c = Canvas(s, s)
    shackle = [arc(48, 40, 20, 180, 360, 20)]
    if open_:
        shackle = [arc(48, 34, 20, 180, 330, 20)]
    c.paint(strokes([shackle[0] + ([(68, 52)] if not open_ else [])] + [[(28, 40), (28, 52)]], 9), (220, 220, 224))
    c.paint(rounded_rect(18, 48, 78, 90, 8), (250, 196, 60) if not open_ else (110, 210, 120))
    c.paint(union(circle(48, 64, 6), rounded_rect(45, 64, 51, 80, 2)), (40, 40, 40))
    return c


def countdown(label):
    s = 256
    c = Canvas(s, s)
    c.paint(circle(128, 128, 120), vertical((250, 170, 40), (200, 80, 20), 0, s))
    c.paint(subtract(circle(128, 128, 120), circle(128, 128, 108)), (255, 240, 200))
    size = 120 if len(label) == 1 else 80
    width = size * (1.05 * (len(label) - 1) + 1)
    c.paint(strokes(text_lines(label, 128 - width / 2, 128 - size / 2, size, advance=1.05), 18),
            (255, 255, 255))
    return c


def mode_picture(kind):
    w, h = 480, 270
    c = Canvas(w, h)
    colours = {"missions": ((40, 90, 60), (16, 40, 30)), "team": ((40, 70, 130), (16, 26, 60)),
               "endless": ((120, 50, 40), (50, 18, 16))}
    top, bottom = colours[kind]
    c.paint(rounded_rect(0, 0, w, h, 24), vertical(top, bottom, 0, h))
    white = (240, 240, 235)
    cx, cy = w / 2, h / 2
    if kind == "missions":  # a scope
        c.paint(subtract(circle(cx, cy, 90), circle(cx, cy, 80)), white)
        c.paint(subtract(circle(cx, cy, 40), circle(cx, cy, 34)), white)
        c.paint(strokes([[(cx - 120, cy), (cx - 50, cy)], [(cx + 50, cy), (cx + 120, cy)],
                         [(cx, cy - 120), (cx, cy - 50)], [(cx, cy + 50), (cx, cy + 120)]], 8), white)
        c.paint(circle(cx, cy, 7), (250, 80, 60))
    elif kind == "team":  # two shields side by side
        for dx, tint in ((-70, (90, 150, 240)), (70, (240, 110, 90))):
            shield = [(cx + dx - 60, cy - 70), (cx + dx + 60, cy - 70), (cx + dx + 60, cy + 5),
                      (cx + dx, cy + 85), (cx + dx - 60, cy + 5), (cx + dx - 60, cy - 70)]
            c.paint(lambda x, y, s=shield: -1 if inside_poly(x, y, s) else 1, tint, soft=0)
            c.paint(strokes([shield], 8), white)
    else:  # infinity
        c.paint(strokes([[(cx + 110 * math.cos(t) / (1 + math.sin(t) ** 2),
                           cy + 110 * math.sin(t) * math.cos(t) / (1 + math.sin(t) ** 2))
                          for t in [i * math.pi * 2 / 72 for i in range(73)]]], 16), white)
    return c


def inside_poly(x, y, pts):
    inside = False
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        if crosses(x, y, ax, ay, bx, by):
            inside = not inside
    return inside


def versus_card():
    w, h = 640, 360
    c = Canvas(w, h, fill=(0, 0, 0, 255))
    c.paint(lambda x, y: -1 if x + (y - h / 2) * 0.35 < w / 2 else 1,
            vertical((50, 100, 190), (20, 40, 90), 0, h), soft=0)
    c.paint(lambda x, y: -1 if x + (y - h / 2) * 0.35 >= w / 2 else 1,
            vertical((190, 60, 50), (90, 20, 20), 0, h), soft=0)
    c.paint(lambda x, y: abs(x + (y - h / 2) * 0.35 - w / 2) - 5, (250, 230, 160))
    size = 150
    c.paint(strokes(text_lines("VS", w / 2 - size * 0.88, h / 2 - size / 2, size, advance=0.95), 26), (20, 20, 20, 160))
    c.paint(strokes(text_lines("VS", w / 2 - size * 0.88 - 4, h / 2 - size / 2 - 4, size, advance=0.95), 22), (255, 255, 255))
    return c


# ---- names ----

MALE_START = ["Kor", "Dar", "Vel", "Bran", "Tor", "Jas", "Rem", "Hal", "Mak", "Sev", "Orin", "Dex"]
MALE_END = ["ek", "an", "ius", "ov", "el", "ar", "o", "en"]
FEMALE_START = ["Ly", "Ser", "Ami", "Nel", "Zar", "Ive", "Kai", "Rhe"]
FEMALE_END = ["ra", "na", "lia", "ssa", "ya", "ne"]
CALLSIGNS = ["Hawk", "Flint", "Ghost", "Rook", "Ember", "Viper", "Atlas", "Nova", "Drift", "Sable"]


def name_pool(starts, ends, count, seed):
    rnd = random.Random(seed)
    out = []
    while len(out) < count:
        n = rnd.choice(starts) + rnd.choice(ends)
        if rnd.random() < 0.35:
            n += "_" + rnd.choice(CALLSIGNS)
        if n not in out:
            out.append(n)
    return out


def main():
    os.makedirs(MENU, exist_ok=True)
    os.makedirs(AVATARS, exist_ok=True)
    for i in range(8):
        avatar(i, False).save(os.path.join(AVATARS, "Player_%d.png" % i))
        avatar(i, True).save(os.path.join(AVATARS, "Opponent_%d.png" % i))
    for env in range(5):
        map_card(env).save(os.path.join(MENU, "map_%d.png" % env), alpha=False)
    tile(False).save(os.path.join(MENU, "tile_open.png"))
    tile(True).save(os.path.join(MENU, "tile_locked.png"))
    glow().save(os.path.join(MENU, "tile_glow.png"))
    padlock(False).save(os.path.join(MENU, "lock.png"))
    padlock(True).save(os.path.join(MENU, "unlock.png"))
    for label, name in (("3", "count_3"), ("2", "count_2"), ("1", "count_1"), ("GO", "count_go")):
        countdown(label).save(os.path.join(MENU, name + ".png"))
    for kind in ("missions", "team", "endless"):
        mode_picture(kind).save(os.path.join(MENU, "mode_%s.png" % kind))
    versus_card().save(os.path.join(MENU, "versus.png"), alpha=False)
    names = {"male": name_pool(MALE_START, MALE_END, 16, 5), "female": name_pool(FEMALE_START, FEMALE_END, 8, 9)}
    with open(os.path.join(AVATARS, "names.json"), "w") as f:
        json.dump(names, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
