#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite four times, each under a virtual
# X display (window tests draw for real with Mesa's software OpenGL), each build from its
# preset in CMakePresets.json:
#   1. the Release build (build/), the one users get;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/): every test, any report fails;
#   3. ThreadSanitizer (build-tsan/): every test, so every test that starts threads;
#   4. the Windows build under Wine (scripts/test-windows.sh).
# SANITIZERS=0 skips 2 and 3, WINDOWS=0 skips 4, for a quick local check. Each stage says how
# long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
stage_start=$SECONDS
stage_done() { echo "== $1 took $((SECONDS - stage_start)) s"; stage_start=$SECONDS; }

bash scripts/build.sh

# Every run of the suite is bounded, so a hung window or program fails instead of stalling.
# The display never resets when its last client leaves: a test that has just closed its own
# connection would otherwise race the program it starts, which then finds no display.
suite() {  # suite PRESET
  timeout --kill-after=30 2400 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --preset "$1" -j"$(nproc)"
}

echo "== All tests (Release)"
suite release
stage_done "Release build and tests"

if [ "${WINDOWS:-1}" != 0 ]; then
  echo "== Windows: cross-build, tests under Wine, same pictures as Linux"
  bash scripts/test-windows.sh
  stage_done "Windows build and tests"
fi

[ "${SANITIZERS:-1}" = 0 ] && exit 0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: build"
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j"$(nproc)" >/dev/null
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: all tests"
# Mesa unloads its software rasteriser when the last GL context goes, and the blocks that
# only the rasteriser's own globals still point at then look leaked, without a name LSan
# could match. Loaded first it is never unloaded, so those blocks stay reachable; ASan is
# told not to insist on being the first library for that (the preset's ASAN_OPTIONS).
dri="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
(
  [ -f "$dri" ] && export LD_PRELOAD="$dri"
  suite asan-ubsan
)
stage_done "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"

echo "== ThreadSanitizer: build"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$(nproc)" >/dev/null
echo "== ThreadSanitizer: all tests"
suite tsan
stage_done "ThreadSanitizer build and tests"
