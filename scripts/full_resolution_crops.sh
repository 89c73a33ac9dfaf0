#!/usr/bin/env bash
# Draws the README's comparison of the two ways `vornix grow` makes a large picture's pattern:
# a 100 % crop of the working size's pattern enlarged (the default) beside the same crop
# finished at full size (--full-resolution), both grown by the program with the same seed.
#
#   scripts/full_resolution_crops.sh [--vornix PROGRAM] [--sample PICTURE] [--crop WxH+X+Y] [OUTPUT]
#
# PROGRAM defaults to build/app/vornix, PICTURE to samples/meadow-5312x2988.jpg, the crop to
# 400x300+2400+1300 of it, OUTPUT to docs/full-resolution.png. ImageMagick (scripts/setup.sh
# installs it) lays the crops out; this is a docs script, not part of the build or the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

vornix=build/app/vornix
sample=samples/meadow-5312x2988.jpg
crop=400x300+2400+1300
out=docs/full-resolution.png
while [ $# -gt 0 ]; do
  case "$1" in
    --vornix) vornix=$2; shift ;;
    --sample) sample=$2; shift ;;
    --crop) crop=$2; shift ;;
    -*) echo "full_resolution_crops.sh: unknown option $1" >&2; exit 2 ;;
    *) out=$1 ;;
  esac
  shift
done
[ -x "$vornix" ] || { echo "full_resolution_crops.sh: no program at $vornix: build first" >&2; exit 2; }
[ -f "$sample" ] || { echo "full_resolution_crops.sh: no picture at $sample" >&2; exit 2; }

command -v montage >/dev/null ||
  { echo "full_resolution_crops.sh: no ImageMagick: run scripts/setup.sh" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

timeout 300 "$vornix" grow --quiet --seed 7 "$sample" -o "$work/enlarged.png"
timeout 600 "$vornix" grow --quiet --seed 7 --full-resolution "$sample" -o "$work/full.png"
convert "$work/enlarged.png" -crop "$crop" +repage "$work/a.png"
convert "$work/full.png" -crop "$crop" +repage "$work/b.png"

# The crops at their own pixels: scaling them would blur the very edges compared.
montage -label 'enlarged (default)' "$work/a.png" -label '--full-resolution' "$work/b.png" \
  -tile 2x -geometry +6+6 -background white -font DejaVu-Sans -pointsize 20 -fill '#202020' \
  "$work/pair.png"
mv "$work/pair.png" "$out"
echo "full_resolution_crops.sh: $crop of $(basename "$sample") in $out ($(stat -c %s "$out") bytes)"
