#!/usr/bin/env python3
"""Draws the soldier from its glTF file with a small software rasteriser: an idle turntable and
a few held poses, as one contact sheet. It reads the file the way a loader would (skin,
inverse bind matrices, linear clips), so a broken export shows up as a broken picture.

Usage: preview.py OUT.png [MODEL.gltf]
Panels, left to right: idle front, three-quarter, side, back, walk mid-stride (side);
run (side), aim (front-left), reload mid-way, death_a end (side), death_b end.
The top row wears the friendly colours, the bottom row the enemy's.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gltfread import Model, skinned  # noqa: E402
from png import write_png  # noqa: E402
from gltfwrite import PALETTES  # noqa: E402
from vecmath import sub, cross, norm, dot  # noqa: E402

W, H = 240, 300
TEAMS = {"friend": {}, "enemy": dict(PALETTES["enemy"])}
PANELS = [("idle", 0.0, 0, "friend"), ("idle", 0.0, 40, "friend"), ("idle", 0.0, 90, "friend"),
          ("idle", 0.0, 180, "friend"), ("walk", 0.275, 90, "friend"),
          ("run", 0.175, 90, "enemy"), ("aim", 0.0, 60, "enemy"), ("reload", 0.5, 40, "enemy"),
          ("death_a", 99.0, 90, "enemy"), ("death_b", 99.0, 30, "enemy")]


def draw(model, clip, t, yaw, team):
    colours = {m["name"]: tuple(m["pbrMetallicRoughness"]["baseColorFactor"][:3])
               for m in model.doc["materials"]}
    colours.update(TEAMS[team])
    a = math.radians(yaw)
    d = (math.sin(a), 0.0, math.cos(a))
    right = (math.cos(a), 0.0, -math.sin(a))
    light = norm((0.4, 0.8, 0.5))
    scale = H / 2.3
    img = [[(0.55 + 0.25 * y / H, 0.62 + 0.2 * y / H, 0.70) for _ in range(W)] for y in range(H)]
    floor = int(H - 0.15 * scale)
    for y in range(floor, H):
        img[y] = [(0.42, 0.40, 0.36)] * W
    depth = [[-1e9] * W for _ in range(H)]
    dur = max(model.accessor(s["input"])[-1][0] for s in model.animation(clip)["samplers"])
    for name, p0, p1, p2 in skinned(model, clip, min(t, dur)):
        n = norm(cross(sub(p1, p0), sub(p2, p0)))
        if dot(n, d) <= 0.0:
            continue
        shade = 0.35 + 0.65 * max(0.0, dot(n, light))
        c = tuple(min(1.0, x * shade) for x in colours[name])
        pts = [(W / 2 + dot(p, right) * scale, floor - p[1] * scale, dot(p, d)) for p in
               (p0, p1, p2)]
        raster(img, depth, pts, c)
    return img


def raster(img, depth, pts, c):
    (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = pts
    area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
    if abs(area) < 1e-9:
        return
    for y in range(max(0, int(min(y0, y1, y2))), min(H - 1, int(max(y0, y1, y2))) + 1):
        for x in range(max(0, int(min(x0, x1, x2))), min(W - 1, int(max(x0, x1, x2))) + 1):
            px, py = x + 0.5, y + 0.5
            w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area
            w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area
            w2 = 1.0 - w0 - w1
            if w0 < 0 or w1 < 0 or w2 < 0:
                continue
            z = w0 * z0 + w1 * z1 + w2 * z2
            if z > depth[y][x]:
                depth[y][x] = z
                img[y][x] = c


def main():
    out = sys.argv[1]
    path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "content",
                                                              "models", "Soldier.gltf")
    model = Model(path)
    panels = [draw(model, *p) for p in PANELS]
    cols = 5
    sheet = []
    for r in range(len(panels) // cols):
        for y in range(H):
            row = []
            for c in range(cols):
                row += panels[r * cols + c][y]
            sheet.append(row)
    write_png(out, sheet)


if __name__ == "__main__":
    main()
