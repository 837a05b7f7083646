#!/usr/bin/env python3
"""The environments' asset scripts: the texture painter and the ambient loops give the same
bytes on every run (and the committed files are those), the loops wrap without a click, and
the texture budget refuses an environment over 64 MB.
usage: environment_assets_test.py SOURCE_DIR OUT_DIR"""
import json
import os
import shutil
import struct
import subprocess
import sys
import wave

SOURCE, OUT = sys.argv[1], sys.argv[2]
TEXGEN = os.path.join(SOURCE, "tools", "texgen", "generate.py")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def textures_repeat():
    # Brick: the painter with the most per-cell randomness, and quick.
    runs = []
    for run in ("a", "b"):
        out = os.path.join(OUT, "textures_" + run)
        subprocess.run([sys.executable, TEXGEN, "--out", out, "--only", "brick"], check=True)
        runs.append(out)
    for name in ("brick.png", "brick_n.png"):
        fresh = read(os.path.join(runs[0], name))
        check(fresh == read(os.path.join(runs[1], name)), name + ": two runs differ")
        committed = os.path.join(SOURCE, "content", "textures", name)
        check(fresh == read(committed), name + ": stale, run tools/texgen/generate.py")


def samples(path):
    with wave.open(path) as w:
        n = w.getnframes()
        return struct.unpack("<%dh" % n, w.readframes(n))


def ambient_loops():
    out = os.path.join(OUT, "ambient")
    subprocess.run([os.path.join(SOURCE, "tools", "audiogen", "ambient.sh"), out], check=True)
    names = sorted(f for f in os.listdir(out) if f.endswith(".wav"))
    check(len(names) > 0, "ambient.sh wrote no loops")
    for name in names:
        committed = os.path.join(SOURCE, "content", "audio", name)
        check(os.path.isfile(committed) and read(os.path.join(out, name)) == read(committed),
              name + ": stale, run tools/audiogen/ambient.sh")
        x = samples(os.path.join(out, name))
        steps = sorted(abs(x[i + 1] - x[i]) for i in range(len(x) - 1))
        # A click is a jump at the wrap far above the clip's own sample-to-sample steps.
        seam, typical = abs(x[0] - x[-1]), steps[int(len(steps) * 0.99)]
        check(seam <= typical, "%s: the wrap jumps %d, the clip's steps %d" % (name, seam, typical))


def png_header(path, w, h):
    """Just enough of a PNG for its size to be read."""
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr)


def budget():
    root = os.path.join(OUT, "budget")
    shutil.rmtree(root, ignore_errors=True)
    for d in ("scenes", "materials", "textures"):
        os.makedirs(os.path.join(root, d))
    # 4096 x 4096 with mips is 85 MB; 2048 x 2048 is 21 MB, and a shared file counts once.
    png_header(os.path.join(root, "textures", "big.png"), 4096, 4096)
    png_header(os.path.join(root, "textures", "mid.png"), 2048, 2048)
    with open(os.path.join(root, "materials", "Mid.material.json"), "w") as f:
        json.dump({"texture": "textures/mid.png", "bumpMap": "textures/mid"}, f)
    scenes = {
        "Environment0": [{"material": "Mid"}, {"material": "Mid"}, {"material": "Mid"}],
        "Environment1": [{"components": [{"material": {"texture": "textures/big.png"}}]}],
    }
    for name, objects in scenes.items():
        with open(os.path.join(root, "scenes", name + ".scene.json"), "w") as f:
            json.dump({"objects": objects}, f)
    run = subprocess.run([sys.executable, TEXGEN, "--budget", "--content", root],
                         capture_output=True, text=True)
    lines = run.stdout.splitlines()
    check(run.returncode == 1, "an environment over budget passes: " + run.stdout)
    check(lines[:1] == ["Environment0: 1 textures, 21.3 MB of 64 MB"], run.stdout)
    check(lines[1:2] == ["Environment1: 1 textures, 85.3 MB of 64 MB: over"], run.stdout)
    real = subprocess.run([sys.executable, TEXGEN, "--budget"], capture_output=True, text=True)
    check(real.returncode == 0, "the environments are over budget:\n" + real.stdout)


textures_repeat()
ambient_loops()
budget()
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
