#!/usr/bin/env python3
"""Builds the soldier: a low-poly rigged humanoid holding a rifle, with its clips, written as
glTF 2.0 (content/models/Soldier.gltf + Soldier.bin). +Y up, facing +Z, metres, feet at y=0.
The character's left is +X. Same bytes every run; commit both files after changing it.

Usage: soldier.py [OUT_DIR]   (default content/models)
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gltfwrite  # noqa: E402
from vecmath import (add, sub, mul, dot, cross, length, norm,  # noqa: E402
                     qmul, qconj, qeuler, qrot, qarc)

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# The bind pose holds the rifle at low ready, so arms are solved onto it rather than typed in.
UPPER_ARM, FOREARM = 0.30, 0.28
BIND_RIFLE = ((-0.06, 1.08, 0.18), qeuler(x=18, y=28))
# Wrists relative to the rifle joint: the right one under the grip, the left under the handguard.
GRIP_R = (0.0, -0.07, -0.06)
GRIP_L = (0.0, -0.05, 0.20)

# name, parent, bind translation (rest rotations are all identity, so joint frames are world
# aligned in the bind pose and clips rotate about plain X/Y/Z).
TORSO = [
    ("Hips", None, (0.0, 0.95, 0.0)),
    ("Spine", "Hips", (0.0, 0.10, 0.0)),
    ("Chest", "Spine", (0.0, 0.17, 0.0)),
    ("Neck", "Chest", (0.0, 0.24, -0.01)),
    ("Head", "Neck", (0.0, 0.09, 0.01)),
    ("Shoulder.L", "Chest", (0.07, 0.18, 0.01)),
    ("UpperArm.L", "Shoulder.L", (0.12, 0.0, 0.01)),
    ("Shoulder.R", "Chest", (-0.07, 0.18, 0.01)),
    ("UpperArm.R", "Shoulder.R", (-0.12, 0.0, 0.01)),
    ("UpperLeg.L", "Hips", (0.10, -0.05, 0.0)),
    ("LowerLeg.L", "UpperLeg.L", (0.0, -0.43, 0.01)),
    ("Foot.L", "LowerLeg.L", (0.0, -0.40, -0.02)),
    ("UpperLeg.R", "Hips", (-0.10, -0.05, 0.0)),
    ("LowerLeg.R", "UpperLeg.R", (0.0, -0.43, 0.01)),
    ("Foot.R", "LowerLeg.R", (0.0, -0.40, -0.02)),
]
UPPER_BODY_ROOT = "Spine"


class Skeleton:
    def __init__(self):
        self.names, self.parent, self.offset = [], {}, {}
        for n, p, t in TORSO:
            self._add(n, p, t)
        world = self.bind_world()
        rifle_pos, rifle_rot = BIND_RIFLE
        for side, grip in (("R", GRIP_R), ("L", GRIP_L)):
            s = world["UpperArm." + side]
            w = add(rifle_pos, qrot(rifle_rot, grip))
            e = elbow(s, w, UPPER_ARM, FOREARM, side)
            self._add("LowerArm." + side, "UpperArm." + side, sub(e, s))
            self._add("Hand." + side, "LowerArm." + side, sub(w, e))
        hand_r = add(rifle_pos, qrot(rifle_rot, GRIP_R))
        self._add("Rifle", "Hand.R", sub(rifle_pos, hand_r))
        # Parents before children, in a stable order, so node indices never shuffle.
        order = []
        for n in self.names:
            chain = []
            while n is not None and n not in order and n not in chain:
                chain.append(n)
                n = self.parent[n]
            order.extend(reversed(chain))
        self.names = order
        self.index = {n: i for i, n in enumerate(self.names)}

    def _add(self, name, parent, t):
        self.names.append(name)
        self.parent[name] = parent
        self.offset[name] = tuple(round(c, 5) for c in t)

    def bind_world(self):
        out = {}
        for n in self.names:
            p = self.parent[n]
            out[n] = self.offset[n] if p is None else add(out[p], self.offset[n])
        return out

    def upper_body(self):
        keep = set()
        for n in self.names:
            m = n
            while m is not None and m != UPPER_BODY_ROOT:
                m = self.parent[m]
            if m == UPPER_BODY_ROOT:
                keep.add(n)
        return [n for n in self.names if n in keep]

    def pose_world(self, local_rot, hips_t):
        """World (position, rotation) of every joint for local rotations and a hips offset."""
        out = {}
        for n in self.names:
            p = self.parent[n]
            q = local_rot.get(n, (0.0, 0.0, 0.0, 1.0))
            if p is None:
                out[n] = (add(self.offset[n], hips_t), q)
            else:
                pp, pq = out[p]
                out[n] = (add(pp, qrot(pq, self.offset[n])), qmul(pq, q))
        return out


def elbow(s, w, a, b, side):
    """Two-bone solve: where the elbow goes for shoulder s and wrist w, bent down and out."""
    d = sub(w, s)
    dist = min(length(d), a + b - 1e-4)
    dist = max(dist, abs(a - b) + 1e-4)
    u = norm(d)
    out = 1.0 if side == "L" else -1.0
    pole = norm((0.5 * out, -1.0, -0.2))
    perp = norm(sub(pole, mul(u, dot(pole, u))))
    ca = (a * a + dist * dist - b * b) / (2.0 * a * dist)
    sa = math.sqrt(max(0.0, 1.0 - ca * ca))
    return add(s, add(mul(u, a * ca), mul(perp, a * sa)))


def solve_arms(sk, rot, hips_t, rifle_local, rifle_parent="Chest"):
    """Sets both arms' rotations so the wrists sit on the rifle, held at rifle_local
    (position offset from the parent's bind position, rotation) in rifle_parent's frame."""
    world = sk.pose_world(rot, hips_t)
    pp, pq = world[rifle_parent]
    rpos = add(pp, qrot(pq, rifle_local[0]))
    rrot = qmul(pq, rifle_local[1])
    for side, grip in (("R", GRIP_R), ("L", GRIP_L)):
        ua, la, hd = "UpperArm." + side, "LowerArm." + side, "Hand." + side
        world = sk.pose_world(rot, hips_t)
        s, parent_q = world[ua][0], world[sk.parent[ua]][1]
        w = add(rpos, qrot(rrot, grip))
        e = elbow(s, w, UPPER_ARM, FOREARM, side)
        up_world = qarc(sk.offset[la], sub(e, s))
        low_world = qmul(qarc(qrot(up_world, sk.offset[hd]), sub(w, e)), up_world)
        rot[ua] = qmul(qconj(parent_q), up_world)
        rot[la] = qmul(qconj(up_world), low_world)
        rot[hd] = qmul(qconj(low_world), rrot)
    return rot


def reach_left(sk, rot, hips_t, target, amount):
    """Takes the left hand part way (amount 0..1) from the rifle towards target, given in
    the left upper arm's place: for the magazine change and the fist pump."""
    world = sk.pose_world(rot, hips_t)
    s = world["UpperArm.L"][0]
    on = world["Hand.L"][0]
    w = add(on, mul(sub(target(s), on), amount))
    el = elbow(s, w, UPPER_ARM, FOREARM, "L")
    up_world = qarc(sk.offset["LowerArm.L"], sub(el, s))
    low_world = qmul(qarc(qrot(up_world, sk.offset["Hand.L"]), sub(w, el)), up_world)
    rot["UpperArm.L"] = qmul(qconj(world["Shoulder.L"][1]), up_world)
    rot["LowerArm.L"] = qmul(qconj(up_world), low_world)
    return rot


# ---------------------------------------------------------------------------------------------
# Mesh


class Part:
    def __init__(self, material, bones):
        self.material, self.bones = material, bones
        self.pos, self.nrm, self.tris = [], [], []

    def vert(self, p, n):
        self.pos.append(p)
        self.nrm.append(norm(n))
        return len(self.pos) - 1

    def quad(self, a, b, c, d):
        self.tris += [(a, b, c), (a, c, d)]


def frame(axis):
    """Two unit vectors across axis: u stays as close to world X as it can."""
    a = norm(axis)
    ref = (1.0, 0.0, 0.0) if abs(a[0]) < 0.9 else (0.0, 0.0, 1.0)
    u = norm(sub(ref, mul(a, dot(ref, a))))
    return u, cross(a, u)


def tube(part, a, b, ra, rb, sides=8, rings=3, caps=True, squash=1.0):
    """A tapered tube from a to b; squash < 1 flattens it front to back."""
    axis = sub(b, a)
    u, v = frame(axis)
    ring_ids = []
    for r in range(rings):
        t = r / (rings - 1)
        c = add(a, mul(axis, t))
        rad = ra + (rb - ra) * t
        ids = []
        for s in range(sides):
            ang = 2.0 * math.pi * (s + 0.5) / sides
            d = add(mul(u, math.cos(ang)), mul(v, math.sin(ang) * squash))
            ids.append(part.vert(add(c, mul(d, rad)), add(mul(u, math.cos(ang)),
                                                         mul(v, math.sin(ang) / squash))))
        ring_ids.append(ids)
    for r in range(rings - 1):
        lo, hi = ring_ids[r], ring_ids[r + 1]
        for s in range(sides):
            n = (s + 1) % sides
            part.quad(lo[s], lo[n], hi[n], hi[s])
    if caps:
        n_axis = norm(axis)
        for ids, c, sign in ((ring_ids[0], a, -1.0), (ring_ids[-1], b, 1.0)):
            nn = mul(n_axis, sign)
            centre = part.vert(c, nn)
            rim = [part.vert(part.pos[i], nn) for i in ids]
            for s in range(sides):
                n = (s + 1) % sides
                if sign > 0:
                    part.tris.append((centre, rim[s], rim[n]))
                else:
                    part.tris.append((centre, rim[n], rim[s]))


def box(part, centre, half, rot=(0.0, 0.0, 0.0, 1.0)):
    faces = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (0, 0, 1), (1, 0, 0)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0))]
    for n, a, b in faces:
        ids = []
        for sa, sb in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = tuple((n[i] + a[i] * sa + b[i] * sb) * half[i] for i in range(3))
            ids.append(part.vert(add(centre, qrot(rot, p)), qrot(rot, n)))
        part.quad(*ids)


def dome(part, centre, radii, seg=10, rings=4, lower=0.0):
    """An ellipsoid from latitude `lower` (radians, 0 = equator, -pi/2 = bottom) to the top."""
    rx, ry, rz = radii
    rows = []
    for r in range(rings + 1):
        lat = lower + (math.pi / 2 - lower) * r / rings
        ids = []
        for s in range(seg):
            lon = 2.0 * math.pi * s / seg
            d = (math.cos(lat) * math.sin(lon), math.sin(lat), math.cos(lat) * math.cos(lon))
            p = add(centre, (d[0] * rx, d[1] * ry, d[2] * rz))
            ids.append(part.vert(p, (d[0] / rx, d[1] / ry, d[2] / rz)))
        rows.append(ids)
    for r in range(rings):
        lo, hi = rows[r], rows[r + 1]
        for s in range(seg):
            n = (s + 1) % seg
            if r == rings - 1:
                part.tris.append((lo[s], lo[n], hi[s]))
            else:
                part.quad(lo[s], lo[n], hi[n], hi[s])
    if lower > -math.pi / 2 + 1e-6:
        c = part.vert(add(centre, (0.0, math.sin(lower) * ry, 0.0)), (0, -1, 0))
        rim = [part.vert(part.pos[i], (0, -1, 0)) for i in rows[0]]
        for s in range(seg):
            part.tris.append((c, rim[(s + 1) % seg], rim[s]))


def build_parts(sk):
    w = sk.bind_world()
    parts = {}

    def part(material, bones):
        p = Part(material, bones)
        parts.setdefault(material, []).append(p)
        return p

    # Uniform: trousers, shirt under the vest, sleeves.
    p = part("Uniform", ["Hips", "Spine", "Chest"])
    tube(p, (0, 0.90, 0), (0, 1.42, 0), 0.16, 0.17, sides=10, rings=4, squash=0.68)
    p = part("Uniform", ["Hips", "UpperLeg.L", "UpperLeg.R"])
    tube(p, (0, 0.80, 0), (0, 0.97, 0), 0.17, 0.17, sides=10, rings=2, squash=0.7)
    for s in "LR":
        ul, ll, ft = w["UpperLeg." + s], w["LowerLeg." + s], w["Foot." + s]
        p = part("Uniform", ["Hips", "UpperLeg." + s, "LowerLeg." + s])
        tube(p, add(ul, (0, 0.04, 0)), ll, 0.085, 0.065, rings=4)
        p = part("Uniform", ["UpperLeg." + s, "LowerLeg." + s, "Foot." + s])
        tube(p, ll, add(ft, (0, 0.14, 0)), 0.065, 0.052, rings=4)
        sh, ua, la, hd = (w["Shoulder." + s], w["UpperArm." + s], w["LowerArm." + s],
                          w["Hand." + s])
        p = part("Uniform", ["Chest", "Shoulder." + s, "UpperArm." + s])
        tube(p, sh, ua, 0.06, 0.065, rings=2)
        p = part("Uniform", ["Shoulder." + s, "UpperArm." + s, "LowerArm." + s])
        tube(p, ua, la, 0.058, 0.046, rings=4)
        p = part("Uniform", ["UpperArm." + s, "LowerArm." + s, "Hand." + s])
        tube(p, la, hd, 0.046, 0.037, rings=4)
        # The band sits a little proud of the sleeve, a third of the way down.
        d = sub(la, ua)
        p = part("ArmBand", ["UpperArm." + s])
        tube(p, add(ua, mul(d, 0.28)), add(ua, mul(d, 0.48)), 0.064, 0.061, rings=2)

    # Skin: neck, head, nose, hands.
    p = part("Skin", ["Neck", "Head"])
    tube(p, w["Neck"], add(w["Head"], (0, 0.04, 0)), 0.052, 0.05, rings=2, caps=False)
    head = add(w["Head"], (0, 0.10, 0.01))
    p = part("Skin", ["Head"])
    dome(p, head, (0.092, 0.112, 0.102), seg=10, rings=6, lower=-math.pi / 2 + 0.01)
    box(p, add(head, (0, -0.005, 0.105)), (0.014, 0.025, 0.018))
    for s, grip in (("R", GRIP_R), ("L", GRIP_L)):
        hd = w["Hand." + s]
        fwd = norm(qrot(BIND_RIFLE[1], (0, 0.45, 1)))
        p = part("Skin", ["Hand." + s])
        tube(p, hd, add(hd, mul(fwd, 0.10)), 0.036, 0.032, sides=6, rings=2, squash=0.7)

    # Gear: helmet, vest with pouches, belt, boots, knee pads.
    p = part("Gear", ["Head"])
    dome(p, add(head, (0, 0.03, -0.005)), (0.118, 0.105, 0.128), seg=12, rings=4, lower=0.0)
    tube(p, add(head, (0, 0.025, -0.005)), add(head, (0, 0.045, -0.005)), 0.135, 0.128,
         sides=12, rings=2, squash=1.05)
    p = part("Gear", ["Spine", "Chest"])
    tube(p, (0, 1.00, 0.005), (0, 1.40, 0.005), 0.195, 0.2, sides=8, rings=4, squash=0.72)
    # A raised collar, so the neck does not read as a stalk.
    tube(p, (0, 1.39, 0.0), (0, 1.47, -0.005), 0.15, 0.085, sides=8, rings=2, squash=0.8)
    for x in (-0.10, 0.0, 0.10):
        box(p, (x, 1.10, 0.155), (0.042, 0.055, 0.03))
    box(p, (0.0, 1.24, -0.16), (0.13, 0.12, 0.04))
    p = part("Gear", ["Hips", "Spine"])
    tube(p, (0, 0.93, 0), (0, 0.99, 0), 0.178, 0.178, sides=10, rings=2, squash=0.7)
    for s in "LR":
        ft, ll = w["Foot." + s], w["LowerLeg." + s]
        p = part("Gear", ["LowerLeg." + s, "Foot." + s])
        box(p, (ft[0], 0.045, ft[2] + 0.05), (0.055, 0.045, 0.125))
        tube(p, (ft[0], 0.06, ft[2]), (ft[0], 0.24, ft[2] - 0.005), 0.062, 0.058, rings=3)
        p = part("Gear", ["UpperLeg." + s, "LowerLeg." + s])
        box(p, add(ll, (0, 0.0, 0.065)), (0.05, 0.055, 0.02))

    # Rifle, in the rifle joint's frame, then placed at its bind pose.
    r = part("Rifle", ["Rifle"])
    rpos, rrot = BIND_RIFLE

    def rb(c, half):
        box(r, add(rpos, qrot(rrot, c)), half, rrot)

    rb((0, 0.0, 0.08), (0.028, 0.04, 0.15))        # receiver
    rb((0, 0.0, 0.33), (0.032, 0.035, 0.10))       # handguard
    rb((0, 0.05, 0.06), (0.008, 0.012, 0.09))      # carry rail / sight
    rb((0, -0.06, -0.02), (0.018, 0.05, 0.022))    # grip
    rb((0, -0.09, 0.12), (0.018, 0.07, 0.03))      # magazine
    rb((0, -0.01, -0.19), (0.024, 0.045, 0.11))    # stock
    a = add(rpos, qrot(rrot, (0, 0.0, 0.43)))
    b = add(rpos, qrot(rrot, (0, 0.0, 0.66)))
    tube(r, a, b, 0.012, 0.011, sides=6, rings=2)
    return parts


def distance_to_segment(p, a, b):
    ab = sub(b, a)
    t = max(0.0, min(1.0, dot(sub(p, a), ab) / max(dot(ab, ab), 1e-12)))
    return length(sub(p, add(a, mul(ab, t))))


def bone_segments(sk):
    w = sk.bind_world()
    seg = {}
    tip = {"Hips": "Spine", "Spine": "Chest", "Chest": "Neck", "Neck": "Head"}
    for n in sk.names:
        p = w[n]
        if n in tip:
            seg[n] = (p, w[tip[n]])
        elif n == "Head":
            seg[n] = (p, add(p, (0, 0.22, 0)))
        elif n.startswith(("Shoulder", "UpperArm", "LowerArm", "UpperLeg", "LowerLeg")):
            child = {"Shoulder": "UpperArm", "UpperArm": "LowerArm", "LowerArm": "Hand",
                     "UpperLeg": "LowerLeg", "LowerLeg": "Foot"}[n.split(".")[0]]
            seg[n] = (p, w[child + "." + n.split(".")[1]])
        elif n.startswith("Hand"):
            seg[n] = (p, add(p, mul(norm(sub(p, w["LowerArm" + n[4:]])), 0.09)))
        elif n.startswith("Foot"):
            seg[n] = (p, add(p, (0, -0.04, 0.16)))
        else:
            seg[n] = (p, p)
    return seg


def paint(sk, part):
    """Weights by distance to the part's bones: near a joint two bones are about equally near,
    so elbows and knees blend smoothly without hand painting."""
    segs = bone_segments(sk)
    joints, weights = [], []
    for p in part.pos:
        raw = []
        for b in part.bones:
            d = distance_to_segment(p, *segs[b])
            raw.append((1.0 / (d * d + 1e-4) ** 2, sk.index[b]))
        raw.sort(key=lambda x: (-x[0], x[1]))
        raw = raw[:4]
        total = sum(x[0] for x in raw)
        ws = [(x[0] / total, x[1]) for x in raw]
        ws = [x for x in ws if x[0] >= 0.01] or ws[:1]
        total = sum(x[0] for x in ws)
        ws = [(round(x[0] / total, 4), x[1]) for x in ws]
        # Rounding may leave a few 1e-4 over or under: give it to the heaviest.
        ws[0] = (round(ws[0][0] + 1.0 - sum(x[0] for x in ws), 4), ws[0][1])
        while len(ws) < 4:
            ws.append((0.0, 0))
        joints.append(tuple(x[1] for x in ws))
        weights.append(tuple(x[0] for x in ws))
    return joints, weights


# ---------------------------------------------------------------------------------------------
# Clips

def ground(sk, rot, extra=(0.0, 0.0, 0.0)):
    """The hips offset that keeps the lower foot on the floor for these rotations."""
    bind = sk.bind_world()
    world = sk.pose_world(rot, (0.0, 0.0, 0.0))
    low = min(world["Foot.L"][0][1], world["Foot.R"][0][1])
    return add((0.0, bind["Foot.L"][1] - low, 0.0), extra)


# Points that must stay above the floor while a body falls, with how far they stick out:
# (joint, offset in its frame, clearance).
FLOOR_POINTS = ([(n, (0.0, 0.0, 0.0), 0.15) for n in ("Hips", "Spine", "Chest", "Neck")] +
                [("Head", (0.0, 0.12, 0.0), 0.13)] +
                [(s + "." + side, (0.0, 0.0, 0.0), 0.06) for side in "LR"
                 for s in ("UpperArm", "LowerArm", "Hand", "LowerLeg")] +
                [("Foot." + side, (0.0, -0.04, 0.17), 0.01) for side in "LR"] +
                [("Foot." + side, (0.0, 0.0, 0.0), 0.05) for side in "LR"] +
                [("Rifle", (0.0, 0.0, 0.66), 0.02), ("Rifle", (0.0, -0.05, -0.30), 0.03),
                 ("Rifle", (0.0, -0.16, 0.12), 0.02)])


def above_floor(sk, rot, hips):
    """Lifts the hips just enough that no point of the falling body goes through the floor."""
    world = sk.pose_world(rot, hips)
    lift = 0.0
    for n, off, clear in FLOOR_POINTS:
        p, q = world[n]
        lift = max(lift, clear - add(p, qrot(q, off))[1])
    return (hips[0], hips[1] + lift, hips[2])


LOW_READY = ((-0.06, 1.08 - 1.22, 0.18), BIND_RIFLE[1])
AIMED = ((-0.13, 1.43 - 1.22, 0.27), qeuler(x=-2, y=14))


def e(**kw):
    return qeuler(kw.get("x", 0.0), kw.get("y", 0.0), kw.get("z", 0.0))


def clip_idle(sk, t, T):
    p = 2 * math.pi * t / T
    b = math.sin(p)
    rot = {"Spine": e(x=1.5 * b), "Chest": e(x=1.0 * b), "Head": e(y=4 * math.sin(p + 1.0)),
           "UpperLeg.L": e(z=2), "UpperLeg.R": e(z=-2)}
    rifle = ((LOW_READY[0][0], LOW_READY[0][1] + 0.008 * b, LOW_READY[0][2]), LOW_READY[1])
    hips = ground(sk, rot, (0.0, -0.006 * (1 - b), 0.0))
    return solve_arms(sk, rot, hips, rifle), hips


def legs_cycle(p, swing, knee, lift):
    rot = {}
    for s, sign in (("L", 1.0), ("R", -1.0)):
        th = -swing * sign * math.sin(p)
        fwd = sign * math.cos(p)              # > 0 while this leg swings forward
        kn = knee + lift * (0.5 + 0.5 * fwd) ** 2
        rot["UpperLeg." + s] = e(x=th - 0.5 * lift * max(0.0, fwd) ** 2)
        rot["LowerLeg." + s] = e(x=kn)
        rot["Foot." + s] = e(x=-0.6 * (th + kn) + 0.3 * kn)
    return rot


def clip_walk(sk, t, T):
    p = 2 * math.pi * t / T
    rot = legs_cycle(p, 24.0, 6.0, 40.0)
    rot["Hips"] = e(y=6 * math.sin(p), z=2 * math.cos(2 * p))
    rot["Spine"] = e(x=3, y=-4 * math.sin(p))
    rot["Chest"] = e(y=-2 * math.sin(p))
    hips = ground(sk, rot)
    return solve_arms(sk, rot, hips, LOW_READY), hips


def clip_run(sk, t, T):
    p = 2 * math.pi * t / T
    rot = legs_cycle(p, 38.0, 14.0, 75.0)
    rot["Hips"] = e(x=8, y=9 * math.sin(p))
    rot["Spine"] = e(x=8, y=-7 * math.sin(p))
    rot["Chest"] = e(x=4, y=-3 * math.sin(p))
    rot["Head"] = e(x=-14)
    hips = ground(sk, rot, (0.0, 0.025 * abs(math.sin(p)), 0.0))
    hold = ((LOW_READY[0][0], LOW_READY[0][1] + 0.03, LOW_READY[0][2]), qeuler(x=30, y=40))
    return solve_arms(sk, rot, hips, hold), hips


def clip_strafe_left(sk, t, T):
    p = 2 * math.pi * t / T
    rot = {}
    for s, base, ph in (("L", 6.0, 0.0), ("R", -6.0, math.pi)):
        up = max(0.0, math.sin(p + ph))
        rot["UpperLeg." + s] = e(x=-10 * up, z=base + 9 * math.cos(p))
        rot["LowerLeg." + s] = e(x=8 + 30 * up)
        rot["Foot." + s] = e(x=-8 * up, z=-(base + 9 * math.cos(p)))
    rot["Hips"] = e(z=-3 * math.cos(p))
    rot["Spine"] = e(x=3, z=3 * math.cos(p))
    hips = ground(sk, rot)
    return solve_arms(sk, rot, hips, LOW_READY), hips


def mirrored(fn):
    """The same clip reflected across the body's midline (X flips)."""
    def clip(sk, t, T):
        rot, hips = fn(sk, t, T)
        out = {}
        for n, q in rot.items():
            m = n[:-1] + ("R" if n.endswith("L") else "L") if n[-2:] in (".L", ".R") else n
            out[m] = (q[0], -q[1], -q[2], q[3])
        return out, (-hips[0], hips[1], hips[2])
    return clip


def clip_crouch(sk, t, T):
    p = 2 * math.pi * t / T
    b = math.sin(p)
    rot = {"UpperLeg.L": e(x=-78, z=8), "LowerLeg.L": e(x=98), "Foot.L": e(x=-22),
           "UpperLeg.R": e(x=-30, z=-6), "LowerLeg.R": e(x=118), "Foot.R": e(x=-55),
           "Hips": e(x=6), "Spine": e(x=10 + 1.5 * b), "Chest": e(x=4 + b), "Head": e(x=-12)}
    hips = ground(sk, rot)
    hips = (hips[0], hips[1], -0.08)
    # Leaning forward, the low-ready hold would bury the muzzle in the thigh: lift it level.
    hold = ((LOW_READY[0][0], LOW_READY[0][1] + 0.04, LOW_READY[0][2] + 0.04),
            qeuler(x=-12, y=24))
    return solve_arms(sk, rot, hips, hold), hips


def aim_pose(sk, kick=0.0, sway=0.0):
    rot = {"Spine": e(x=2 - 4 * kick, y=-8), "Chest": e(x=-3 * kick, y=-6),
           "Neck": e(x=6, y=10), "Head": e(x=4 + sway, y=4, z=-6),
           "Shoulder.L": e(y=-22), "Shoulder.R": e(y=-6, z=6 * kick)}
    pos, q = AIMED
    rifle = ((pos[0], pos[1] + 0.012 * kick + 0.002 * sway, pos[2] - 0.045 * kick),
             qmul(q, qeuler(x=-7 * kick)))
    return rot, rifle


def clip_aim(sk, t, T):
    rot, rifle = aim_pose(sk, sway=math.sin(2 * math.pi * t / T))
    return solve_arms(sk, rot, (0.0, 0.0, 0.0), rifle), (0.0, 0.0, 0.0)


def clip_fire(sk, t, T):
    # A sharp kick in the first fifth, easing back to the aim by the end so shots chain.
    x = t / T
    kick = (x / 0.2) if x < 0.2 else max(0.0, 1.0 - (x - 0.2) / 0.8) ** 2
    rot, rifle = aim_pose(sk, kick=kick)
    return solve_arms(sk, rot, (0.0, 0.0, 0.0), rifle), (0.0, 0.0, 0.0)


def clip_reload(sk, t, T):
    x = t / T
    tilt = smooth(x, 0.0, 0.15) * (1 - smooth(x, 0.85, 1.0))
    rot = {"Spine": e(x=4 * tilt), "Chest": e(x=3 * tilt, y=6 * tilt), "Head": e(x=16 * tilt)}
    pos, q = LOW_READY
    rifle = ((pos[0] + 0.05 * tilt, pos[1] + 0.06 * tilt, pos[2] - 0.02 * tilt),
             qmul(q, qeuler(x=-10 * tilt, z=35 * tilt)))
    rot = solve_arms(sk, rot, (0.0, 0.0, 0.0), rifle)
    # The left hand leaves the handguard for the belt (the old magazine), then seats a new one.
    away = smooth(x, 0.2, 0.35) * (1 - smooth(x, 0.6, 0.75))
    if away > 0.0:
        rot = reach_left(sk, rot, (0.0, 0.0, 0.0), lambda s: (0.10, 0.98, 0.2), away)
    return rot, (0.0, 0.0, 0.0)


def smooth(x, a, b):
    if x <= a:
        return 0.0
    if x >= b:
        return 1.0
    u = (x - a) / (b - a)
    return u * u * (3 - 2 * u)


def clip_hit(sk, t, T):
    x = t / T
    f = smooth(x, 0.0, 0.15) * (1 - smooth(x, 0.3, 1.0))
    rot = {"Spine": e(x=-10 * f, z=4 * f), "Chest": e(x=-8 * f, y=10 * f), "Head": e(x=-18 * f),
           "UpperLeg.L": e(x=-8 * f, z=2), "LowerLeg.L": e(x=12 * f), "UpperLeg.R": e(z=-2),
           "Foot.L": e(x=-4 * f)}
    hips = ground(sk, rot, (0.0, 0.0, -0.06 * f))
    hold = ((LOW_READY[0][0], LOW_READY[0][1] + 0.05 * f, LOW_READY[0][2]),
            qmul(LOW_READY[1], qeuler(x=-25 * f)))
    return solve_arms(sk, rot, hips, hold), hips


def clip_death_a(sk, t, T):
    # Knocked backwards: knees give, then the body tips over onto its back.
    x = t / T
    buckle = smooth(x, 0.0, 0.35)
    fall = smooth(x, 0.15, 0.8)
    settle = smooth(x, 0.7, 1.0)
    rot = {"Hips": e(x=-84 * fall), "Spine": e(x=-10 * buckle + 6 * settle),
           "Chest": e(x=-8 * buckle), "Head": e(x=-20 * buckle + 14 * settle, y=20 * settle),
           "UpperLeg.L": e(x=-40 * buckle + 30 * fall, z=10 * fall),
           "LowerLeg.L": e(x=60 * buckle - 40 * fall),
           "UpperLeg.R": e(x=-20 * buckle + 10 * fall, z=-12 * fall),
           "LowerLeg.R": e(x=40 * buckle - 25 * fall), "Foot.L": e(x=20 * fall),
           "Foot.R": e(x=20 * fall)}
    # Feet stay planted while the knees give; the fall itself is placed by hand.
    g = ground(sk, rot)[1]
    hips = (0.0, g * (1 - fall) - 0.8 * fall, -0.35 * fall)
    hold = ((LOW_READY[0][0] + 0.15 * fall, LOW_READY[0][1] + 0.1 * fall, LOW_READY[0][2]),
            qmul(LOW_READY[1], qeuler(x=-50 * fall, y=30 * fall)))
    rot = solve_arms(sk, rot, hips, hold)
    return rot, above_floor(sk, rot, hips)


def clip_death_b(sk, t, T):
    # Drops to the knees, then pitches forward onto the chest, turning to one side. The
    # hips aim low and the floor pushes them back up, so whatever touches first carries it.
    x = t / T
    knees = smooth(x, 0.0, 0.35)
    fall = smooth(x, 0.3, 0.85)
    rot = {"Hips": e(x=82 * fall, z=14 * fall), "Spine": e(x=14 * knees - 8 * fall),
           "Chest": e(x=10 * knees - 6 * fall),
           "Head": e(x=25 * knees - 40 * fall, y=-45 * fall),
           "UpperLeg.L": e(x=-12 * knees + 10 * fall, z=4 * fall),
           "LowerLeg.L": e(x=95 * knees - 80 * fall),
           "UpperLeg.R": e(x=-18 * knees + 12 * fall, z=-8 * fall),
           "LowerLeg.R": e(x=92 * knees - 70 * fall),
           "Foot.L": e(x=35 * knees - 5 * fall), "Foot.R": e(x=35 * knees - 5 * fall)}
    hips = (0.0, -0.5 * knees - 0.4 * fall, 0.08 * knees + 0.45 * fall)
    hold = ((LOW_READY[0][0] - 0.1 * fall, LOW_READY[0][1] - 0.08 * knees, LOW_READY[0][2]),
            qmul(LOW_READY[1], qeuler(x=-10 * knees - 85 * fall, y=-20 * fall)))
    rot = solve_arms(sk, rot, hips, hold)
    return rot, above_floor(sk, rot, hips)


def clip_taunt(sk, t, T):
    # Rifle thrust overhead twice, the left fist pumping beside it.
    x = t / T
    up = smooth(x, 0.0, 0.2) * (1 - smooth(x, 0.8, 1.0))
    pump = up * (0.5 - 0.5 * math.cos(2 * math.pi * 2 * smooth(x, 0.2, 0.8)))
    rot = {"Spine": e(x=-6 * up), "Chest": e(x=-8 * up, y=10 * up), "Head": e(x=-20 * up),
           "UpperLeg.L": e(z=6 * up), "UpperLeg.R": e(z=-6 * up)}
    hips = ground(sk, rot)
    pos, q = LOW_READY
    hold = ((pos[0] - 0.10 * up, pos[1] + (0.55 + 0.08 * pump) * up, pos[2] - 0.05 * up),
            qmul(q, qeuler(x=-60 * up, y=-28 * up)))
    rot = solve_arms(sk, rot, hips, hold)
    # The left hand lets go and punches the air.
    if up > 0.0:
        rot = reach_left(sk, rot, hips, lambda s: add(s, (0.12, 0.30 + 0.12 * pump, 0.10)), up)
    return rot, hips


# name, function, seconds, keys per second, loops, upper body only
CLIPS = [
    ("idle", clip_idle, 2.4, 15, True, False),
    ("walk", clip_walk, 1.1, 20, True, False),
    ("run", clip_run, 0.7, 30, True, False),
    ("strafe_left", clip_strafe_left, 0.9, 20, True, False),
    ("strafe_right", mirrored(clip_strafe_left), 0.9, 20, True, False),
    ("crouch", clip_crouch, 2.4, 15, True, False),
    ("aim", clip_aim, 2.0, 15, True, True),
    ("fire", clip_fire, 0.2, 30, True, True),
    ("reload", clip_reload, 2.2, 20, False, True),
    ("hit", clip_hit, 0.4, 30, False, False),
    ("death_a", clip_death_a, 1.2, 30, False, False),
    ("death_b", clip_death_b, 1.5, 30, False, False),
    ("taunt", clip_taunt, 2.0, 20, False, False),
]


def sample_clips(sk):
    upper = sk.upper_body()
    out = []
    for name, fn, seconds, rate, loops, upper_only in CLIPS:
        count = int(round(seconds * rate))
        times = [round(k / rate, 5) for k in range(count + 1)]
        keys = [fn(sk, t, seconds) for t in times]
        if loops:
            keys[-1] = keys[0]   # exactly the first pose: no pop at the wrap
        joints = upper if upper_only else sk.names
        rot = {n: [k[0].get(n, (0.0, 0.0, 0.0, 1.0)) for k in keys] for n in joints}
        # Keep consecutive keys in one hemisphere so linear blending takes the short way.
        for n, qs in rot.items():
            for i in range(1, len(qs)):
                if sum(a * b for a, b in zip(qs[i - 1], qs[i])) < 0.0:
                    qs[i] = tuple(-c for c in qs[i])
        hips = None if upper_only else [add(sk.offset["Hips"], k[1]) for k in keys]
        out.append({"name": name, "times": times, "rot": rot, "hips": hips, "loops": loops})
    return out


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "content", "models")
    sk = Skeleton()
    parts = build_parts(sk)
    prims = []
    for material in ("Uniform", "ArmBand", "Skin", "Gear", "Rifle"):
        pos, nrm, joints, weights, tris = [], [], [], [], []
        for p in parts[material]:
            j, w = paint(sk, p)
            base = len(pos)
            pos += p.pos
            nrm += p.nrm
            joints += j
            weights += w
            tris += [(a + base, b + base, c + base) for a, b, c in p.tris]
        prims.append({"material": material, "pos": pos, "nrm": nrm, "joints": joints,
                      "weights": weights, "tris": tris})
    gltfwrite.write(out_dir, "Soldier", sk, prims, sample_clips(sk))


if __name__ == "__main__":
    main()
