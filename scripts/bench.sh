#!/usr/bin/env bash
# Builds Release into build-bench/ and measures what the README's performance section
# reports: one simulation step at 1024 x 1024 (two threads, and the calling thread alone; both
# ways of fetching the samples on each vector level), the preparation of a 1024 x 1024
# session, the batch rendering (`vornix lines`) of 1024 x 768 and of the 5312 x 2988 sample,
# one edge tangent flow pass on blocks and on 16 x 16 tiles, the full-size sample's step, and
# the programs end to end:
# `vornix lines` and `vornix grow --max-side 0` on the 5312 x 2988 sample and
# `vornix grow --steps 200` on the bundled sample. Each with the vector kernels beside the
# plain scalar code in the same run. Prints the processor, the vector level in use, a
# Markdown table, and a second one of the step's steps per second for each level and form,
# with the form the program picks on this processor.
#
#   scripts/bench.sh            3 repetitions of each (the scalar full-size runs once)
#   REPS=5 scripts/bench.sh     more repetitions
#   JOBS=4 scripts/bench.sh     fewer compile jobs for the build
#
# Benchmarks of the full-size sample take minutes; the test suite never runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
REPS="${REPS:-3}"
FULL_STEPS=50  # steps of the full-size grow, each a quarter of a second or more
BUILD=build-bench
OUT="$BUILD/results"
MEADOW=samples/meadow-5312x2988.jpg

bash scripts/setup.sh
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVORNIX_GUI=OFF -DVORNIX_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target step_bench orient_bench lines_bench vornix -j"${JOBS:-$(nproc)}" >/dev/null
mkdir -p "$OUT"
rm -f "$OUT"/*.json "$OUT"/programs.txt

run() {  # run NAME PROGRAM FILTER REPETITIONS
  echo "== $1" >&2
  # Repetitions in random order: a burst of load on a shared machine then hits every
  # benchmark alike instead of the ones that ran during it.
  "$BUILD/bench/$2" --benchmark_filter="$3" --benchmark_repetitions="$4" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$OUT/$1.json" --benchmark_out_format=json >&2
}
run step step_bench 'BM_Step/w:(1024/h:1024|5312/h:2988)/' "$REPS"
run caller step_bench 'BM_StepCallerOnly/w:1024/h:1024/' "$REPS"
run prepare orient_bench 'BM_SessionPreparation' "$REPS"
run etf orient_bench 'BM_OrientEtfPass' "$REPS"
run lines1024 lines_bench 'BM_BatchDrawing1024x768' "$REPS"
run meadow lines_bench 'BM_BatchDrawingMeadow/threads:2/simd:-1' "$REPS"
run meadow_scalar lines_bench 'BM_BatchDrawingMeadow/threads:2/simd:0' 1

# The programs end to end (decode, preparation or rendering, steps, encode, rename), by the
# wall clock; grow's --verbose line gives its steps per second.
program() {  # program NAME SIMD-LEVEL-OR-EMPTY COMMAND...
  local name=$1 level=$2 start end line rate
  shift 2
  start=$(date +%s%N)
  line=$(VORNIX_SIMD="$level" "$@" --quiet --verbose)
  end=$(date +%s%N)
  rate=$(sed -n 's/.*(\([0-9.]*\) steps\/s).*/\1/p' <<<"$line")
  awk -v n="$name" -v l="${level:-default}" -v ns="$((end - start))" -v r="${rate:-0}" \
    'BEGIN { printf "%s %s %.3f %s\n", n, l, ns / 1e9, r }' >>"$OUT/programs.txt"
}
echo "== programs" >&2
for _ in $(seq "$REPS"); do
  program grow200 "" "$BUILD/app/vornix" grow samples/chelsea.jpg -o "$OUT/grow.png" \
    --steps 200 --seed 1
  program lines_full "" "$BUILD/app/vornix" lines "$MEADOW" -o "$OUT/lines.png"
  program grow_full "" "$BUILD/app/vornix" grow "$MEADOW" -o "$OUT/grow-full.png" \
    --max-side 0 --steps "$FULL_STEPS" --seed 1
done
program grow200 scalar "$BUILD/app/vornix" grow samples/chelsea.jpg -o "$OUT/grow.png" \
  --steps 200 --seed 1
program lines_full scalar "$BUILD/app/vornix" lines "$MEADOW" -o "$OUT/lines.png"

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
python3 scripts/bench_table.py "$OUT" "$(nproc)" "${cpu:-unknown}" "$FULL_STEPS"
