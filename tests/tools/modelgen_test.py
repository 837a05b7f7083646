#!/usr/bin/env python3
"""The soldier generator and its checker. The generator gives the same bytes twice and those
committed; the checker passes the committed soldier and names each fault planted in a copy.
Usage: modelgen_test.py ROOT OUT"""
import filecmp
import json
import os
import shutil
import struct
import subprocess
import sys

root, out = sys.argv[1], sys.argv[2]
tools = os.path.join(root, "tools", "modelgen")
committed = os.path.join(root, "content", "models")
shutil.rmtree(out, ignore_errors=True)
bad = []

runs = [os.path.join(out, "a"), os.path.join(out, "b")]
for r in runs:
    subprocess.run([sys.executable, os.path.join(tools, "soldier.py"), r], check=True)
names = sorted(os.listdir(runs[0]))
if names != sorted(os.listdir(runs[1])):
    bad.append("the two runs wrote different files")
for name in names:
    a, b, c = (os.path.join(d, name) for d in runs + [committed])
    if not filecmp.cmp(a, b, shallow=False):
        bad.append(name + ": differs between runs")
    if not os.path.exists(c) or not filecmp.cmp(a, c, shallow=False):
        bad.append(name + ": committed file is stale (run tools/modelgen/soldier.py)")


def check(path):
    r = subprocess.run([sys.executable, os.path.join(tools, "check.py"), path],
                       capture_output=True, text=True)
    return r.returncode, r.stdout


code, text = check(os.path.join(committed, "Soldier.gltf"))
if code != 0:
    bad.append("the committed soldier fails its check:\n" + text)


def accessor_offset(doc, i):
    a = doc["accessors"][i]
    return doc["bufferViews"][a["bufferView"]]["byteOffset"] + a.get("byteOffset", 0)


def prim0(doc, attr):
    return doc["meshes"][0]["primitives"][0]["attributes"][attr]


def joint_out_of_range(doc, data):
    data[accessor_offset(doc, prim0(doc, "JOINTS_0"))] = 20   # the first vertex's main joint


def weights_off(doc, data):
    at = accessor_offset(doc, prim0(doc, "WEIGHTS_0"))
    data[at:at + 4] = struct.pack("<f", 0.5)


def clip_missing(doc, data):
    doc["animations"] = [a for a in doc["animations"] if a["name"] != "death_b"]


def upper_body_keys_leg(doc, data):
    leg = [n["name"] for n in doc["nodes"]].index("UpperLeg.L")
    aim = [a for a in doc["animations"] if a["name"] == "aim"][0]
    aim["channels"].append({"sampler": 0, "target": {"node": leg, "path": "rotation"}})


def loop_seam(doc, data):
    # The left thigh's last key becomes its mid-stride key: a pop at the wrap.
    leg = [n["name"] for n in doc["nodes"]].index("UpperLeg.L")
    walk = [a for a in doc["animations"] if a["name"] == "walk"][0]
    ch = [c for c in walk["channels"] if c["target"]["node"] == leg][0]
    s = walk["samplers"][ch["sampler"]]
    count = doc["accessors"][s["output"]]["count"]
    at = accessor_offset(doc, s["output"])
    mid = data[at + 16 * (count // 2):at + 16 * (count // 2) + 16]
    data[at + 16 * (count - 1):at + 16 * count] = mid


def past_buffer(doc, data):
    doc["accessors"][prim0(doc, "POSITION")]["count"] += 1


def too_many_keys(doc, data):
    idle = [a for a in doc["animations"] if a["name"] == "idle"][0]
    times = doc["accessors"][idle["samplers"][0]["input"]]
    times["max"] = [0.5]
    at = accessor_offset(doc, idle["samplers"][0]["input"])
    count = times["count"]
    data[at:at + 4 * count] = struct.pack("<%df" % count, *[k * 0.5 / (count - 1)
                                                            for k in range(count)])


def sunk(doc, data):
    # Every vertex 0.3 m down: the rest pose no longer stands on the floor.
    for p in doc["meshes"][0]["primitives"]:
        acc = doc["accessors"][p["attributes"]["POSITION"]]
        at = accessor_offset(doc, p["attributes"]["POSITION"])
        for v in range(acc["count"]):
            x, y, z = struct.unpack_from("<3f", data, at + 12 * v)
            data[at + 12 * v:at + 12 * v + 12] = struct.pack("<3f", x, y - 0.3, z)
        acc["min"][1] = struct.unpack("<f", struct.pack("<f", acc["min"][1] - 0.3))[0]
        acc["max"][1] = struct.unpack("<f", struct.pack("<f", acc["max"][1] - 0.3))[0]


def joint_renamed(doc, data):
    [n for n in doc["nodes"] if n["name"] == "Hips"][0]["name"] = "hips"


# fault, what the checker must say about it
CASES = [
    (joint_out_of_range, "joint index 20 out of range (20 joints)"),
    (weights_off, "weights sum to"),
    (clip_missing, "clip death_b is missing"),
    (upper_body_keys_leg, "aim is an upper-body clip but keys UpperLeg.L"),
    (loop_seam, "walk loops but UpperLeg.L's rotation does not end where it starts"),
    (past_buffer, "reaches past its buffer view"),
    (too_many_keys, "idle: more than 30 keys a second"),
    (sunk, "soles at y=-0.300"),
    (joint_renamed, "no joint named Hips"),
]
for fault, expect in CASES:
    d = os.path.join(out, fault.__name__)
    os.makedirs(d)
    with open(os.path.join(runs[0], "Soldier.gltf")) as f:
        doc = json.load(f)
    with open(os.path.join(runs[0], "Soldier.bin"), "rb") as f:
        data = bytearray(f.read())
    fault(doc, data)
    with open(os.path.join(d, "Soldier.gltf"), "w") as f:
        json.dump(doc, f)
    with open(os.path.join(d, "Soldier.bin"), "wb") as f:
        f.write(bytes(data))
    code, text = check(os.path.join(d, "Soldier.gltf"))
    if code == 0 or expect not in text:
        bad.append("%s: expected \"%s\", the check said:\n%s" % (fault.__name__, expect, text))

print("\n".join(bad) if bad else "generator repeatable and committed; every planted fault named")
sys.exit(1 if bad else 0)
