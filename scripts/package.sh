#!/usr/bin/env bash
# Builds what people install, into dist/:
#   scripts/package.sh [deb] [win]     both when neither is named
#   deb: dist/vornix_<version>_amd64.deb, built with CPack from build-deb/ (prefix /usr)
#   win: dist/vornix-<version>-win64.zip from the cross-build in build-win/ (made by
#        scripts/build-windows.sh): Vornix.8bf, vornix.exe, README.txt, the notices and the
#        licences. The archive's bytes depend only on those files: names in a fixed order,
#        one fixed date, no extra attributes.
# JOBS sets the number of parallel build jobs (default: the processor count).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/package_args.sh "$@"
jobs=${JOBS:-$(nproc)}

mkdir -p dist

if [ $deb = 1 ]; then
  bash scripts/setup.sh
  # The package installs under /usr, so the program is built for that prefix (its --version
  # names the notices there).
  cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVORNIX_TESTS=OFF -DVORNIX_BENCH=OFF >/dev/null
  cmake --build build-deb -j"$jobs"
  rm -f "dist/vornix_${version}_amd64.deb"
  (cd build-deb && timeout 600 cpack -G DEB >/dev/null)
  [ -f "dist/vornix_${version}_amd64.deb" ] || { echo "package: cpack made no dist/vornix_${version}_amd64.deb" >&2; exit 1; }
  echo "dist/vornix_${version}_amd64.deb"
fi

if [ $win = 1 ]; then
  # build-windows.sh builds with nproc jobs, which OMP_NUM_THREADS bounds.
  OMP_NUM_THREADS=$jobs bash scripts/build-windows.sh
  python3 scripts/pack_windows_zip.py "build-win" "$version" "dist/vornix-${version}-win64.zip"
  echo "dist/vornix-${version}-win64.zip"
fi
