#!/usr/bin/env bash
# Takes the README's screenshot of the filter's window over GIMP 2.10: GIMP opens
# samples/chelsea.jpg on a virtual display of its own, with the plug-in built in build/
# installed into a GIMP profile made for the run, and Filters > Artistic > Vornix opens over
# it; once the pattern has grown a while, the whole screen is written as PNG and the window
# cancelled, so nothing is saved.
#
#   scripts/gimp_screenshot.sh [--panel] [--preset=NAME] [--seconds=N] [OUTPUT]
#
# OUTPUT defaults to docs/gimp-screenshot.png (docs/gimp-panel-screenshot.png with --panel).
# --panel calls plug-in-vornix-pattern (Filters > Artistic > Vornix with Settings...) with a
# preset's look (--preset, default leopard) and opens the settings panel with the P key;
# --seconds is how long the pattern grows before the picture is taken (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

panel=0
preset=leopard
seconds=1
out=
for arg in "$@"; do
  case "$arg" in
    --panel) panel=1 ;;
    --preset=*) preset=${arg#--preset=} ;;
    --seconds=*) seconds=${arg#--seconds=} ;;
    -*) echo "gimp_screenshot.sh: unknown option $arg" >&2; exit 2 ;;
    *) out=$arg ;;
  esac
done
case "$seconds" in
  '' | *[!0-9]*) echo "gimp_screenshot.sh: --seconds takes a whole number" >&2; exit 2 ;;
esac
case "$preset" in
  *[\"\\]*) echo "gimp_screenshot.sh: a preset's name has no quotes or backslashes" >&2; exit 2 ;;
esac
if [ -z "$out" ]; then
  out=docs/gimp-screenshot.png
  [ "$panel" = 0 ] || out=docs/gimp-panel-screenshot.png
fi
out="$(realpath -m "$out")"

if [ -z "${VORNIX_GIMP_SCREENSHOT_DISPLAY:-}" ]; then
  for program in gimp-2.10 xdotool import xvfb-run; do
    command -v "$program" >/dev/null ||
      { echo "gimp_screenshot.sh: $program is missing: run scripts/setup.sh first" >&2; exit 1; }
  done
  [ -x build/gimp/vornix ] || { echo "gimp_screenshot.sh: build build/gimp/vornix first" >&2; exit 1; }
  export VORNIX_GIMP_SCREENSHOT_DISPLAY=1
  exec timeout --kill-after=30 600 xvfb-run -a -s "-screen 0 1280x960x24 -noreset" \
    bash "$0" "$@"
fi

work="$(mktemp -d /tmp/vornix-gimp-shot.XXXXXX)"
gimp_pid=
finish() {
  if [ -n "$gimp_pid" ] && kill -0 "$gimp_pid" 2>/dev/null; then
    kill "$gimp_pid" 2>/dev/null || true
    wait "$gimp_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

# A profile of the run's own, in single-window mode as the README shows GIMP; the plug-in is
# installed by its own script.
profile=$work/profile
mkdir -p "$profile/plug-ins" "$work/cache"
printf '(single-window-mode yes)\n(show-tips no)\n' >"$profile/gimprc"
GIMP2_DIRECTORY="$profile" timeout 300 bash scripts/install-gimp-plugin.sh --build-dir build >/dev/null

chelsea="$(realpath samples/chelsea.jpg)"
{
  echo "(define image (car (gimp-file-load RUN-NONINTERACTIVE \"$chelsea\" \"$chelsea\")))"
  echo "(define layer (car (gimp-image-get-active-drawable image)))"
  echo "(gimp-display-new image)"
  echo "(gimp-displays-flush)"
  if [ "$panel" = 1 ]; then
    # A call from a script leaves the preset's settings as the last ones, which the window
    # then opens with; it works on a copy so the picture shown stays as loaded.
    defaults="20 0 1 2 0 0.04 2 100 50 100 FALSE 0 '(0 0 0) '(255 255 255) \"\" FALSE 100 0"
    echo "(define copy (car (gimp-image-duplicate image)))"
    echo "(plug-in-vornix-pattern RUN-NONINTERACTIVE copy (car (gimp-image-get-active-drawable copy)) \"$preset\" 20 -1 256 $defaults)"
    echo "(gimp-image-delete copy)"
    echo "(plug-in-vornix-pattern RUN-INTERACTIVE image layer \"\" 1 -1 0 $defaults)"
  else
    echo "(plug-in-vornix RUN-INTERACTIVE image layer 0 0 0 0)"
  fi
  echo "(gimp-quit TRUE)"
} >"$work/shot.scm"

GIMP2_DIRECTORY="$profile" XDG_CACHE_HOME="$work/cache" \
  timeout --kill-after=10 300 gimp-2.10 -n -s -b - <"$work/shot.scm" >"$work/gimp.out" 2>&1 &
gimp_pid=$!

# GIMP runs its plug-ins in a locale where the title may not be searchable: the window is
# found by its class.
window=
for _ in $(seq 1 600); do
  window=$(xdotool search --onlyvisible --class '^vornix$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$gimp_pid" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "gimp_screenshot.sh: the filter's window did not show; GIMP said:" >&2
  cat "$work/gimp.out" >&2
  exit 1
fi

# GIMP's window across the top of the screen, the picture in the middle of its canvas; the
# filter's window over its lower right, so that both pictures show.
gimp_window=$(xdotool search --onlyvisible --class '^gimp' 2>/dev/null | head -n 1 || true)
if [ -n "$gimp_window" ]; then
  xdotool windowmove "$gimp_window" 0 0 windowsize "$gimp_window" 1280 760 >/dev/null 2>&1 || true
fi
sleep 1
if [ "$panel" = 1 ]; then
  xdotool mousemove 0 0 mousemove --sync --window "$window" 200 150 key p >/dev/null 2>&1
  sleep 1
fi
# Placed once its size is known: the panel widens it.
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
read -r width height <<<"${size:-640 480}"
xdotool windowmove "$window" $((1280 - width - 8)) $((960 - height - 8)) >/dev/null 2>&1 || true
xdotool mousemove 0 959 >/dev/null 2>&1
sleep "$seconds"
timeout 60 import -window root "$out"
# Cancel: the picture in GIMP stays as it was, and the batch quits GIMP.
xdotool mousemove 0 0 mousemove --sync --window "$window" 200 150 key Escape >/dev/null 2>&1 || true
wait "$gimp_pid" 2>/dev/null || true
gimp_pid=
[ -s "$out" ] || { echo "gimp_screenshot.sh: no screenshot was written" >&2; exit 1; }
echo "screenshot: $out"
