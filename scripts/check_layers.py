#!/usr/bin/env python3
"""Holds the code to its layers: every folder's CMakeLists.txt opens with a line
"# May include: A B ..." naming the project folders its sources may include besides itself
(a back end's subfolder belongs to its folder). Prints the layer order and fails, naming
file and line, on any include of a folder not named there. tests/, bench/ and fuzz/ may include
anything of ours."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FREE = {"tests", "bench", "resources", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')
SOURCES = {".h", ".hpp", ".cpp", ".c", ".inc"}


def allowed_map():
    layers = {}
    for cmake in sorted(ROOT.glob("*/CMakeLists.txt")):
        folder = cmake.parent.name
        if folder in FREE:
            continue
        first = cmake.read_text().splitlines()[0] if cmake.stat().st_size else ""
        m = re.match(r"#\s*May include:\s*(.*)$", first)
        if not m:
            sys.exit(f"{cmake.relative_to(ROOT)}: the first line must be '# May include: ...'")
        names = [n for n in m.group(1).split() if not n.startswith("(")]
        layers[folder] = set(names)
    return layers


def order(layers):
    """Folders sorted so that each comes after everything it may include."""
    done, out = set(), []
    while len(done) < len(layers):
        ready = sorted(f for f in layers if f not in done and layers[f] - {"resources"} <= done)
        if not ready:
            sys.exit("the folders' May include lines form a cycle: " +
                     ", ".join(sorted(set(layers) - done)))
        out.append(ready)
        done.update(ready)
    return out


def main():
    layers = allowed_map()
    known = set(layers) | FREE
    bad = 0
    for folder, allowed in layers.items():
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if target == folder or target not in known or target in allowed:
                    continue
                print(f"{path.relative_to(ROOT)}:{n}: {folder}/ may not include {target}/ "
                      f"(it may include: {' '.join(sorted(allowed)) or 'nothing'})")
                bad += 1
    print("layers, lowest first (a folder includes only folders on earlier lines):")
    for step in order(layers):
        print("  " + "  ".join(f + "/" for f in step))
    if bad:
        print(f"{bad} include(s) point up or sideways")
        return 1
    print("layer check: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
