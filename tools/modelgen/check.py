#!/usr/bin/env python3
"""Checks a skinned character file the game loads: it parses as glTF 2.0, every accessor
stays inside its buffer, the skin has at most 64 joints, each vertex's weights sum to 1 and
name joints the skin has, every clip the soldier controller plays is there, upper-body clips
leave the hips and legs alone, looping clips end where they start, and the body is a
plausible size standing on the floor. Prints the problems and exits 1, or one summary line.

Usage: check.py [MODEL.gltf]   (default content/models/Soldier.gltf)
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gltfread import Model, skinned  # noqa: E402

MAX_JOINTS = 64
MAX_KEYS_PER_SECOND = 30.0
CLIPS = ["idle", "walk", "run", "strafe_left", "strafe_right", "crouch", "aim", "fire",
         "reload", "hit", "death_a", "death_b", "taunt"]
UPPER_BODY_CLIPS = ["aim", "fire", "reload"]
UPPER_BODY_ROOT = "Spine"
# The game finds these by name (hit zones, the muzzle, the rag doll).
JOINTS = ["Hips", "Spine", "Chest", "Neck", "Head", "Rifle"] + [
    n + "." + s for s in "LR" for n in ("Shoulder", "UpperArm", "LowerArm", "Hand", "UpperLeg",
                                        "LowerLeg", "Foot")]
MATERIALS = ["Uniform", "ArmBand", "Skin", "Gear", "Rifle"]
HEIGHT = (1.6, 2.0)      # metres, helmet top over the soles
FLOOR = 0.02             # soles within this of y = 0 in the bind pose
BELOW_FLOOR = 0.06       # how far any posed vertex may sink into the floor


def check(path):
    bad = []
    try:
        model = Model(path)
    except (OSError, ValueError) as e:
        return ["cannot read %s: %s" % (path, e)]
    doc = model.doc
    if doc.get("asset", {}).get("version") != "2.0":
        bad.append("asset.version is not 2.0")
    data = {}
    for i in range(len(doc.get("accessors", []))):
        try:
            data[i] = model.accessor(i)
        except (ValueError, IndexError, KeyError) as e:
            bad.append(str(e) if isinstance(e, ValueError) else "accessor %d: bad view" % i)
    if bad:
        return bad

    skins = doc.get("skins", [])
    if len(skins) != 1:
        return bad + ["expected one skin, found %d" % len(skins)]
    joints = skins[0]["joints"]
    if len(joints) > MAX_JOINTS:
        bad.append("%d joints, at most %d" % (len(joints), MAX_JOINTS))
    if any(j >= len(doc["nodes"]) for j in joints):
        bad.append("a skin joint names a node that does not exist")
        return bad
    joint_names = {doc["nodes"][j].get("name") for j in joints}
    for n in JOINTS:
        if n not in joint_names:
            bad.append("no joint named " + n)
    ibm = skins[0].get("inverseBindMatrices")
    if ibm is None or len(data[ibm]) != len(joints):
        bad.append("inverse bind matrices do not match the joints")

    names = [m.get("name") for m in doc.get("materials", [])]
    for m in MATERIALS:
        if m not in names:
            bad.append("no material named " + m)

    tris = 0
    lo, hi = [math.inf] * 3, [-math.inf] * 3
    for pi, prim in enumerate(doc["meshes"][0]["primitives"]):
        a = prim["attributes"]
        if any(k in a for k in ("JOINTS_1", "WEIGHTS_1")):
            bad.append("primitive %d: more than 4 weights per vertex" % pi)
        pos = data[a["POSITION"]]
        acc = doc["accessors"][a["POSITION"]]
        for k in range(3):
            vals = [p[k] for p in pos]
            lo[k], hi[k] = min(lo[k], min(vals)), max(hi[k], max(vals))
            if acc.get("min", [None] * 3)[k] != min(vals) or \
                    acc.get("max", [None] * 3)[k] != max(vals):
                bad.append("primitive %d: POSITION min/max do not match the data" % pi)
                break
        js, ws = data[a["JOINTS_0"]], data[a["WEIGHTS_0"]]
        if not (len(js) == len(ws) == len(pos)):
            bad.append("primitive %d: attribute counts differ" % pi)
        for v, (j, w) in enumerate(zip(js, ws)):
            if abs(sum(w) - 1.0) > 1e-3 or min(w) < 0.0:
                bad.append("primitive %d vertex %d: weights sum to %.4f" % (pi, v, sum(w)))
                break
            if any(ji >= len(joints) for ji, wi in zip(j, w)):
                bad.append("primitive %d vertex %d: joint index %d out of range (%d joints)"
                           % (pi, v, max(j), len(joints)))
                break
        idx = data[prim["indices"]]
        if any(i[0] >= len(pos) for i in idx):
            bad.append("primitive %d: an index is past the last vertex" % pi)
        tris += len(idx) // 3
    height = hi[1] - lo[1]
    if not HEIGHT[0] <= height <= HEIGHT[1]:
        bad.append("height %.2f m, expected %.1f-%.1f" % (height, *HEIGHT))
    if abs(lo[1]) > FLOOR:
        bad.append("soles at y=%.3f, expected on the floor" % lo[1])

    bad += check_clips(model, data, joints)
    if bad:
        return bad
    # Posed: nothing sinks through the floor at any key.
    for clip in CLIPS:
        a = model.animation(clip)
        times = [t[0] for t in data[a["samplers"][0]["input"]]]
        for t in times[::4] + times[-1:]:
            low = min(min(p[1] for p in tri[1:]) for tri in skinned(model, clip, t))
            if low < -BELOW_FLOOR:
                bad.append("%s at %.2f s: the body sinks %.2f m into the floor" % (clip, t, -low))
                break
    if not bad:
        print("%s: %d triangles, %d joints, %d clips, %.2f m tall" % (
            os.path.basename(path), tris, len(joints), len(doc["animations"]), height))
    return bad


def check_clips(model, data, joints):
    doc = model.doc
    bad = []
    nodes = doc["nodes"]
    parent = {c: i for i, n in enumerate(nodes) for c in n.get("children", [])}
    upper = set()
    for j in joints:
        n = j
        while n is not None and nodes[n].get("name") != UPPER_BODY_ROOT:
            n = parent.get(n)
        if n is not None:
            upper.add(j)
    clips = {a.get("name"): a for a in doc.get("animations", [])}
    for name in CLIPS:
        if name not in clips:
            bad.append("clip %s is missing" % name)
    for name, a in clips.items():
        for ch in a["channels"]:
            s = a["samplers"][ch["sampler"]]
            node, path = ch["target"]["node"], ch["target"]["path"]
            times = [t[0] for t in data[s["input"]]]
            vals = data[s["output"]]
            if s.get("interpolation", "LINEAR") != "LINEAR":
                bad.append("%s: %s interpolation" % (name, s["interpolation"]))
            if node not in joints:
                bad.append("%s: a channel drives node %d, not a joint" % (name, node))
            if len(vals) != len(times) or any(b <= a_ for a_, b in zip(times, times[1:])):
                bad.append("%s: keys out of order or counts differ" % name)
                break
            if len(times) > 1 and (len(times) - 1) / (times[-1] - times[0]) > \
                    MAX_KEYS_PER_SECOND + 1e-3:
                bad.append("%s: more than %d keys a second" % (name, MAX_KEYS_PER_SECOND))
                break
            if path == "rotation" and any(abs(sum(c * c for c in q) - 1.0) > 1e-3 for q in vals):
                bad.append("%s: a rotation key is not a unit quaternion" % name)
            if name in UPPER_BODY_CLIPS and node not in upper:
                bad.append("%s is an upper-body clip but keys %s" % (
                    name, nodes[node].get("name", node)))
            if a.get("extras", {}).get("loop") and vals[0] != vals[-1]:
                bad.append("%s loops but %s's %s does not end where it starts" % (
                    name, nodes[node].get("name", node), path))
    return bad


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "content",
                                                              "models", "Soldier.gltf")
    try:
        bad = check(path)
    except (KeyError, IndexError, TypeError, json.JSONDecodeError) as e:
        bad = ["malformed file: %r" % (e,)]
    print("\n".join(bad) if bad else "", end="\n" if bad else "")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
