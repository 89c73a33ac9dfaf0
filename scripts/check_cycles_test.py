#!/usr/bin/env python3
"""check_cycles.py on a build folder made here from a few small files: it finds the circle two
files make, leaves out a file that only calls into it, and is not misled by the object of a
source that was renamed since (still in the build folder, no longer on the link line)."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_cycles  # noqa: E402

SOURCES = {
    "a.cpp": "int b_fn(int); int a_fn(int v) { return v > 0 ? b_fn(v - 1) : 0; }",
    "b.cpp": "int a_fn(int); int b_fn(int v) { return a_fn(v) + 1; }",
    "c.cpp": "int a_fn(int); int c_fn() { return a_fn(3); }",
    # b.cpp's object under the name it had before a rename: it defines b_fn too.
    "b_old.cpp": "int a_fn(int); int b_fn(int v) { return a_fn(v) + 2; }",
}


def make_target(build, linked):
    target = build / "demo" / "CMakeFiles" / "demo.dir"
    target.mkdir(parents=True)
    for name, code in SOURCES.items():
        source = target / name
        source.write_text(code + "\n")
        subprocess.run(["c++", "-c", str(source), "-o", str(target / (name + ".o"))], check=True)
    words = " ".join(f"CMakeFiles/demo.dir/{name}.o" for name in linked)
    (target / "link.txt").write_text(f"/usr/bin/ar qc libdemo.a {words}\n")
    return build / "demo"


class CheckCycles(unittest.TestCase):
    def test_two_files_calling_each_other_are_a_circle_without_their_caller(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = make_target(pathlib.Path(tmp), ["a.cpp", "b.cpp", "c.cpp"])
            circles = check_cycles.folder_circles(folder)
            self.assertEqual(list(circles), [("a.cpp", "b.cpp")])
            _, edges = circles[("a.cpp", "b.cpp")]
            self.assertEqual(edges["a.cpp"], {"b.cpp": "_Z4b_fni"})
            self.assertEqual(edges["b.cpp"], {"a.cpp": "_Z4a_fni"})

    def test_an_object_left_from_a_renamed_source_hides_no_circle(self):
        # Read as a member, the old object would define b_fn a second time, so a.cpp's call
        # would have no one owner and the circle would go unseen.
        with tempfile.TemporaryDirectory() as tmp:
            folder = make_target(pathlib.Path(tmp), ["a.cpp", "b.cpp"])
            self.assertEqual(list(check_cycles.folder_circles(folder)), [("a.cpp", "b.cpp")])


if __name__ == "__main__":
    unittest.main()
