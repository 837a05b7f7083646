#!/usr/bin/env bash
# The sound generator run twice into fresh folders gives the same bytes for every clip.
# usage: audiogen_twice.sh GENERATOR WORK_DIR
set -euo pipefail
gen="$1" work="$2"
rm -rf "$work"
mkdir -p "$work/a" "$work/b"
"$gen" "$work/a" >/dev/null 2>&1
"$gen" "$work/b" >/dev/null 2>&1
n=0
for f in "$work"/a/*.wav; do
  cmp -s "$f" "$work/b/$(basename "$f")" || { echo "differs: $(basename "$f")"; exit 1; }
  n=$((n + 1))
done
[ "$n" -gt 0 ] || { echo "no clips made"; exit 1; }
rm -rf "$work"
echo "identical: $n clips"
