#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite three times, each under a virtual
# X display (window tests draw for real with Mesa's software OpenGL):
#   1. the Release build (build/), the one users get;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/): every test, any report fails;
#   3. ThreadSanitizer (build-tsan/): every test, so every test that starts threads;
#   4. the Windows build under Wine (scripts/test-windows.sh).
# SANITIZERS=0 skips 2 and 3, WINDOWS=0 skips 4, for a quick local check. Each stage says how
# long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
stage_start=$SECONDS
stage_done() { echo "== $1 took $((SECONDS - stage_start)) s"; stage_start=$SECONDS; }

bash scripts/build.sh
# From the objects just built: no two files of a folder may call each other round a circle.
python3 scripts/check_cycles_test.py
python3 scripts/check_cycles.py build

# Every run of the suite is bounded, so a hung window or program fails instead of stalling.
# The display never resets when its last client leaves: a test that has just closed its own
# connection would otherwise race the program it starts, which then finds no display.
suite() {  # suite BUILD-DIR
  timeout --kill-after=30 2400 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$1" --output-on-failure -j"$(nproc)" --timeout 600
}

echo "== All tests (Release)"
suite build
stage_done "Release build and tests"

if [ "${WINDOWS:-1}" != 0 ]; then
  echo "== Windows: cross-build, tests under Wine, same pictures as Linux"
  bash scripts/test-windows.sh
  stage_done "Windows build and tests"
fi

[ "${SANITIZERS:-1}" = 0 ] && exit 0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIX_ASAN=ON -DVORNIX_BENCH=OFF \
  >/dev/null
cmake --build build-asan -j"$(nproc)" >/dev/null
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: all tests"
# Mesa unloads its software rasteriser when the last GL context goes, and the blocks that
# only the rasteriser's own globals still point at then look leaked, without a name LSan
# could match. Loaded first it is never unloaded, so those blocks stay reachable; ASan is
# told not to insist on being the first library for that.
dri="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
(
  export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  [ -f "$dri" ] && export LD_PRELOAD="$dri"
  suite build-asan
)
stage_done "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"

echo "== ThreadSanitizer: build"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIX_TSAN=ON -DVORNIX_BENCH=OFF \
  >/dev/null
cmake --build build-tsan -j"$(nproc)" >/dev/null
echo "== ThreadSanitizer: all tests"
(
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
  suite build-tsan
)
stage_done "ThreadSanitizer build and tests"
