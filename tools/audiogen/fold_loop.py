#!/usr/bin/env python3
"""Turns a rendered piece into a seamless loop.

usage: fold_loop.py IN.wav OUT.wav LOOP_SAMPLES

IN is 16-bit mono and longer than the loop: everything past LOOP_SAMPLES (the reverb and
the last notes ringing on) is added back onto the start, so the loop point is a cross-fade
of the piece's end into its beginning. The result is then turned to start on the rising
zero crossing nearest its start, so both ends meet at silence and the sample after the
last is the first.
"""
import array
import sys
import wave


def main():
    src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with wave.open(src, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise SystemExit(f"{src}: expected 16-bit mono")
        rate = w.getframerate()
        x = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        x.byteswap()
    if len(x) < n:
        raise SystemExit(f"{src}: {len(x)} samples, shorter than the loop ({n})")
    y = [float(v) for v in x[:n]]
    for i in range(n, len(x)):
        y[(i - n) % n] += x[i]
    peak = max(1.0, max(abs(v) for v in y))
    scale = min(1.0, 32000.0 / peak)
    y = [v * scale for v in y]
    # The nearest rising crossing within a tenth of a second; the loop is periodic, so
    # turning it keeps every sample's neighbours.
    rising = [i for i in range(min(n, rate // 10)) if y[i - 1] < 0 <= y[i]]
    best = min(rising, key=lambda i: abs(y[i]) + abs(y[i - 1]), default=0)
    y = y[best:] + y[:best]
    out = array.array("h", (int(round(v)) for v in y))
    if sys.byteorder != "little":
        out.byteswap()
    with wave.open(dst, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(out.tobytes())


if __name__ == "__main__":
    main()
