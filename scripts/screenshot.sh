#!/usr/bin/env bash
# Takes a screenshot of the filter's window growing the pattern over samples/chelsea.jpg, the
# way the README shows it: the session test SessionScreenshot renders the whole window (caption
# strip included) once 240 steps are on screen and writes it as PNG.
#
#   scripts/screenshot.sh [--windows] [--paused] [--split] [--preset=NAME] [--panel] [--2x] [OUTPUT]
#
# OUTPUT defaults to docs/screenshot.png (docs/screenshot-2x.png with --2x). --windows takes it
# from the Win32 back end under Wine (build-win/, see scripts/build-windows.sh) instead of the
# SDL one (build/); --paused pauses the pattern first, so "Paused" shows too; --split shows the
# original and the result on either side of the split line; --preset=NAME grows the preset's
# look and colours instead of the grey pattern; --panel opens the settings panel beside the
# picture; --2x takes it on
# a display of 192 dpi (the virtual display's own dpi for SDL, LogPixels for Wine), where the
# window is the same at twice the size. Runs on a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=0
paused=0
panel=0
dpi=96
out=
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    --paused) paused=1 ;;
    --split) export VORNIX_SCREENSHOT_SPLIT=1 ;;
    --preset=*) export VORNIX_SCREENSHOT_PRESET="${arg#--preset=}" ;;
    --panel) panel=1 ;;
    --2x) dpi=192 ;;
    -*) echo "screenshot.sh: unknown option $arg" >&2; exit 2 ;;
    *) out=$arg ;;
  esac
done
[ -n "$out" ] || out=docs/screenshot$([ "$dpi" = 192 ] && echo -2x).png
out="$(realpath -m "$out")"

if [ -z "${VORNIX_SCREENSHOT_DISPLAY:-}" ]; then
  export VORNIX_SCREENSHOT_DISPLAY=1
  exec timeout --kill-after=30 600 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi $dpi" bash "$0" "$@"
fi

[ "$paused" = 1 ] && export VORNIX_SCREENSHOT_PAUSED=1
[ "$panel" = 1 ] && export VORNIX_SCREENSHOT_PANEL=1
filter=--gtest_filter=SessionScreenshot.WritesTheWindowWhenAsked
if [ "$windows" = 0 ]; then
  test_program=build/tests/vornix_session_tests
  [ -x "$test_program" ] || { echo "screenshot.sh: build $test_program first" >&2; exit 1; }
  VORNIX_SCREENSHOT="$out" timeout 300 "$test_program" "$filter"
else
  test_program=build-win/tests/vornix_session_tests.exe
  [ -f "$test_program" ] || { echo "screenshot.sh: run scripts/build-windows.sh first" >&2; exit 1; }
  wine=/usr/lib/wine/wine64
  export WINEDEBUG=-all
  WINEPREFIX="$(mktemp -d /tmp/vornix-wine.XXXXXX)"
  export WINEPREFIX
  # Debian puts the server beside wine64, not on PATH; -w waits until Wine's processes end.
  trap 'timeout 30 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
        timeout 30 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  # As scripts/test-windows.sh runs the tests: no frame of Wine's own around the window.
  for value in Decorated Managed; do
    timeout 120 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
  done
  timeout 120 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  # Wine's Z: drive is the Unix root.
  VORNIX_SCREENSHOT="Z:$out" timeout 300 "$wine" "$test_program" "$filter"
fi
[ -s "$out" ] || { echo "screenshot.sh: no screenshot was written" >&2; exit 1; }
echo "screenshot: $out"
