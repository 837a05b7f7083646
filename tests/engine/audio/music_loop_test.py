#!/usr/bin/env python3
"""The music loops meet without a click: the folding tool on a tone that would click, and
the committed loops. usage: music_loop_test.py FOLD_TOOL AUDIO_DIR WORK_DIR"""
import array
import math
import os
import subprocess
import sys
import wave

RATE = 22050


def samples(path):
    # sox decodes the ADPCM the loops are stored in.
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-"],
                         check=True, capture_output=True).stdout
    return array.array("h", raw)


def seam(x):
    """The step across the loop point and the ends' distance from zero, each against the
    steps next to the seam: a click is a jump far larger than its neighbours."""
    near = max(1, abs(x[1] - x[0]), abs(x[-1] - x[-2]), abs(x[2] - x[1]), abs(x[-2] - x[-3]))
    return abs(x[0] - x[-1]) / near, max(abs(x[0]), abs(x[-1])) / near


def check(name, x, failures):
    jump, end = seam(x)
    print(f"{name}: seam step {jump:.2f}, ends {end:.2f} of the neighbouring steps")
    if jump > 2 or end > 1.5:
        failures.append(name)


def main():
    tool, audio, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    failures = []
    # 440.3 Hz for 1.1 s that rings on for 0.2 s after: cut plainly, its ends do not meet.
    loop = int(1.1 * RATE)
    tone = [int(12000 * math.sin(2 * math.pi * 440.3 * i / RATE) *
                (1 if i < loop else math.exp(-(i - loop) / 1500)))
            for i in range(loop + int(0.2 * RATE))]
    src, dst = os.path.join(work, "tone.wav"), os.path.join(work, "loop.wav")
    with wave.open(src, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(array.array("h", tone).tobytes())
    # The tone's own steepest step; the fold may double it where the tail overlaps, a
    # click is several times larger. Turning the loop hides where the seam was, so every
    # step of the loop, across the wrap too, is looked at.
    steepest = 12000 * 2 * math.pi * 440.3 / RATE

    def worst_step(x):
        return max(abs(x[i] - x[i - 1]) for i in range(len(x))) / steepest

    if worst_step(tone[:loop]) < 3:
        failures.append("the fixture does not click when cut plainly")
    subprocess.run([sys.executable, tool, src, dst, str(loop)], check=True)
    folded = samples(dst)
    if len(folded) != loop:
        failures.append(f"folded tone is {len(folded)} samples, not {loop}")
    print(f"folded tone: worst step {worst_step(folded):.2f} of the tone's steepest")
    if worst_step(folded) > 3:
        failures.append("folded tone clicks")
    check("folded tone", folded, failures)
    for name in ("Music_MainMenu", "Music_Match"):
        x = samples(os.path.join(audio, name + ".wav"))
        seconds = len(x) / RATE
        print(f"{name}: {seconds:.1f} s")
        if not 30 <= seconds <= 60:
            failures.append(f"{name} lasts {seconds:.1f} s")
        check(name, x, failures)
    if failures:
        print("failed:", ", ".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
