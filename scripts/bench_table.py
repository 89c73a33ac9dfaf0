"""The README's performance table from the results scripts/bench.sh leaves in OUT.

usage: bench_table.py OUT CORES CPU-MODEL FULL-SIZE-STEPS
"""
import json
import os
import statistics
import sys

out, cores, cpu, full_steps = sys.argv[1:5]


def runs(name):
    """Real times in seconds of each repetition, and the label, per benchmark."""
    with open(os.path.join(out, name + ".json")) as f:
        data = json.load(f)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    res = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        entry = res.setdefault(b["run_name"], {"times": [], "cpu": [], "label": b.get("label", "")})
        entry["times"].append(b["real_time"] * scale[b["time_unit"]])
        if "cpu_ms_per_step" in b:
            entry["cpu"].append(b["cpu_ms_per_step"])
    return res


def pick(res, needle):
    for k, v in res.items():
        if needle in k:
            return v
    return None


def median(v):
    return statistics.median(v["times"]) if v else None


def fmt(v, unit):
    if v is None:
        return "n/a"
    t = v["times"]
    best, m = min(t), statistics.median(t)
    if unit == "steps/s":
        cpu_time = f", CPU {statistics.median(v['cpu']):.0f} ms/step" if v.get("cpu") else ""
        return f"{1 / m:.1f} (best {1 / best:.1f}{cpu_time})"
    if unit == "ms":
        return f"{m * 1e3:.1f} ms (best {best * 1e3:.1f})"
    return f"{m:.2f} s (best {best:.2f})"


def label(v):
    return v["label"] if v else ""


rows = []
step, caller = runs("step"), runs("caller")
vec, scalar = pick(step, "simd:-1/split:-1/fetch:0"), pick(step, "simd:0/split:-1")
ratio = f"; vector = {median(scalar) / median(vec):.1f} x scalar" if vec and scalar else ""
rows.append(("Simulation step 1024 x 1024, 2 threads (steps/s)", fmt(vec, "steps/s"),
             fmt(scalar, "steps/s") + ratio, label(vec)))
one, one_scalar = pick(caller, "simd:-1/fetch:0"), pick(caller, "simd:0/fetch:0")
rows.append(("  the same on the calling thread alone (ms per step)", fmt(one, "ms"),
             fmt(one_scalar, "ms"), label(one)))
for lv, name in ((3, "avx512"), (2, "avx2")):
    for fetch, how in ((0, "pipelined plain loads"), (1, "gather instruction")):
        two = pick(step, f"simd:{lv}/split:-1/fetch:{fetch}")
        alone = pick(caller, f"simd:{lv}/fetch:{fetch}")
        if two or alone:
            rows.append((f"  {name}, {how}: 2 threads (steps/s) / calling thread alone",
                         fmt(two, "steps/s"), fmt(alone, "ms"), label(two or alone)))
v = pick(step, "simd:1/split:-1")
if v:
    rows.append(("  sse4.1, pipelined plain loads, 2 threads (steps/s)", fmt(v, "steps/s"), "",
                 label(v)))
tiles = pick(step, "simd:-1/split:0")
rows.append(("  16 x 16 tiles instead of bands of whole rows, 2 threads (steps/s)",
             fmt(tiles, "steps/s"), "", label(tiles)))

prep = runs("prepare")
vec = pick(prep, "simd:-1")
rows.append(("Session preparation 1024 x 1024 (tensor r=13, 8 flow passes r=3)", fmt(vec, "ms"),
             fmt(pick(prep, "simd:0"), "ms"), label(vec)))
etf = runs("etf")
for radius in (3, 5):
    blocks = pick(etf, f"radius:{radius}/simd:-1/blocks:1")
    tiles = pick(etf, f"radius:{radius}/simd:-1/blocks:0")
    rows.append((f"  one flow pass r={radius}: blocks of 128 x 64 (vector) / 16 x 16 tiles (vector)",
                 fmt(blocks, "ms"), fmt(tiles, "ms") + " (tiles)", label(blocks)))
lines = runs("lines1024")
vec = pick(lines, "simd:-1")
rows.append(("vornix lines 1024 x 768 (batch rendering)", fmt(vec, "ms"),
             fmt(pick(lines, "simd:0"), "ms"), label(vec)))
vec = pick(runs("meadow"), "simd:-1")
rows.append(("vornix lines 5312 x 2988 sample (batch rendering)", fmt(vec, "s"),
             fmt(pick(runs("meadow_scalar"), "simd:0"), "s"), label(vec)))

programs = {}
with open(os.path.join(out, "programs.txt")) as f:
    for line in f:
        name, level, secs, rate = line.split()
        p = programs.setdefault((name, level), {"times": [], "rates": []})
        p["times"].append(float(secs))
        p["rates"].append(float(rate))


def program(name, level, rate=False):
    p = programs.get((name, level))
    if not p:
        return ""
    text = fmt(p, "s")
    if rate:
        text += f"; {statistics.median(p['rates']):.2f} steps/s"
    return text


rows.append(("vornix lines 5312 x 2988 sample, end to end (wall)",
             program("lines_full", "default"), program("lines_full", "scalar"), ""))
rows.append((f"vornix grow --max-side 0 --steps {full_steps}, 5312 x 2988 sample, end to end (wall)",
             program("grow_full", "default", True), "", ""))
rows.append(("vornix grow --steps 200, samples/chelsea.jpg, end to end (wall)",
             program("grow200", "default"), program("grow200", "scalar"), ""))

level_in_use = label(pick(step, "simd:-1/split:-1/fetch:0")).split(" ")[0] or "unknown"
repetitions = len(programs.get(("grow200", "default"), {"times": [0]})["times"])
print(f"Processor: {cpu}, {cores} cores; vector level in use: {level_in_use}")
print()
print(f"| measured ({cores} cores, median of {repetitions} runs) | vector kernels | scalar code | level |")
print("|---|---|---|---|")
for r in rows:
    print(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} |")
