#!/usr/bin/env python3
"""The onset check on made-up recordings: a string of shots at an exact spacing, with and
without a faint sound of the same shape (a case landing) just before one shot and alone
after the string. usage: measure_onsets_test.py TOOL OUT_DIR"""
import math
import os
import random
import struct
import subprocess
import sys

RATE = 48000
SPACING = 4656  # 0.097 s


def burst(rng, n=2400):
    return [rng.uniform(-1, 1) * math.exp(-i / 600) for i in range(n)]


def write_wav(path, x):
    data = struct.pack(f"<{len(x)}f", *x)
    head = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
    head += struct.pack("<IHHIIHH", 16, 3, 1, RATE, RATE * 4, 4, 32)
    with open(path, "wb") as f:
        f.write(head + b"data" + struct.pack("<I", len(data)) + data)


def recording(with_clinks):
    rng = random.Random(7)
    shot = burst(rng)
    x = [0.0] * (RATE * 3)
    starts = [RATE // 2 + k * SPACING for k in range(12)]
    extras = [starts[5] - 150, starts[-1] + RATE] if with_clinks else []
    for s in starts:
        for i, v in enumerate(shot):
            x[s + i] += 0.8 * v
    for s in extras:
        for i, v in enumerate(shot):
            x[s + i] += 0.08 * v
    return x


def main():
    tool, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    failed = 0
    for name, clinks in (("clean", False), ("clinks", True)):
        path = os.path.join(out, name + ".wav")
        write_wav(path, recording(clinks))
        r = subprocess.run([sys.executable, tool, path, "--expect", "0.097"],
                           capture_output=True, text=True)
        shots = r.stdout.split(" shots", 1)[0]
        if r.returncode != 0 or shots != "12":
            print(f"{name}: exit {r.returncode}, {shots} shots (want 0 and 12)\n{r.stdout}")
            failed = 1
    sys.exit(failed)


if __name__ == "__main__":
    main()
