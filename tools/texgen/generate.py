#!/usr/bin/env python3
"""Paints the environments' surface textures into content/textures: an albedo and a normal
map for each surface, 256 x 256 and tileable.

    python3 tools/texgen/generate.py [--out DIR] [--only NAME]
    python3 tools/texgen/generate.py --budget [--content DIR]  # each environment's memory

Stdlib only (tools/common's PNG writer) and seeded: two runs write the same bytes. Each surface
is a height field and a colour drawn from it; the normal map is the height's slope, so the
bumps the player sees are where the paint says they are. Surfaces that a material tints
(metal, paint) are painted light so the tint keeps its colour.
"""
import argparse
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # runs from tests too: leave the source tree as it is
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from common import png  # noqa: E402
from noise import N, fbm, hash01  # noqa: E402

BUDGET_MB = 64


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(c, k):
    return tuple(v * k for v in c)


def to_rgba(c):
    return tuple(max(0, min(255, int(round(v)))) for v in c) + (255,)


def normal_map(height, strength):
    """Slopes of the height (wrapping) as a tangent-space normal map: x along the picture's
    columns, y down its rows, z out of the surface."""
    out = [None] * (N * N)
    for y in range(N):
        up, down = ((y - 1) % N) * N, ((y + 1) % N) * N
        row = y * N
        for x in range(N):
            dx = (height[row + (x + 1) % N] - height[row + (x - 1) % N]) * strength
            dy = (height[down + x] - height[up + x]) * strength
            inv = 1.0 / math.sqrt(dx * dx + dy * dy + 1.0)
            out[row + x] = (int(round((-dx * inv * 0.5 + 0.5) * 255)),
                            int(round((-dy * inv * 0.5 + 0.5) * 255)),
                            int(round((inv * 0.5 + 0.5) * 255)), 255)
    return out


# ---- surfaces: each returns (albedo list of rgb, height list) ----

def surface(pixel):
    """Paints a surface pixel by pixel: pixel(x, y, k) gives the height and the colour at
    column x, row y, where k = y * N + x indexes the noise fields."""
    h, col = [], []
    for y in range(N):
        for x in range(N):
            v, c = pixel(x, y, y * N + x)
            h.append(v)
            col.append(c)
    return col, h


def sand():
    broad = fbm(11, 4, 3)
    grain = fbm(12, 32, 3)

    def pixel(x, y, k):
        # Wind ripples, bent by the broad noise so they never run in straight lines.
        ripple = 0.5 + 0.5 * math.sin(2 * math.pi * (y / N * 6 + broad[k] * 1.5 + x / N))
        v = 0.55 * ripple + 0.3 * grain[k] + 0.15 * hash01(1, x, y)
        c = mix((184, 152, 106), (226, 198, 150), clamp01(0.25 + broad[k] * 0.6 + ripple * 0.25))
        return v * 0.6, shade(c, 0.9 + 0.2 * grain[k])
    return surface(pixel)


def concrete():
    blot = fbm(21, 4, 4)
    fine = fbm(22, 32, 2)

    def pixel(x, y, k):
        pore = hash01(2, x, y) < 0.012
        seam = x < 2 or y < 2  # a formwork joint on the picture's edge: one every tile
        v = 0.5 + 0.3 * fine[k] - (0.5 if pore else 0) - (0.4 if seam else 0)
        g = 150 + 45 * blot[k] + 20 * fine[k] - (45 if pore else 0) - (35 if seam else 0)
        return v, (g * 1.0, g * 0.99, g * 0.96)
    return surface(pixel)


def brick():
    rows, per_row, mortar = 8, 4, 4
    bh, bw = N // rows, N // per_row
    dirt = fbm(31, 8, 3)
    palette = [(150, 68, 48), (166, 80, 55), (132, 60, 44), (176, 96, 66), (142, 74, 58)]

    def pixel(x, y, k):
        r = y // bh
        off = bw // 2 if r % 2 else 0
        xs = (x + off) % N
        b = xs // bw
        in_mortar = (y % bh) < mortar or (xs % bw) < mortar
        if in_mortar:
            g = 170 + 30 * dirt[k]
            return 0.1 + 0.1 * dirt[k], (g, g * 0.96, g * 0.9)
        tone = palette[int(hash01(3, b, r) * len(palette)) % len(palette)]
        # Edges worn round: the face falls off over the last pixels.
        ex = min(xs % bw - mortar, bw - 1 - xs % bw) / 3.0
        ey = min(y % bh - mortar, bh - 1 - y % bh) / 3.0
        bevel = clamp01(min(ex, ey))
        speck = hash01(4, x, y)
        return 0.55 + 0.4 * bevel + 0.05 * speck, shade(tone, 0.8 + 0.35 * dirt[k] + 0.1 * speck)
    return surface(pixel)


def corrugated():
    rust = fbm(41, 4, 4)
    streak = fbm(42, 16, 2)
    ridges = 16

    def pixel(x, y, k):
        wave = 0.5 + 0.5 * math.sin(2 * math.pi * x * ridges / N)
        # Rust runs down from the ridges' troughs in streaks.
        r = clamp01((rust[k] + 0.35 * streak[(y // 4) * N + x] - 0.84) * 4)
        g = 188 + 40 * wave
        metal = (g * 0.97, g, g * 1.02)
        return wave, mix(metal, (128, 70, 40), r * 0.55)
    return surface(pixel)


def planks(seed, boards, light, dark, gap_px=3):
    """Boards running across the picture with staggered ends and a dark gap between."""
    bh = N // boards
    grain_noise = fbm(seed, 8, 3)

    def pixel(x, y, k):
        b = y // bh
        joint = int(hash01(seed, b, 7) * N)
        in_gap = (y % bh) < gap_px or abs(((x - joint) % N)) < 2
        if in_gap:
            return 0.0, shade(dark, 0.45)
        # Grain: stretched along the board, wavy, one pattern per board.
        g = grain_noise[((y * 7 + b * 37) % N) * N + (x // 6 + b * 29) % N]
        line = 0.5 + 0.5 * math.sin((y % bh) * 0.9 + g * 12 + b * 2.1)
        tone = 0.85 + 0.3 * hash01(seed + 1, b, joint > x)
        nail = ((x - joint) % N in (8, N - 8)) and abs((y % bh) - bh // 2) < 2
        c = mix(dark, light, clamp01(0.3 + 0.5 * line * g + 0.2 * g))
        return 0.7 + 0.15 * line - (0.3 if nail else 0), shade(c, tone * (0.5 if nail else 1.0))
    return surface(pixel)


def wood():
    return planks(51, 8, (170, 128, 84), (98, 70, 44))


def crate():
    """A crate's face: a frame of boards round the edge, planks inside and a diagonal brace.
    Square and symmetric, so it reads the same on every face of the box."""
    inner, inner_h = planks(61, 6, (196, 156, 100), (120, 88, 52))
    frame = 26

    def pixel(x, y, k):
        edge = min(x, y, N - 1 - x, N - 1 - y)
        diag = abs(x - y) < frame * 0.7
        if edge < frame or diag:
            t = 0.5 + 0.5 * math.sin(x * 0.3 + y * 0.05 if edge < frame else (x + y) * 0.2)
            rim = edge < 3 or (not edge < frame and abs(abs(x - y) - frame * 0.7) < 2)
            c = mix((112, 80, 46), (168, 126, 78), 0.5 + 0.3 * t)
            return 1.0 - (0.6 if rim else 0), shade(c, 0.6 if rim else 1.0)
        return inner_h[k] * 0.6, inner[k]
    return surface(pixel)


def paint():
    """Barrel paint: light paint (the material gives its colour) with rolled hoops at a
    quarter and three quarters of the height, chips showing dark metal, and rust below."""
    chips = fbm(71, 8, 3)
    rust = fbm(72, 4, 3)

    def pixel(x, y, k):
        v = y / N
        hoop = max(0.0, 1 - abs(v - 0.25) * 24) + max(0.0, 1 - abs(v - 0.75) * 24)
        chip = chips[k] > 0.8
        base = (228, 228, 224) if not chip else (70, 66, 62)
        r = clamp01((rust[k] - 0.6) * 3) * clamp01(v * 1.5)
        return (0.5 + 0.4 * hoop - (0.15 if chip else 0),
                shade(mix(base, (120, 72, 44), r * 0.7), 0.85 + 0.25 * hoop))
    return surface(pixel)


def sandbag():
    """Rows of filled bags, staggered like bricks, in coarse woven cloth."""
    rows, per_row = 4, 2
    bh, bw = N // rows, N // per_row
    dirt = fbm(81, 8, 3)

    def pixel(x, y, k):
        r = y // bh
        off = bw // 2 if r % 2 else 0
        xs = (x + off) % N
        u = (xs % bw) / bw * 2 - 1
        w = (y % bh) / bh * 2 - 1
        # A pillow: high in the middle, falling to the seams.
        d = clamp01(1 - (abs(u) ** 3 + abs(w) ** 2))
        bulge = math.sqrt(d)
        weave = 0.5 + 0.25 * (math.sin(x * 1.6) + math.sin(y * 1.6))
        c = mix((118, 102, 72), (188, 168, 124), clamp01(bulge * 0.8 + 0.2 * dirt[k]))
        return bulge * 0.9 + weave * 0.1, shade(c, 0.9 + 0.1 * weave)
    return surface(pixel)


def container():
    """Container steel: trapezoid ribs up the wall, light paint for the material to tint,
    dirt along the bottom and rust spots."""
    ribs = 8
    spots = fbm(91, 8, 3)
    grime = fbm(92, 4, 2)

    def pixel(x, y, k):
        v = y / N
        p = (x * ribs / N) % 1.0
        rib = clamp01(min(p, 1 - p) * 8 - 0.8)  # flat tops, sloped flanks
        rust = clamp01((spots[k] - 0.7) * 5)
        dirty = clamp01((v - 0.6) * 2.5) * (0.5 + 0.5 * grime[k])
        c = shade((225, 225, 225), 0.85 + 0.15 * rib)
        c = mix(c, (95, 84, 70), dirty * 0.6)
        return rib, mix(c, (122, 66, 36), rust * 0.8)
    return surface(pixel)


def snow():
    drift = fbm(101, 4, 4)
    fine = fbm(102, 32, 2)

    def pixel(x, y, k):
        v = drift[k] * 0.7 + fine[k] * 0.3
        sparkle = 18 if hash01(5, x, y) > 0.993 else 0
        c = mix((200, 212, 226), (246, 248, 252), clamp01(v * 1.2))
        return v * 0.5, tuple(min(255, ch + sparkle) for ch in c)
    return surface(pixel)


def grass():
    """Trodden village ground: short grass with bare earth showing through."""
    patches = fbm(111, 4, 4)
    blades = fbm(112, 64, 2)

    def pixel(x, y, k):
        bare = clamp01((patches[k] - 0.6) * 4) * 0.7
        blade = blades[k] * 0.6 + hash01(6, x, y) * 0.4
        green = mix((70, 92, 40), (128, 148, 70), blade)
        earth = shade((112, 100, 66), 0.85 + 0.3 * blade)
        return (1 - bare) * blade * 0.7 + bare * 0.2, mix(green, earth, bare)
    return surface(pixel)


# name: (painter, normal strength). Strength is in height units per pixel of slope.
SURFACES = {
    "sand": (sand, 3.0),
    "concrete": (concrete, 2.0),
    "brick": (brick, 4.0),
    "corrugated": (corrugated, 3.0),
    "wood": (wood, 3.0),
    "snow": (snow, 2.0),
    "grass": (grass, 3.0),
    "crate": (crate, 3.0),
    "barrel": (paint, 3.0),
    "sandbag": (sandbag, 4.0),
    "container": (container, 3.0),
}


def write(out, name, pixels):
    png.write_png(os.path.join(out, name + ".png"), N, lambda x, y: pixels[int(y) * N + int(x)])


def generate(out, only=None):
    os.makedirs(out, exist_ok=True)
    for name, (painter, strength) in SURFACES.items():
        if only and name != only:
            continue
        col, height = painter()
        write(out, name, [to_rgba(c) for c in col])
        write(out, name + "_n", normal_map(height, strength))


# ---- memory: what the renderer holds for one environment's textures ----

def uploaded_bytes(w, h):
    """RGBA8 with its whole mip chain, as the renderer uploads every picture."""
    total = 0
    while True:
        total += w * h * 4
        if w == 1 and h == 1:
            return total
        w, h = max(1, w // 2), max(1, h // 2)


def scene_textures(scene_path, content):
    """Every texture the scene's materials name: shared material files and inline ones."""
    found = set()

    def material(m):
        if isinstance(m, str):
            path = os.path.join(content, "materials", m + ".material.json")
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as f:
                    material(json.load(f))
        elif isinstance(m, dict):
            for key in ("texture", "bumpMap"):
                t = m.get(key)
                if isinstance(t, str) and t:
                    # ".png" may be left out: either way it is one upload.
                    found.add(t if t.endswith(".png") else t + ".png")

    def walk(node):
        if isinstance(node, dict):
            if "material" in node:
                material(node["material"])
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)

    with open(scene_path, encoding="utf-8") as f:
        walk(json.load(f))
    return sorted(found)


def budget(content):
    """One line per environment: its textures' memory once uploaded. False when one is over."""
    ok = True
    scenes = sorted(f for f in os.listdir(os.path.join(content, "scenes"))
                    if f.startswith("Environment") and f.endswith(".scene.json"))
    for file in scenes:
        scene = os.path.join(content, "scenes", file)
        total = 0
        names = scene_textures(scene, content)
        for t in names:
            path = os.path.join(content, t)
            total += uploaded_bytes(*png.size(path))
        mb = total / (1024 * 1024)
        ok = ok and mb <= BUDGET_MB
        print("%s: %d textures, %.1f MB of %d MB%s" % (file.split(".")[0], len(names), mb, BUDGET_MB,
                                                     "" if mb <= BUDGET_MB else ": over"))
    return ok


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "content", "textures"))
    ap.add_argument("--only", choices=sorted(SURFACES), help="paint one surface")
    ap.add_argument("--budget", action="store_true", help="print each environment's memory")
    ap.add_argument("--content", default=os.path.join(ROOT, "content"), help="for --budget")
    args = ap.parse_args(argv)
    if args.budget:
        return 0 if budget(args.content) else 1
    generate(args.out, args.only)
    return 0


if __name__ == "__main__":
    sys.exit(main())
