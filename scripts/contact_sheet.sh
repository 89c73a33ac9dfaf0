#!/usr/bin/env bash
# Draws the contact sheet of the shipped presets the README shows: each one grown by the
# program over the same sample with the same seed, labelled with its name, five to a row.
#
#   scripts/contact_sheet.sh [--vornix PROGRAM] [--sample PICTURE] [OUTPUT]
#
# PROGRAM defaults to build/app/vornix, PICTURE to samples/chelsea.jpg, OUTPUT to
# docs/presets.png. The presets are the ones `vornix grow --list-presets` says come with vornix,
# in its order; a presets folder of the caller's own is kept out of it. ImageMagick's montage
# lays the tiles out: it is installed from Debian when missing (this is a docs script, not
# part of the build).
set -euo pipefail
cd "$(dirname "$0")/.."

vornix=build/app/vornix
sample=samples/chelsea.jpg
out=docs/presets.png
while [ $# -gt 0 ]; do
  case "$1" in
    --vornix) vornix=$2; shift ;;
    --sample) sample=$2; shift ;;
    -*) echo "contact_sheet.sh: unknown option $1" >&2; exit 2 ;;
    *) out=$1 ;;
  esac
  shift
done
[ -x "$vornix" ] || { echo "contact_sheet.sh: no program at $vornix: build first" >&2; exit 2; }
[ -f "$sample" ] || { echo "contact_sheet.sh: no picture at $sample" >&2; exit 2; }

if ! command -v montage >/dev/null; then
  echo "contact_sheet.sh: installing imagemagick for montage" >&2
  timeout 600 apt-get install -y -q --no-install-recommends imagemagick >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A user's preset of a shipped one's name would be drawn in its place.
export XDG_CONFIG_HOME="$work/config"

mapfile -t names < <(timeout 60 "$vornix" grow --list-presets |
  sed -n 's/^\([^ ]*\) .*(comes with vornix)$/\1/p')
[ ${#names[@]} -gt 0 ] || { echo "contact_sheet.sh: no presets listed" >&2; exit 1; }

tiles=()
for name in "${names[@]}"; do
  timeout 300 "$vornix" grow --quiet --seed 7 --preset "$name" "$sample" -o "$work/$name.png"
  tiles+=("$work/$name.png")
done

# The labels large enough to read when the README shows the sheet at a third of its width; the
# tiles at the pattern's own pixels, since scaling a fine pattern down blurs or aliases it.
montage -label '%t' "${tiles[@]}" -tile 5x -geometry +6+6 -background white \
  -font DejaVu-Sans -pointsize 40 -fill '#202020' "$work/sheet.png"
mv "$work/sheet.png" "$out"
echo "contact_sheet.sh: ${#names[@]} presets on $(basename "$sample") in $out ($(stat -c %s "$out") bytes)"
