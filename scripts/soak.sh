#!/usr/bin/env bash
# The soak: hundreds of runs of the filter module in one process of our editor, loaded and
# freed for each (windowed runs pressed through OK, and windowless replays), then its window
# kept open for minutes under zoom, pan, pause and restart. Prints the process's resident
# memory, heap, threads, descriptors and mappings at the start, after a warm-up and at the end,
# and fails when they grew. Builds the soak in BUILD (default build/, the Release tree
# scripts/build.sh makes; build-tsan for ThreadSanitizer, where only threads and descriptors
# are checked) and runs it under a virtual display, bounded in time.
#   VORNIX_SOAK_RUNS=N     windowed runs, each with four windowless ones after it (60)
#   VORNIX_SOAK_SECONDS=S  how long the window stays open (120)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
start=$SECONDS

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target vornix_soak >/dev/null

# For a ThreadSanitizer tree (BUILD=build-tsan), as scripts/test.sh runs its suite; other
# builds never read it.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp}"
export VORNIX_SOAK_RUNS="${VORNIX_SOAK_RUNS:-60}"
export VORNIX_SOAK_SECONDS="${VORNIX_SOAK_SECONDS:-120}"
echo "== Soak: $VORNIX_SOAK_RUNS windowed runs (and four windowless after each), then the window" \
  "open for $VORNIX_SOAK_SECONDS s"
# The display never resets between clients: xdotool comes and goes while the windows open.
# The bound leaves room for a machine four times slower than the one that set the defaults.
status=0
timeout --kill-after=30 $((VORNIX_SOAK_RUNS * 4 + VORNIX_SOAK_SECONDS + 300)) \
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  "$build/tests/vornix_soak" --gtest_color=no || status=$?
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "soak: stopped after $((SECONDS - start)) s: it ran out of its time limit" >&2
fi
echo "== Soak took $((SECONDS - start)) s"
exit "$status"
