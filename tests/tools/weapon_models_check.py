#!/usr/bin/env python3
"""Runs tools/modelgen/weapons.py twice into OUT and compares every file it writes with the
other run and with the committed one under content. Usage: weapon_models_check.py ROOT OUT"""
import filecmp
import os
import shutil
import subprocess
import sys

root, out = sys.argv[1], sys.argv[2]
shutil.rmtree(out, ignore_errors=True)
runs = [os.path.join(out, "a"), os.path.join(out, "b")]
for r in runs:
    subprocess.run([sys.executable, os.path.join(root, "tools", "modelgen", "weapons.py"),
                    "--out", r], check=True, stdout=subprocess.DEVNULL)


def files(top):
    return sorted(os.path.relpath(os.path.join(d, f), top)
                  for d, _, fs in os.walk(top) for f in fs)


names = files(runs[0])
bad = []
if not names:
    bad.append("the generator wrote nothing")
if names != files(runs[1]):
    bad.append("the two runs wrote different files")
for n in names:
    if not filecmp.cmp(os.path.join(runs[0], n), os.path.join(runs[1], n), shallow=False):
        bad.append(n + ": differs between runs")
    c = os.path.join(root, "content", n)
    if not os.path.exists(c):
        bad.append(n + ": not committed")
    elif not filecmp.cmp(os.path.join(runs[0], n), c, shallow=False):
        bad.append(n + ": committed file is stale (run tools/modelgen/weapons.py)")
print("\n".join(bad) if bad else "%d files, same bytes" % len(names))
sys.exit(1 if bad else 0)
