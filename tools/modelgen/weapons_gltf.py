"""Small mesh builder and glTF 2.0 / PNG writers for the first-person weapon models.

Geometry is built in the game's space (+X right, +Y up, +Z forward) and written mirrored on X,
the way the engine's loader expects a right-handed file. Output depends only on the inputs:
fixed float formatting, sorted keys, no timestamps.
"""

import base64
import json
import math
import struct
import zlib


class MeshBuilder:
    """Flat-shaded triangles; every face gets its own vertices so edges stay crisp."""

    def __init__(self):
        self.pos = []
        self.nrm = []

    def tri(self, a, b, c, inside=None):
        ux, uy, uz = (b[i] - a[i] for i in range(3))
        vx, vy, vz = (c[i] - a[i] for i in range(3))
        n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
        length = math.sqrt(sum(x * x for x in n))
        if length < 1e-12:
            return
        n = tuple(x / length for x in n)
        # Parts are convex: a face seen from a point inside must point away from it.
        if inside is not None and sum(n[i] * (a[i] - inside[i]) for i in range(3)) < 0:
            b, c = c, b
            n = tuple(-x for x in n)
        for p in (a, b, c):
            self.pos.append(tuple(p))
            self.nrm.append(n)

    def quad(self, a, b, c, d, inside=None):
        self.tri(a, b, c, inside)
        self.tri(a, c, d, inside)

    def hull(self, rings):
        """Closed convex solid through rings of equal vertex count, capped at both ends."""
        n = len(rings[0])
        pts = [p for r in rings for p in r]
        inside = tuple(sum(p[i] for p in pts) / len(pts) for i in range(3))
        for r0, r1 in zip(rings, rings[1:]):
            for i in range(n):
                j = (i + 1) % n
                self.quad(r0[i], r0[j], r1[j], r1[i], inside)
        first, last = rings[0], rings[-1]
        for i in range(1, n - 1):
            self.tri(first[0], first[i + 1], first[i], inside)
            self.tri(last[0], last[i], last[i + 1], inside)


def _transform(p, origin, rot):
    x, y, z = p
    rx, ry, rz = (math.radians(a) for a in rot)
    # X then Y then Z, about the part's own origin.
    y, z = y * math.cos(rx) - z * math.sin(rx), y * math.sin(rx) + z * math.cos(rx)
    x, z = x * math.cos(ry) + z * math.sin(ry), -x * math.sin(ry) + z * math.cos(ry)
    x, y = x * math.cos(rz) - y * math.sin(rz), x * math.sin(rz) + y * math.cos(rz)
    return (x + origin[0], y + origin[1], z + origin[2])


def box(m, center, size, rot=(0, 0, 0), taper=(1.0, 1.0)):
    """A box along Z; taper scales the front face's width and height."""
    hx, hy, hz = (s / 2 for s in size)
    rings = []
    for z, (sx, sy) in ((-hz, (1.0, 1.0)), (hz, taper)):
        ring = [(-hx * sx, -hy * sy, z), (hx * sx, -hy * sy, z), (hx * sx, hy * sy, z),
                (-hx * sx, hy * sy, z)]
        rings.append([_transform(p, center, rot) for p in ring])
    m.hull(rings)


def cylinder(m, center, radius, length, rot=(0, 0, 0), sides=12, radius2=None):
    """A cylinder along Z (rot turns it); radius2 makes a cone frustum."""
    r2 = radius if radius2 is None else radius2
    rings = []
    for z, r in ((-length / 2, radius), (length / 2, r2)):
        ring = []
        for i in range(sides):
            a = 2 * math.pi * i / sides
            ring.append((r * math.cos(a), r * math.sin(a), z))
        rings.append([_transform(p, center, rot) for p in ring])
    m.hull(rings)


def sphere(m, center, radius, rings=8, sides=12):
    pts = []
    for i in range(rings + 1):
        t = math.pi * i / rings
        row = []
        for j in range(sides):
            a = 2 * math.pi * j / sides
            row.append((center[0] + radius * math.sin(t) * math.cos(a),
                        center[1] - radius * math.cos(t),
                        center[2] + radius * math.sin(t) * math.sin(a)))
        pts.append(row)
    for i in range(rings):
        for j in range(sides):
            k = (j + 1) % sides
            m.quad(pts[i][j], pts[i + 1][j], pts[i + 1][k], pts[i][k], center)


def _f(x):
    # Six decimals keep the bytes stable across platforms and drop float noise.
    v = round(x, 6)
    return 0.0 if v == 0 else v


def write_gltf(path, name, mesh):
    if not mesh.pos:
        raise ValueError(name + " has no triangles")
    # Mirror X for the right-handed file and swap two corners so faces still point out.
    pos, nrm = [], []
    for i in range(0, len(mesh.pos), 3):
        for k in (0, 2, 1):
            p, n = mesh.pos[i + k], mesh.nrm[i + k]
            pos.append((_f(-p[0]), _f(p[1]), _f(p[2])))
            nrm.append((_f(-n[0]), _f(n[1]), _f(n[2])))
    blob = b"".join(struct.pack("<3f", *p) for p in pos)
    blob += b"".join(struct.pack("<3f", *n) for n in nrm)
    lo = [min(p[i] for p in pos) for i in range(3)]
    hi = [max(p[i] for p in pos) for i in range(3)]
    count = len(pos)
    half = count * 12
    doc = {
        "asset": {"version": "2.0", "generator": "strikeline tools/modelgen/weapons.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": [
            {"attributes": {"POSITION": 0, "NORMAL": 1}, "mode": 4}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3",
             "min": [_f(v) for v in lo], "max": [_f(v) for v in hi]},
            {"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC3"},
        ],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": half, "target": 34962},
            {"buffer": 0, "byteOffset": half, "byteLength": half, "target": 34962},
        ],
        "buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64,"
                     + base64.b64encode(blob).decode("ascii")}],
    }
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(doc, f, sort_keys=True, separators=(",", ":"))
        f.write("\n")
    return count // 3


def write_png_rgba(path, width, height, pixels):
    """pixels: bytes of width*height*4, rows top first."""
    raw = b"".join(b"\x00" + pixels[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
