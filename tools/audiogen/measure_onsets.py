#!/usr/bin/env python3
"""Where the shots start in a recording made with --audio-out, and their spacing.

usage: measure_onsets.py demo.wav [--expect SECONDS] [--from SECONDS]

The first sound after silence is taken as the template; later starts are found from
jumps in block energy and placed on the exact sample by correlation with the template,
so overlapping shots are measured as precisely as isolated ones.

--from skips the recording's start (a level's own sounds before the shooting begins).
With --expect the exit status is 1 unless every gap inside a string of shots lies within
--tolerance seconds (default 0.0005) of that spacing. The first gap of a string is left
out: the first shot starts at once, the rest are scheduled ahead. Shots played at slightly
different pitches correlate a few samples off, hence the tolerance.
"""
import math
import struct
import sys


def read_float_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    fmt, channels, rate = struct.unpack_from("<HHI", data, 20)
    bits = struct.unpack_from("<H", data, 34)[0]
    if fmt != 3 or bits != 32 or data[36:40] != b"data":
        raise SystemExit(f"{path}: expected the recorder's 32-bit float WAV")
    size = struct.unpack_from("<I", data, 40)[0]
    n = size // 4
    samples = struct.unpack_from(f"<{n}f", data, 44)
    return rate, list(samples[0::channels])


def onsets(x, tlen=256, block=64):
    first = next((i for i, v in enumerate(x) if abs(v) > 1e-6), None)
    if first is None or first + tlen >= len(x):
        return []
    t = x[first:first + tlen]
    tn = sum(v * v for v in t)

    def corr(n):
        w = x[n:n + tlen]
        e = sum(v * v for v in w)
        return sum(a * b for a, b in zip(t, w)) / math.sqrt(tn * e) if e > 0 else 0.0

    out, prev = [], 0.0
    b = 0
    while (b + 1) * block + tlen < len(x):
        e = sum(v * v for v in x[b * block:(b + 1) * block])
        if e > 4 * prev + 1e-4:
            lo = max(0, b * block - 2 * block)
            hi = min(b * block + 2 * block, len(x) - tlen - 1)
            best = max(range(lo, hi + 1), key=corr)
            # A shot is as loud as the first one, give or take: a faint sound shaped like
            # it (a case's clink) is not a shot.
            loud = sum(v * v for v in x[best:best + tlen]) > 0.25 * tn
            if loud and corr(best) > 0.8 and (not out or best > out[-1] + tlen):
                out.append(best)
        prev = e
        b += 1
    return out


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    expect = None
    if "--expect" in sys.argv:
        expect = float(sys.argv[sys.argv.index("--expect") + 1])
    start = 0.0
    tol = 0.0005
    if "--tolerance" in sys.argv:
        tol = float(sys.argv[sys.argv.index("--tolerance") + 1])
    if "--from" in sys.argv:
        start = float(sys.argv[sys.argv.index("--from") + 1])
    rate, x = read_float_wav(sys.argv[1])
    skip = min(len(x), max(0, round(start * rate)))
    found = [f + skip for f in onsets(x[skip:])]
    gaps = [b - a for a, b in zip(found, found[1:])]
    print(f"{len(found)} shots in {len(x) / rate:.3f} s at {rate} Hz")
    print("starts (s):", " ".join(f"{f / rate:.5f}" for f in found))
    if expect is not None:
        # Gaps inside a string of shots, without each string's first one.
        inner = [g for i, g in enumerate(gaps)
                 if abs(g / rate - expect) < expect / 2 and i > 0
                 and abs(gaps[i - 1] / rate - expect) < expect / 2]
        exact = sum(1 for g in inner if g == round(expect * rate))
        worst = max((abs(g / rate - expect) for g in inner), default=0.0)
        if inner:
            print(f"spacing within strings: {len(inner)} gaps, {min(inner) / rate:.6f} .. "
                  f"{max(inner) / rate:.6f} s, worst {worst * 1000:.3f} ms off; "
                  f"{exact} exactly {round(expect * rate)} samples")
        if not inner or worst > tol:
            print(f"spacing is not {expect} s within {tol * 1000:.3f} ms")
            sys.exit(1)
    else:
        print("gaps (samples):", " ".join(str(g) for g in gaps))


if __name__ == "__main__":
    main()
