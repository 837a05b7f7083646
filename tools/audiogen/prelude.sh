# Sourced by the sound scripts after they set $here: $out is the folder to write (the
# script's $1, else content/audio), $tmp a scratch folder removed on exit (kept when
# AUDIOGEN_KEEP is set, to listen to the steps) and $fmt the format every clip is saved in.
out="${1:-$here/../../content/audio}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
tmp="$(mktemp -d)"
[ -n "${AUDIOGEN_KEEP:-}" ] || trap 'rm -rf "$tmp"' EXIT

rate=22050
fmt=(-r "$rate" -b 16 -c 1)
