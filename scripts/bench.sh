#!/usr/bin/env bash
# Builds Release into build-bench/ and measures what the README's performance section
# reports: one simulation step at 1024 x 1024, the preparation of a 1024 x 1024 session, the
# batch rendering (`vornix lines`) of 1024 x 768 and of the 5312 x 2988 sample, one edge
# tangent flow pass on blocks and on 16 x 16 tiles, and
# `vornix grow --steps 200` on the bundled sample end to end, each with the vector kernels
# beside the plain scalar code in the same run. Prints a Markdown table.
#
#   scripts/bench.sh            3 repetitions of each (the scalar full-size rendering once)
#   REPS=5 scripts/bench.sh     more repetitions
#
# Benchmarks of the full-size sample take minutes; the test suite never runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
REPS="${REPS:-3}"
BUILD=build-bench
OUT="$BUILD/results"

bash scripts/setup.sh
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVORNIX_GUI=OFF -DVORNIX_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target step_bench orient_bench lines_bench vornix -j"$(nproc)" >/dev/null
mkdir -p "$OUT"
rm -f "$OUT"/*.json "$OUT"/grow.txt

run() {  # run NAME PROGRAM FILTER REPETITIONS
  echo "== $1" >&2
  "$BUILD/bench/$2" --benchmark_filter="$3" --benchmark_repetitions="$4" \
    --benchmark_out="$OUT/$1.json" --benchmark_out_format=json >&2
}
run step step_bench 'BM_Step/w:1024/h:1024/threads:2/' "$REPS"
run prepare orient_bench 'BM_SessionPreparation' "$REPS"
run etf orient_bench 'BM_OrientEtfPass' "$REPS"
run lines1024 lines_bench 'BM_BatchDrawing1024x768' "$REPS"
run meadow lines_bench 'BM_BatchDrawingMeadow/threads:2/simd:-1' "$REPS"
run meadow_scalar lines_bench 'BM_BatchDrawingMeadow/threads:2/simd:0' 1

# The whole program: decode, reduce, prepare, 200 steps, enlarge, encode.
grow() {  # grow SIMD-LEVEL-OR-EMPTY
  local start end
  start=$(date +%s%N)
  VORNIX_SIMD="$1" "$BUILD/app/vornix" grow samples/chelsea.jpg -o "$OUT/grow.png" \
    --steps 200 --seed 1 --quiet
  end=$(date +%s%N)
  awk -v k="${1:-default}" -v ns="$((end - start))" 'BEGIN { printf "%s %.3f\n", k, ns / 1e9 }' \
    >>"$OUT/grow.txt"
}
echo "== grow" >&2
for _ in $(seq "$REPS"); do grow ""; done
grow scalar

python3 - "$OUT" "$(nproc)" <<'EOF'
import json, os, statistics, sys
out, cores = sys.argv[1], sys.argv[2]

def runs(name):
    """Real times in seconds of each repetition, and the label (vector level), per benchmark."""
    with open(os.path.join(out, name + ".json")) as f:
        data = json.load(f)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    res = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        key = b["run_name"]
        res.setdefault(key, {"times": [], "cpu": [], "label": b.get("label", "")})
        res[key]["times"].append(b["real_time"] * scale[b["time_unit"]])
        if "cpu_ms_per_step" in b:
            res[key]["cpu"].append(b["cpu_ms_per_step"])
    return res

def pick(res, needle):
    for k, v in res.items():
        if needle in k:
            return v
    return None

def fmt(v, unit):
    if v is None:
        return "n/a"
    t = v["times"]
    best, med = min(t), statistics.median(t)
    if unit == "steps/s":
        cpu = f", CPU {statistics.median(v['cpu']):.0f} ms/step" if v.get("cpu") else ""
        return f"{1 / med:.1f} (best {1 / best:.1f}{cpu})"
    if unit == "ms":
        return f"{med * 1e3:.0f} ms (best {best * 1e3:.0f})"
    return f"{med:.2f} s (best {best:.2f})"

rows = []
step = runs("step")
vec = pick(step, "simd:-1/split:-1")
rows.append(("Simulation step 1024 x 1024, 2 threads (steps/s)", fmt(vec, "steps/s"),
             fmt(pick(step, "simd:0/split:-1"), "steps/s"), vec["label"] if vec else ""))
tiles = pick(step, "simd:-1/split:0")
rows.append(("  the same on 16 x 16 tiles instead of bands of whole rows (steps/s)",
             fmt(tiles, "steps/s"), "", tiles["label"] if tiles else ""))
for lv, name in ((1, "sse4.1"), (2, "avx2"), (3, "avx512")):
    v = pick(step, f"simd:{lv}/split:-1")
    if v:
        rows.append((f"  the same on {name} (steps/s)", fmt(v, "steps/s"), "", name))
prep = runs("prepare")
vec = pick(prep, "simd:-1")
rows.append(("Session preparation 1024 x 1024 (tensor r=13, 8 flow passes r=3)",
             fmt(vec, "ms"), fmt(pick(prep, "simd:0"), "ms"), vec["label"] if vec else ""))
etf = runs("etf")
for radius in (3, 5):
    blocks, tiles = pick(etf, f"radius:{radius}/simd:-1/blocks:1"), pick(etf, f"radius:{radius}/simd:-1/blocks:0")
    rows.append((f"  one flow pass r={radius}: blocks of 128 x 64 (vector) / 16 x 16 tiles (vector)",
                 fmt(blocks, "ms"), fmt(tiles, "ms") + " (tiles)", blocks["label"] if blocks else ""))
lines = runs("lines1024")
vec = pick(lines, "simd:-1")
rows.append(("vornix lines 1024 x 768 (batch rendering)", fmt(vec, "ms"),
             fmt(pick(lines, "simd:0"), "ms"), vec["label"] if vec else ""))
meadow, meadow_scalar = runs("meadow"), runs("meadow_scalar")
vec = pick(meadow, "simd:-1")
rows.append(("vornix lines 5312 x 2988 sample (batch rendering)", fmt(vec, "s"),
             fmt(pick(meadow_scalar, "simd:0"), "s"), vec["label"] if vec else ""))
grow = {}
with open(os.path.join(out, "grow.txt")) as f:
    for line in f:
        k, v = line.split()
        grow.setdefault(k, {"times": [], "label": ""})["times"].append(float(v))
rows.append(("vornix grow --steps 200, samples/chelsea.jpg, end to end (wall)",
             fmt(grow.get("default"), "s"), fmt(grow.get("scalar"), "s"), ""))

print(f"| measured ({cores} cores, median of {len(grow.get('default', {'times': [0]})['times'])} runs) | vector kernels | scalar code | level |")
print("|---|---|---|---|")
for r in rows:
    print(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} |")
EOF
