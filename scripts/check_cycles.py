#!/usr/bin/env python3
"""Finds circles of files calling each other inside a folder, from the object files of a build:
usage: check_cycles.py [BUILD-DIR (default build)] [FOLDER ...]

For every library or program a folder builds (build/<folder>/**/CMakeFiles/<target>.dir), each
object file points at the object of the same target that defines a symbol it uses (nm -u against
nm --defined-only). A strongly connected component of more than one file is a circle: a reader
cannot take those files one after the other, and none can be tested or replaced alone. Each one
is printed with its files and one symbol for every edge inside it; the check fails unless the
circle is on one of the allow lists below. The layers between folders are check_layers.py's."""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# Test, benchmark and fuzzing code, which may be wired any way that tests best.
SKIP = {"tests", "bench", "fuzz"}

# Circles that are the design, not an accident: (folder, the files of the circle, why). A
# circle found passes when its files are among those of an entry of its folder.
ALLOWED = [
    # The editor's callbacks: a filter module calls back into our editor through the suites
    # and procedures it was handed (buffers, handles, property lists, progress). Those carry
    # no context, as in the real interface, so each finds the host whose call is in progress
    # through editor.cpp (editor_current), which in turn hands the module those suites and
    # drives the document, handles and scripting parameters they act on.
    ("editor", {"editor.cpp", "editor_document.cpp", "editor_handles.cpp",
                "editor_scripting.cpp", "editor_suites.cpp"},
     "the editor's callbacks find the host of the call in progress"),
]

# Circles known to exist in folders outside the work that added this check; each says why it
# is there. Listed so that CI holds every other folder until they are untangled; remove an
# entry as soon as its circle is gone (the check says so).
KNOWN = [
]

DEFINED_TYPES = set("TDBRVWGSiu")  # text, data, bss, read-only, weak, small, indirect, unique


def nm(args, obj):
    out = subprocess.run(["nm", *args, str(obj)], capture_output=True, text=True, check=False)
    if out.returncode != 0:
        sys.exit(f"nm {' '.join(args)} {obj} failed: {out.stderr.strip()}")
    return out.stdout.splitlines()


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                         check=False)
    lines = out.stdout.splitlines() if out.returncode == 0 else names
    return dict(zip(names, lines))


def target_objects(target_dir):
    """The target's object files as (name, path): from its link line where the build has one
    (objects of deleted sources stay in the build folder but leave the link line), else every
    object below the folder."""
    link = target_dir / "link.txt"
    paths = []
    if link.exists():
        for word in link.read_text().split():
            if word.endswith((".o", ".obj")):
                path = (target_dir.parent.parent / word).resolve()
                if path.exists():
                    paths.append(path)
    if not paths:
        paths = sorted(target_dir.rglob("*.o")) + sorted(target_dir.rglob("*.obj"))
    named = []
    for path in paths:
        rel = path.relative_to(target_dir.resolve()).as_posix()
        named.append((re.sub(r"\.(o|obj)$", "", rel), path))
    return named


def graph_of(objects):
    """edges[a][b] = one symbol a uses that b defines."""
    defined = {}  # symbol -> list of files defining it
    used = {}
    for name, path in objects:
        for line in nm(["--defined-only"], path):
            parts = line.split()
            if len(parts) >= 3 and parts[1] in DEFINED_TYPES:
                defined.setdefault(parts[2], []).append(name)
        used[name] = [line.split()[-1] for line in nm(["-u"], path) if line.strip()]
    edges = {name: {} for name, _ in objects}
    for name, symbols in used.items():
        for symbol in symbols:
            owners = defined.get(symbol, [])
            # An inline function or template emitted in several objects belongs to none.
            if len(owners) == 1 and owners[0] != name:
                edges[name].setdefault(owners[0], symbol)
    return edges


def components(edges):
    """Strongly connected components of more than one node (Tarjan, iterative)."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    out.append(sorted(group))
    return out


def folder_circles(folder_build):
    """{files of a circle: (target, edges)} over every target built in the folder."""
    found = {}
    for target_dir in sorted(folder_build.glob("**/CMakeFiles/*.dir")):
        edges = graph_of(target_objects(target_dir))
        for group in components(edges):
            # A file built into two targets (a test library beside the real one) gives the
            # same circle twice.
            found.setdefault(tuple(group), (target_dir.name[:-4], edges))
    return found


def listed(entries, folder, files):
    return next((e for e in entries if e[0] == folder and set(files) <= set(e[1])), None)


def main(argv):
    build = pathlib.Path(argv[0] if argv else "build").resolve()
    wanted = set(argv[1:])
    if not build.is_dir():
        sys.exit(f"{build}: no build folder (bash scripts/build.sh makes build/)")
    folders = sorted(p.parent.name for p in ROOT.glob("*/CMakeLists.txt")
                     if p.parent.name not in SKIP and (not wanted or p.parent.name in wanted))
    bad, seen = 0, []
    for folder in folders:
        for group, (target, edges) in sorted(folder_circles(build / folder).items()):
            inside = [(a, b, edges[a][b]) for a in group for b in sorted(edges[a]) if b in group]
            names = demangle([s for _, _, s in inside])
            allowed, known = listed(ALLOWED, folder, group), listed(KNOWN, folder, group)
            entry = allowed or known
            verdict = ("allowed: " if allowed else "known: ") + entry[2] if entry else "CIRCLE"
            print(f"{folder}/ ({target}): {verdict}: " + ", ".join(group))
            for a, b, symbol in inside:
                print(f"    {a} -> {b}: {names.get(symbol, symbol)}")
            if entry:
                seen.append(entry)
            else:
                bad += 1
    for entry in ALLOWED + KNOWN:
        if entry[0] in folders and entry not in seen:
            print(f"note: the listed circle of {entry[0]}/ ({', '.join(entry[1])}) is gone; "
                  f"remove it from scripts/check_cycles.py")
    if bad:
        print(f"{bad} circle(s) of files inside a folder")
        return 1
    print(f"cycle check: no circle of files inside {len(folders)} folders but those listed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
