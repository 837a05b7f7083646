"""Reads back what gltfwrite writes (and any plain glTF 2.0 with a .bin buffer): accessors as
lists of tuples, and a clip sampled at a time into joint world matrices."""
import json
import os
import struct

from vecmath import add, qmul, qnlerp, qrot, lerp

COMPONENTS = {5120: ("b", 1), 5121: ("B", 1), 5122: ("h", 2), 5123: ("H", 2), 5125: ("I", 4),
              5126: ("f", 4)}
WIDTH = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT2": 4, "MAT3": 9, "MAT4": 16}


class Model:
    def __init__(self, path):
        with open(path) as f:
            self.doc = json.load(f)
        base = os.path.dirname(path)
        self.buffers = []
        for b in self.doc.get("buffers", []):
            with open(os.path.join(base, b["uri"]), "rb") as f:
                self.buffers.append(f.read())

    def accessor(self, i):
        """Rows of an accessor; raises ValueError when it reaches outside its view or buffer."""
        a = self.doc["accessors"][i]
        v = self.doc["bufferViews"][a["bufferView"]]
        fmt, size = COMPONENTS[a["componentType"]]
        width = WIDTH[a["type"]]
        stride = v.get("byteStride", size * width)
        start = v.get("byteOffset", 0) + a.get("byteOffset", 0)
        end_view = v.get("byteOffset", 0) + v["byteLength"]
        need = start + stride * (a["count"] - 1) + size * width if a["count"] else start
        buf = self.buffers[v["buffer"]]
        if need > end_view or end_view > len(buf) or v["byteLength"] > \
                self.doc["buffers"][v["buffer"]]["byteLength"]:
            raise ValueError("accessor %d reaches past its buffer view" % i)
        return [struct.unpack_from("<%d%s" % (width, fmt), buf, start + k * stride)
                for k in range(a["count"])]

    def rest(self):
        nodes = self.doc["nodes"]
        return {i: (tuple(n.get("translation", (0, 0, 0))), tuple(n.get("rotation", (0, 0, 0, 1))))
                for i, n in enumerate(nodes)}

    def parents(self):
        par = {}
        for i, n in enumerate(self.doc["nodes"]):
            for c in n.get("children", []):
                par[c] = i
        return par

    def animation(self, name):
        for a in self.doc["animations"]:
            if a["name"] == name:
                return a
        raise KeyError(name)

    def pose(self, clip=None, t=0.0):
        """Local (translation, rotation) per node, the clip's channels applied over the rest."""
        local = self.rest()
        if clip is None:
            return local
        a = self.animation(clip)
        for ch in a["channels"]:
            s = a["samplers"][ch["sampler"]]
            times = [x[0] for x in self.accessor(s["input"])]
            vals = self.accessor(s["output"])
            k = 0
            while k + 1 < len(times) and times[k + 1] <= t:
                k += 1
            if k + 1 < len(times) and t > times[k]:
                u = (t - times[k]) / (times[k + 1] - times[k])
            else:
                u = 0.0
            nxt = vals[min(k + 1, len(vals) - 1)]
            node = ch["target"]["node"]
            tr, rot = local[node]
            if ch["target"]["path"] == "rotation":
                rot = qnlerp(vals[k], nxt, u)
            elif ch["target"]["path"] == "translation":
                tr = lerp(vals[k], nxt, u)
            local[node] = (tr, rot)
        return local

    def world(self, local):
        par = self.parents()
        out = {}

        def get(i):
            if i not in out:
                t, q = local[i]
                if i in par:
                    pt, pq = get(par[i])
                    out[i] = (add(pt, qrot(pq, t)), qmul(pq, q))
                else:
                    out[i] = (t, q)
            return out[i]
        for i in local:
            get(i)
        return out


def mat_from(t, q):
    x, y, z, w = q
    return [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), t[0],
            2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), t[1],
            2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), t[2]]


def mat_mul_colmajor(a, ibm):
    """a (3x4 row-major) times a column-major 4x4."""
    out = []
    for r in range(3):
        for c in range(4):
            out.append(sum(a[r * 4 + k] * ibm[c * 4 + k] for k in range(3)) + a[r * 4 + 3] *
                       ibm[c * 4 + 3])
    return out


def skinned(model, clip, t):
    skin = model.doc["skins"][0]
    ibms = model.accessor(skin["inverseBindMatrices"])
    world = model.world(model.pose(clip, t))
    mats = [mat_mul_colmajor(mat_from(*world[j]), ibms[k]) for k, j in enumerate(skin["joints"])]
    tris = []
    for prim in model.doc["meshes"][0]["primitives"]:
        a = prim["attributes"]
        pos = model.accessor(a["POSITION"])
        js = model.accessor(a["JOINTS_0"])
        ws = model.accessor(a["WEIGHTS_0"])
        out = []
        for p, j, w in zip(pos, js, ws):
            v = [0.0, 0.0, 0.0]
            for ji, wi in zip(j, w):
                if wi:
                    m = mats[ji]
                    for r in range(3):
                        v[r] += wi * (m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] +
                                      m[r * 4 + 3])
            out.append(tuple(v))
        idx = [i[0] for i in model.accessor(prim["indices"])]
        name = model.doc["materials"][prim["material"]]["name"]
        for k in range(0, len(idx), 3):
            tris.append((name, out[idx[k]], out[idx[k + 1]], out[idx[k + 2]]))
    return tris
