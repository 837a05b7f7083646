"""First-person weapon models, hands and the sniper scope picture.

    python3 tools/modelgen/weapons.py [--out content]

Writes content/models/weapons/<Weapon>_<material>.gltf (one static mesh per material, in the
weapon's own space: origin at the model root, +Z down the barrel, the same points the prefabs'
Muzzle, GripRight and GripLeft sit on), the gloved hands and sleeves, and
content/ui/weapons/scope_overlay.png. Deterministic: the same bytes on every run.
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from weapons_gltf import MeshBuilder, box, cylinder, sphere, write_gltf, write_png_rgba  # noqa: E402

class Model:
    def __init__(self):
        self.parts = {}

    def __getitem__(self, material):
        return self.parts.setdefault(material, MeshBuilder())


def rail(m, z0, z1, y, width=0.022):
    box(m, (0, y, (z0 + z1) / 2), (width, 0.006, z1 - z0))
    n = int((z1 - z0) / 0.012)
    for i in range(n):
        z = z0 + 0.006 + i * 0.012
        box(m, (0, y + 0.005, z), (width, 0.004, 0.006))


def iron_sights(m, z_rear, z_front, y_base, top):
    # Rear aperture: two ears with a gap; front post between two wings. `top` is where the
    # eye lines up, so the aim pose puts it on the crosshair.
    for x in (-0.008, 0.008):
        box(m, (x, (y_base + top) / 2, z_rear), (0.005, top - y_base, 0.012))
    box(m, (0, y_base + 0.004, z_rear), (0.022, 0.008, 0.014))
    box(m, (0, (y_base + top) / 2, z_front), (0.003, top - y_base, 0.004))
    for x in (-0.009, 0.009):
        box(m, (x, (y_base + top) / 2 + 0.002, z_front), (0.003, top - y_base + 0.004, 0.006))
    box(m, (0, y_base + 0.003, z_front), (0.024, 0.006, 0.012))


def pistol_grip(m, center, tilt, size=(0.034, 0.095, 0.042)):
    box(m, center, size, rot=(tilt, 0, 0), taper=(1.0, 1.0))
    # Finger grooves on the front strap.
    for i in range(3):
        y = center[1] + 0.02 - i * 0.022
        z = center[2] + size[2] / 2 + 0.002 - (y - center[1]) * math.tan(math.radians(tilt))
        box(m, (0, y, z), (size[0] * 0.9, 0.01, 0.006), rot=(tilt, 0, 0))


def trigger(m, z, y):
    box(m, (0, y - 0.022, z), (0.008, 0.004, 0.05))
    box(m, (0, y - 0.012, z + 0.024), (0.008, 0.022, 0.004))
    box(m, (0, y - 0.01, z - 0.004), (0.004, 0.018, 0.005), rot=(-15, 0, 0))


def rifle():
    w = Model()
    metal, poly = w["metal"], w["polymer"]
    # Upper and lower receiver.
    box(metal, (0, 0.012, 0.06), (0.048, 0.04, 0.3))
    box(metal, (0, -0.022, 0.04), (0.044, 0.03, 0.2))
    box(metal, (0.025, 0.012, 0.06), (0.003, 0.018, 0.05))  # ejection port cover
    box(metal, (-0.02, 0.02, -0.05), (0.01, 0.012, 0.03))  # charging handle
    rail(metal, -0.08, 0.2, 0.035)
    # Handguard with vents, barrel, gas block and flash hider.
    box(poly, (0, 0.008, 0.29), (0.056, 0.052, 0.16), taper=(0.95, 0.95))
    for z in (0.24, 0.27, 0.3, 0.33):
        for x in (-0.029, 0.029):
            box(metal, (x, 0.012, z), (0.002, 0.02, 0.012))
    cylinder(metal, (0, 0.01, 0.44), 0.009, 0.14)
    box(metal, (0, 0.018, 0.385), (0.02, 0.03, 0.02))
    cylinder(metal, (0, 0.01, 0.51), 0.012, 0.04, sides=8)
    iron_sights(metal, -0.06, 0.385, 0.038, 0.07)
    # Curved magazine in two segments, grip, trigger, stock with buffer tube.
    box(poly, (0, -0.075, 0.1), (0.028, 0.08, 0.055), rot=(-8, 0, 0))
    box(poly, (0, -0.135, 0.115), (0.028, 0.05, 0.052), rot=(-22, 0, 0))
    pistol_grip(poly, (0, -0.07, -0.04), 15)
    trigger(metal, 0.02, -0.02)
    # The stock drops below the bore so it stays low in the sight picture.
    cylinder(metal, (0, -0.01, -0.16), 0.014, 0.16)
    box(poly, (0, -0.05, -0.24), (0.04, 0.085, 0.1), taper=(1.0, 0.8))
    box(poly, (0, -0.045, -0.295), (0.044, 0.1, 0.012))
    return w


def sniper():
    w = Model()
    metal, poly, glass = w["metal"], w["polymer"], w["glass"]
    box(metal, (0, 0.01, 0.05), (0.05, 0.05, 0.28))
    cylinder(metal, (0, 0.01, 0.52), 0.011, 0.56, sides=12, radius2=0.009)
    cylinder(metal, (0, 0.01, 0.79), 0.016, 0.05, sides=8)  # muzzle brake
    for x in (-0.017, 0.017):
        box(metal, (x, 0.01, 0.79), (0.004, 0.012, 0.02))
    # Bolt with its knob on the right.
    cylinder(metal, (0.035, 0.02, -0.02), 0.005, 0.04, rot=(0, 90, 0))
    sphere(metal, (0.058, 0.02, -0.02), 0.01)
    # Scope: tube, bells, turrets, rings; lenses darker glass.
    cylinder(metal, (0, 0.075, 0.07), 0.016, 0.2)
    cylinder(metal, (0, 0.075, 0.2), 0.016, 0.06, radius2=0.026)
    cylinder(metal, (0, 0.075, 0.25), 0.026, 0.04)
    cylinder(metal, (0, 0.075, -0.05), 0.016, 0.04, radius2=0.021)
    cylinder(metal, (0, 0.075, -0.085), 0.021, 0.03)
    cylinder(metal, (0, 0.1, 0.07), 0.01, 0.02, rot=(90, 0, 0))
    cylinder(metal, (0.025, 0.075, 0.07), 0.01, 0.02, rot=(0, 90, 0))
    for z in (0.0, 0.14):
        box(metal, (0, 0.05, z), (0.024, 0.036, 0.016))
    cylinder(glass, (0, 0.075, 0.271), 0.023, 0.004)
    cylinder(glass, (0, 0.075, -0.101), 0.018, 0.004)
    # Stock with cheek rest and a thumbhole grip; short box magazine.
    box(poly, (0, -0.02, 0.2), (0.048, 0.045, 0.3), taper=(0.8, 0.8))
    box(poly, (0, -0.03, -0.24), (0.046, 0.1, 0.24), taper=(1.0, 1.1))
    box(poly, (0, 0.03, -0.22), (0.04, 0.025, 0.14))
    box(poly, (0, -0.03, -0.37), (0.05, 0.12, 0.015))
    pistol_grip(poly, (0, -0.07, -0.06), 18)
    trigger(metal, 0.0, -0.02)
    box(metal, (0, -0.06, 0.08), (0.03, 0.06, 0.06))
    # Bipod folded under the fore-end.
    for x in (-0.012, 0.012):
        cylinder(metal, (x, -0.048, 0.3), 0.004, 0.14)
    return w


def shotgun():
    w = Model()
    metal, wood = w["metal"], w["wood"]
    box(metal, (0, 0.0, 0.02), (0.052, 0.068, 0.24))
    box(metal, (0.027, 0.012, 0.04), (0.003, 0.024, 0.07))  # loading port
    cylinder(metal, (0, 0.017, 0.36), 0.013, 0.5)
    cylinder(metal, (0, -0.015, 0.32), 0.011, 0.42)
    box(metal, (0, 0.0, 0.57), (0.02, 0.035, 0.014))  # barrel clamp
    cylinder(metal, (0, 0.032, 0.6), 0.003, 0.008, rot=(90, 0, 0))  # bead sight
    box(metal, (0, 0.036, 0.02), (0.012, 0.004, 0.22))  # receiver rib
    # Ribbed wooden pump around the magazine tube.
    box(wood, (0, -0.018, 0.3), (0.05, 0.044, 0.14), taper=(0.95, 0.95))
    for z in (0.25, 0.27, 0.29, 0.31, 0.33, 0.35):
        box(wood, (0, -0.018, z), (0.054, 0.048, 0.008))
    # Wooden stock and grip.
    # The stock drops away from the rib so the cheek, not the wood, sits under the eye.
    box(wood, (0, -0.06, -0.22), (0.044, 0.08, 0.24), rot=(6, 0, 0), taper=(1.05, 1.2))
    box(wood, (0, -0.055, -0.085), (0.036, 0.07, 0.06), rot=(25, 0, 0))
    box(metal, (0, -0.08, -0.345), (0.048, 0.11, 0.014), rot=(6, 0, 0))
    trigger(metal, -0.01, -0.03)
    return w


def smg():
    w = Model()
    metal, poly = w["metal"], w["polymer"]
    box(poly, (0, 0.0, 0.04), (0.044, 0.058, 0.24))
    box(metal, (0, 0.033, 0.04), (0.018, 0.008, 0.2))
    cylinder(metal, (0, 0.01, 0.24), 0.01, 0.1)
    cylinder(metal, (0, 0.01, 0.28), 0.014, 0.03, sides=8)
    iron_sights(metal, -0.06, 0.15, 0.036, 0.058)
    box(metal, (0, -0.1, 0.09), (0.024, 0.14, 0.034), rot=(-4, 0, 0))
    box(poly, (0, -0.03, 0.09), (0.034, 0.02, 0.05))  # mag well
    pistol_grip(poly, (0, -0.065, -0.04), 12, (0.03, 0.085, 0.036))
    trigger(metal, 0.0, -0.02)
    # Folding wire stock.
    for y in (0.012, -0.02):
        box(metal, (0, y, -0.16), (0.006, 0.006, 0.18))
    box(metal, (0, -0.004, -0.25), (0.012, 0.05, 0.01))
    return w


def pickup_gun():
    w = Model()
    metal, wood = w["metal"], w["wood"]
    box(metal, (0, 0.0, 0.06), (0.056, 0.07, 0.34))
    box(metal, (0.029, 0.012, 0.1), (0.003, 0.02, 0.06))
    cylinder(metal, (0, 0.01, 0.44), 0.011, 0.32)
    cylinder(metal, (0, 0.01, 0.59), 0.014, 0.03)
    box(metal, (0, 0.045, 0.55), (0.006, 0.05, 0.01))  # front post
    box(metal, (0, 0.055, 0.1), (0.02, 0.03, 0.06))  # rear sight block
    box(metal, (0, -0.11, 0.12), (0.034, 0.12, 0.05), rot=(-18, 0, 0))
    box(wood, (0, -0.01, 0.3), (0.05, 0.045, 0.16), taper=(0.9, 0.9))
    box(wood, (0, -0.025, -0.24), (0.045, 0.09, 0.22), taper=(1.0, 1.3))
    pistol_grip(wood, (0, -0.075, -0.05), 15)
    trigger(metal, 0.0, -0.03)
    return w


def pistol():
    w = Model()
    metal, poly = w["metal"], w["polymer"]
    box(metal, (0, 0.02, 0.05), (0.028, 0.034, 0.17))
    for z in (-0.02, -0.01, 0.0):  # slide serrations
        box(metal, (0, 0.02, z), (0.03, 0.028, 0.003))
    box(metal, (0.015, 0.026, 0.06), (0.002, 0.012, 0.04))  # ejection port
    cylinder(metal, (0, 0.02, 0.137), 0.006, 0.01)
    box(metal, (0, 0.04, 0.125), (0.004, 0.008, 0.008))  # front sight
    for x in (-0.007, 0.007):
        box(metal, (x, 0.041, -0.025), (0.005, 0.01, 0.008))
    box(poly, (0, -0.006, 0.045), (0.027, 0.02, 0.14))
    pistol_grip(poly, (0, -0.06, -0.015), 12, (0.028, 0.09, 0.04))
    box(poly, (0, -0.02, 0.03), (0.008, 0.004, 0.04))
    box(poly, (0, -0.012, 0.052), (0.008, 0.02, 0.004))
    box(metal, (0, -0.01, 0.028), (0.004, 0.016, 0.005), rot=(-12, 0, 0))
    box(metal, (0, -0.104, -0.024), (0.024, 0.008, 0.03), rot=(12, 0, 0))  # magazine base
    return w


def knife():
    w = Model()
    metal, poly = w["metal"], w["polymer"]
    box(poly, (0, 0, -0.005), (0.024, 0.03, 0.11), taper=(1.1, 1.1))
    for z in (-0.04, -0.02, 0.0, 0.02):
        box(poly, (0, 0, z), (0.027, 0.033, 0.005))
    box(metal, (0, 0, 0.055), (0.05, 0.034, 0.008))
    box(metal, (0, 0, -0.065), (0.028, 0.034, 0.01))
    # Blade tapering to a point, with a spine.
    box(metal, (0, 0.004, 0.12), (0.004, 0.03, 0.12), taper=(0.6, 0.7))
    box(metal, (0, 0.002, 0.205), (0.003, 0.021, 0.05), taper=(0.3, 0.05))
    return w


def grenade():
    w = Model()
    metal, poly = w["metal"], w["polymer"]
    sphere(poly, (0, 0, 0), 0.033, rings=8, sides=14)
    for y in (-0.012, 0.0, 0.012):
        cylinder(poly, (0, y, 0), 0.035 - abs(y) * 0.6, 0.004, rot=(90, 0, 0), sides=14)
    cylinder(metal, (0, 0.04, 0), 0.011, 0.014, rot=(90, 0, 0))
    box(metal, (0.02, 0.02, 0), (0.008, 0.05, 0.012), rot=(0, 0, -10))
    cylinder(metal, (-0.022, 0.05, 0), 0.01, 0.003, rot=(0, 90, 0), sides=10)
    return w


def injector():
    w = Model()
    metal, glass, accent = w["metal"], w["glass"], w["accent"]
    cylinder(glass, (0, 0, 0.04), 0.011, 0.11)
    cylinder(metal, (0, 0, 0.1), 0.011, 0.012, radius2=0.004)
    cylinder(metal, (0, 0, 0.115), 0.0015, 0.03)
    cylinder(metal, (0, 0, -0.03), 0.005, 0.05)
    cylinder(metal, (0, 0, -0.056), 0.012, 0.004)
    box(metal, (0, 0, -0.015), (0.04, 0.008, 0.006))  # finger flange
    cylinder(accent, (0, 0, 0.07), 0.012, 0.012)
    return w


def bow():
    w = Model()
    wood, metal, string = w["wood"], w["metal"], w["string"]
    box(wood, (0, 0, 0.25), (0.03, 0.18, 0.04))
    box(wood, (0, 0.0, 0.25), (0.034, 0.07, 0.044))  # grip wrap
    for sign in (1, -1):
        for i in range(4):
            y = sign * (0.1 + i * 0.06)
            z = 0.23 - (i * i) * 0.008
            box(wood, (0, y, z), (0.02, 0.064, 0.025 - i * 0.003),
                rot=(-sign * (8 + i * 7), 0, 0))
        box(metal, (0, sign * 0.31, 0.18), (0.012, 0.02, 0.012))  # limb tip
    for sign in (1, -1):
        box(string, (0, sign * 0.155, 0.15), (0.002, 0.33, 0.002), rot=(sign * 6, 0, 0))
    cylinder(wood, (0, 0.01, 0.27), 0.004, 0.32)  # arrow shaft
    cylinder(metal, (0, 0.01, 0.44), 0.006, 0.03, radius2=0.0005)
    for a in (0, 120, 240):
        box(string, (0, 0.01, 0.13), (0.001, 0.012, 0.04), rot=(0, 0, a))
    return w


def rocket_launcher():
    w = Model()
    metal, poly = w["metal"], w["polymer"]
    cylinder(poly, (0, 0, 0), 0.05, 0.84, sides=16)
    cylinder(metal, (0, 0, 0.42), 0.056, 0.05, sides=16)
    cylinder(metal, (0, 0, -0.43), 0.056, 0.06, sides=16, radius2=0.062)
    box(metal, (0, -0.1, -0.05), (0.036, 0.1, 0.048), rot=(12, 0, 0))
    box(metal, (0, -0.09, 0.15), (0.03, 0.08, 0.04))
    box(metal, (-0.045, 0.05, 0.05), (0.03, 0.04, 0.1))  # optic on the left
    cylinder(metal, (-0.045, 0.05, 0.1), 0.013, 0.01)
    for z in (-0.2, 0.2):
        cylinder(metal, (0, 0, z), 0.053, 0.02, sides=16)
    return w


def hands():
    out = {}
    for side, sign in (("Right", 1), ("Left", -1)):
        glove, sleeve = MeshBuilder(), MeshBuilder()
        # A fist round a grip along Y: palm behind, fingers curled in front, thumb across.
        box(glove, (0, 0.0, -0.012), (0.05, 0.085, 0.03))
        for i in range(4):
            y = 0.026 - i * 0.019
            box(glove, (0, y, 0.022), (0.052, 0.016, 0.018))
            box(glove, (-sign * 0.022, y, 0.008), (0.012, 0.016, 0.03))
        box(glove, (-sign * 0.02, 0.04, -0.004), (0.018, 0.018, 0.04), rot=(0, sign * 20, 0))
        box(glove, (0, -0.03, -0.05), (0.048, 0.05, 0.05), rot=(-20, 0, 0))  # wrist
        # Cuff, then the sleeve running back towards the shoulder.
        cylinder(sleeve, (sign * 0.01, -0.06, -0.1), 0.032, 0.06, rot=(-25, sign * 10, 0))
        cylinder(sleeve, (sign * 0.035, -0.12, -0.24), 0.04, 0.24, rot=(-25, sign * 10, 0),
                 radius2=0.035)
        out[side] = (glove, sleeve)
    return out


def scope_picture(size):
    """Black surround, the lens with a soft dark edge, a fine crosshair with mil dots."""
    c = (size - 1) / 2.0
    r = size * 0.47
    px = bytearray(size * size * 4)
    line = max(1, size // 512)
    dot_gap = size * 0.035
    for y in range(size):
        for x in range(size):
            dx, dy = x - c, y - c
            d = math.sqrt(dx * dx + dy * dy)
            if d >= r:
                a = 255
            else:
                # Vignette: clear in the middle, darkening over the outer seventh.
                t = max(0.0, (d - r * 0.85) / (r * 0.15))
                a = int(round(255 * t ** 2.2))
            val = 0
            on_h = abs(dy) <= line / 2 and d < r
            on_v = abs(dx) <= line / 2 and d < r
            near_axis = abs(dy) <= line * 3 or abs(dx) <= line * 3
            # Heavy posts from the edge in towards the middle lead the eye to the centre.
            post = near_axis and r * 0.55 < d < r
            dot = False
            if near_axis and not post:
                for k in range(1, 8):
                    for ox, oy in ((k * dot_gap, 0), (-k * dot_gap, 0), (0, k * dot_gap),
                                   (0, -k * dot_gap)):
                        if (dx - ox) ** 2 + (dy - oy) ** 2 <= (line * 2.6) ** 2:
                            dot = True
            if on_h or on_v or post or dot:
                a = 255
            i = (y * size + x) * 4
            px[i:i + 4] = bytes((val, val, val, a))
    return bytes(px)


MODELS = {
    "Rifle": rifle, "Sniper": sniper, "Shotgun": shotgun, "SMG": smg,
    "PickupGun": pickup_gun, "Pistol": pistol, "Knife": knife, "Grenade": grenade,
    "Injector": injector, "Bow": bow, "RocketLauncher": rocket_launcher,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                  "content"))
    ap.add_argument("--scope-size", type=int, default=512)
    args = ap.parse_args()
    mdir = os.path.join(args.out, "models", "weapons")
    udir = os.path.join(args.out, "ui", "weapons")
    os.makedirs(mdir, exist_ok=True)
    os.makedirs(udir, exist_ok=True)
    for name in sorted(MODELS):
        w = MODELS[name]()
        total = 0
        for mat in sorted(w.parts):
            total += write_gltf(os.path.join(mdir, name + "_" + mat + ".gltf"), name + "_" + mat,
                                w.parts[mat])
        print(name, total, "triangles")
    for side, (glove, sleeve) in sorted(hands().items()):
        write_gltf(os.path.join(mdir, "Hand" + side + "_glove.gltf"), "Hand" + side, glove)
        write_gltf(os.path.join(mdir, "Hand" + side + "_sleeve.gltf"), "Sleeve" + side, sleeve)
    write_png_rgba(os.path.join(udir, "scope_overlay.png"), args.scope_size, args.scope_size,
                   scope_picture(args.scope_size))


if __name__ == "__main__":
    main()
