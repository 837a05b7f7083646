"""Writes a skinned, animated mesh as glTF 2.0 with its buffer in a side .bin file."""
import json
import os
import struct

from png import write_png

FLOAT, UBYTE, USHORT = 5126, 5121, 5123
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963

# Base colours; "Uniform" and "ArmBand" are the ones a team's prefab material replaces, so
# they default to the friendly side.
MATERIALS = {
    "Uniform": ((0.36, 0.42, 0.49), 0.9),
    "ArmBand": ((0.16, 0.40, 0.85), 0.8),
    "Skin": ((0.78, 0.58, 0.44), 0.7),
    "Gear": ((0.16, 0.17, 0.16), 0.85),
    "Rifle": ((0.09, 0.09, 0.10), 0.5),
}
TEAM_PARAMETER = {"Uniform": "uniformColor", "ArmBand": "bandColor"}
# The same colours as a picture, one 8-texel stripe per material in primitive order, which
# every vertex samples at its stripe's centre: a renderer that draws the whole mesh with one
# material still shows every part, and a team is one picture swap.
# The enemy wears desert tan in single missions and darker olive khaki in the other modes; both
# keep the red band, so neither reads as the friendly blue-grey.
PALETTES = {
    "friend": {},
    "enemy": {"Uniform": (0.72, 0.60, 0.42), "ArmBand": (0.80, 0.16, 0.13)},
    "enemy-team": {"Uniform": (0.40, 0.38, 0.22), "ArmBand": (0.80, 0.16, 0.13)},
}
STRIPE, STRIPES = 8, 8


def r5(x):
    return round(x, 5) + 0.0   # + 0.0 turns -0.0 into 0.0 so the bytes never depend on it


class Blob:
    def __init__(self):
        self.data = bytearray()
        self.views, self.accessors = [], []

    def add(self, fmt, rows, comp, kind, target=None, minmax=False):
        while len(self.data) % 4:
            self.data.append(0)
        start = len(self.data)
        for row in rows:
            self.data += struct.pack("<" + fmt, *row)
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(self.data) - start}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": comp, "count": len(rows),
               "type": kind}
        if minmax:
            acc["min"] = [min(r[i] for r in rows) for i in range(len(rows[0]))]
            acc["max"] = [max(r[i] for r in rows) for i in range(len(rows[0]))]
        self.accessors.append(acc)
        return len(self.accessors) - 1


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def write(out_dir, name, sk, prims, clips):
    blob = Blob()
    materials, primitives = [], []
    for i, p in enumerate(prims):
        colour, rough = MATERIALS[p["material"]]
        m = {"name": p["material"], "pbrMetallicRoughness": {
            "baseColorFactor": [colour[0], colour[1], colour[2], 1.0],
            "metallicFactor": 0.0, "roughnessFactor": rough}}
        if p["material"] in TEAM_PARAMETER:
            m["extras"] = {"teamParameter": TEAM_PARAMETER[p["material"]]}
        materials.append(m)
        pos = [tuple(f32(r5(c)) for c in v) for v in p["pos"]]
        attrs = {
            "POSITION": blob.add("3f", pos, FLOAT, "VEC3", ARRAY_BUFFER, minmax=True),
            "NORMAL": blob.add("3f", [tuple(r5(c) for c in v) for v in p["nrm"]], FLOAT, "VEC3",
                               ARRAY_BUFFER),
            "JOINTS_0": blob.add("4B", p["joints"], UBYTE, "VEC4", ARRAY_BUFFER),
            "WEIGHTS_0": blob.add("4f", p["weights"], FLOAT, "VEC4", ARRAY_BUFFER),
            "TEXCOORD_0": blob.add("2f", [((i + 0.5) / STRIPES, 0.5)] * len(pos), FLOAT, "VEC2",
                                   ARRAY_BUFFER),
        }
        idx = [(i,) for t in p["tris"] for i in t]
        indices = blob.add("H", idx, USHORT, "SCALAR", ELEMENT_ARRAY_BUFFER)
        primitives.append({"attributes": attrs, "indices": indices, "material": i, "mode": 4})

    bind = sk.bind_world()
    ibm = []
    for n in sk.names:
        x, y, z = bind[n]
        ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, r5(-x), r5(-y), r5(-z), 1))
    ibm_acc = blob.add("16f", ibm, FLOAT, "MAT4")

    nodes = []
    for n in sk.names:
        node = {"name": n, "translation": [r5(c) for c in sk.offset[n]]}
        kids = [sk.index[c] for c in sk.names if sk.parent[c] == n]
        if kids:
            node["children"] = kids
        nodes.append(node)
    mesh_node = len(nodes)
    nodes.append({"name": name, "mesh": 0, "skin": 0})

    animations = []
    for c in clips:
        times = blob.add("f", [(t,) for t in c["times"]], FLOAT, "SCALAR", minmax=True)
        samplers, channels = [], []
        for joint, qs in c["rot"].items():
            out = blob.add("4f", [tuple(r5(v) for v in q) for q in qs], FLOAT, "VEC4")
            samplers.append({"input": times, "output": out, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1,
                             "target": {"node": sk.index[joint], "path": "rotation"}})
        if c["hips"] is not None:
            out = blob.add("3f", [tuple(r5(v) for v in h) for h in c["hips"]], FLOAT, "VEC3")
            samplers.append({"input": times, "output": out, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1,
                             "target": {"node": sk.index["Hips"], "path": "translation"}})
        animations.append({"name": c["name"], "samplers": samplers, "channels": channels,
                           "extras": {"loop": c["loops"]}})

    doc = {
        "asset": {"version": "2.0", "generator": "strikeline tools/modelgen/soldier.py"},
        "scene": 0,
        "scenes": [{"name": name, "nodes": [0, mesh_node]}],
        "nodes": nodes,
        "meshes": [{"name": name, "primitives": primitives}],
        "materials": materials,
        "skins": [{"name": name, "joints": list(range(len(sk.names))), "skeleton": 0,
                   "inverseBindMatrices": ibm_acc}],
        "animations": animations,
        "accessors": blob.accessors,
        "bufferViews": blob.views,
        "buffers": [{"uri": name + ".bin", "byteLength": len(blob.data)}],
    }
    os.makedirs(out_dir, exist_ok=True)
    for team, over in PALETTES.items():
        row = []
        for s in range(STRIPES):
            m = prims[s]["material"] if s < len(prims) else None
            row += [over.get(m, MATERIALS[m][0]) if m else (1.0, 1.0, 1.0)] * STRIPE
        write_png(os.path.join(out_dir, "%s.%s.png" % (name, team)), [row] * STRIPE)
    with open(os.path.join(out_dir, name + ".bin"), "wb") as f:
        f.write(bytes(blob.data))
    with open(os.path.join(out_dir, name + ".gltf"), "w", newline="\n") as f:
        json.dump(doc, f, indent=1, separators=(",", ": "))
        f.write("\n")
