#!/usr/bin/env python3
"""Writes the environments' shared materials, content/materials/<Name>.material.json, from the
textures tools/texgen/generate.py painted.

    python3 tools/texgen/materials.py

Each material names the colour its surface should average to under the environments' sun;
its tint is that colour over the texture's own average, so a texture keeps its detail while
a wall of it stays as bright as the level's lighting was tuned for (a bright picture under
a strong sun would wash out to white). Run it after the textures; same bytes every run.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from common import png  # noqa: E402
CONTENT = os.path.join(ROOT, "content")

# name: (texture, the colour it averages to, metres per repeat or 0 for the mesh's UVs)
MATERIALS = {
    "Sand": ("sand", "#b49a72", 4),
    "Adobe": ("concrete", "#b98f5e", 3),
    "Sandbag": ("sandbag", "#a08660", 1.6),
    "WaterTank": ("corrugated", "#8e887a", 2.5),
    "Concrete": ("concrete", "#8d8f8c", 4),
    "ConcreteSnow": ("concrete", "#c4ccd2", 3),
    "CorrugatedMetal": ("corrugated", "#6f7780", 2.5),
    "BunkerMetal": ("corrugated", "#5c6858", 2.5),
    "Steel": ("container", "#5b6470", 2.6),
    "Planks": ("wood", "#7a6448", 3),
    "Grass": ("grass", "#7a8650", 8),
    "Brick": ("brick", "#8e5a46", 2),
    "Snow": ("snow", "#d6dde3", 4),
    "Crate": ("crate", "#8e6e44", 0),
    "ContainerBlue": ("container", "#4f6d8a", 2.6),
    "ContainerGreen": ("container", "#4e6e48", 2.6),
    "ContainerOrange": ("container", "#a65c2c", 2.6),
    "VehicleSand": ("container", "#9c865e", 3),
    "VehicleOlive": ("container", "#55603c", 3),
    "BarrelOlive": ("barrel", "#5a6438", 0),
    "BarrelBlue": ("barrel", "#3a5a7c", 0),
    "BarrelYellow": ("barrel", "#a88a34", 0),
    "Bollard": ("barrel", "#3a3f44", 0),
    "FuelTank": ("barrel", "#9a9a90", 0),
}


def average(path):
    """Mean RGB of an RGBA picture."""
    w, _, rows = png.read_rgba(path)
    sums, count = [0, 0, 0], 0
    for line in rows:
        for c in range(3):
            sums[c] += sum(line[c::4])
        count += w
    return [s / count for s in sums]


def tint(target, texture):
    avg = average(os.path.join(CONTENT, "textures", texture + ".png"))
    want = [int(target[k:k + 2], 16) for k in (1, 3, 5)]
    return "#" + "".join("%02x" % min(255, round(255 * w / a)) for w, a in zip(want, avg))


def main():
    for name, (texture, target, tiling) in MATERIALS.items():
        m = {"format": "strikeline-material", "version": 1, "shader": "Lit",
             "color": tint(target, texture), "texture": "textures/" + texture + ".png",
             "bumpMap": "textures/" + texture + "_n.png"}
        if tiling:
            m["tiling"] = tiling
        path = os.path.join(CONTENT, "materials", name + ".material.json")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(json.dumps(m) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
