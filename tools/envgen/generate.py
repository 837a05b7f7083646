#!/usr/bin/env python3
"""Writes the five mission environments, content/scenes/Environment0..4.scene.json.

    python3 tools/envgen/generate.py [--out DIR]
    python3 tools/envgen/generate.py --spots   # the named spots of each environment, as JSON

Stdlib only and seeded: two runs write the same bytes (a test compares a fresh run with
the committed files, so edit the generator and run it, never the scene files). The
layouts are in layouts.py, the scene objects in scene.py; extras.py adds the pickups,
flags and doors at each environment's named spots.
"""
import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # runs from tests too: leave the source tree as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import layouts  # noqa: E402
import scene  # noqa: E402
from extras import extra_objects  # noqa: E402
from respawn import respawn_objects  # noqa: E402
from infinite import add_infinite_group  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def spots_of(plan):
    """The named spots as positions [x, 0, z] (lists of them where there are several)."""
    out = {}
    for name, v in plan.spots.items():
        if isinstance(v, list):
            out[name] = [layouts.vec(x, 0, z) for x, z in v]
        else:
            out[name] = layouts.vec(v[0], 0, v[1])
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "content", "scenes"))
    ap.add_argument("--spots", action="store_true", help="print the named spots, write nothing")
    args = ap.parse_args(argv)
    if args.spots:
        spots = [spots_of(layouts.Plan(i)) for i in range(len(layouts.THEMES))]
        print(json.dumps(spots, sort_keys=True))
        return 0
    os.makedirs(args.out, exist_ok=True)
    for index in range(len(layouts.THEMES)):
        plan = layouts.Plan(index)
        extras = extra_objects(index, spots_of(plan)) + respawn_objects(spots_of(plan))
        data = scene.build(plan, index, extras)
        add_infinite_group(data["objects"], index, spots_of(plan))
        path = os.path.join(args.out, "Environment" + str(index) + ".scene.json")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(json.dumps(data, indent=2, ensure_ascii=False))
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
