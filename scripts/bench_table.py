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
SQUARE = "w:1024/h:1024/"
picked, scalar = pick(step, SQUARE + "threads:2/simd:-1/split:-1/fetch:-1"), pick(step, SQUARE + "threads:2/simd:0/")
ratio = f"; vector = {median(scalar) / median(picked):.1f} x scalar" if picked and scalar else ""
rows.append(("Simulation step 1024 x 1024, 2 pool threads (steps/s)", fmt(picked, "steps/s"),
             fmt(scalar, "steps/s") + ratio, label(picked)))
vec1, scalar1 = pick(step, SQUARE + "threads:1/simd:-1/"), pick(step, SQUARE + "threads:1/simd:0/")
scaling = (f"; 2 pool threads = {median(vec1) / median(picked):.2f} x 1 (scalar {median(scalar1) / median(scalar):.2f} x)"
           if picked and vec1 and scalar and scalar1 else "")
rows.append(("  the same with 1 pool thread (steps/s)", fmt(vec1, "steps/s") + scaling,
             fmt(scalar1, "steps/s"), label(vec1)))
one, one_scalar = pick(caller, SQUARE + "simd:-1/fetch:-1"), pick(caller, SQUARE + "simd:0/")
rows.append(("  the same on the calling thread alone (ms per step)", fmt(one, "ms"),
             fmt(one_scalar, "ms"), label(one)))
tiles = pick(step, "simd:-1/split:0")
rows.append(("  16 x 16 tiles instead of bands of whole rows, 2 pool threads (steps/s)",
             fmt(tiles, "steps/s"), "", label(tiles)))
for threads in (1, 2):
    full = pick(step, f"w:5312/h:2988/threads:{threads}/")
    square = pick(step, SQUARE + f"threads:{threads}/simd:-1/split:-1/fetch:-1")
    per_pixel = ""
    if full and square:
        ns_full = median(full) / (5312 * 2988) * 1e9
        ns_square = median(square) / (1024 * 1024) * 1e9
        per_pixel = f"; {ns_full:.1f} ns per pixel against {ns_square:.1f} at 1024 x 1024"
    rows.append((f"Simulation step 5312 x 2988 (full-size sample), {threads} pool thread"
                 + ("s" if threads > 1 else "") + " (steps/s)",
                 fmt(full, "steps/s") + per_pixel, "", label(full)))

# Every level and form: steps per second with 2 pool threads and on the calling thread alone.
forms = []
for lv, name in ((3, "avx512"), (2, "avx2"), (1, "sse4.1"), (0, "scalar")):
    for fetch, how in ((0, "pipelined plain loads"), (1, "gather instruction")):
        if lv < 2 and fetch == 1:
            continue
        needle = f"simd:{lv}/split:-1/fetch:{fetch}" if lv >= 2 else f"simd:{lv}/split:-1/"
        two = pick(step, SQUARE + "threads:2/" + needle)
        alone = pick(caller, SQUARE + (f"simd:{lv}/fetch:{fetch}" if lv >= 2 else f"simd:{lv}/"))
        if two or alone:
            forms.append((name, how if lv >= 1 else "plain code", two, alone))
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

level_in_use = label(picked).split(" ")[0] or "unknown"
repetitions = len(programs.get(("grow200", "default"), {"times": [0]})["times"])
print(f"Processor: {cpu}, {cores} cores; vector level in use: {level_in_use}")
print()
print(f"| measured ({cores} cores, median of {repetitions} runs) | vector kernels | scalar code | level |")
print("|---|---|---|---|")
for r in rows:
    print(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} |")

# The step's forms side by side, and how the one the program picks compares with the fastest.
picked_label = label(picked)
print()
print("| step 1024 x 1024: level, form | 2 pool threads (steps/s) | calling thread alone (steps/s) |")
print("|---|---|---|")
for name, how, two, alone in forms:
    mark = " (picked)" if picked_label.startswith(name + " ") and how.split(" ")[0] in picked_label else ""
    alone_rate = f"{1 / median(alone):.1f}" if alone else "n/a"
    print(f"| {name}, {how}{mark} | {fmt(two, 'steps/s')} | {alone_rate} |")
level = picked_label.split(" ")[0]
offered = [median(two) for name, how, two, alone in forms if name == level and two]
if picked and offered and scalar:
    print()
    print(f"The picked step ({picked_label}) runs at {min(offered) / median(picked) * 100:.0f} % of "
          f"the speed of the fastest form at its level and {median(scalar) / median(picked):.1f} "
          "times that of the scalar step, with 2 pool threads.")
