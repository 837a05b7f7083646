#!/usr/bin/env python3
"""Runs tools/uigen/hud_icons.py twice into OUT and compares every picture with the other
run and with the committed one in content/ui/hud. Usage: hud_icons_check.py ROOT OUT"""
import filecmp
import os
import shutil
import subprocess
import sys

root, out = sys.argv[1], sys.argv[2]
shutil.rmtree(out, ignore_errors=True)
runs = [os.path.join(out, "a"), os.path.join(out, "b")]
for r in runs:
    subprocess.run([sys.executable, os.path.join(root, "tools", "uigen", "hud_icons.py"), r],
                   check=True)
committed = os.path.join(root, "content", "ui", "hud")
names = sorted(os.listdir(runs[0]))
bad = []
if names != sorted(os.listdir(runs[1])):
    bad.append("the two runs wrote different files")
for n in names:
    if not filecmp.cmp(os.path.join(runs[0], n), os.path.join(runs[1], n), shallow=False):
        bad.append(n + ": differs between runs")
    c = os.path.join(committed, n)
    if not os.path.exists(c):
        bad.append(n + ": not committed")
    elif not filecmp.cmp(os.path.join(runs[0], n), c, shallow=False):
        bad.append(n + ": committed picture is stale (run tools/uigen/hud_icons.py)")
print("\n".join(bad) if bad else "%d pictures, same bytes" % len(names))
sys.exit(1 if bad else 0)
