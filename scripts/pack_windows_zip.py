#!/usr/bin/env python3
"""Packs the Windows archive: pack_windows_zip.py BUILD_WIN VERSION OUT.zip
Everything goes under one folder vornix-VERSION-win64/: Vornix.8bf and vornix.exe from the
cross-build, README.txt (docs/README-windows.txt), THIRD-PARTY-NOTICES.txt and licenses/.
The same files give the same archive: names sorted, one fixed date and the same attributes
for every entry, written to a temporary name and renamed over OUT once complete."""
import os
import pathlib
import sys
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATE = (1980, 1, 1, 0, 0, 0)  # the earliest a zip entry can carry


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[0])
    build, version, out = pathlib.Path(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3])
    files = {
        "Vornix.8bf": build / "Vornix.8bf",
        "vornix.exe": build / "app" / "vornix.exe",
        "README.txt": ROOT / "docs" / "README-windows.txt",
        "THIRD-PARTY-NOTICES.txt": ROOT / "THIRD-PARTY-NOTICES.txt",
    }
    for path in sorted((ROOT / "licenses").rglob("*")):
        if path.is_file():
            files[path.relative_to(ROOT).as_posix()] = path
    missing = [str(p) for p in files.values() if not p.is_file()]
    if missing:
        sys.exit("pack_windows_zip: missing " + ", ".join(missing) +
                 " (run scripts/build-windows.sh first)")

    top = f"vornix-{version}-win64/"
    partial = out.with_name(out.name + ".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(files):
            entry = zipfile.ZipInfo(top + name, date_time=DATE)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0  # MS-DOS: no Unix owner or mode bits
            entry.external_attr = 0
            archive.writestr(entry, files[name].read_bytes(), compresslevel=9)
    os.replace(partial, out)


if __name__ == "__main__":
    main()
